#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

// What ProDoor reads on each node, as it reads it: the node's PCBOARD.DAT (and the one in
// \PRODOOR), the nodes' network settings against one another, the CNAMES files they name and the
// file-area and bulletin lists those name. With the nodes named on the command line, they may be
// some of the board's alone: a single one says nothing of the network, and \PRODOOR is not taken
// for the board's node when none of them is a folder.
std::vector<Finding> checkSetup(dos::FileSystem& files, const std::vector<std::string>& nodes,
                                bool named);

}  // namespace tandem::tool
