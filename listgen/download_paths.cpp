#include "download_paths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "common/dos/screen/cp437.h"

namespace tandem::listgen {

using dos::must;

namespace {

// ProDoor's run-time reads at most 255 characters of a line, and ends a text at a Ctrl-Z.
constexpr std::size_t LongestLine = 255;
constexpr char CtrlZ = '\x1A';

std::string_view withoutTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Eight characters at a time, the letters as upper case, each word mixed in by a multiply, and
// the sum mixed again so that its low bits depend on every character: folders that differ in their
// last digit land far apart. A list of 100,000 areas hashes its folders twice.
std::uint64_t upperWord(std::uint64_t word) {
  // A byte from 'a' to 'z' loses its 0x20; the bytes from 0x80 up, and every other, stay.
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  const std::uint64_t low = word & (0x7F * ones);
  const std::uint64_t fromA = low + (0x80 - 'a') * ones;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * ones;
  const std::uint64_t letters = fromA & ~pastZ & ~word & (0x80 * ones);
  return word ^ (letters >> 2);
}

std::uint32_t folderHash(std::string_view folder) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ folder.size();
  while (!folder.empty()) {
    std::uint64_t word = 0;
    const std::size_t take = std::min<std::size_t>(8, folder.size());
    std::memcpy(&word, folder.data(), take);
    folder.remove_prefix(take);
    hash = (hash ^ upperWord(word)) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 29;
  }
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ULL;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
}

// What tells a folder met a moment ago quickly, for every area: its length and its first and
// last eight characters, the letters as upper case. Two spellings of one folder get one key;
// folders that share a key are told apart by their text.
std::uint32_t recentKey(std::string_view folder) {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  const std::size_t take = std::min<std::size_t>(8, folder.size());
  if (take > 0) {
    std::memcpy(&first, folder.data(), take);
    std::memcpy(&last, folder.data() + folder.size() - take, take);
  }
  std::uint64_t key =
      (upperWord(first) * 0x9E3779B97F4A7C15ULL) ^ (upperWord(last) + folder.size());
  // The last character stands in the top byte of its word: mixed down before the multiply, so
  // that the key's low bits, which pick its slot, depend on it.
  key ^= key >> 32;
  key *= 0xFF51AFD7ED558CCDULL;
  return static_cast<std::uint32_t>(key >> 32);
}

bool sameFolder(std::string_view a, std::string_view b) {
  // The same spelling, as every area of one folder mostly has it, is the quick case.
  return a == b || std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

}  // namespace

std::string_view folderOf(std::string_view line) {
  line = withoutTrailingSpaces(line);
  if (line.size() > 1 && line.back() == '\\') {
    line.remove_suffix(1);
  }
  return line;
}

std::optional<FolderLines::Place> FolderLines::add(std::string_view line) {
  const std::string_view folder = folderOf(line);
  const std::uint32_t key = recentKey(folder);
  // Two lines of each few bits of key, the one kept last first: two folders that share them
  // and alternate in the list are both known.
  Recent* const recent = &recent_[(key % (RecentSlots / 2)) * 2];
  for (std::size_t way = 0; way < 2; ++way) {
    if (recent[way].used && recent[way].key == key &&
        sameFolder(folderOf((*this)[recent[way].place]), folder)) {
      return std::nullopt;
    }
  }
  if (blocks_.empty() || used_ + HeaderSize + line.size() > BlockSize) {
    if (blocks_.size() == (std::size_t{1} << 32) / BlockSize) {
      // The places would run past what they can name: 4 GB of folders.
      throw std::bad_alloc();
    }
    if (!blocks_.empty()) {
      ends_.push_back(used_);
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
    used_ = 0;
  }
  const auto place = static_cast<Place>((blocks_.size() - 1) * BlockSize + used_);
  char* const at = blocks_.back().get() + used_;
  at[0] = static_cast<char>(line.size() & 0xFF);
  at[1] = static_cast<char>(line.size() >> 8);
  std::memcpy(at + HeaderSize, line.data(), line.size());
  used_ += HeaderSize + line.size();
  ++count_;
  recent[1] = recent[0];
  recent[0] = Recent{key, place, true};
  return place;
}

void FolderLines::markRepeats() {
  // Each line's folder's hash above its place: sorted, the lines of one folder come together, in
  // the order they were kept. A byte of the hash a pass, through 256 counts.
  std::vector<std::uint64_t> keys;
  keys.reserve(count_);
  forEach([&](Place place) {
    keys.push_back(std::uint64_t{folderHash(folderOf((*this)[place]))} << 32 | place);
  });
  std::vector<std::uint64_t> other(keys.size());
  for (unsigned shift = 32; shift < 64; shift += 8) {
    std::array<std::size_t, 256> starts{};
    for (const std::uint64_t key : keys) {
      ++starts[(key >> shift) & 0xFF];
    }
    std::size_t at = 0;
    for (std::size_t& start : starts) {
      const std::size_t count = start;
      start = at;
      at += count;
    }
    for (const std::uint64_t key : keys) {
      other[starts[(key >> shift) & 0xFF]++] = key;
    }
    keys.swap(other);
  }
  // The first line of each folder of a hash: mostly one, two where folders share a hash.
  std::vector<Place> firsts;
  for (std::size_t i = 0; i < keys.size();) {
    const std::uint64_t hash = keys[i] >> 32;
    std::size_t end = i + 1;
    while (end < keys.size() && keys[end] >> 32 == hash) {
      ++end;
    }
    if (end == i + 1) {
      // A hash of one line, as nearly every line's is: its text is never looked at.
      i = end;
      continue;
    }
    firsts.clear();
    for (; i < end; ++i) {
      const auto place = static_cast<Place>(keys[i]);
      const std::string_view folder = folderOf((*this)[place]);
      const bool again = std::any_of(firsts.begin(), firsts.end(), [&](Place first) {
        return sameFolder(folderOf((*this)[first]), folder);
      });
      if (again) {
        blocks_[place / BlockSize][place % BlockSize + 1] |= static_cast<char>(RepeatBit >> 8);
      } else {
        firsts.push_back(place);
      }
    }
  }
}

void DownloadPaths::addArea(std::string_view folder, std::size_t area) {
  // DIRLST.BBS keeps its fields as typed, padding included: the spaces are no part of a path.
  folder = withoutTrailingSpaces(folder);
  if (folder.empty()) {
    return;
  }
  // PCBoard ends every folder with a backslash, and ProDoor puts a file's name straight after the
  // line: "C:\FILES\UTILS" would look for C:\FILES\UTILSHELLO.ZIP. "C:" alone is a drive's own
  // current folder, which takes no backslash.
  const bool closed = folder.back() == '\\' || (folder.size() == 2 && folder[1] == ':');
  std::string& line = line_;
  line.assign(folder);
  if (!closed) {
    line += '\\';
  }
  const std::optional<FolderLines::Place> kept = seen_.add(line);
  if (!kept) {
    return;
  }
  const auto where = [&] {
    // Shown as the PC shows it: a control character written to the sysop's terminal as it is
    // could work on the terminal instead of standing in the line.
    return "DIRLST.BBS area " + std::to_string(area) + ": the folder \"" +
           dos::cp437ToUtf8(folder) + "\"";
  };
  if (std::any_of(line.begin(), line.end(),
                  [](char c) { return static_cast<unsigned char>(c) < ' '; })) {
    // A Ctrl-Z would end the list for ProDoor, hiding every folder after it.
    unlisted_.push_back({*kept, where() + " holds a control character; it is left out of " +
                                    std::string(DlpathLstName)});
  } else if (line.size() > DlpathLineWidth) {
    // Cut short, it would name another folder, or none.
    unlisted_.push_back(
        {*kept, where() + " is " + std::to_string(line.size()) +
                    " characters with its closing backslash, and ProDoor reads " +
                    std::to_string(DlpathLineWidth) + " of a line of " +
                    std::string(DlpathLstName) +
                    "; it is left out: move the area to a folder of a shorter path"});
  }
}

void DownloadPaths::sortOut() {
  seen_.markRepeats();
  listed_.reserve(seen_.size() - unlisted_.size());
  auto unlisted = unlisted_.begin();
  seen_.forEach([&](FolderLines::Place line) {
    const bool told = unlisted != unlisted_.end() && unlisted->line == line;
    if (!seen_.repeats(line)) {
      if (told) {
        notices_.push_back(std::move(unlisted->notice));
      } else {
        listed_.push_back(line);
      }
    }
    if (told) {
      ++unlisted;
    }
  });
}

bool DownloadPaths::holdsTheFoldersAsMet(dos::FileSystem& files) {
  // Read only when it is the size of the folder lines, each with its CR LF: a list of other lines
  // is read once, by the run that adds to it. A look-up that fails leaves that to the run too.
  dos::FileInfo info;
  if (!files.fileInfo(DlpathLstName, info).ok() || info.folder || info.device) {
    return false;
  }
  std::int64_t size = 0;
  seen_.forEach([&](FolderLines::Place place) {
    size += static_cast<std::int64_t>(seen_[place].size()) + 2;
  });
  if (info.size != size) {
    return false;
  }
  dos::TextFile old(files);
  const dos::Status opened = old.openRead(DlpathLstName);
  if (opened.error() == dos::DosError::FileNotFound) {
    // Gone since the look-up: the run writes it anew.
    return false;
  }
  // Written over unread, the sysop's lines would be lost.
  must(opened);
  std::array<char, LongestLine> read{};
  bool same = true;
  seen_.forEach([&](FolderLines::Place place) {
    if (!same) {
      return;
    }
    bool end = false;
    must(old.atEnd(end));
    if (end) {
      same = false;
      return;
    }
    std::size_t length = 0;
    must(old.readLine(read, length));
    same = std::string_view(read.data(), length) == seen_[place];
  });
  bool end = !same;
  if (same) {
    must(old.atEnd(end));
  }
  must(old.close());
  return same && end;
}

void DownloadPaths::write(dos::FileSystem& files) {
  // Every folder of the areas is named already, and no notice is due: nothing to tell apart. So
  // a list is built again in one pass over DLPATH.LST whenever its folders stay as they were.
  if (unlisted_.empty() && holdsTheFoldersAsMet(files)) {
    return;
  }
  // The lines there already are the sysop's, or an earlier run's: AREAGEN cannot tell the two
  // apart, so it keeps them all, and a folder no area has any more stays listed until the sysop
  // takes it out. They are kept as they will be written again, each with its CR LF.
  sortOut();
  std::string kept;
  FolderLines listed;
  // A list as AREAGEN wrote it last, its folders in the order of the areas, is compared line by
  // line without a table; the first other line puts every line read so far into one.
  std::size_t inOrder = 0;
  bool ordered = true;
  const auto keep = [&](std::string_view line) {
    (void)listed.add(line.substr(0, LongestLine));
    kept += line;
    kept += "\r\n";
  };
  dos::TextFile old(files);
  const dos::Status opened = old.openRead(DlpathLstName);
  const bool existed = opened.ok();
  if (!existed && opened.error() != dos::DosError::FileNotFound) {
    // Written over unread, the sysop's lines would be lost.
    must(opened);
  }
  if (existed) {
    // Read whole, to be written back whole: a note of the sysop's or another tool's line longer
    // than ProDoor reads is the sysop's all the same. Its folder is what ProDoor reads of it.
    std::string read;
    for (bool end = false;;) {
      must(old.atEnd(end));
      if (end) {
        break;
      }
      must(old.readWholeLine(read));
      std::string_view line(read);
      const std::size_t ctrlZ = line.find(CtrlZ);
      if (ctrlZ != std::string_view::npos) {
        // The end of the text for ProDoor: nothing after it was ever read, and a folder added
        // after it would not be either.
        line = line.substr(0, ctrlZ);
        end = true;
      }
      if (ctrlZ == std::string_view::npos || !line.empty()) {
        if (ordered && inOrder < listed_.size() && line == seen_[listed_[inOrder]]) {
          ++inOrder;
        } else {
          if (ordered) {
            ordered = false;
            for (std::size_t i = 0; i < inOrder; ++i) {
              keep(seen_[listed_[i]]);
            }
          }
          keep(line);
        }
      }
      if (end) {
        break;
      }
    }
    must(old.close());
  }
  std::string added;
  if (ordered) {
    // The list holds the first folders and no other line: the rest are all new to it.
    for (std::size_t i = inOrder; i < listed_.size(); ++i) {
      added += seen_[listed_[i]];
      added += "\r\n";
    }
    for (std::size_t i = 0; i < inOrder && !added.empty(); ++i) {
      kept += seen_[listed_[i]];
      kept += "\r\n";
    }
  } else {
    // The areas' folders go in after the lines there, and those that repeat one of them are
    // there already; they never repeat each other.
    std::vector<std::pair<FolderLines::Place, FolderLines::Place>> candidates;
    for (const FolderLines::Place place : listed_) {
      if (const std::optional<FolderLines::Place> at = listed.add(seen_[place])) {
        candidates.emplace_back(place, *at);
      }
    }
    listed.markRepeats();
    for (const auto& [place, at] : candidates) {
      if (!listed.repeats(at)) {
        added += seen_[place];
        added += "\r\n";
      }
    }
  }
  if (existed && added.empty()) {
    return;
  }
  // Written whole and renamed into place: a run killed or stopped by a full disk half-way leaves
  // the old list with every line of the sysop's, never part of it.
  dos::Replacement replacement(files, std::string(NewDlpathLstName), std::string(DlpathLstName),
                               dos::Flush::ToDisk);
  dos::TextFile list(files);
  must(replacement.create(list));
  must(list.write(kept));
  must(list.write(added));
  must(list.close());
  must(replacement.putInPlace());
}

}  // namespace tandem::listgen
