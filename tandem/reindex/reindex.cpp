#include "tandem/reindex/reindex.h"

#include <memory>
#include <string>
#include <vector>

#include "common/board_paths.h"
#include "common/dos/files/board_lock.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/replacement.h"
#include "common/fields.h"
#include "common/user_index.h"
#include "tandem/board/board.h"
#include "tandem/exit_codes.h"

namespace tandem::tool {

using dos::must;

namespace {

// Ends the run for a file the rebuild cannot replace, having said which one: the run-time error
// report alone would not name it.
[[noreturn]] void cannotReplace(dos::Console& out, const std::string& path, dos::Status status) {
  out.write(path + ": cannot be replaced (" + describe(status) + "); no index file was replaced\n");
  dos::runtimeError(status.code());
}

}  // namespace

int reindexBoard(dos::FileSystem& files, dos::Console& out) {
  // No door call may read or add an entry while the files are replaced, and no other rebuild may
  // run beside this one.
  dos::BoardLock lock(files, out);
  if (lock.acquire(UsersPath, false) == dos::BoardLock::Outcome::Unusable) {
    out.write(std::string(UsersPath) +
              ": cannot be opened for writing, so the board cannot be locked; the index is left "
              "as it was\n");
    return CouldNotRead;
  }
  std::vector<std::uint8_t> bytes;
  if (const dos::Status read = readBoardFile(files, UsersPath, bytes); !read.ok()) {
    out.write(std::string(UsersPath) + ": cannot be read (" + describe(read) +
              "); the index is left as it was\n");
    return CouldNotRead;
  }
  const UsersNames users = usersNamesOf(bytes);
  bytes.clear();
  // A run that died half-way may have left new files; they go first, a link among them as a name
  // whatever it points at, never followed. Then every old file must be
  // one that a rename can replace (not read-only, not a directory), or none is replaced: a rebuild
  // that stopped at PCBNDX.Q would leave A to P matching one USERS and the rest another.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string newPath = newIndexFilePath(letter);
    const dos::Status removed = files.remove(newPath);
    if (!removed.ok() && removed.error() != dos::DosError::FileNotFound) {
      cannotReplace(out, newPath, removed);
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = indexFilePath(letter);
    dos::Handle handle = -1;
    const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
    if (opened.ok()) {
      must(files.close(handle));
    } else if (opened.error() != dos::DosError::FileNotFound) {
      cannotReplace(out, path, opened);
    }
  }
  // All 26 new files are written before any is renamed into place, so a full disk leaves every
  // old file as it was; each new file that is not put in place is removed on the way out.
  std::vector<std::unique_ptr<dos::Replacement>> replacements;
  std::size_t written = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    replacements.push_back(std::make_unique<dos::Replacement>(
        files, newIndexFilePath(letter), indexFilePath(letter), dos::Flush::ToDisk));
    // Made where no name stands: one put there since the leftovers went is refused, never
    // written through.
    dos::RecordFile index(files, IndexRecordSize);
    must(index.createNew(replacements.back()->newPath()));
    for (const IndexEntry& entry : entriesFor(users, letter)) {
      RecordBytes<IndexRecordSize> record{};
      encodeIndexRecord(IndexRecord{entry.number, entry.name}, record);
      must(index.write(record));
      ++written;
    }
    must(index.close());
  }
  // USERS put in place by another program since it was locked is one the files were not made
  // from, and one a door call may be writing already.
  lock.mustStillHold();
  for (const auto& replacement : replacements) {
    must(replacement->putInPlace());
  }
  // A USERS renamed over the locked one while the files went into place is one they were not
  // made from: the run says so, and the next rebuild makes them from it.
  lock.mustStillHold();
  lock.release();
  out.write("Rebuilt " + indexFilePath('A') + " to " + std::string(IndexStem) + "Z from " +
            std::to_string(users.names.size()) + " USERS records: " + std::to_string(written) +
            " entries\n");
  const std::vector<std::string> problems = usersProblems(users);
  for (const std::string& problem : problems) {
    out.write(problem + "\n");
  }
  if (!problems.empty()) {
    out.write("Only USERS itself can mend these; it is left as it was.\n");
    return ProblemsFound;
  }
  return Clean;
}

}  // namespace tandem::tool
