#include "tandem/users/users.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

#include "common/board_paths.h"
#include "common/dos/files/board_lock.h"
#include "common/dos/files/record_field_writer.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/replacement.h"
#include "common/dos/screen/cp437.h"
#include "common/fields.h"
#include "common/user_index.h"
#include "common/users_record.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/exit_codes.h"
#include "tandem/users/node_callers.h"

namespace tandem::tool {

using dos::must;

namespace {

// Where the pack writes before it renames: names of \PRODOOR that no program reads.
constexpr std::string_view NewUsersPath = "\\PRODOOR\\USERS.NEW";
constexpr std::string_view BackupPath = "\\PRODOOR\\USERS.BAK";
constexpr std::string_view NewBackupPath = "\\PRODOOR\\USERSBAK.NEW";

// Where the pack puts an old index file aside while the new one takes its place, so that a
// failure before the new USERS is in place can put it back.
std::string oldIndexFilePath(char letter) {
  return std::string(IndexDirectory) + "OLDNDX." + letter;
}

// The fields of a USERS record the list shows.
constexpr std::size_t CityOffset = 25;
constexpr std::size_t CityWidth = 24;
constexpr std::size_t LastDateOnOffset = 87;
constexpr std::size_t LastDateOnWidth = 6;

std::string_view field(std::span<const std::uint8_t> record, std::size_t offset,
                       std::size_t width) {
  return {reinterpret_cast<const char*>(record.data()) + offset, width};
}

// A text field as the PC shows it, without its padding.
std::string shownText(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return dos::cp437ToUtf8(text);
}

std::size_t glyphs(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, glyphs(text)), ' ');
}

std::string rightAligned(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, glyphs(text)), ' ') + text;
}

// A name as the sysop types it, compared as USERS keeps names: letters in upper case, trailing
// spaces gone, at most the 25 characters of the name field.
std::string comparable(std::string_view utf8) {
  std::string name = upper(utf8);
  while (!name.empty() && name.back() == ' ') {
    name.pop_back();
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((name[i] & 0xC0) != 0x80 && count++ == UsersNameWidth) {
      name.resize(i);
      break;
    }
  }
  return name;
}

// What the sysop typed, in quotes: it comes from the terminal as it is shown there already.
std::string typedInQuotes(std::string_view text) {
  std::string quotedText = "\"";
  quotedText += text;
  quotedText += '"';
  return quotedText;
}

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::span<const std::uint8_t> recordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return {bytes.data() + index * UsersRecordSize, UsersRecordSize};
}

// How a record is named in a line: its number and its name.
std::string recordNamed(std::size_t number, std::string_view name) {
  return "record " + std::to_string(number) + ", " + quotedName(name);
}

std::string numbersOf(const std::vector<std::size_t>& numbers) {
  std::string list;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    list += i == 0 ? "" : (i + 1 == numbers.size() ? " and " : ", ");
    list += std::to_string(numbers[i]);
  }
  return list;
}

// A file the run must be able to replace or remove: one that is not there, or one that opens for
// writing. nothing when it can; else why not.
std::optional<dos::Status> unreplaceable(dos::FileSystem& files, std::string_view path) {
  dos::Handle handle = -1;
  const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
  if (opened.ok()) {
    must(files.close(handle));
    return std::nullopt;
  }
  if (opened.error() == dos::DosError::FileNotFound) {
    return std::nullopt;
  }
  return opened;
}

// Removes a file a run left behind; true when there was one. A leftover that cannot be removed is
// one a rename could not replace either: the run ends before it writes anything.
bool removeLeftover(dos::FileSystem& files, dos::Console& out, const std::string& path,
                    std::string_view refusal) {
  const dos::Status removed = files.remove(path);
  if (removed.ok()) {
    return true;
  }
  if (removed.error() != dos::DosError::FileNotFound) {
    out.write(path + ": cannot be removed (" + describe(removed) + "); " + std::string(refusal) +
              "\n");
    dos::runtimeError(removed.code());
  }
  return false;
}

// The lock of a run that writes USERS: a USERS that cannot be written (read-only, say, which the
// lock itself does not mind) is said, and ends the run before anything is written. One that is not
// there is said by the read that follows.
std::optional<int> lockForWriting(dos::BoardLock& lock, dos::FileSystem& files, dos::Console& out,
                                  std::string_view nothing) {
  const dos::BoardLock::Outcome locked = lock.acquire(UsersPath, false);
  if (locked == dos::BoardLock::Outcome::Missing) {
    return std::nullopt;
  }
  std::optional<dos::Status> why = locked == dos::BoardLock::Outcome::Unusable
                                       ? std::optional<dos::Status>(dos::DosError::AccessDenied)
                                       : unreplaceable(files, UsersPath);
  if (why) {
    out.write(std::string(UsersPath) + ": cannot be opened for writing (" + describe(*why) + "); " +
              std::string(nothing) + "\n");
    return CouldNotRead;
  }
  return std::nullopt;
}

// The index files' change from old to new: each old file is put aside as OLDNDX.x and the new one
// renamed into its place. Until the new USERS is in place too, every way out puts the old files
// back, so that USERS and its index always match.
class IndexSwitch {
 public:
  explicit IndexSwitch(dos::FileSystem& files) : files_(files) {}
  IndexSwitch(const IndexSwitch&) = delete;
  IndexSwitch& operator=(const IndexSwitch&) = delete;
  ~IndexSwitch() {
    if (!done_) {
      (void)putBack();
    }
  }

