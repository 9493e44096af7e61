#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// RemoteAccess's files that the door calls and the set-up read, in every folder of RemoteAccess's:
// each folder directly under the drive's root, the system folder that raSetting (TANDEM_RA) names
// and each folder directly under that, that holds EXITINFO.BBS, CONFIG.RA or MODEM.RA. For each:
// a note of the RemoteAccess version its files are, and as problems a file of a size that no
// layout known has, a door call's folder with no CONFIG.RA to read or, for 2.x, no MODEM.RA. And
// the CONFIG.RA copies that differ from the system folder's, or without one from the first
// folder's: a problem for 2.x, which keeps one configuration for all nodes, a note for 1.x, whose
// nodes may keep a COM port of their own in theirs. A setting that names no folder, or a folder
// the drive does not hold, is a problem too.
std::vector<Finding> checkRemoteAccess(dos::FileSystem& files,
                                       const std::optional<std::string>& raSetting);

}  // namespace tandem::tool
