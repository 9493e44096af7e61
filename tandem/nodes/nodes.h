#pragma once

#include <optional>
#include <string>

#include "common/dos/files/file_system.h"
#include "common/dos/screen/console.h"

namespace tandem::tool {

// What tandem nodes is told: JSON or lines, the node to mark as having no caller, and the
// TANDEM_PCBOARD_SYS setting, which names a node folder as it does for tandem check.
struct NodesOptions {
  bool json = false;
  std::optional<int> clear;
  std::optional<std::string> pcboardSys;
};

// tandem nodes: who is on which node, one line per node on out (or one JSON object), from the
// who-is-online file, each node's PCBOARD.SYS and its caller log. Gives 0, or 2 when the
// who-is-online file is of neither of ProDoor's layouts or cannot be read.
int nodesCommand(dos::FileSystem& files, dos::Console& out, const NodesOptions& options);

// tandem nodes --clear N: writes node N's record of the who-is-online file as a node without a
// caller, every other byte of the file left as it was, under a lock on that record's bytes (its
// waiting line goes to progress). Gives 0 when the record was written or the file shows no
// caller on that node because it holds no record for it (or is not there), 2 when the file is
// of neither layout; a failed write ends the run with the run-time error report, and a lock that
// stays taken with the report for a lock violation.
int clearNodeCommand(dos::FileSystem& files, dos::Console& out, dos::Console& progress,
                     const NodesOptions& options);

}  // namespace tandem::tool
