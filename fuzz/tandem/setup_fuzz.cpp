// A board's PCBOARD.DAT, CNAMES and lists of any content, as tandem check reads them: after two
// bytes that give PCBOARD.DAT's length (little-endian), PCBOARD.DAT and then CNAMES, whose bytes
// serve as DIR.LST, BLT.LST and USERS too, and PCBOARD.DAT's as DLPATH.LST.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/memory_drive.h"
#include "tandem/check/prodoor_files_check.h"
#include "tandem/check/setup_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  if (size < 2) {
    return 0;
  }
  const std::size_t cut = (data[0] | (data[1] << 8)) % (size - 1);
  const fuzz::Bytes pcboardDat(data + 2, data + 2 + cut);
  const fuzz::Bytes cnames(data + 2 + cut, data + size);
  fuzz::MemoryFileSystem files;
  files.put("\\PRODOOR\\USERS", cnames);
  files.put("\\PRODOOR\\PCBOARD.DAT", pcboardDat);
  files.put("\\PRODOOR\\CNAMES", cnames);
  files.put("\\PRODOOR\\MAIN\\DIR.LST", cnames);
  files.put("\\PRODOOR\\MAIN\\BLT.LST", pcboardDat);
  files.put("\\PRODOOR\\MAIN\\DLPATH.LST", pcboardDat);
  for (const std::vector<std::string>& nodes :
       {std::vector<std::string>{}, {"\\PRODOOR\\"}, {"\\PRODOOR\\", "\\NODE2\\"}}) {
    for (const auto& findings :
         {tool::checkSetup(files, nodes, false), tool::checkProdoorFiles(files, nodes)}) {
      for (const tool::Finding& finding : findings) {
        if (finding.text.rfind(finding.file, 0) != 0) {
          std::abort();  // every line begins with the file it is about
        }
      }
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* base : {"", "\\", "\\NODE2\\"}) {
    // A path followed is rooted at the drive or under the current directory, with no empty,
    // "." or ".." part left in it.
    if (const auto path = tool::drivePath(text, base); path && *path != "\\") {
      std::string_view rest(*path);
      if (rest.front() == '\\') {
        rest.remove_prefix(1);
      }
      for (;;) {
        const auto end = rest.find('\\');
        const std::string_view part = rest.substr(0, end);
        if (part.empty() || part == "." || part == "..") {
          std::abort();
        }
        if (end == std::string_view::npos) {
          break;
        }
        rest.remove_prefix(end + 1);
      }
    }
  }
  return 0;
}
