#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/board_lock.h"
#include "common/dos/console.h"
#include "common/dos/file_system.h"
#include "findings.h"

namespace tandem::tool {

// The whole of a board file, read without asking for write access.
dos::Status readBoardFile(dos::FileSystem& files, std::string_view path,
                          std::vector<std::uint8_t>& bytes);

// The USERS file as the index sees it: the 25-character name of each whole record, in file order.
struct UsersNames {
  std::vector<std::string> names;
  std::size_t tailBytes = 0;  // the bytes of an incomplete last record
};
UsersNames usersNamesOf(const std::vector<std::uint8_t>& bytes);

// What only USERS itself can mend: a torn last record, more records than a record number can
// name, and a name held by more than one record.
std::vector<Finding> usersFindings(const UsersNames& users);
// The same, one line each.
std::vector<std::string> usersProblems(const UsersNames& users);

// The index entries that HANDOFF's rule gives a letter: the USERS records whose names begin with
// it, numbered by their position, in file order.
struct IndexEntry {
  std::int16_t number = 0;
  std::string name;
};
std::vector<IndexEntry> entriesFor(const UsersNames& users, char letter);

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
// setting, and whether to print JSON.
struct CheckOptions {
  std::vector<std::string> nodeFolders;
  std::optional<std::string> pcboardSys;
  bool json = false;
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

// How a name is quoted in a message: as the PC shows it, without its padding.
std::string quotedName(std::string_view name);

// A DOS error as a sysop reads it.
std::string describe(dos::Status status);

}  // namespace tandem::tool
