/*
 * Turns each node line that goneCallerReason judges to have lost its caller into a note, keeping
 * the order in which readBoardNodes lists the nodes.
 */
#include "tandem/check/node_callers.h"

#include "common/dos/run/clock.h"
#include "common/usernet.h"
#include "tandem/board/node_folders.h"
#include "tandem/board/who_is_online.h"

namespace tandem::tool {

std::vector<Finding> checkNodeCallers(dos::FileSystem& files, const std::vector<std::string>& named,
                                      const std::optional<std::string>& pcboardSys) {
  std::vector<Finding> found;
  const BoardNodes board = readBoardNodes(files, named, pcboardSys);
  if (!board.online.usernet) {
    return found;
  }
  // Read once before the loop, so that every node is judged against the same moment.
  const std::int64_t now = dos::hostTimeNanoseconds();
  const std::string file = shown(board.online.path);
  for (const NodeLine& line : board.nodes) {
    // The reason also becomes the clause after "but" in the message. The code below relies on
    // entry being set whenever a reason is given.
    const std::optional<std::string> reason = goneCallerReason(line, now);
    if (!reason) {
      continue;
    }
    const std::string who =
        line.entry->Name.empty() ? std::string("a caller") : tool::quoted(line.entry->Name);
    Finding note =
        findingAt(file, "node-caller-gone", " node " + std::to_string(line.node),
                  "note: shows " + who + " (" + usernetStatusName(line.entry->Status) + "), but " +
                      *reason + ": run tandem nodes --clear " + std::to_string(line.node));
    note.note = true;
    found.push_back(std::move(note));
  }
  return found;
}

}  // namespace tandem::tool
