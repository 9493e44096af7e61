#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// USERS over the years: the records marked deleted, counted in a note, and each one that an index
// entry or a node's PCBOARD.SYS still names; a note on a USERS that ProDoor 3.1 cannot save all
// of; and the index files a pack stopped half-way left aside. The nodes are their folders, each
// a DOS path ending in a backslash.
std::vector<Finding> checkDeletedUsers(dos::FileSystem& files,
                                       const std::vector<std::string>& nodeFolders);

}  // namespace tandem::tool
