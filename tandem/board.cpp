/*
 * Checks that the USERS file and its index files, one for each letter A to Z, agree with each
 * other, and reports each mismatch as a line of text. checkCommand takes the board lock, lets
 * checkBoard gather a CheckOutcome, then prints it and turns it into an exit code. checkBoard
 * compares in both directions: every index entry against the USERS record it points to, then every
 * numbered record against the entries found good. Nothing here changes the board's files.
 */
#include "board.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/board_paths.h"
#include "common/dos/board_lock.h"
#include "common/dos/cp437.h"
#include "common/user_index.h"
#include "common/users_record.h"
#include "exit_codes.h"

namespace tandem::tool {

namespace {

std::string problemAt(std::string_view path, std::string_view what) {
  return std::string(path) + ": " + std::string(what);
}

// A door call opens USERS and the caller's index file for reading and writing; a file that
// cannot be opened so ends that call with a run-time error. Opening and closing writes nothing.
std::optional<std::string> writableProblem(dos::FileSystem& files, std::string_view path) {
  dos::Handle handle = -1;
  const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
  if (!opened.ok()) {
    return problemAt(path, "cannot be opened for writing (" + describe(opened) +
                               "): a door call would end with a run-time error");
  }
  (void)files.close(handle);
  return std::nullopt;
}

// For the wording of messages only; the files themselves are opened by the path from
// indexFilePath.
std::string letterFile(char letter) {
  return std::string(IndexStem) + letter;
}

}  // namespace

// Replaces whatever bytes held, so a caller can use one buffer for many files. After a failure the
// buffer may be empty or hold only part of the file, so the status has to be tested before the
// bytes are used.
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
    // The read fills the buffer it is given, so the buffer gets the file's size first.
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    status = files.read(handle, bytes, got);
    // Cut to what was really read: after a short read the rest would be zeros that pass for
    // records.
    bytes.resize(got);
  }
  // Closed also when the size or the read failed, so that no handle stays open. The first failure
  // is the one returned; the close's own status counts only when all went well before it.
  const dos::Status closed = files.close(handle);
  return status.ok() ? closed : status;
}

// Record r starts at r * UsersRecordSize. A file of three records and 5 more bytes gives three
// names and a tailBytes of 5; the torn part yields no name.
UsersNames usersNamesOf(const std::vector<std::uint8_t>& bytes) {
  UsersNames users;
  const std::size_t whole = bytes.size() / UsersRecordSize;
  users.names.reserve(whole);
  for (std::size_t r = 0; r < whole; ++r) {
    const auto* record = reinterpret_cast<const char*>(bytes.data() + r * UsersRecordSize);
    // The name is taken at its full fixed width, padding included, and needs no terminating zero.
    // Later comparisons with index entries rest on that full width.
    users.names.emplace_back(record + UsersNameOffset, UsersNameWidth);
  }
  users.tailBytes = bytes.size() % UsersRecordSize;
  return users;
}

std::vector<std::string> usersProblems(const UsersNames& users) {
  std::vector<std::string> problems;
  const std::size_t count = users.names.size();
  if (users.tailBytes != 0) {
    problems.push_back(problemAt(
        UsersPath, "a torn last record: the file ends " + std::to_string(users.tailBytes) +
                       " bytes into record " + std::to_string(count + 1) + " (a record is " +
                       std::to_string(UsersRecordSize) + " bytes)"));
  }
  // Records past the limit stay in names but get no number: with two too many, the message speaks
  // of the last 2, and the index checks leave them out.
  if (count > static_cast<std::size_t>(UsersMaxRecords)) {
    problems.push_back(problemAt(
        UsersPath, "holds " + std::to_string(count) + " records, but record numbers end at " +
                       std::to_string(UsersMaxRecords) + ": no door call finds the last " +
                       std::to_string(count - UsersMaxRecords)));
  }
  std::map<std::string_view, std::size_t> firstWithName;
  for (std::size_t r = 0; r < count; ++r) {
    // emplace leaves an existing entry alone, so each repeat is reported against the first holder:
    // the same name in records 2, 5 and 9 gives 5 against 2 and 9 against 2.
    const auto [first, added] = firstWithName.emplace(users.names[r], r + 1);
    if (!added) {
      problems.push_back(std::string(UsersPath) + " record " + std::to_string(r + 1) +
                         ": the same name as record " + std::to_string(first->second) + ", " +
                         quotedName(users.names[r]));
    }
  }
  return problems;
}

// The entries one letter's index file should hold, in ascending record order and numbered from 1.
// A name with another letter, or with none, is left out.
std::vector<IndexEntry> entriesFor(const UsersNames& users, char letter) {
  std::vector<IndexEntry> entries;
  const std::size_t numbered =
      std::min(users.names.size(), static_cast<std::size_t>(UsersMaxRecords));
  for (std::size_t r = 0; r < numbered; ++r) {
    if (indexLetter(users.names[r]) == letter) {
      entries.push_back(IndexEntry{static_cast<std::int16_t>(r + 1), users.names[r]});
    }
  }
  return entries;
}

