#pragma once

// Where the programs find RemoteAccess's files, and how they read each by the layout its size
// tells (common/remote_access.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/remote_access.h"

namespace tandem {

// TANDEM_RA: RemoteAccess's system folder, named as RemoteAccess's own RA setting names it
// (C:\RA). A RemoteAccess of several nodes keeps CONFIG.RA there and each node's files in a folder
// of the node's own; CONFIG.RA and MODEM.RA are looked for in the current folder first, then
// there. EXITINFO.BBS is always the current folder's.
inline constexpr std::string_view RaSettingName = "TANDEM_RA";

// What the programs say, before anything is touched, when the setting names no such folder.
inline constexpr std::string_view RaRefusedLine =
    "TANDEM_RA must name a folder from the drive's root, as C:\\RA does.";

// The setting as read: a folder (its DOS path ending in a backslash, "\" for the root), none, or
// a value refused.
struct RaSetting {
  bool refused = false;
  std::optional<std::string> folder;
};

// Unset or empty is none. A folder is a path from the drive's root, with the drive's letter in
// front or not, as RemoteAccess's setting has one, and a backslash at its end or not; it is kept
// in upper case, as DOS keeps names. A path from the current folder, which differs from node to
// node, a name DOS cannot hold and a control character are refused.
RaSetting raFolderFromSetting(const std::optional<std::string>& setting);

// The line for standard error that tells why value, the setting's own, is refused.
std::string raRefusedWhy(std::string_view value);

// The system folder as a message names it: "\RA (TANDEM_RA)".
std::string raFolderShown(std::string_view folder);

// The DOS path that a file called name is read from: the current folder's, or when the current
// folder holds nothing of that name and there is a system folder, the system folder's.
std::string raFilePath(dos::FileSystem& files, std::string_view name,
                       const std::optional<std::string>& folder);

// How reading one of RemoteAccess's files came out. A file that could not be opened, and one of
// a size that no layout has, are noted as the host's failures are: the program says so in its
// own words, tells the host side (host_failure::tell) and ends. Any other failure ends the run
// with the run-time error report, as for every record file.
enum class RaFileState : std::uint8_t { Read, Missing, NotOpened, UnknownSize };

// EXITINFO.BBS of the current folder, opened as a record file of 1.x's basic record: a file of
// 476 to 2,362 bytes is read as that record, one of 2,363 as 2.x's, and a shorter one ends the
// run with the report of a read past the end of the file.
struct ExitInfoFile {
  RaFileState state = RaFileState::Read;
  ExitInfo record;
};
ExitInfoFile readExitInfoFile(dos::FileSystem& files);

// CONFIG.RA, where raFilePath finds it: 3,186 bytes are 1.x's record, 6,331 2.x's; any other size
// is read as none. A 2.x configuration names no port until MODEM.RA gives it one.
struct ConfigRaFile {
  RaFileState state = RaFileState::Read;
  std::string path;
  ConfigRa record;
};
ConfigRaFile readConfigRaFile(dos::FileSystem& files, const std::optional<std::string>& folder);

// MODEM.RA, where raFilePath finds it, for a 2.x configuration. One that is missing, cannot be
// opened or has another size than its record's is not read, and leaves no failure behind for the
// end of the run: why holds what a notice says of it.
struct ModemRaFile {
  RaFileState state = RaFileState::Read;
  std::string path;
  std::string why;
  ModemRa record;
};
ModemRaFile readModemRaFile(dos::FileSystem& files, const std::optional<std::string>& folder);

// The notice of a 2.x configuration that names no port because its MODEM.RA could not be read,
// for standard error: which MODEM.RA, why, and what the program wrote in the port's place.
std::string noPortNotice(const ModemRaFile& modem, std::string_view written);

}  // namespace tandem
