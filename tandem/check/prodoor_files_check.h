#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// The files ProDoor needs besides its door file, as each node's PCBOARD.DAT and the CNAMES it
// names have them: the security files FSEC and UPSEC, PCBTEXT, the download log, the upload
// folders, the list of download folders DLPATH.LST and ProDoor's own copy of CNAMES, CONFINFO.
// And what ProDoor makes of USERS beyond what the index needs: record 1, which is the sysop's to
// it, and transfer totals in the form an earlier HANDOFF wrote them.
std::vector<Finding> checkProdoorFiles(dos::FileSystem& files,
                                       const std::vector<std::string>& nodes);

}  // namespace tandem::tool