  // Puts the closed new file of letter in place of the old one, which was there when hadOld says.
  // No old file stands at the rename that puts the new one in place, so the new one takes the old
  // one's owner, group and mode first, as every file a rename replaces gives them.
  dos::Status replace(char letter, bool hadOld, dos::Replacement& fresh) {
    if (hadOld) {
      if (const dos::Status taken =
              files_.takeOwnerAndModeOf(fresh.newPath(), indexFilePath(letter));
          !taken.ok()) {
        return taken;
      }
      if (const dos::Status aside =
              files_.rename(indexFilePath(letter), oldIndexFilePath(letter), dos::Flush::Unflushed);
          !aside.ok()) {
        return aside;
      }
    }
    steps_.push_back(Step{letter, hadOld, false});
    const dos::Status placed = fresh.putInPlace();
    steps_.back().placed = placed.ok();
    return placed;
  }
  // Puts every old file back, the last first: the files that could not be put back.
  std::vector<std::string> putBack() {
    done_ = true;
    std::vector<std::string> failed;
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
      const std::string path = indexFilePath(step->letter);
      dos::Status status;
      if (step->hadOld) {
        status = files_.rename(oldIndexFilePath(step->letter), path, dos::Flush::Unflushed);
      } else if (step->placed) {
        status = files_.remove(path);
      }
      if (!status.ok()) {
        failed.push_back(path);
      }
    }
    steps_.clear();
    return failed;
  }
  // The new USERS is in place: the old files put aside go. Gives each that could not be removed,
  // with why.
  std::vector<std::pair<std::string, dos::Status>> commit() {
    done_ = true;
    std::vector<std::pair<std::string, dos::Status>> left;
    for (const Step& step : steps_) {
      if (step.hadOld) {
        const std::string aside = oldIndexFilePath(step.letter);
        if (const dos::Status removed = files_.remove(aside);
            !removed.ok() && removed.error() != dos::DosError::FileNotFound) {
          left.emplace_back(aside, removed);
        }
      }
    }
    return left;
  }

 private:
  struct Step {
    char letter;
    bool hadOld;
    bool placed;
  };
  dos::FileSystem& files_;
  std::vector<Step> steps_;
  bool done_ = false;
};

// The backup of the old USERS while the pack runs: taken away on every way out until the new
// USERS is in place, and from then on kept whatever happens.
class BackupMade {
 public:
  explicit BackupMade(dos::FileSystem& files) : files_(files) {}
  BackupMade(const BackupMade&) = delete;
  BackupMade& operator=(const BackupMade&) = delete;
  ~BackupMade() {
    if (!kept_) {
      (void)files_.remove(NewBackupPath);
    }
  }
  void keep() { kept_ = true; }

 private:
  dos::FileSystem& files_;
  bool kept_ = false;
};

// A new file written from pieces gathered into blocks of 256 USERS records, so that the records
// kept out of a whole USERS go to the disk in few writes and are never copied whole.
class NewFile {
 public:
  // Made where no name stands: the pack cleared its leftovers before it began, and a name put
  // there since is refused, never written through.
  NewFile(dos::FileSystem& files, std::string_view path) : files_(files) {
    must(files_.createNew(path, handle_));
    open_ = true;
    block_.reserve(BlockSize);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // A run that ends early lets go of the file; its owner takes it away.
  ~NewFile() {
    if (open_) {
      (void)files_.close(handle_);
    }
  }

  void append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const std::size_t room = BlockSize - block_.size();
      const auto piece = bytes.first(std::min(room, bytes.size()));
      block_.insert(block_.end(), piece.begin(), piece.end());
      bytes = bytes.subspan(piece.size());
      if (block_.size() == BlockSize) {
        flush();
      }
    }
  }
  void close() {
    flush();
    open_ = false;
    must(files_.close(handle_));
  }

 private:
  static constexpr std::size_t BlockSize = std::size_t{256} * UsersRecordSize;

  void flush() {
    if (block_.empty()) {
      return;
    }
    std::size_t put = 0;
    must(files_.write(handle_, block_, put));
    if (put != block_.size()) {
      dos::runtimeError(dos::DosError::DiskWriteError);
    }
    block_.clear();
  }

  dos::FileSystem& files_;
  dos::Handle handle_ = -1;
  bool open_ = false;
  std::vector<std::uint8_t> block_;
};

// The names \PRODOOR held when the pack began, in upper case: a file the listing does not hold
// needs no call to find it missing, and each such call reads the whole folder afresh. Where the
// folder cannot be listed, every name is looked up as before.
class FolderNames {
 public:
  explicit FolderNames(dos::FileSystem& files) {
    std::vector<std::string> names;
    if (files.listNames(IndexDirectory.substr(0, IndexDirectory.size() - 1), names).ok()) {
      listed_ = true;
      for (std::string& name : names) {
        names_.push_back(upper(name));
      }
    }
  }
  // Whether path, a name in \PRODOOR, may be there.
  [[nodiscard]] bool mayHold(std::string_view path) const {
    if (!listed_) {
      return true;
    }
    const std::string name = upper(path.substr(path.rfind('\\') + 1));
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }

 private:
  bool listed_ = false;
  std::vector<std::string> names_;
};

// USERS as the pack reads it: in blocks of whole records, one block reused throughout, so that
// the file is never held whole. The first reading gathers each record's name and delete mark;
// each later one must find the same, or the files made from them would not match what they copy.
class UsersReading {
 public:
  explicit UsersReading(dos::FileSystem& files) : files_(files) {}
  UsersReading(const UsersReading&) = delete;
  UsersReading& operator=(const UsersReading&) = delete;
  ~UsersReading() {
    if (open_) {
      (void)files_.close(handle_);
    }
  }

  // Opens USERS and reads it through for its names and delete marks.
  dos::Status gather() {
    if (const dos::Status opened = files_.open(UsersPath, dos::OpenMode::Read, handle_);
        !opened.ok()) {
      return opened;
    }
    open_ = true;
    if (const dos::Status sized = files_.size(handle_, size_); !sized.ok()) {
      return sized;
    }
    const auto whole = static_cast<std::size_t>(size_) / UsersRecordSize;
    names_.resize(whole);
    deleted_.resize(whole);
    return eachBlock(nullptr);
  }
  // Reads USERS through again and hands each block to put: a read short of the first, or a
  // record whose name or mark is no longer the one gathered, fails before put sees it.
  template <typename Put>
  dos::Status copy(Put put) {
    const dos::Status read = eachBlock([&](std::span<const std::uint8_t> block) { put(block); });
    if (!read.ok()) {
      return read;
    }
    std::int64_t now = 0;
    if (const dos::Status sized = files_.size(handle_, now); !sized.ok()) {
      return sized;
    }
    return now == size_ ? dos::Status{} : dos::Status(dos::DosError::ReadFault);
  }
  void close() {
    open_ = false;
    must(files_.close(handle_));
  }

