#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/files/board_lock.h"
#include "common/dos/files/file_system.h"
#include "common/dos/screen/console.h"
#include "tandem/board/board.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// USERS and the index examined: the problems found, and their lines, or why USERS could not be
// read.
struct CheckOutcome {
  std::optional<std::string> unreadable;
  std::vector<Finding> findings;
  std::vector<std::string> problems;  // the line of each finding
  std::size_t usersRecords = 0;
  std::size_t indexEntries = 0;
};
CheckOutcome checkBoard(dos::FileSystem& files);

// What tandem check is told: the node folders named on its command line, the TANDEM_PCBOARD_SYS
// and TANDEM_RA settings, and whether to print JSON.
struct CheckOptions {
  std::vector<std::string> nodeFolders;
  std::optional<std::string> pcboardSys;
  bool json = false;
  std::optional<std::string> remoteAccess{};
};

// The whole board examined as ProDoor will find it: USERS and the index, each node's
// PCBOARD.DAT, CNAMES and the lists, and the drive.
struct BoardReport {
  std::optional<Finding> unreadable;
  std::vector<Finding> findings;
  std::size_t usersRecords = 0;
  std::size_t indexEntries = 0;
  std::vector<std::string> nodes;  // the node folders, as a line shows them
  std::optional<dos::VolumeKind> volume;
  bool locksKept = false;  // a second try for the board lock was refused while the check held it
  [[nodiscard]] std::size_t problems() const;
};

// Examines the board; lock is what taking the board lock found, which tells whether the drive
// keeps locks, and a lock held is tried once more to see that the drive refuses it.
BoardReport examineBoard(dos::FileSystem& files, const CheckOptions& options,
                         dos::BoardLock::Outcome lock);

// tandem check: the findings, one line each, and a line that counts the problems, on out; or the
// same as one JSON object. What the board lock has to say while it is waited for goes to
// progress. Gives 0 when it found no problem, 1 when it found some, 2 when USERS could not be
// read.
int checkCommand(dos::FileSystem& files, dos::Console& out, dos::Console& progress,
                 const CheckOptions& options);

}  // namespace tandem::tool
