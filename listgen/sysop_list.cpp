#include "sysop_list.h"

#include "common/dos/screen/cp437.h"
#include "common/list_records.h"

namespace tandem::listgen {

namespace {

// A line's text as the PC shows it, each LF in it named between the pieces it parts, so that a
// control character never works on the sysop's terminal: "C:\FILES" LF "Uploads".
std::string shownWithLineFeeds(std::string_view text) {
  std::string shown = "\"";
  for (std::size_t at = 0;;) {
    const std::size_t lineFeed = text.find('\n', at);
    shown += dos::cp437ToUtf8(text.substr(at, lineFeed - at));
    if (lineFeed == std::string_view::npos) {
      break;
    }
    shown += "\" LF \"";
    at = lineFeed + 1;
  }
  return shown + "\"";
}

}  // namespace

std::string listPathForCommands(dos::FileSystem& files, std::string_view listName) {
  std::string hostPath;
  if (files.hostPathOf(listName, hostPath).ok()) {
    return hostPath;
  }
  return std::string(listName);
}

std::string takeStockOfList(dos::FileSystem& files, std::string_view listName,
                            const dos::TextFile& list, const ListLines& lines,
                            std::string_view program, ListDamage& damage,
                            std::vector<std::string>& notices) {
  damage.endLineMissing = !lines.endLineSeen();
  damage.lineFeedsAlone = list.sawLineFeed() && !list.sawCarriageReturn();
  if (!lines.lineFeedLines().empty()) {
    damage.firstLineFeedLine = lines.lineFeedLines().front().number;
  }
  if (lines.lineFeedLineCount() == 0 && !damage.any()) {
    return {};
  }
  std::string mendPath = listPathForCommands(files, listName);
  const auto warnings = lineFeedWarnings(listName, lines, mendPath, program);
  notices.insert(notices.end(), warnings.begin(), warnings.end());
  return mendPath;
}

std::vector<std::string> lineFeedWarnings(std::string_view listName, const ListLines& lines,
                                          std::string_view mendPath, std::string_view program) {
  std::vector<std::string> warnings;
  const std::string mend = "; mend the file's line ends with " + lineEndMendCommand(mendPath) +
                           " and run " + std::string(program) + " again";
  for (const LineFeedLine& line : lines.lineFeedLines()) {
    std::string warning = "warning: " + std::string(listName) + " line " +
                          std::to_string(line.number) + " holds an LF, ";
    if (line.text.find('\n') != std::string::npos) {
      warning += shownWithLineFeeds(line.text);
    } else {
      warning += "after the " + std::to_string(line.room) + " characters read of it, " +
                 shownWithLineFeeds(line.text);
    }
    warning +=
        ": on DOS a line ends with CR LF, so the lines an editor on Linux saved with LF alone "
        "are read as one" +
        mend;
    warnings.push_back(std::move(warning));
  }
  if (const std::size_t more = lines.lineFeedLineCount() - lines.lineFeedLines().size(); more > 0) {
    warnings.push_back("warning: " + std::string(listName) + " holds " + std::to_string(more) +
                       (more == 1 ? " more line" : " more lines") + " with an LF" + mend);
  }
  return warnings;
}

std::string damagedListLine(std::string_view listName, std::string_view builtName,
                            const ListDamage& damage, std::string_view mendPath,
                            std::string_view program) {
  std::string fault;
  std::string remedy;
  const auto add = [](std::string& to, std::string_view joint, const std::string& what) {
    to += (to.empty() ? std::string() : std::string(joint)) + what;
  };
  const std::string mend = "mend its line ends with " + lineEndMendCommand(mendPath);
  if (damage.lineFeedsAlone) {
    // Read as one line, the file is too long and has no END line only because of its line ends.
    add(fault, "",
        "its lines end with LF alone, as an editor on Linux saves them, so DOS reads it as one "
        "line and finds no END line");
    add(remedy, "", mend);
  } else {
    if (damage.lineTooLong) {
      const auto [number, length] = *damage.lineTooLong;
      add(fault, "",
          "line " + std::to_string(number) + " is " + std::to_string(length) +
              (length >= LongestListLine ? " characters or more" : " characters") +
              ", where a bulletin line has room for " + std::to_string(BltLstEntryWidth));
      add(remedy, "", "shorten the line");
    }
    if (damage.endLineMissing && damage.firstLineFeedLine) {
      // The END line the sysop sees in an editor on Linux may stand in a line that holds an LF.
      add(fault, ", and ",
          "it has no END line that DOS can see: line " + std::to_string(*damage.firstLineFeedLine) +
              " holds an LF");
      add(remedy, ", ", mend);
    } else if (damage.endLineMissing) {
      add(fault, ", and ", "it has no END line, so it may have been cut short");
      add(remedy, ", ", "end the list with a line END");
    }
  }
  return std::string(listName) + " is damaged: " + fault + ". " + std::string(builtName) +
         " is left as it was; " + remedy + " and run " + std::string(program) + " again";
}

void writeNotices(dos::ConsoleSink& errors, std::string_view program,
                  const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) {
    (void)errors.write(std::string(program) + ": " + notice + "\n");
  }
}

std::string missingEndLineNotice(std::string_view listName, const dos::TextFile& list) {
  std::string notice(listName);
  if (list.sawLineFeed() && !list.sawCarriageReturn()) {
    notice += " has no END line; its lines must end with CR LF, not LF alone.";
  } else {
    notice += " has no END line; the list ends at the end of the file.";
  }
  return notice;
}

void prepareReplacement(dos::FileSystem& files, std::string_view path, std::string_view newPath,
                        dos::CallSite site) {
  // Each name is looked up before it is used, so that a name that is not there, as neither is
  // on a first run, leaves no failure behind to be named at the end of the run as its cause. A
  // look-up that fails otherwise says nothing: the call it looks ahead for is made and tells.
  const auto mayBeThere = [&](std::string_view name) {
    dos::FileInfo info;
    const dos::Status found = files.fileInfo(name, info);
    return !found.notFound();
  };
  if (mayBeThere(path)) {
    dos::Handle handle = -1;
    const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
    if (opened.ok()) {
      dos::must(files.close(handle), site);
    } else if (opened.error() != dos::DosError::FileNotFound) {
      dos::runtimeError(opened.error(), site);
    }
  }
  if (mayBeThere(newPath)) {
    const dos::Status removed = files.remove(newPath);
    if (!removed.ok() && removed.error() != dos::DosError::FileNotFound) {
      dos::runtimeError(removed.error(), site);
    }
  }
}

}  // namespace tandem::listgen