  [[nodiscard]] std::size_t records() const { return names_.size(); }
  [[nodiscard]] std::size_t tailBytes() const {
    return static_cast<std::size_t>(size_) % UsersRecordSize;
  }
  [[nodiscard]] std::string_view name(std::size_t index) const {
    return {names_[index].data(), names_[index].size()};
  }
  [[nodiscard]] bool isDeleted(std::size_t index) const {
    return index < deleted_.size() && deleted_[index] != 0;
  }

 private:
  static constexpr std::size_t BlockRecords = 2560;  // a megabyte: few reads, a small block

  // Reads the whole file from its start; gathers the names on the first reading and checks them
  // on every later one.
  dos::Status eachBlock(const std::function<void(std::span<const std::uint8_t>)>& each) {
    if (const dos::Status sought = files_.seek(handle_, 0); !sought.ok()) {
      return sought;
    }
    // No larger than the file: a small board's pack takes no megabyte it does not fill.
    block_.resize(static_cast<std::size_t>(
        std::min<std::int64_t>(size_, static_cast<std::int64_t>(BlockRecords * UsersRecordSize))));
    const bool gathering = !each;
    std::uint64_t at = 0;
    const auto size = static_cast<std::uint64_t>(size_);
    while (at < size) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), size - at));
      const std::span<std::uint8_t> block(block_.data(), want);
      std::size_t got = 0;
      if (const dos::Status read = files_.read(handle_, block, got); !read.ok()) {
        return read;
      }
      if (got != want) {
        return dos::DosError::ReadFault;
      }
      const auto first = static_cast<std::size_t>(at / UsersRecordSize);
      for (std::size_t r = 0; r < want / UsersRecordSize; ++r) {
        const auto record = block.subspan(r * UsersRecordSize, UsersRecordSize);
        const auto* name = reinterpret_cast<const char*>(record.data()) + UsersNameOffset;
        const auto mark = static_cast<std::uint8_t>(usersRecordDeleted(record) ? 1 : 0);
        auto& gathered = names_[first + r];
        if (gathering) {
          std::copy_n(name, UsersNameWidth, gathered.begin());
          deleted_[first + r] = mark;
        } else if (!std::equal(gathered.begin(), gathered.end(), name) ||
                   deleted_[first + r] != mark) {
          return dos::DosError::ReadFault;
        }
      }
      if (!gathering) {
        each(block);
      }
      at += want;
    }
    return {};
  }

  dos::FileSystem& files_;
  dos::Handle handle_ = -1;
  bool open_ = false;
  std::int64_t size_ = 0;
  std::vector<std::array<char, UsersNameWidth>> names_;
  std::vector<std::uint8_t> deleted_;
  std::vector<std::uint8_t> block_;
};

// Writes bytes to a new file at path, whole.
void writeWhole(dos::FileSystem& files, std::string_view path,
                std::span<const std::uint8_t> bytes) {
  NewFile file(files, path);
  file.append(bytes);
  file.close();
}

// What a pack stopped half-way left, as it stands: its new USERS and the old USERS's second
// name, the new index files it wrote and the old ones it put aside.
struct StoppedPack {
  bool uncommitted = false;  // its new USERS beside the old one: the old USERS still stands
  bool backupLeft = false;   // USERSBAK.NEW is there
  bool backupWaits = false;  // and is the old USERS of a pack that put its new USERS in place
  std::array<bool, 26> newIndex{};
  std::array<bool, 26> aside{};
  std::array<bool, 26> strayAside{};  // a name there that is no index file put aside: a link

  [[nodiscard]] bool stopped() const {
    return std::find(aside.begin(), aside.end(), true) != aside.end();
  }
  // The names it left, each a file the pack removes or renames away.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    if (uncommitted) {
      found.emplace_back(NewUsersPath);
    }
    if (backupLeft) {
      found.emplace_back(NewBackupPath);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const auto at = static_cast<std::size_t>(letter - 'A');
      if (newIndex[at]) {
        found.push_back(newIndexFilePath(letter));
      }
      if (aside[at] || strayAside[at]) {
        found.push_back(oldIndexFilePath(letter));
      }
    }
    return found;
  }
};

// Whether a name stands at path: a file, or a link whatever it leads to.
bool standsThere(dos::FileSystem& files, const FolderNames& there, std::string_view path) {
  if (!there.mayHold(path)) {
    return false;
  }
  dos::FileInfo info;
  const dos::Status found = files.fileInfo(path, info);
  return found.ok() || !found.notFound();
}

StoppedPack findStoppedPack(dos::FileSystem& files, const FolderNames& there) {
  StoppedPack left;
  left.uncommitted = standsThere(files, there, NewUsersPath);
  left.backupLeft = standsThere(files, there, NewBackupPath);
  if (left.backupLeft && !left.uncommitted) {
    // Only the pack's own: the old USERS under a second name or a copy of it, a plain file. A
    // link is no backup, and one that is USERS itself (a pack stopped before its new USERS went
    // in, whose USERS.NEW was removed by hand) is none either.
    const auto info = infoOf(files, NewBackupPath);
    std::string other;
    left.backupWaits = info && !info->link && !info->folder && !info->device &&
                       files.otherBoardName(NewBackupPath, other).ok() &&
                       other != std::string(UsersPath);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto at = static_cast<std::size_t>(letter - 'A');
    left.newIndex[at] = standsThere(files, there, newIndexFilePath(letter));
    if (standsThere(files, there, oldIndexFilePath(letter))) {
      // A link put there is no index file put aside: it goes as a name all the same.
      const auto aside = infoOf(files, oldIndexFilePath(letter));
      left.aside[at] = aside && !aside->link && !aside->folder && !aside->device;
      left.strayAside[at] = !left.aside[at];
    }
  }
  return left;
}

// A file the pack removes: one that is not there, a link (removed as a name), or a plain file
// that is not read-only. nothing when it can go; else why not.
std::optional<dos::Status> unremovable(dos::FileSystem& files, std::string_view path) {
  dos::FileInfo info;
  const dos::Status found = files.fileInfo(path, info);
  if (found.notFound() || (found.ok() && info.link)) {
    return std::nullopt;
  }
  if (found.error() == dos::DosError::AccessDenied) {
    return std::nullopt;  // a link that cannot be followed
  }
  if (!found.ok()) {
    return found;
  }
  if (info.folder || info.device || info.readOnly) {
    return dos::Status(dos::DosError::AccessDenied);
  }
  return std::nullopt;
}

