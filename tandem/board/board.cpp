/*
 * Reads USERS and works out what is wrong with it and which of its records belong in the name
 * index. The raw bytes are cut once into names and deleted marks, two lists in file order, and the
 * findings and index entries are then worked out from these without going back to the disk.
 * Position r in the lists is record r + 1, the number that messages and index entries carry. The
 * remaining functions turn names, paths and DOS errors into text.
 */
#include "tandem/board/board.h"

#include <algorithm>
#include <map>

#include "common/board_paths.h"
#include "common/dos/screen/cp437.h"
#include "common/user_index.h"
#include "common/users_record.h"

namespace tandem::tool {

// The first failure is the one returned: a close error shows only when size and read both
// succeeded. When the open fails, bytes is left empty and there is no handle to close.
dos::Status readBoardFile(dos::FileSystem& files, std::string_view path,
                          std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  dos::Handle handle = -1;
  if (const dos::Status opened = files.open(path, dos::OpenMode::Read, handle); !opened.ok()) {
    return opened;
  }
  std::int64_t size = 0;
  dos::Status status = files.size(handle, size);
  if (status.ok()) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    status = files.read(handle, bytes, got);
    // A read may give fewer bytes than the size promised; cutting to what arrived keeps the zero
    // fill from passing for records.
    bytes.resize(got);
  }
  const dos::Status closed = files.close(handle);
  return status.ok() ? closed : status;
}

// Three whole records and 10 stray bytes give three names and a tailBytes of 10.
UsersNames usersNamesOf(const std::vector<std::uint8_t>& bytes) {
  UsersNames users;
  const std::size_t whole = bytes.size() / UsersRecordSize;
  users.names.reserve(whole);
  users.deleted.reserve(whole);
  for (std::size_t r = 0; r < whole; ++r) {
    const std::span<const std::uint8_t> record(bytes.data() + r * UsersRecordSize, UsersRecordSize);
    // The full field width is taken, padding included, so names are later compared in their padded
    // form.
    users.names.emplace_back(reinterpret_cast<const char*>(record.data()) + UsersNameOffset,
                             UsersNameWidth);
    users.deleted.push_back(usersRecordDeleted(record));
  }
  users.tailBytes = bytes.size() % UsersRecordSize;
  return users;
}

std::vector<Finding> usersFindings(const UsersNames& users) {
  std::vector<Finding> problems;
  const std::size_t count = users.names.size();
  if (users.tailBytes != 0) {
    // The torn record is the one after the last whole one: with three whole records and 10 bytes
    // more, the text says 10 bytes into record 4.
    problems.push_back(findingAt(UsersPath, "users-torn", "",
                                 "a torn last record: the file ends " +
                                     std::to_string(users.tailBytes) + " bytes into record " +
                                     std::to_string(count + 1) + " (a record is " +
                                     std::to_string(UsersRecordSize) + " bytes)"));
  }
  if (count > static_cast<std::size_t>(UsersMaxRecords)) {
    problems.push_back(
        findingAt(UsersPath, "users-too-many", "",
                  "holds " + std::to_string(count) + " records, but record numbers end at " +
                      std::to_string(UsersMaxRecords) + ": no door call finds the last " +
                      std::to_string(count - UsersMaxRecords)));
  }
  // The keys are views into users.names, which must stay unchanged while the map lives.
  std::map<std::string_view, std::size_t> firstWithName;
  for (std::size_t r = 0; r < count; ++r) {
    // A deleted user's name is free for a new caller, who gets a record of his own.
    if (users.isDeleted(r)) {
      continue;
    }
    // emplace keeps an entry that is already there, so each repeat is reported against the first
    // holder: one name in records 2, 5 and 9 gives two findings, 5 against 2 and 9 against 2.
    const auto [first, added] = firstWithName.emplace(users.names[r], r + 1);
    if (!added) {
      const std::string one = std::to_string(first->second);
      const std::string other = std::to_string(r + 1);
      std::string what = "the same name as record " + one;
      what += ", " + quotedName(users.names[r]);
      what +=
          ": door calls of that name and ProDoor find one of them; mark the one not in use "
          "deleted, tandem users delete --record " +
          other;
      what += " (or --record " + one + ")";
      problems.push_back(findingAt(UsersPath, "users-same-name", " record " + other, what));
    }
  }
  return problems;
}

std::vector<std::string> usersProblems(const UsersNames& users) {
  std::vector<std::string> lines;
  // The findings are a temporary of this loop, so their texts can be moved out.
  for (Finding& finding : usersFindings(users)) {
    lines.push_back(std::move(finding.text));
  }
  return lines;
}

std::vector<IndexEntry> entriesFor(const UsersNames& users, char letter) {
  std::vector<IndexEntry> entries;
  // Records past the limit get no entry, which also keeps r + 1 within what the caller can be
  // given as a record number.
  const std::size_t numbered =
      std::min(users.names.size(), static_cast<std::size_t>(UsersMaxRecords));
  for (std::size_t r = 0; r < numbered; ++r) {
    // Skipped records still count in the numbering: if records 1, 3 and 4 begin with A and 3 is
    // deleted, the entries for A are 1 and 4.
    if (indexLetter(users.names[r]) == letter && !users.isDeleted(r)) {
      entries.push_back(IndexEntry{static_cast<std::int16_t>(r + 1), users.names[r]});
    }
  }
  return entries;
}

// Makes the path one word for a POSIX shell. Nothing can be escaped inside single quotes, so a
// quote in the path closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuoted(std::string_view path) {
  std::string quoted = "'";
  for (const char c : path) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  quoted += '\'';
  return quoted;
}

// Padding is cut while the name is still in code page 437, one byte a character; a name of spaces
// alone comes out as an empty pair of quotes.
std::string quotedName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') {
    name.remove_suffix(1);
  }
  // Built by appending: GCC's -O3 takes a literal + std::string for an overlapping copy.
  std::string quoted = "\"";
  quoted += dos::cp437ToUtf8(name);
  quoted += '"';
  return quoted;
}

std::string describe(dos::Status status) {
  switch (status.error()) {
    case dos::DosError::FileNotFound:
      return "file not found";
    case dos::DosError::PathNotFound:
      return "path not found";
    case dos::DosError::TooManyOpenFiles:
      return "too many open files";
    case dos::DosError::AccessDenied:
      return "access denied";
    case dos::DosError::DriveNotReady:
      return "drive not ready";
    case dos::DosError::ReadFault:
      return "read fault";
    // Errors without a wording here keep their number, so the message still tells them apart.
    default:
      return "DOS error " + std::to_string(status.code());
  }
}

}  // namespace tandem::tool
