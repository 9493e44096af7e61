#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// The nodes that the who-is-online file shows with a caller who is gone: ProDoor never marks its
// node as free when it ends, so a node whose caller log has been quiet for longer than the
// minutes PCBOARD.SYS gave its caller, or whose PCBOARD.SYS is the logged-off record ProDoor
// leaves, still offers a caller to page who left long ago. Each is a note, with the command that
// mends it.
// The node folders are those of the check: named, or found as findNodeFolders finds them.
std::vector<Finding> checkNodeCallers(dos::FileSystem& files, const std::vector<std::string>& named,
                                      const std::optional<std::string>& pcboardSys);

}  // namespace tandem::tool