// USERS.BAK, which the pack renames over: one that is not there, one that opens for writing, or
// one that is USERS itself under a second name (no backup, but a name a rename replaces).
std::optional<dos::Status> backupUnreplaceable(dos::FileSystem& files) {
  const std::optional<dos::Status> why = unreplaceable(files, BackupPath);
  std::string other;
  if (why && files.otherBoardName(BackupPath, other).ok() && other == std::string(UsersPath)) {
    return std::nullopt;
  }
  return why;
}

// Finishes or undoes what a stopped pack left, for a pack that goes on: while its new USERS is
// still beside the old one, the old USERS stands and the files put aside are its index: they go
// back. Once the new USERS was in place, they belong to no USERS any more, and the old USERS,
// made a backup after the new USERS was written, becomes USERS.BAK. Every other file it left
// goes. Gives the letters whose index file was put back where none stood.
std::vector<char> finishStoppedPack(dos::FileSystem& files, dos::Console& out,
                                    const StoppedPack& left, std::string_view nothing) {
  std::vector<char> putBack;
  if (left.uncommitted) {
    (void)removeLeftover(files, out, std::string(NewUsersPath), nothing);
  }
  if (left.backupWaits) {
    if (const dos::Status placed = files.rename(NewBackupPath, BackupPath); !placed.ok()) {
      out.write(std::string(BackupPath) + ": cannot be replaced (" + describe(placed) +
                "); the USERS before the last pack is " + std::string(NewBackupPath) + "; " +
                std::string(nothing) + "\n");
      dos::runtimeError(placed.code());
    }
    // Two names of one file (a backup a sysop linked by hand) stay both after the rename.
    (void)files.remove(NewBackupPath);
    out.write("The USERS before a pack stopped half-way is kept as " + std::string(BackupPath) +
              ".\n");
  } else if (left.backupLeft) {
    (void)removeLeftover(files, out, std::string(NewBackupPath), nothing);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto at = static_cast<std::size_t>(letter - 'A');
    if (left.newIndex[at]) {
      (void)removeLeftover(files, out, newIndexFilePath(letter), nothing);
    }
    if (left.strayAside[at]) {
      (void)removeLeftover(files, out, oldIndexFilePath(letter), nothing);
    }
    if (!left.aside[at]) {
      continue;
    }
    const std::string aside = oldIndexFilePath(letter);
    if (left.uncommitted) {
      const dos::Status back = files.rename(aside, indexFilePath(letter), dos::Flush::Unflushed);
      if (back.ok()) {
        putBack.push_back(letter);
        continue;
      }
    }
    (void)removeLeftover(files, out, aside, nothing);
  }
  if (left.stopped()) {
    out.write(
        "A pack stopped half-way left index files aside; they are cleared away, and the "
        "index is written afresh.\n");
  }
  return putBack;
}

}  // namespace

