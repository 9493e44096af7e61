// FSEC and UPSEC, the security files ProDoor reads before every download and every upload. It
// ends the caller's session when either is missing, so a set-up writes both where none is there.
#include <array>
#include <string>
#include <string_view>

#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "seedconf.h"

namespace tandem::seedconf {

using dos::must;

namespace {

// Security levels are one byte, so 999 is a level that no caller, not even the sysop, has.
constexpr std::string_view NobodysLevel = "999";
constexpr std::string_view EveryonesLevel = "0";

// DOS takes these names for its devices in every folder and with any extension.
constexpr std::array<std::string_view, 12> DeviceNames = {
    "PRN", "AUX", "CON", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3",
};

// Built by appending: GCC's -O3 takes a literal + std::string for an overlapping copy.
std::string securityLine(std::string_view wildcard, std::string_view level) {
  std::string line = ",";
  line += wildcard;
  line += ',';
  line += level;
  line += ',';
  return line;
}

}  // namespace

std::vector<std::string> defaultFsecLines() {
  return {securityLine("*.*", EveryonesLevel)};
}

std::vector<std::string> defaultUpsecLines() {
  std::vector<std::string> lines;
  for (const std::string_view device : DeviceNames) {
    // A name without an extension is matched by itself: whether ProDoor's *.* also matches a
    // name without a dot is not to be relied on.
    lines.push_back(securityLine(device, NobodysLevel));
    lines.push_back(securityLine(std::string(device) + ".*", NobodysLevel));
  }
  return lines;
}

void Seedconf::writeSecurityFiles() {
  writeSecurityFile(FsecPath, NewFsecPath, defaultFsecLines());
  writeSecurityFile(UpsecPath, NewUpsecPath, defaultUpsecLines());
}

void Seedconf::writeSecurityFile(std::string_view path, std::string_view newPath,
                                 const std::vector<std::string>& lines) {
  // Anything of that name is the sysop's: a file, or a folder ProDoor cannot read either.
  dos::FileInfo info;
  if (const dos::Status found = files_.fileInfo(path, info); !found.notFound()) {
    must(found);
    return;
  }
  // Written whole under a name of its own and renamed into place, so that a run killed half-way
  // leaves no FSEC cut in a line (",COM1.*,9" would refuse the device to callers of level 9 only)
  // that the next run would take for the sysop's.
  dos::Replacement replacement(files_, std::string(newPath), std::string(path), dos::Flush::ToDisk);
  dos::TextFile file(files_);
  must(replacement.create(file));
  for (const std::string& line : lines) {
    must(file.writeLine(line));
  }
  must(file.close());
  must(replacement.putInPlace());
  written.emplace_back(path);
}

}  // namespace tandem::seedconf
