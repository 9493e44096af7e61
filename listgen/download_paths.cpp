#include "download_paths.h"

#include <algorithm>

#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "common/dos/screen/cp437.h"

namespace tandem::listgen {

using dos::must;

namespace {

// ProDoor's run-time reads at most 255 characters of a line, and ends a text at a Ctrl-Z.
constexpr std::size_t LongestLine = 255;
constexpr char CtrlZ = '\x1A';

std::string_view withoutTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string folderKey(std::string_view line) {
  line = withoutTrailingSpaces(line);
  if (line.size() > 1 && line.back() == '\\') {
    line.remove_suffix(1);
  }
  std::string key(line);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

void DownloadPaths::addArea(std::string_view folder, std::size_t area) {
  // DIRLST.BBS keeps its fields as typed, padding included: the spaces are no part of a path.
  folder = withoutTrailingSpaces(folder);
  if (folder.empty()) {
    return;
  }
  if (!seen_.insert(folderKey(folder)).second) {
    return;
  }
  // PCBoard ends every folder with a backslash, and ProDoor puts a file's name straight after the
  // line: "C:\FILES\UTILS" would look for C:\FILES\UTILSHELLO.ZIP. "C:" alone is a drive's own
  // current folder, which takes no backslash.
  std::string line(folder);
  const bool driveAlone = line.size() == 2 && line[1] == ':';
  if (line.back() != '\\' && !driveAlone) {
    line += '\\';
  }
  // Shown as the PC shows it: a control character written to the sysop's terminal as it is could
  // work on the terminal instead of standing in the line.
  const std::string where = "DIRLST.BBS area " + std::to_string(area) + ": the folder \"" +
                            dos::cp437ToUtf8(folder) + "\"";
  if (std::any_of(line.begin(), line.end(),
                  [](char c) { return static_cast<unsigned char>(c) < ' '; })) {
    // A Ctrl-Z would end the list for ProDoor, hiding every folder after it.
    notices_.push_back(where + " holds a control character; it is left out of " +
                       std::string(DlpathLstName));
    return;
  }
  if (line.size() > DlpathLineWidth) {
    // Cut short, it would name another folder, or none.
    notices_.push_back(where + " is " + std::to_string(line.size()) +
                       " characters with its closing backslash, and ProDoor reads " +
                       std::to_string(DlpathLineWidth) + " of a line of " +
                       std::string(DlpathLstName) +
                       "; it is left out: move the area to a folder of a shorter path");
    return;
  }
  folders_.push_back(std::move(line));
}

void DownloadPaths::write(dos::FileSystem& files) {
  // The lines there already are the sysop's, or an earlier run's: AREAGEN cannot tell the two
  // apart, so it keeps them all, and a folder no area has any more stays listed until the sysop
  // takes it out.
  std::vector<std::string> lines;
  std::unordered_set<std::string> listed;
  dos::TextFile old(files);
  const dos::Status opened = old.openRead(DlpathLstName);
  const bool existed = opened.ok();
  if (!existed && opened.error() != dos::DosError::FileNotFound) {
    // Written over unread, the sysop's lines would be lost.
    must(opened);
  }
  if (existed) {
    for (;;) {
      bool end = false;
      must(old.atEnd(end));
      if (end) {
        break;
      }
      std::string line;
      must(old.readLine(line, LongestLine));
      const std::size_t ctrlZ = line.find(CtrlZ);
      if (ctrlZ != std::string::npos) {
        // The end of the text for ProDoor: nothing after it was ever read, and a folder added
        // after it would not be either.
        line.erase(ctrlZ);
        if (!line.empty()) {
          listed.insert(folderKey(line));
          lines.push_back(std::move(line));
        }
        break;
      }
      listed.insert(folderKey(line));
      lines.push_back(std::move(line));
    }
    must(old.close());
  }
  const std::size_t kept = lines.size();
  for (const std::string& folder : folders_) {
    if (!listed.contains(folderKey(folder))) {
      lines.push_back(folder);
    }
  }
  if (existed && lines.size() == kept) {
    return;
  }
  // Written whole and renamed into place: a run killed or stopped by a full disk half-way leaves
  // the old list with every line of the sysop's, never part of it.
  dos::Replacement replacement(files, std::string(NewDlpathLstName), std::string(DlpathLstName),
                               dos::Flush::ToDisk);
  dos::TextFile list(files);
  must(list.create(replacement.newPath()));
  for (const std::string& line : lines) {
    must(list.writeLine(line));
  }
  must(list.close());
  must(replacement.putInPlace());
}

}  // namespace tandem::listgen