int listUsers(dos::FileSystem& files, dos::Console& out, dos::Console& progress,
              const ListOptions& options) {
  // A door call half-way through its USERS write would show a torn last record that is none.
  dos::BoardLock lock(files, progress);
  (void)lock.acquire(UsersPath, false);
  std::vector<std::uint8_t> bytes;
  const dos::Status read = readBoardFile(files, UsersPath, bytes);
  lock.release();
  if (!read.ok()) {
    (options.json ? progress : out)
        .write(std::string(UsersPath) + ": cannot be read (" + describe(read) + ")\n");
    return CouldNotRead;
  }
  const std::size_t whole = bytes.size() / UsersRecordSize;
  const std::optional<std::string> wanted =
      options.find ? std::optional(upper(*options.find)) : std::nullopt;

  nlohmann::json users = nlohmann::json::array();
  std::string text;
  if (!options.json) {
    text = rightAligned("#", 5) + " " + padded("Name", UsersNameWidth) + " " +
           padded("City", CityWidth) + " Last on Security Deleted\n";
  }
  std::size_t deleted = 0;
  std::size_t matched = 0;
  for (std::size_t r = 0; r < whole; ++r) {
    const auto record = recordAt(bytes, r);
    const bool isDeleted = usersRecordDeleted(record);
    deleted += isDeleted ? 1 : 0;
    const std::string name = shownText(field(record, UsersNameOffset, UsersNameWidth));
    if (wanted && upper(name).find(*wanted) == std::string::npos) {
      continue;
    }
    ++matched;
    const std::string city = shownText(field(record, CityOffset, CityWidth));
    const std::string lastOn = shownText(field(record, LastDateOnOffset, LastDateOnWidth));
    const unsigned security = record[UsersSecurityOffset];
    if (options.json) {
      users.push_back({{"record", r + 1},
                       {"name", name},
                       {"city", city},
                       {"lastDateOn", lastOn},
                       {"securityLevel", security},
                       {"deleted", isDeleted}});
      continue;
    }
    text += rightAligned(std::to_string(r + 1), 5) + " " + padded(name, UsersNameWidth) + " " +
            padded(city, CityWidth) + " " + padded(lastOn, 7) + " " +
            rightAligned(std::to_string(security), 8) + " " + (isDeleted ? "yes" : "no") + "\n";
    // Written in pieces of a useful size: a console call per user would cost more than the rest.
    if (text.size() >= 65536) {
      out.write(text);
      text.clear();
    }
  }
  if (options.json) {
    const nlohmann::json json = {
        {"records", whole}, {"deleted", deleted}, {"users", std::move(users)}};
    out.write(json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return Clean;
  }
  if (wanted) {
    text += std::to_string(matched) + " of " + plural(whole, "user") +
            (matched == 1 ? " matches " : " match ") + typedInQuotes(*options.find) + "\n";
  } else {
    text += plural(whole, "user") + ", " + std::to_string(deleted) + " marked deleted\n";
  }
  out.write(text);
  return Clean;
}

int convertTotals(dos::FileSystem& files, dos::Console& out) {
  constexpr std::string_view nothing = "no total was rewritten";
  dos::BoardLock lock(files, out);
  if (const auto refused = lockForWriting(lock, files, out, nothing)) {
    return *refused;
  }
  dos::RecordFile users(files, UsersRecordSize);
  std::int64_t records = 0;
  if (const dos::Status opened = users.open(UsersPath); !opened.ok()) {
    out.write(std::string(UsersPath) + ": cannot be read (" + describe(opened) + "); " +
              std::string(nothing) + "\n");
    return CouldNotRead;
  }
  must(users.recordCount(records));
  // A USERS put in the place of the one locked is not the one these totals are read from.
  lock.mustStillHold();
  // ProDoor on a node writes its caller's whole record in place without a lock: each total goes
  // by itself, so that every other byte ProDoor wrote meanwhile stays. One writer for each of the
  // three, opened at its first total.
  std::array<std::optional<dos::RecordFieldWriter>, UsersTotalFields.size()> writers;
  std::size_t recordsRewritten = 0;
  std::size_t totals = 0;
  std::span<const std::uint8_t> record;
  for (std::int64_t r = 0; r < records; ++r) {
    must(users.readView(record));
    const std::vector<UsersFieldChange> changes = ieeeTotalChanges(record.first<UsersRecordSize>());
    recordsRewritten += changes.empty() ? 0 : 1;
    for (const UsersFieldChange& change : changes) {
      const auto at =
          static_cast<std::size_t>(std::find_if(UsersTotalFields.begin(), UsersTotalFields.end(),
                                                [&](const UsersField& field) {
                                                  return field.offset == change.field.offset;
                                                }) -
                                   UsersTotalFields.begin());
      if (!writers[at]) {
        writers[at].emplace(files, UsersRecordSize, change.field.offset, change.field.size);
        must(writers[at]->open(UsersPath));
      }
      must(writers[at]->write(r, change.bytes));
      ++totals;
    }
  }
  for (std::optional<dos::RecordFieldWriter>& writer : writers) {
    if (writer) {
      must(writer->close());
    }
  }
  must(users.close());
  // Every total went to the file locked, whatever its name became meanwhile.
  lock.mustStillHold();
  lock.release();
  if (totals == 0) {
    out.write("No record of " + std::string(UsersPath) +
              " holds transfer totals as IEEE doubles of KB: nothing to rewrite (" +
              plural(static_cast<std::size_t>(records), "record") + ").\n");
    return Clean;
  }
  out.write("Rewrote " + plural(totals, "transfer total") + " of " +
            plural(recordsRewritten, "record") + " of " + std::string(UsersPath) +
            " (IEEE doubles of KB, as handoff wrote them before) as MBF doubles of the same "
            "amount in bytes, as ProDoor reads them.\n");
  return Clean;
}

int deleteUser(dos::FileSystem& files, dos::Console& out, const DeleteOptions& options) {
  constexpr std::string_view nothing = "no user was deleted";
  dos::BoardLock lock(files, out);
  if (const auto refused = lockForWriting(lock, files, out, nothing)) {
    return *refused;
  }
  std::vector<std::uint8_t> bytes;
  if (const dos::Status read = readBoardFile(files, UsersPath, bytes); !read.ok()) {
    out.write(std::string(UsersPath) + ": cannot be read (" + describe(read) + "); " +
              std::string(nothing) + "\n");
    return CouldNotRead;
  }
  const UsersNames users = usersNamesOf(bytes);
  const std::size_t whole = users.names.size();

  // The record: by its number, or as the one live record of that name.
  std::size_t index = 0;
  if (options.record) {
    if (*options.record < 1 || static_cast<std::size_t>(*options.record) > whole) {
      out.write(std::string(UsersPath) + ": there is no record " + std::to_string(*options.record) +
                "; it holds " + plural(whole, "record") + "\n");
      return ProblemsFound;
    }
    index = static_cast<std::size_t>(*options.record - 1);
  } else {
    const std::string name = comparable(options.name.value_or(""));
    std::vector<std::size_t> live;
    std::vector<std::size_t> marked;
    for (std::size_t r = 0; r < whole; ++r) {
      if (comparable(shownText(users.names[r])) == name) {
        (users.isDeleted(r) ? marked : live).push_back(r + 1);
      }
    }
    // A delete stopped before the index file lost the entry (a failed rename) left the record
    // marked and still indexed: deleting that user again by name finishes it, as by its number.
    std::vector<std::size_t> unfinished;
    if (live.empty() && !marked.empty()) {
      if (const std::optional<char> letter = indexLetter(users.names[marked.front() - 1])) {
        std::vector<std::uint8_t> entries;
        if (readBoardFile(files, indexFilePath(*letter), entries).ok()) {
          for (const std::size_t number : marked) {
            for (std::size_t e = 0; e + IndexRecordSize <= entries.size(); e += IndexRecordSize) {
              const IndexRecord entry =
                  decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize>(
                      entries.data() + e, IndexRecordSize));
              if (entry.RecordNumber == static_cast<std::int64_t>(number) &&
                  entry.Name == users.names[number - 1]) {
                unfinished.push_back(number);
                break;
              }
            }
          }
        }
      }
    }
    if (!unfinished.empty()) {
      live = unfinished;
    }
    if (live.empty()) {
      out.write(std::string(UsersPath) + ": no user is named " + typedInQuotes(name) +
                (marked.empty()
                     ? std::string("; tandem users --find lists the names that hold a "
                                   "text")
                     : "; " + std::string(marked.size() == 1 ? "record " : "records ") +
                           numbersOf(marked) + " of that name " +
                           (marked.size() == 1 ? "is" : "are") + " marked deleted already") +
                "\n");
      return ProblemsFound;
    }
    if (live.size() > 1) {
      out.write(std::string(UsersPath) + ": " + std::to_string(live.size()) + " users are named " +
                typedInQuotes(name) + ", records " + numbersOf(live) +
                "; delete one of them with --record N\n");
      return ProblemsFound;
    }
    index = live.front() - 1;
  }
  const std::size_t number = index + 1;
  const std::string& name = users.names[index];
  if (number == 1) {
    out.write(std::string(UsersPath) + ": record 1 is the sysop's, which is never deleted; " +
              std::string(nothing) + "\n");
    return ProblemsFound;
  }

  // ProDoor on a node whose PCBOARD.SYS names the record writes the whole record back when it
  // ends, which would undo the mark and leave a user without an index entry.
  const NodeFolders nodes = findNodeFolders(files, {}, options.pcboardSys);
  std::vector<std::string> online;
  for (const NamedRecord& named : recordsNamedByNodes(files, nodes.folders)) {
    if (named.unreadable) {
      online.push_back(shown(named.path) + ": cannot be read (" + *named.unreadable +
                       "), so it may name " + recordNamed(number, name));
    } else if (named.number == static_cast<std::int64_t>(number)) {
      online.push_back(shown(named.path) + ": names " + recordNamed(number, name) +
                       ": the user may be online on that node, and ProDoor writes the whole "
                       "record back when it ends");
    }
  }
  for (const std::string& line : online) {
    out.write(line + "\n");
  }
  if (!online.empty() && !options.force) {
    out.write(std::string(nothing) +
              ": delete when that node is down, or give --force to delete all the same\n");
    return ProblemsFound;
  }
  if (!online.empty()) {
    out.write(
        "Deleted all the same (--force): a ProDoor session still running there undoes the "
        "mark when it ends.\n");
  }

  // The index file is read, and known to be replaceable, before anything is written.
  const std::optional<char> letter = indexLetter(name);
  std::vector<std::uint8_t> indexBytes;
  bool indexThere = false;
  if (letter) {
    const std::string path = indexFilePath(*letter);
    const dos::Status read = readBoardFile(files, path, indexBytes);
    indexThere = read.ok();
    if (!read.ok() && read.error() != dos::DosError::FileNotFound) {
      out.write(path + ": cannot be read (" + describe(read) + "); " + std::string(nothing) + "\n");
      return CouldNotRead;
    }
    if (indexThere) {
      if (const auto why = unreplaceable(files, path)) {
        out.write(path + ": cannot be replaced (" + describe(*why) + "); " + std::string(nothing) +
                  "\n");
        return CouldNotRead;
      }
      (void)removeLeftover(files, out, newIndexFilePath(*letter), nothing);
    }
  }
  std::vector<RecordBytes<IndexRecordSize>> kept;
  std::size_t removed = 0;
  for (std::size_t e = 0; e + IndexRecordSize <= indexBytes.size(); e += IndexRecordSize) {
    RecordBytes<IndexRecordSize> entry{};
    std::copy_n(indexBytes.begin() + static_cast<std::ptrdiff_t>(e), IndexRecordSize,
                entry.begin());
    const IndexRecord decoded = decodeIndexRecord(entry);
    if (decoded.RecordNumber == static_cast<std::int64_t>(number) && decoded.Name == name) {
      ++removed;
    } else {
      kept.push_back(entry);
    }
  }

  // The index file without the entry is written whole first, so that a full disk stops the
  // delete before anything has changed; it goes in once the record is marked.
  std::optional<dos::Replacement> replacement;
  if (letter && removed > 0) {
    replacement.emplace(files, newIndexFilePath(*letter), indexFilePath(*letter),
                        dos::Flush::ToDisk);
    dos::RecordFile fresh(files, IndexRecordSize);
    must(fresh.createNew(replacement->newPath()));
    for (const auto& entry : kept) {
      must(fresh.write(entry));
    }
    must(fresh.close());
  }

  // The mark: each byte written by itself, so that ProDoor saving another user meanwhile loses
  // nothing. The flag goes first: a run stopped after it leaves a deleted user whose levels the
  // next delete of the record sets, never a live user locked out.
  const auto record = recordAt(bytes, index);
  const bool wasDeleted = usersRecordDeleted(record);
  lock.mustStillHold();
  if (record[UsersSecurityOffset] != 0 || record[UsersExpiredSecurityOffset] != 0 || !wasDeleted) {
    dos::Handle handle = -1;
    must(files.open(UsersPath, dos::OpenMode::ReadWrite, handle));
    const auto at = static_cast<std::int64_t>(index * UsersRecordSize);
    const std::array<std::uint8_t, 1> zero{0};
    const std::array<std::uint8_t, 1> flag{static_cast<std::uint8_t>(UsersDeleted)};
    for (const auto& [offset, value] : {std::pair{UsersDeleteFlagOffset, std::span(flag)},
                                        {UsersSecurityOffset, std::span(zero)},
                                        {UsersExpiredSecurityOffset, std::span(zero)}}) {
      std::size_t put = 0;
      must(files.writeAt(handle, at + static_cast<std::int64_t>(offset), value, put));
      if (put != value.size()) {
        dos::runtimeError(dos::DosError::DiskWriteError);
      }
    }
    must(files.close(handle));
  }
  out.write("Record " + std::to_string(number) + ", " + quotedName(name) +
            (wasDeleted ? ", was marked deleted already" : ", is marked deleted") +
            " (security 0, delete flag Y); no record moved.\n");

  if (replacement) {
    lock.mustStillHold();
    must(replacement->putInPlace());
    out.write("Its entry is removed from " + indexFilePath(*letter) + ".\n");
  } else if (letter) {
    out.write(indexFilePath(*letter) + " held no entry for it.\n");
  }
  lock.release();
  out.write(
      "The record stays in USERS until tandem users pack --all-nodes-offline, run with "
      "every node down.\n");
  return Clean;
}

