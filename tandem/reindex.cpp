#include "reindex.h"

#include <string>
#include <vector>

#include "board.h"
#include "common/board_paths.h"
#include "common/dos/board_lock.h"
#include "common/dos/record_file.h"
#include "common/fields.h"
#include "common/user_index.h"
#include "exit_codes.h"

namespace tandem::tool {

using dos::must;

namespace {

// Where a new index file is written before it takes the old one's name. A run that died
// half-way may have left some; they are removed first.
std::string newIndexPath(char letter) {
  return std::string(IndexDirectory) + "NEWNDX." + letter;
}

void removeLeftover(dos::FileSystem& files, const std::string& path) {
  const dos::Status removed = files.remove(path);
  if (removed.error() != dos::DosError::FileNotFound) {
    must(removed);
  }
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
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    removeLeftover(files, newIndexPath(letter));
  }
  std::size_t written = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string newPath = newIndexPath(letter);
    dos::RecordFile index(files, IndexRecordSize);
    must(index.create(newPath));
    for (const IndexEntry& entry : entriesFor(users, letter)) {
      RecordBytes<IndexRecordSize> record{};
      encodeIndexRecord(IndexRecord{entry.number, entry.name}, record);
      must(index.write(record));
      ++written;
    }
    must(index.close());
    must(files.rename(newPath, indexFilePath(letter)));
  }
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
