// CNAMES, the PCBoard conference names file: one conference, the main board, with its files
// under \PRODOOR\MAIN. Its content never changes.
#include <array>
#include <string_view>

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
    "\\PRODOOR\\MAIN\\UP",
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
  must(file.create("\\PRODOOR\\CNAMES"));
  for (const std::string_view line : CnamesLines) {
    must(file.writeLine(line));
  }
  must(file.close());
}

}  // namespace tandem::seedconf
