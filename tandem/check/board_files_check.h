#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// The board's files as files of the host, in \PRODOOR, \PRODOOR\MAIN and each node's folder
// (nodes, each ending in a backslash): new index files a rebuild left behind, a board file that
// is another board file under a second name (a link, a hard link), and every file or folder that
// the board's owner (the owner of \PRODOOR\USERS, else of \PRODOOR) cannot write, each with the
// command that mends it, also those that the board's files name elsewhere on the drive
// (writtenElsewhere).
std::vector<Finding> checkBoardFiles(dos::FileSystem& files, const std::vector<std::string>& nodes);

}  // namespace tandem::tool
