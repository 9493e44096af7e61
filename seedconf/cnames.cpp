// CNAMES, the PCBoard conference names file: one conference, the main board, with its files
// under \PRODOOR\MAIN. Its content never changes. And the two upload folders it names, which
// ProDoor moves every upload into and never makes itself.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "common/board_lines.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "seedconf.h"

namespace tandem::seedconf {

using dos::must;

namespace {

constexpr std::array<std::string_view, 33> CnamesLines = {
    "Main Board",
    "0",
    "0",
    "0",
    "0",
    "0",
    "0",
    "0",
    "4",
    "\\PRODOOR\\MAIN\\MSGS",
    "\\PRODOOR\\BRDM",
    "\\PRODOOR\\BRDS",
    "\\PRODOOR\\MAIN\\NEWS",
    "1",
    "\\PRODOOR\\MAIN\\DIR50",
    // PCBoard ends every folder of CNAMES with a backslash, as the private one below: ProDoor puts
    // the file's name straight after it, so without one HELLO.TXT would be UPHELLO.TXT in MAIN.
    "\\PRODOOR\\MAIN\\UP\\",
    "1",
    "\\PRODOOR\\MAIN\\DIR99",
    "\\PRODOOR\\MAIN\\UP\\PRIVATE\\",
    "1",
    "\\PRODOOR\\MAIN\\DOORS",
    "\\PRODOOR\\MAIN\\DOORS.LST",
    "1",
    "\\PRODOOR\\MAIN\\BLT",
    "\\PRODOOR\\MAIN\\BLT.LST",
    "1",
    "\\PRODOOR\\MAIN\\SCR",
    "\\PRODOOR\\MAIN\\SCR.LST",
    "1",
    "\\PRODOOR\\MAIN\\DIR",
    "\\PRODOOR\\MAIN\\DIR.LST",
    "0",
    "\\PRODOOR\\MAIN\\DLPATH.LST",
};

// The host's side of a failure on a DOS path, as the closing line of a run names a file; the DOS
// error where the file layer noted none for that path.
std::string whyItFailed(const dos::Status& status, std::string_view dosPath) {
  if (const auto& failure = dos::host_failure::latest();
      failure && failure->dosPath == dosPath && !failure->reason.empty()) {
    return failure->hostPath + ": " + failure->reason;
  }
  return "DOS error " + std::to_string(status.code());
}

}  // namespace

void Seedconf::writeCnames() {
  dos::TextFile file(files_);
  must(file.create(CnamesPath));
  for (const std::string_view line : CnamesLines) {
    must(file.writeLine(line));
  }
  must(file.close());
  written.emplace_back(CnamesPath);
}

void Seedconf::forgetConfinfo() {
  // ProDoor reads CNAMES only while CONFINFO is missing; removed after the new CNAMES is whole,
  // a ProDoor that starts in between rebuilds it from the new one, never from part of it.
  dos::FileInfo info;
  if (const dos::Status found = files_.fileInfo(ConfinfoPath, info); !found.ok()) {
    if (found.notFound()) {
      return;
    }
    must(found);
  }
  const std::string what = std::string(ConfinfoPath) + ", ProDoor's copy of the old CNAMES";
  const dos::Status removed = files_.remove(ConfinfoPath);
  if (removed.ok()) {
    notices.push_back("removed " + what +
                      ", so that ProDoor reads the new one when it next starts");
    return;
  }
  notices.push_back(what + ", could not be removed (" + whyItFailed(removed, ConfinfoPath) +
                    "); delete it, or ProDoor goes on with the old conferences");
}

void Seedconf::makeUploadDirs() {
  for (const auto& [line, what] :
       {std::pair{CnamesUploadFolderLine, "upload folder"},
        std::pair{CnamesPrivateUploadFolderLine, "private upload folder"}}) {
    // CNAMES ends the folder with a backslash, which a folder's own path has not.
    std::string_view folder = CnamesLines.at(line - 1);
    folder.remove_suffix(1);
    dos::FileInfo info;
    const dos::Status found = files_.fileInfo(folder, info);
    if (found.ok() && info.folder) {
      continue;
    }
    // A folder is made as every program makes one: it takes the owner of the folder it is made
    // in, so a set-up run as root leaves it to the board's owner, whom ProDoor runs as.
    std::string why = "what stands under its name is no folder";
    if (!found.ok()) {
      const dos::Status made = files_.makeDirectory(folder);
      if (made.ok()) {
        continue;
      }
      why = whyItFailed(made, folder);
    }
    // Not a failure of the set-up, whose files are written; but every upload would be lost.
    notices.push_back(std::string(folder) + ", the " + what + " of " + std::string(CnamesPath) +
                      ", could not be made (" + why +
                      "): ProDoor loses every upload until it is a folder; make it as the "
                      "board's owner");
  }
}

}  // namespace tandem::seedconf
