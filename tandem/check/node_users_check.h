#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// Each node's PCBOARD.SYS against USERS: ProDoor reads and writes the caller's record at the
// number PCBOARD.SYS names, without the index, so a number past the end of USERS or a record of
// another name (after a pack or a restored USERS) makes a session started on it fail, or give the
// caller someone else's record and write it back over that user's. A record marked deleted is
// checkDeletedUsers's to name. The nodes are their folders, each a DOS path ending in a
// backslash.
std::vector<Finding> checkNodeUsers(dos::FileSystem& files,
                                    const std::vector<std::string>& nodeFolders);

// What to do about a node's PCBOARD.SYS at path that names the wrong record: remove it while the
// node is down, as its next door call writes it afresh.
std::string removeWhileDown(dos::FileSystem& files, const std::string& path);

}  // namespace tandem::tool
