/*
 * Holds the record number and name taken from each node's PCBOARD.SYS against USERS, which is read
 * once for all nodes. A number outside the file and a number that leads to another name give
 * separate findings, and both end with the advice that removeWhileDown words.
 */
#include "tandem/check/node_users_check.h"

#include "common/board_paths.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/users/node_callers.h"

namespace tandem::tool {

// The advice is a shell command on the host's own path when the DOS path can be mapped to one,
// quoted for the shell. Otherwise it names the DOS path in plain words.
std::string removeWhileDown(dos::FileSystem& files, const std::string& path) {
  std::string host;
  const std::string rm =
      files.hostPathOf(path, host).ok() ? "rm " + shellQuoted(host) : "remove " + shown(path);
  return "with the node down (tandem nodes), " + rm + ": its next door call writes it afresh";
}

std::vector<Finding> checkNodeUsers(dos::FileSystem& files,
                                    const std::vector<std::string>& nodeFolders) {
  std::vector<Finding> found;
  std::vector<std::uint8_t> bytes;
  if (!readBoardFile(files, UsersPath, bytes).ok()) {
    return found;  // the USERS check says why
  }
  const UsersNames users = usersNamesOf(bytes);
  const std::size_t count = users.names.size();
  for (const NamedRecord& named : recordsNamedByNodes(files, nodeFolders)) {
    if (named.unreadable) {
      continue;  // a PCBOARD.SYS that cannot be read is named where the node is checked
    }
    const std::string file = shown(named.path);
    const std::string number = std::to_string(named.number);
    const std::string caller = quotedName(named.name);
    // Record numbers count from 1: with 3 records, 1 to 3 pass, while 0 and 4 are reported; with
    // an empty USERS every number is. Testing for less than 1 first keeps a negative number out of
    // the unsigned cast, and the continue keeps the index below within names.
    if (named.number < 1 || static_cast<std::size_t>(named.number) > count) {
      std::string what = "names record " + number;
      what += " for " + caller;
      what += ", but USERS holds " + std::to_string(count);
      what += count == 1 ? " record" : " records";
      what += ": a ProDoor session started on it fails at the record it cannot read; ";
      what += removeWhileDown(files, named.path);
      found.push_back(findingAt(file, "pcboard-sys-past-users", "", what));
      continue;
    }
    // Record 1 is names[0].
    const auto at = static_cast<std::size_t>(named.number - 1);
    // Both hold the 25 characters of the name as HANDOFF writes them, as an index entry does.
    if (users.isDeleted(at) || users.names[at] == named.name) {
      continue;
    }
    const std::string holder = quotedName(users.names[at]);
    std::string what = "names record " + number;
    what += " for " + caller;
    what += ", but USERS record " + number;
    what += " holds " + holder;
    what +=
        " (the records moved since, by a pack or a USERS put back): a ProDoor session on it gives "
        "the caller ";
    what += holder + "'s record and writes it back over it when it ends; ";
    what += removeWhileDown(files, named.path);
    found.push_back(findingAt(file, "pcboard-sys-other-user", "", what));
  }
  return found;
}

}  // namespace tandem::tool
