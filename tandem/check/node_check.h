#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// What mixes the nodes' files up: each node's PCBOARD.SYS written for another node than the
// PCBOARD.DAT beside it is (offset 111 against lines 90 and 91), and two names in one of the
// board's folders that differ in case alone, of which DOS sees one.
std::vector<Finding> checkNodeFiles(dos::FileSystem& files, const std::vector<std::string>& nodes);

}  // namespace tandem::tool
