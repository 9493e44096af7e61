#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// The nodes of one board against one another, on what their PCBOARD.DAT files must share: the
// board's name (line 94), the sysop (line 2) and the paths of the files and folders every node
// uses (lines 24 to 46, 49, 50 and 95; USERS, line 29, has a check of its own). A set-up run for
// one node writes only that node's file, so a board renamed or moved on one node alone shows the
// others' ProDoor the old one. Each node that differs from what most of them hold (the first
// node's, where as many hold each) is named on that line, with the others. The nodes are their
// folders, each a DOS path ending in a backslash.
std::vector<Finding> checkNodesAgree(dos::FileSystem& files, const std::vector<std::string>& nodes);

}  // namespace tandem::tool
