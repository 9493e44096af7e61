/*
 * Reports what deleted records leave behind on a board, and what a pack of USERS that stopped
 * half-way left on the drive. USERS is read first, and its names and deleted marks are what the
 * later steps test against: index entries by number and name, the records the nodes name by number
 * alone. Findings gather in one vector in the order of the steps. Two of them are notes on the
 * state of USERS; the others count as problems. Files are only read here, and the texts name the
 * commands that mend them.
 */
#include "tandem/check/deleted_users.h"

#include <algorithm>
#include <cstdint>

#include "common/board_paths.h"
#include "common/user_index.h"
#include "common/users_record.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/check/node_users_check.h"
#include "tandem/users/node_callers.h"

namespace tandem::tool {

namespace {

// ProDoor 3.1 saves no record numbered from here on.
constexpr std::size_t Prodoor31Records = 8000;

// The flag, not the word in the text, keeps a finding out of BoardReport::problems, so a board
// with nothing but notes still passes the check.
Finding note(std::string_view file, std::string_view code, std::string_view what) {
  Finding finding = findingAt(file, code, "", "note: " + std::string(what));
  finding.note = true;
  return finding;
}

// The middle of a sentence: both callers put what follows from the mark straight after it.
std::string marked(std::size_t number, std::string_view name) {
  return "names record " + std::to_string(number) + ", " + quotedName(name) +
         ", which is marked deleted";
}

}  // namespace

std::vector<Finding> checkDeletedUsers(dos::FileSystem& files,
                                       const std::vector<std::string>& nodeFolders) {
  std::vector<Finding> found;
  std::vector<std::uint8_t> bytes;
  if (!readBoardFile(files, UsersPath, bytes).ok()) {
    return found;  // the USERS check says why
  }
  const UsersNames users = usersNamesOf(bytes);
  const std::size_t count = users.names.size();
  const auto deleted =
      static_cast<std::size_t>(std::count(users.deleted.begin(), users.deleted.end(), true));
  if (deleted > 0) {
    found.push_back(note(UsersPath, "users-deleted",
                         std::to_string(deleted) + (deleted == 1 ? " record is" : " records are") +
                             " marked deleted; with every node down, tandem users pack "
                             "--all-nodes-offline removes " +
                             (deleted == 1 ? "it" : "them") + " (record 1 stays)"));
  }
  // Records are numbered from 1, so a count of 8000 already includes a record numbered 8000, while
  // 7999 gives no note.
  if (count >= Prodoor31Records) {
    found.push_back(note(UsersPath, "users-past-8000",
                         "holds " + std::to_string(count) +
                             " records: ProDoor 3.1 saves no record numbered " +
                             std::to_string(Prodoor31Records) +
                             " or more (3.4x does); tandem users pack makes room"));
  }

  // An entry that leads to a deleted record: HANDOFF no longer believes it, ProDoor does.
  const auto isDeletedRecord = [&](std::int64_t number, std::string_view name) {
    const auto at = static_cast<std::size_t>(number - 1);  // past every record when below 1
    // The mark is tested first, so names is indexed only for a record that is marked. An entry
    // whose name differs from its record's is left to the index check, which reports it as
    // index-other-record.
    return users.isDeleted(at) && users.names[at] == name;
  };
  // What a pack stopped half-way left: its new USERS, the old one's second name, and the index
  // files it put aside, each looked for whatever the index file of its letter is.
  const auto stoppedPackLeft = [&](const std::string& path) {
    dos::Status status;
    // Access denied counts as being there: a leftover that cannot be looked at is still reported.
    if (infoOf(files, path, &status) || status.error() == dos::DosError::AccessDenied) {
      found.push_back(findingAt(path, "pack-stopped", "",
                                "left by a pack stopped half-way, so the index may not match "
                                "USERS: with every node down, run tandem users pack "
                                "--all-nodes-offline again"));
    }
  };
  stoppedPackLeft(std::string(IndexDirectory) + "USERS.NEW");
  stoppedPackLeft(std::string(IndexDirectory) + "USERSBAK.NEW");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    stoppedPackLeft(std::string(IndexDirectory) + "OLDNDX." + letter);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = indexFilePath(letter);
    if (!readBoardFile(files, path, bytes).ok()) {
      continue;  // the index check says why
    }
    // Only whole entries are decoded: a file of two entries and a few bytes gives e = 0 and 1, an
    // empty one none. The index check reports the torn tail.
    for (std::size_t e = 0; (e + 1) * IndexRecordSize <= bytes.size(); ++e) {
      const IndexRecord entry = decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize>(
          bytes.data() + e * IndexRecordSize, IndexRecordSize));
      if (isDeletedRecord(entry.RecordNumber, entry.Name)) {
        found.push_back(findingAt(path, "index-deleted-record", " entry " + std::to_string(e + 1),
                                  marked(static_cast<std::size_t>(entry.RecordNumber), entry.Name) +
                                      ": ProDoor finds the user by it; tandem reindex drops it"));
      }
    }
  }

  // Here the number alone decides, with no name compared, since a session is tied to its record by
  // number. Record 1 is names[0], hence the number less one.
  for (const NamedRecord& named : recordsNamedByNodes(files, nodeFolders)) {
    // A number below 1 comes out past the last record, where nothing is marked.
    if (!named.unreadable && users.isDeleted(static_cast<std::size_t>(named.number - 1))) {
      const auto number = static_cast<std::size_t>(named.number);
      found.push_back(findingAt(shown(named.path), "pcboard-sys-deleted", "",
                                marked(number, users.names[number - 1]) +
                                    ": a ProDoor session on it serves that user and writes "
                                    "the record back as it read it when it ends; once it has, "
                                    "run tandem users delete --record " +
                                    std::to_string(number) + " again; " +
                                    removeWhileDown(files, named.path)));
    }
  }
  return found;
}

}  // namespace tandem::tool
