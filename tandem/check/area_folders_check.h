#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// What the file areas of each conference names file point ProDoor at: every folder of its
// DLPATH.LST (CNAMES line 33), where ProDoor looks for the files callers download, and every
// area's file list in its DIR.LST (line 31), which ProDoor shows the area's callers. One that is
// not on the drive is a note, as a missing upload folder is; relative paths are ProDoor's, from
// the folder it runs in, the folder of CNAMES.
std::vector<Finding> checkAreaFolders(dos::FileSystem& files,
                                      const std::vector<std::string>& cnames);

}  // namespace tandem::tool
