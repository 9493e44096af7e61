#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// The whole of a board file, read without asking for write access.
dos::Status readBoardFile(dos::FileSystem& files, std::string_view path,
                          std::vector<std::uint8_t>& bytes);

// The USERS file as the index sees it: the 25-character name of each whole record, in file order,
// and which records are marked deleted.
struct UsersNames {
  std::vector<std::string> names;
  std::vector<bool> deleted;  // one per record
  std::size_t tailBytes = 0;  // the bytes of an incomplete last record
  [[nodiscard]] bool isDeleted(std::size_t index) const {
    return index < deleted.size() && deleted[index];
  }
};
UsersNames usersNamesOf(const std::vector<std::uint8_t>& bytes);

// What only USERS itself can mend: a torn last record, more records than a record number can
// name, and a name held by more than one record that is not marked deleted.
std::vector<Finding> usersFindings(const UsersNames& users);
// The same, one line each.
std::vector<std::string> usersProblems(const UsersNames& users);

// The index entries that HANDOFF's rule gives a letter: the USERS records whose names begin with
// it, numbered by their position, in file order; a record marked deleted has none.
struct IndexEntry {
  std::int16_t number = 0;
  std::string name;
};
std::vector<IndexEntry> entriesFor(const UsersNames& users, char letter);

// How a name is quoted in a message: as the PC shows it, without its padding.
std::string quotedName(std::string_view name);

// A host path as a shell takes it whatever it holds: in single quotes, a quote as '\''.
std::string shellQuoted(std::string_view path);

// A DOS error as a sysop reads it.
std::string describe(dos::Status status);

}  // namespace tandem::tool
