#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/console.h"
#include "common/dos/file_system.h"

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

// What only USERS itself can mend, one line each: a torn last record, more records than a record
// number can name, and a name held by more than one record.
std::vector<std::string> usersProblems(const UsersNames& users);

// The index entries that HANDOFF's rule gives a letter: the USERS records whose names begin with
// it, numbered by their position, in file order.
struct IndexEntry {
  std::int16_t number = 0;
  std::string name;
};
std::vector<IndexEntry> entriesFor(const UsersNames& users, char letter);

// A board examined: the problems found, one line each, or why the board could not be read.
struct CheckOutcome {
  std::optional<std::string> unreadable;
  std::vector<std::string> problems;
  std::size_t usersRecords = 0;
  std::size_t indexEntries = 0;
};
CheckOutcome checkBoard(dos::FileSystem& files);

// tandem check: the problems of the board, one line each, and a line that counts them, on out.
// Gives 0 when it found none, 1 when it found some, 2 when USERS could not be read.
int checkCommand(dos::FileSystem& files, dos::Console& out);

// How a name is quoted in a message: as the PC shows it, without its padding.
std::string quotedName(std::string_view name);

// A DOS error as a sysop reads it.
std::string describe(dos::Status status);

}  // namespace tandem::tool
