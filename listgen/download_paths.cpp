#include "download_paths.h"

#include <algorithm>
#include <cstdint>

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

// FNV-1a over the letters as upper case, then mixed so that its low bits, which pick the slot,
// depend on every character: folders that differ in their last digit land far apart.
std::uint32_t folderHash(std::string_view folder) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : folder) {
    hash = (hash ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211ULL;
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDULL;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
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

bool FolderLines::add(std::string_view line) {
  if (slots_.size() < 2 * (spans_.size() + 1)) {
    grow();
  }
  const std::string_view folder = folderOf(line);
  const std::uint32_t hash = folderHash(folder);
  const std::size_t slot = slotOf(folder, hash);
  if (slots_[slot].line != 0) {
    return false;
  }
  spans_.emplace_back(static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint32_t>(line.size()));
  text_ += line;
  slots_[slot] = Slot{hash, static_cast<std::uint32_t>(spans_.size())};
  return true;
}

bool FolderLines::contains(std::string_view line) const {
  const std::string_view folder = folderOf(line);
  return slots_[slotOf(folder, folderHash(folder))].line != 0;
}

std::size_t FolderLines::slotOf(std::string_view folder, std::uint32_t hash) const {
  // Open addressing in a table of a power of two, at most half full: a free slot is always found.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    if (at.line == 0 || (at.hash == hash && sameFolder(folderOf((*this)[at.line - 1]), folder))) {
      return slot;
    }
  }
}

void FolderLines::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  // Every line is of a folder of its own, so each goes to the first free slot from its hash.
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& moved : old) {
    if (moved.line != 0) {
      std::size_t slot = moved.hash & mask;
      while (slots_[slot].line != 0) {
        slot = (slot + 1) & mask;
      }
      slots_[slot] = moved;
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
  if (!seen_.add(line)) {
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
    notices_.push_back(where() + " holds a control character; it is left out of " +
                       std::string(DlpathLstName));
    return;
  }
  if (line.size() > DlpathLineWidth) {
    // Cut short, it would name another folder, or none.
    notices_.push_back(where() + " is " + std::to_string(line.size()) +
                       " characters with its closing backslash, and ProDoor reads " +
                       std::to_string(DlpathLineWidth) + " of a line of " +
                       std::string(DlpathLstName) +
                       "; it is left out: move the area to a folder of a shorter path");
    return;
  }
  listed_.push_back(static_cast<std::uint32_t>(seen_.size() - 1));
}

void DownloadPaths::write(dos::FileSystem& files) {
  // The lines there already are the sysop's, or an earlier run's: AREAGEN cannot tell the two
  // apart, so it keeps them all, and a folder no area has any more stays listed until the sysop
  // takes it out. They are kept as they will be written again, each with its CR LF.
  std::string kept;
  FolderLines listed;
  // A list as AREAGEN wrote it last, its folders in the order of the areas, is compared line by
  // line without a table; the first other line puts every line read so far into one.
  std::size_t inOrder = 0;
  bool ordered = true;
  const auto keep = [&](std::string_view line) {
    (void)listed.add(line);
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
    std::string line;
    for (bool end = false;;) {
      must(old.atEnd(end));
      if (end) {
        break;
      }
      must(old.readLine(line, LongestLine));
      const std::size_t ctrlZ = line.find(CtrlZ);
      if (ctrlZ != std::string::npos) {
        // The end of the text for ProDoor: nothing after it was ever read, and a folder added
        // after it would not be either.
        line.erase(ctrlZ);
        end = true;
      }
      if (ctrlZ == std::string::npos || !line.empty()) {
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
    for (const std::uint32_t index : listed_) {
      const std::string_view folder = seen_[index];
      if (!listed.contains(folder)) {
        added += folder;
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
  must(list.create(replacement.newPath()));
  must(list.write(kept));
  must(list.write(added));
  must(list.close());
  must(replacement.putInPlace());
}

}  // namespace tandem::listgen
