/*
 * Holds what USERNET shows for each node against that node's PCBOARD.SYS and caller log, and notes
 * a caller who seems to be gone. A node is judged only when all three are there and its status
 * shows a caller. The PCBOARD.SYS test comes first; the log's age counts only when that record
 * still looks logged in.
 */
#include "tandem/check/node_callers.h"

#include "common/dos/run/clock.h"
#include "common/usernet.h"
#include "tandem/board/node_folders.h"
#include "tandem/board/who_is_online.h"

namespace tandem::tool {

namespace {

// The LL keeps the whole product in 64 bits; 60,000,000,000 does not fit in 32.
constexpr std::int64_t NanosecondsPerMinute = 60LL * 1000 * 1000 * 1000;

}  // namespace

std::vector<Finding> checkNodeCallers(dos::FileSystem& files, const std::vector<std::string>& named,
                                      const std::optional<std::string>& pcboardSys) {
  std::vector<Finding> found;
  const BoardNodes board = readBoardNodes(files, named, pcboardSys);
  if (!board.online.usernet) {
    return found;
  }
  // One reading of the clock serves all nodes, so their quiet times are measured to the same
  // moment.
  const std::int64_t now = dos::hostTimeNanoseconds();
  const std::string file = shown(board.online.path);
  for (const NodeLine& line : board.nodes) {
    if (!line.entry || !usernetShowsCaller(line.entry->Status) || !line.pcboardSys ||
        !line.callerLog) {
      continue;
    }
    const std::string mend = ": run tandem nodes --clear " + std::to_string(line.node);
    const std::string who =
        line.entry->Name.empty() ? std::string("a caller") : tool::quoted(line.entry->Name);
    const std::string where = " node " + std::to_string(line.node);
    std::string why;
    if (!loggedIn(*line.pcboardSys)) {
      why = "shows " + who + " (" + usernetStatusName(line.entry->Status) + "), but " +
            shown(*line.folder) + "PCBOARD.SYS is the record ProDoor leaves at log-off";
    } else if (line.callerLogWritten) {
      // The division drops part minutes: with 60 allowed, 60 minutes 59 seconds counts as 60 and
      // passes, and 61 minutes is noted.
      const std::int64_t quiet = (now - *line.callerLogWritten) / NanosecondsPerMinute;
      const std::int64_t allowed = line.pcboardSys->MinutesAllowed;
      if (quiet > allowed) {
        why = "shows " + who + " (" + usernetStatusName(line.entry->Status) + "), but " +
              shown(*line.callerLog) + " has been quiet for " + std::to_string(quiet) +
              " minutes, longer than the " + std::to_string(allowed) +
              " PCBOARD.SYS gave the caller";
      }
    }
    if (!why.empty()) {
      why.insert(0, "note: ");
      why += mend;
      Finding note = findingAt(file, "node-caller-gone", where, why);
      note.note = true;
      found.push_back(std::move(note));
    }
  }
  return found;
}

}  // namespace tandem::tool