// Only an unreadable USERS stops the check, since there is then nothing to compare with; any
// trouble with an index file becomes a problem in the list and the check goes on.
CheckOutcome checkBoard(dos::FileSystem& files) {
  CheckOutcome outcome;
  std::vector<std::uint8_t> bytes;
  if (const dos::Status read = readBoardFile(files, UsersPath, bytes); !read.ok()) {
    outcome.unreadable = problemAt(UsersPath, "cannot be read (" + describe(read) + ")");
    return outcome;
  }
  // The names must be taken out here, because bytes is filled again with each index file below.
  const UsersNames users = usersNamesOf(bytes);
  outcome.usersRecords = users.names.size();
  outcome.problems = usersProblems(users);
  if (auto problem = writableProblem(files, UsersPath)) {
    outcome.problems.push_back(*problem);
  }
  const std::size_t numbered =
      std::min(users.names.size(), static_cast<std::size_t>(UsersMaxRecords));

  // The entries found in their right file, by record number, to tell which records have one.
  std::set<std::pair<std::size_t, std::string>> indexed;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = indexFilePath(letter);
    if (const dos::Status read = readBoardFile(files, path, bytes); !read.ok()) {
      outcome.problems.push_back(problemAt(path, read.error() == dos::DosError::FileNotFound
                                                     ? std::string("missing")
                                                     : "cannot be read (" + describe(read) + ")"));
      // The records that belong in this file are then also reported one by one in the last loop,
      // as none of their entries was seen.
      continue;
    }
    if (auto problem = writableProblem(files, path)) {
      outcome.problems.push_back(*problem);
    }
    const std::size_t whole = bytes.size() / IndexRecordSize;
    for (std::size_t e = 0; e < whole; ++e) {
      ++outcome.indexEntries;
      const IndexRecord entry = decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize>(
          bytes.data() + e * IndexRecordSize, IndexRecordSize));
      const std::string where = path + " entry " + std::to_string(e + 1) + ": ";
      // Signed and wide, so that a negative number is compared as negative. With 3 numbered
      // records, 1 to 3 pass, while 0, -1 and 4 lie outside.
      const std::int64_t number = entry.RecordNumber;
      bool rightRecord = false;
      if (number < 1 || number > static_cast<std::int64_t>(numbered)) {
        outcome.problems.push_back(where + "record number " + std::to_string(number) +
                                   " lies outside USERS, which holds " + std::to_string(numbered) +
                                   " numbered records");
      } else if (users.names[static_cast<std::size_t>(number - 1)] != entry.Name) {
        outcome.problems.push_back(where + "USERS record " + std::to_string(number) + " holds " +
                                   quotedName(users.names[static_cast<std::size_t>(number - 1)]) +
                                   ", not " + quotedName(entry.Name));
      } else {
        rightRecord = true;
      }
      // Judged by the entry's own name and apart from the record check, so one entry can give two
      // problems.
      const std::optional<char> belongs = indexLetter(entry.Name);
      // An empty optional equals no letter, so a name that has no index file is caught here too.
      if (belongs != letter) {
        outcome.problems.push_back(
            where + quotedName(entry.Name) +
            (belongs ? " belongs in " + letterFile(*belongs) : std::string(" has no index file")));
      } else if (rightRecord) {
        // Only an entry that passed both checks counts as its record's entry.
        indexed.emplace(static_cast<std::size_t>(number), entry.Name);
      }
    }
    if (const std::size_t tail = bytes.size() % IndexRecordSize; tail != 0) {
      outcome.problems.push_back(problemAt(path, "a torn last entry: the file ends " +
                                                     std::to_string(tail) + " bytes into entry " +
                                                     std::to_string(whole + 1) + " (an entry is " +
                                                     std::to_string(IndexRecordSize) + " bytes)"));
    }
  }

  for (std::size_t r = 0; r < numbered; ++r) {
    const std::optional<char> letter = indexLetter(users.names[r]);
    // Number and name are looked up together: when records 2 and 5 share a name, an entry for 2
    // does not stand in for 5. A name without a letter needs no entry.
    if (letter && !indexed.contains({r + 1, users.names[r]})) {
      outcome.problems.push_back(std::string(UsersPath) + " record " + std::to_string(r + 1) +
                                 ": " + quotedName(users.names[r]) + " has no entry in " +
                                 letterFile(*letter));
    }
  }
  return outcome;
}

int checkCommand(dos::FileSystem& files, dos::Console& out) {
  // A door call or a rebuild that is half-way would show as problems that are none: the check
  // waits for the board lock like every run that writes the board. A USERS file that cannot be
  // locked because it cannot be written is read all the same, and that is reported.
  dos::BoardLock lock(files, out);
  (void)lock.acquire(UsersPath, false);
  const CheckOutcome outcome = checkBoard(files);
  // Released before anything is printed, so that slow output does not keep other runs waiting; the
  // outcome no longer needs the files.
  lock.release();
  if (outcome.unreadable) {
    out.write(*outcome.unreadable + "\n");
    return CouldNotRead;
  }
  for (const std::string& problem : outcome.problems) {
    out.write(problem + "\n");
  }
  const std::string counts = std::to_string(outcome.usersRecords) + " USERS records, " +
                             std::to_string(outcome.indexEntries) + " index entries: ";
  if (outcome.problems.empty()) {
    out.write(counts + "no problems found\n");
    return Clean;
  }
  out.write(counts + std::to_string(outcome.problems.size()) +
            (outcome.problems.size() == 1 ? " problem" : " problems") + " found\n");
  return ProblemsFound;
}

// Drops the padding at the end only, so spaces inside a name stay, and a name of nothing but
// spaces becomes a pair of empty quotes.
std::string quotedName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') {
    name.remove_suffix(1);
  }
  // Built by appending: GCC's -O3 takes a literal + std::string for an overlapping copy.
  std::string quoted = "\"";
  // Names are stored in the PC character set, so they are converted for a UTF-8 terminal.
  quoted += dos::cp437ToUtf8(name);
  quoted += '"';
  return quoted;
}

// A short phrase to stand in the brackets of a message. An error without words of its own still
// shows its number, so no failure goes unnamed.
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
    default:
      return "DOS error " + std::to_string(status.code());
  }
}

}  // namespace tandem::tool
