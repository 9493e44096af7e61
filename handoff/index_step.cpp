// The index step of a door call: find the caller in the user index, or give the caller the next
// USERS record number, so that PCBOARD.SYS and USERS agree on where the caller's record stands.
#include <algorithm>
#include <string>

#include "common/board_paths.h"
#include "common/dos/files/replacement.h"
#include "common/users_record.h"
#include "exit_codes.h"
#include "handoff.h"
#include "paths.h"
#include "user_index.h"

namespace tandem::handoff {

using dos::must;

namespace {

std::string indexPath(char letter) {
  return std::string(IndexDirectory) + std::string(IndexStem) + letter;
}

void writeEntry(dos::RecordFile& index, std::int16_t recordNumber, std::string_view name) {
  RecordBytes<IndexRecordSize> bytes{};
  encodeIndexRecord(recordNumber, name, bytes);
  must(index.write(bytes));
}

// The 25-character name at the start of a USERS record.
std::string_view usersName(std::span<const std::uint8_t> record) {
  return std::string_view(reinterpret_cast<const char*>(record.data()) + UsersNameOffset,
                          UsersNameWidth);
}

std::string staleLine(char letter) {
  return "  " + std::string(IndexStem) + letter +
         " does not match the USERS File, Rebuilding it from the USERS File...";
}

}  // namespace

void Handoff::rebuildIndexSet() {
  dos::Console& console = machine_.console;
  console.writeLine("Restructuring ProDoor Quick Index files...");
  boardLock_.mustStillHold();
  // An index file that cannot be created over (read-only, a directory, a FIFO) ends the run before
  // any is emptied, not half-way through the set.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    dos::RecordFile index(machine_.files, IndexRecordSize);
    const dos::Status opened = index.open(indexPath(letter));
    if (opened.ok()) {
      must(index.close());
    } else if (opened.error() != dos::DosError::FileNotFound) {
      dos::runtimeError(opened.error());
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    dos::RecordFile index(machine_.files, IndexRecordSize);
    must(index.create(indexPath(letter)));
    must(index.close());
  }
  console.writeLine();
}

void Handoff::locateCaller() {
  dos::Console& console = machine_.console;
  const std::string_view name = exitInfo.UserName.view();
  // The initial is shown as stored; the file it selects is named by its upper-case letter.
  std::string displayName(IndexStem);
  displayName.append(name.substr(0, 1));
  console.writeLine("Searching Index File, " + displayName);

  const std::string key = indexKey(exitInfo.UserName);
  // Only the letters A to Z have index files. Any other initial never becomes part of a path, so
  // a name cannot make the step open or create a file anywhere else.
  const std::optional<char> letter = indexLetter(name);
  dos::RecordFile index(machine_.files, IndexRecordSize);
  pendingIndexLetter_.reset();
  if (!usersPresent) {
    takeRebuildPath(letter);
  } else if (!letter) {
    locateInUsersFile(key);
  } else {
    const dos::Status opened = index.open(indexPath(*letter));
    if (opened.error() == dos::DosError::FileNotFound) {
      rebuildIndexFile(*letter, key, index, IndexFileState::Missing);
    } else if (!opened.ok()) {
      // Present but unusable: recreating it would fail or throw away entries.
      dos::runtimeError(opened.error());
    } else {
      std::int64_t bytes = 0;
      must(index.sizeInBytes(bytes));
      // A torn last entry (a full disk, a run killed in its write) is an index that no longer
      // matches USERS, not a reason to refuse every caller of the letter from now on.
      if (bytes % static_cast<std::int64_t>(IndexRecordSize) != 0) {
        rebuildIndexFile(*letter, key, index, IndexFileState::Stale);
      } else {
        searchIndex(index, *letter, key);
      }
    }
  }
  console.writeLine();
  if (index.isOpen()) {
    must(index.close());
  }
}

// USERS is missing, so no stored record exists: every index file starts empty and the caller
// becomes record 1 of the USERS file that the writer starts.
void Handoff::takeRebuildPath(const std::optional<char>& letter) {
  dos::Console& console = machine_.console;
  console.writeLine("Bad or Missing USERS.NDX.  Creating a new one.");
  rebuildIndexSet();
  indexRebuilt = true;
  callerLocated = false;
  callerRecordNumber = 1;
  pendingIndexLetter_ = letter;
}

void Handoff::searchIndex(dos::RecordFile& index, char letter, const std::string& key) {
  std::span<const std::uint8_t> bytes;
  for (;;) {
    bool end = false;
    must(index.atEnd(end));
    if (end) {
      break;
    }
    must(index.readView(bytes));
    // Compared in place: decoding each of some 32000 entries costs more than reading them.
    const std::span<const std::uint8_t, IndexRecordSize> entry(bytes.data(), IndexRecordSize);
    if (indexRecordName(entry) != key) {
      continue;
    }
    const std::int16_t number = decodeIndexRecord(entry).RecordNumber;
    // An entry naming a record of someone else, or past the end of USERS, would hand the
    // caller another user's record.
    if (!usersRecordHolds(number, key)) {
      rebuildIndexFile(letter, key, index, IndexFileState::Stale);
      return;
    }
    callerFoundInIndex(number);
    return;
  }
  // A caller who has a record that the index lost must not be added a second time. The same read
  // of USERS counts the names of the letter: a file with fewer entries than that has lost some
  // (an index emptied or cut short by another tool), and the users it lost would stay unindexed
  // until each calls again.
  const UsersScan scan = scanUsersFile(key, letter);
  if (scan.found) {
    rebuildIndexFile(letter, key, index, IndexFileState::Stale);
    return;
  }
  std::int64_t entries = 0;
  must(index.recordCount(entries));
  if (entries < scan.letterNames) {
    rebuildIndexFile(letter, key, index, IndexFileState::Stale);
    return;
  }
  callerNewToIndex(letter);
}

void Handoff::callerFoundInIndex(std::int16_t recordNumber) {
  indexRebuilt = false;
  machine_.console.writeLine("  User Located in Index...");
  callerRecordNumber = recordNumber;
  callerLocated = true;
}

void Handoff::callerNewToIndex(char letter) {
  indexRebuilt = false;
  ensureRoomForNewCaller();
  machine_.console.writeLine("  Adding User to Index...");
  callerRecordNumber = static_cast<std::int16_t>(usersRecordCount + 1);
  callerLocated = false;
  pendingIndexLetter_ = letter;
}

void Handoff::addCallerToIndex() {
  if (!pendingIndexLetter_) {
    return;
  }
  boardLock_.mustStillHold();
  dos::RecordFile index(machine_.files, IndexRecordSize);
  must(index.open(indexPath(*pendingIndexLetter_)));
  std::int64_t entries = 0;
  must(index.recordCount(entries));
  must(index.seek(entries));
  writeEntry(index, callerRecordNumber, indexKey(exitInfo.UserName));
  must(index.close());
  pendingIndexLetter_.reset();
}

bool Handoff::usersRecordHolds(std::int16_t number, const std::string& name) {
  if (number < 1 || number > numberedUsersRecords()) {
    return false;
  }
  dos::RecordFile users(machine_.files, UsersRecordSize);
  must(users.open(UsersPath));
  must(users.seek(number - 1));
  RecordBytes<UsersRecordSize> record{};
  must(users.read(record));
  must(users.close());
  // A deleted user's record is nobody's: a caller of that name is a new caller.
  if (usersName(record) != name || usersRecordDeleted(record)) {
    return false;
  }
  keepLocatedRecord(record);
  return true;
}

void Handoff::keepLocatedRecord(std::span<const std::uint8_t> record) {
  std::copy_n(record.begin(), UsersRecordSize, locatedRecord_.begin());
}

// A caller whose initial has no index file is known by the USERS names alone.
void Handoff::locateInUsersFile(const std::string& key) {
  dos::Console& console = machine_.console;
  indexRebuilt = false;
  if (const std::optional<std::int16_t> found = scanUsersFile(key, std::nullopt).found) {
    console.writeLine("  User Located in USERS File...");
    callerRecordNumber = *found;
    callerLocated = true;
    return;
  }
  ensureRoomForNewCaller();
  console.writeLine("  Adding User to USERS File...");
  callerRecordNumber = static_cast<std::int16_t>(usersRecordCount + 1);
  callerLocated = false;
}

// The file was removed, or no longer matches USERS, while USERS holds the users: its entries are
// the USERS records whose names begin with the letter, numbered by their position, in file order,
// but for those marked deleted.
// The same pass finds the caller's first record, which is the entry a search of the new file
// would meet first, so the caller is placed from it without reading the file back.
//
// The entries go into a new file that is then renamed over the old one, so a run killed or ended
// by a full disk half-way leaves the old file (or none, as before) or the whole new one: never a
// shorter file of whole entries that later calls would take for the letter's whole index. Nothing
// may be left written for a caller who cannot be added because USERS is full: the new file is
// then taken away unplaced, and the board is as it was, after one read of USERS.
void Handoff::rebuildIndexFile(char letter, const std::string& key, dos::RecordFile& index,
                               IndexFileState state) {
  dos::Console& console = machine_.console;
  if (state == IndexFileState::Missing) {
    console.writeLine("  Missing " + std::string(IndexStem) + letter +
                      ", Rebuilding it from the USERS File...");
  } else {
    console.writeLine(staleLine(letter));
  }
  if (index.isOpen()) {
    must(index.close());
  }
  // A door call waits for no disk flush: a file a power cut left wrong is written afresh by the
  // next call of its letter, found stale as any other.
  dos::Replacement replacement(machine_.files, newIndexFilePath(letter), indexPath(letter),
                               dos::Flush::Unflushed);
  dos::RecordFile users(machine_.files, UsersRecordSize);
  must(users.open(UsersPath));
  // What a killed run left under the new file's name goes first: the new file is made where no
  // name stands, never written through one that is there (a link to a file off the drive).
  dos::RecordFile fresh(machine_.files, IndexRecordSize);
  must(replacement.create(fresh));
  std::span<const std::uint8_t> record;
  std::optional<std::int16_t> found;
  const std::int64_t records = numberedUsersRecords();
  for (std::int64_t number = 1; number <= records; ++number) {
    must(users.readView(record));
    const std::string_view name = usersName(record);
    if (indexLetter(name) == letter && !usersRecordDeleted(record)) {
      if (!found && name == key) {
        found = static_cast<std::int16_t>(number);
        keepLocatedRecord(record);
      }
      writeEntry(fresh, static_cast<std::int16_t>(number), name);
    }
  }
  must(users.close());
  must(fresh.close());
  if (!found && usersRecordCount >= UsersMaxRecords) {
    replacement.discard();
    ensureRoomForNewCaller();
  }
  boardLock_.mustStillHold();
  must(replacement.putInPlace());
  if (found) {
    callerFoundInIndex(*found);
  } else {
    callerNewToIndex(letter);
  }
}

Handoff::UsersScan Handoff::scanUsersFile(const std::string& key, std::optional<char> letter) {
  dos::RecordFile users(machine_.files, UsersRecordSize);
  must(users.open(UsersPath));
  std::span<const std::uint8_t> record;
  UsersScan scan;
  const std::int64_t records = numberedUsersRecords();
  for (std::int64_t number = 1; number <= records && !scan.found; ++number) {
    must(users.readView(record));
    if (usersRecordDeleted(record)) {
      continue;
    }
    const std::string_view name = usersName(record);
    if (name == key) {
      scan.found = static_cast<std::int16_t>(number);
      keepLocatedRecord(record);
    }
    if (letter && indexLetter(name) == letter) {
      ++scan.letterNames;
    }
  }
  must(users.close());
  return scan;
}

std::int64_t Handoff::numberedUsersRecords() const {
  return std::min(usersRecordCount, UsersMaxRecords);
}

void Handoff::ensureRoomForNewCaller() {
  if (usersRecordCount < UsersMaxRecords) {
    return;
  }
  machine_.console.writeLine("  USERS File is Full (32767 Users)!  Cannot Add a New User.");
  dos::endProgram(UsersFull);
}

}  // namespace tandem::handoff