int packUsers(dos::FileSystem& files, dos::Console& out, const PackOptions& options) {
  constexpr std::string_view nothing = "nothing was packed";
  if (!options.allNodesOffline) {
    out.write(
        "tandem users pack: runs only with --all-nodes-offline. The pack renumbers the "
        "users, and a ProDoor session still running would write its caller back at the old "
        "number, over another user; no file can prove that none runs. Bring every node "
        "down, then give --all-nodes-offline.\n");
    return CouldNotRead;
  }
  // The lock is held from the first read to the last rename: no door call, reset or other run
  // sees the board half-way.
  dos::BoardLock lock(files, out);
  if (const auto refused = lockForWriting(lock, files, out, nothing)) {
    return *refused;
  }
  const NodeFolders nodes = findNodeFolders(files, {}, options.pcboardSys);
  const UsernetReading usernet = nodesWithCallers(files, nodes.folders);
  if (!usernet.callers.empty() || !usernet.unreadable.empty()) {
    for (const OnlineNode& caller : usernet.callers) {
      out.write(shown(caller.path) + ": node " + std::to_string(caller.node) + " shows " +
                tool::quoted(caller.entry.Name) + " (" + usernetStatusName(caller.entry.Status) +
                ")\n");
    }
    for (const std::string& line : usernet.unreadable) {
      out.write(line + "\n");
    }
    out.write(std::string(nothing) +
              ": the who-is-online file must show no caller on any node. Once a node is down, "
              "mark it so (tandem nodes --clear N).\n");
    return ProblemsFound;
  }
  UsersReading users(files);
  if (const dos::Status read = users.gather(); !read.ok()) {
    out.write(std::string(UsersPath) + ": cannot be read (" + describe(read) + "); " +
              std::string(nothing) + "\n");
    return CouldNotRead;
  }
  const std::size_t whole = users.records();

  // Which records stay, and the number each gets: record 1 always, as it stands.
  std::vector<std::uint32_t> newNumbers(whole, 0);
  std::size_t kept = 0;
  for (std::size_t r = 0; r < whole; ++r) {
    if (r == 0 || !users.isDeleted(r)) {
      newNumbers[r] = static_cast<std::uint32_t>(++kept);
    }
  }
  const std::size_t removed = whole - kept;

  // A node whose PCBOARD.SYS names a record that moves may have a session that would write the
  // record back at its old number.
  std::vector<std::string> named;
  for (const NamedRecord& record : recordsNamedByNodes(files, nodes.folders)) {
    if (record.unreadable) {
      named.push_back(shown(record.path) + ": cannot be read (" + *record.unreadable +
                      "), so it may name a record that the pack renumbers");
    } else if (record.number >= 1 && static_cast<std::size_t>(record.number) <= whole &&
               newNumbers[static_cast<std::size_t>(record.number - 1)] !=
                   static_cast<std::size_t>(record.number)) {
      const auto number = static_cast<std::size_t>(record.number);
      named.push_back(shown(record.path) + ": names " +
                      recordNamed(number, users.name(number - 1)) + ", which the pack " +
                      (newNumbers[number - 1] == 0 ? "removes" : "renumbers") +
                      ": a ProDoor session there would write its caller back over another user");
    }
  }

  // What a pack stopped half-way left: files it wrote, and index files it put aside. It is only
  // looked at until the pack knows it goes on: a refusal writes nothing.
  const FolderNames there(files);
  const StoppedPack left = findStoppedPack(files, there);
  // Every file a stopped pack left must be one that can go, or nothing is touched.
  for (const std::string& path : left.names()) {
    if (const auto why = unremovable(files, path)) {
      out.write(path + ": cannot be removed (" + describe(*why) + "); " + std::string(nothing) +
                "\n");
      dos::runtimeError(why->code());
    }
  }
  // Once the new USERS was in place, every new index file was too: only the files put aside had
  // to go. Before, the old index goes back, and the pack starts again from the old USERS.
  if (removed == 0 && users.tailBytes() == 0 && !(left.stopped() && left.uncommitted)) {
    finishStoppedPack(files, out, left, nothing);
    out.write("No record of " + std::string(UsersPath) +
              " but record 1 is marked deleted: nothing to pack (" + plural(whole, "record") +
              ").\n");
    return Clean;
  }
  for (const std::string& line : named) {
    out.write(line + "\n");
  }
  if (!named.empty() && !options.force) {
    out.write(std::string(nothing) +
              ": pack when that node is down (its next door call writes PCBOARD.SYS afresh), or "
              "give --force to pack all the same\n");
    return ProblemsFound;
  }

  // Every file the pack replaces must be one a rename can replace, or none is replaced.
  std::array<bool, 26> hadIndex{};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = indexFilePath(letter);
    if (!there.mayHold(path)) {
      continue;
    }
    dos::Handle handle = -1;
    const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
    if (opened.ok()) {
      must(files.close(handle));
      hadIndex[static_cast<std::size_t>(letter - 'A')] = true;
    } else if (opened.error() != dos::DosError::FileNotFound) {
      out.write(path + ": cannot be replaced (" + describe(opened) + "); " + std::string(nothing) +
                "\n");
      dos::runtimeError(opened.code());
    }
  }
  if (const auto why = backupUnreplaceable(files)) {
    out.write(std::string(BackupPath) + ": cannot be replaced (" + describe(*why) + "); " +
              std::string(nothing) + "\n");
    dos::runtimeError(why->code());
  }
  // The pack goes on: what the stopped one left is finished or undone first.
  for (const char letter : finishStoppedPack(files, out, left, nothing)) {
    hadIndex[static_cast<std::size_t>(letter - 'A')] = true;
  }

  // The new files, all written whole before any is renamed in: a full disk or any other failed
  // write leaves the board as it was, and each new file is removed on the way out.
  // The index entries each letter gets, as HANDOFF's rule gives them, numbered by the new
  // positions; then the kept records one after another.
  dos::Replacement newUsers(files, std::string(NewUsersPath), std::string(UsersPath),
                            dos::Flush::ToDisk);
  NewFile packedUsers(files, newUsers.newPath());
  // Each entry goes straight to its place in one buffer that holds the 26 files one after
  // another, so that no file grows piece by piece: the entries are counted by letter first.
  constexpr std::uint8_t noEntry = 26;  // a record the index does not name
  std::vector<std::uint8_t> letterOf(whole, noEntry);
  std::array<std::size_t, 27> letterStart{};
  for (std::size_t r = 0; r < whole; ++r) {
    const std::optional<char> letter = indexLetter(users.name(r));
    if (newNumbers[r] == 0 || !letter || users.isDeleted(r) ||
        newNumbers[r] > static_cast<std::size_t>(UsersMaxRecords)) {
      continue;
    }
    letterOf[r] = static_cast<std::uint8_t>(*letter - 'A');
    ++letterStart[static_cast<std::size_t>(*letter - 'A') + 1];
  }
  for (std::size_t l = 1; l < letterStart.size(); ++l) {
    letterStart[l] += letterStart[l - 1];
  }
  const std::size_t entries = letterStart.back();
  std::vector<std::uint8_t> letterFiles(entries * IndexRecordSize);
  std::array<std::size_t, 26> letterNext{};
  std::copy_n(letterStart.begin(), letterNext.size(), letterNext.begin());
  for (std::size_t r = 0; r < whole; ++r) {
    if (letterOf[r] == noEntry) {
      continue;
    }
    const std::span<std::uint8_t, IndexRecordSize> entry(
        letterFiles.data() + letterNext[letterOf[r]]++ * IndexRecordSize, IndexRecordSize);
    encodeIndexRecord(static_cast<std::int16_t>(newNumbers[r]), users.name(r), entry);
  }
  // A USERS that reads short or other than before the second time is not the one the numbers and
  // the index were made from.
  const auto unread = [&](dos::Status status) {
    out.write(std::string(UsersPath) + ": cannot be read again as it was read (" +
              describe(status) + "); " + std::string(nothing) + "\n");
    dos::runtimeError(status.code());
  };
  std::size_t next = 0;
  if (const dos::Status copied = users.copy([&](std::span<const std::uint8_t> block) {
        // Runs of kept records go to the new file as one piece.
        const std::size_t count = block.size() / UsersRecordSize;
        std::size_t start = 0;
        for (std::size_t r = 0; r < count; ++r, ++next) {
          if (newNumbers[next] == 0) {
            packedUsers.append(
                block.subspan(start * UsersRecordSize, (r - start) * UsersRecordSize));
            start = r + 1;
          }
        }
        packedUsers.append(
            block.subspan(start * UsersRecordSize, (count - start) * UsersRecordSize));
      });
      !copied.ok()) {
    unread(copied);
  }
  packedUsers.close();
  // The old USERS itself becomes the backup where the drive gives a file a second name: the new
  // USERS renamed over it leaves it there whole, and nothing is copied. Elsewhere it is copied.
  // Made after the new USERS is whole, so that the next pack, finding it beside no new USERS,
  // knows that this one had put its USERS in place.
  BackupMade backup(files);
  // A second name's bytes are those of the old USERS, long on the disk; only a copy waits for it.
  dos::Flush backupFlush = dos::Flush::Unflushed;
  if (!files.link(UsersPath, NewBackupPath).ok()) {
    NewFile copy(files, NewBackupPath);
    if (const dos::Status copied =
            users.copy([&](std::span<const std::uint8_t> block) { copy.append(block); });
        !copied.ok()) {
      unread(copied);
    }
    copy.close();
    backupFlush = dos::Flush::ToDisk;
  }
  users.close();
  std::vector<std::unique_ptr<dos::Replacement>> indexes;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // An index file lost in a power cut is written afresh by the next door call of its letter,
    // which finds it short of the letter's users; USERS and its backup wait for the disk.
    indexes.push_back(std::make_unique<dos::Replacement>(
        files, newIndexFilePath(letter), indexFilePath(letter), dos::Flush::Unflushed));
    const auto at = static_cast<std::size_t>(letter - 'A');
    writeWhole(files, indexes.back()->newPath(),
               std::span(letterFiles)
                   .subspan(letterStart[at] * IndexRecordSize,
                            (letterStart[at + 1] - letterStart[at]) * IndexRecordSize));
  }

  // USERS put in place by another program since it was locked (a restored backup) is not the one
  // these files were made from.
  lock.mustStillHold();
  IndexSwitch change(files);
  const auto failed = [&](const std::string& path, dos::Status status) {
    const std::vector<std::string> notBack = change.putBack();
    std::string line = path + ": cannot be replaced (" + describe(status) + "); ";
    if (notBack.empty()) {
      line +=
          "the old index files are back in place and USERS is as it was; " + std::string(nothing);
    } else {
      line += "USERS is as it was, but " + notBack.front() +
              " could not be put back: run the pack again before any node comes up";
    }
    out.write(line + "\n");
    dos::runtimeError(status.code());
  };
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto at = static_cast<std::size_t>(letter - 'A');
    if (const dos::Status status = change.replace(letter, hadIndex[at], *indexes[at]);
        !status.ok()) {
      failed(indexFilePath(letter), status);
    }
  }
  lock.mustStillHold();
  if (const dos::Status status = newUsers.putInPlace(); !status.ok()) {
    failed(std::string(UsersPath), status);
  }
  backup.keep();
  const std::vector<std::pair<std::string, dos::Status>> asideLeft = change.commit();
  // The older backup goes only now: until the new USERS was in, the board was the old one whole.
  const dos::Status backedUp = files.rename(NewBackupPath, BackupPath, backupFlush);
  if (backedUp.ok()) {
    // Two names of one file (a backup a sysop linked by hand) stay both after the rename.
    (void)files.remove(NewBackupPath);
  }
  lock.release();

  out.write("Packed " + std::string(UsersPath) + ": " + plural(removed, "deleted record") +
            " removed, " + plural(kept, "record") + " now (" + std::to_string(whole) +
            " before); record 1 stays in place" +
            (users.isDeleted(0) ? ", marked deleted as it is" : "") + ".\n");
  if (users.tailBytes() != 0) {
    out.write("The torn last record (" + plural(users.tailBytes(), "byte") +
              ") is left out; the backup keeps it.\n");
  }
  out.write("Rebuilt " + indexFilePath('A') + " to " + std::string(IndexStem) +
            "Z for the new USERS: " + std::to_string(entries) +
            (entries == 1 ? " entry.\n" : " entries.\n"));
  // The pack is done either way; a file it could not clear away is named, and the run ends with
  // its failure, so that no finished pack is taken for one that stopped half-way unsaid.
  for (const auto& [aside, why] : asideLeft) {
    out.write(aside + ": cannot be removed (" + describe(why) +
              "); the pack is done, and the next pack removes it\n");
  }
  if (!backedUp.ok()) {
    out.write(std::string(BackupPath) + ": cannot be replaced (" + describe(backedUp) +
              "); the old USERS is kept as " + std::string(NewBackupPath) + "\n");
    dos::runtimeError(backedUp.code());
  }
  out.write("The old USERS is kept as " + std::string(BackupPath) + ".\n");
  if (!asideLeft.empty()) {
    dos::runtimeError(asideLeft.front().second.code());
  }
  return Clean;
}

}  // namespace tandem::tool
