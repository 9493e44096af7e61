// CNAMES, the PCBoard conference names file: one conference, the main board, with its files
// under \PRODOOR\MAIN. Its content never changes.
#include <array>
#include <string_view>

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
  // The host's side of the failure, as the closing line of a run names a file.
  std::string why = "DOS error " + std::to_string(removed.code());
  if (const auto& failure = dos::host_failure::latest();
      failure && failure->dosPath == ConfinfoPath && !failure->reason.empty()) {
    why = failure->hostPath + ": " + failure->reason;
  }
  notices.push_back(what + ", could not be removed (" + why +
                    "); delete it, or ProDoor goes on with the old conferences");
}

}  // namespace tandem::seedconf
