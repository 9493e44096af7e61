#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dos/files/file_system.h"

namespace tandem::listgen {

// DLPATH.LST, ProDoor's one list of the folders files are downloaded from: a CR LF line for each
// folder, of at most 30 characters, or "@file" for a further list. Without it every download is
// "not found". AREAGEN puts each file area's folder in it beside DIR.LST.
inline constexpr std::string_view DlpathLstName = "DLPATH.LST";
// Where it is written before it is renamed over DLPATH.LST.
inline constexpr std::string_view NewDlpathLstName = "DLPATH.NEW";
// The longest line ProDoor reads of DLPATH.LST; the rest of a longer one is lost to it.
inline constexpr std::size_t DlpathLineWidth = 30;

// A DLPATH.LST line as the folder it names is compared: trailing spaces and a closing backslash
// dropped, as DOS takes "C:\FILES" and "c:\files\" for one folder. Letters are then compared
// without regard to case.
std::string_view folderOf(std::string_view line);

// Lines kept in blocks of text, each behind two bytes of its length and marks, and told apart by
// the folder each names once they are all in: a list of 100,000 areas costs no allocation per
// line, and its memory is little more than its text. The lines are compared in one pass over
// their hashes in sorted order: a hash table of 100,000 folders is larger than a core's cache,
// and a look into it at a place of its own for every line waited on the memory each time.
class FolderLines {
 public:
  // Where a line is kept; the later a line was kept, the greater.
  using Place = std::uint32_t;

  // Keeps line (of at most 256 characters, as DIRLST.BBS and DLPATH.LST are read) and gives its
  // place, unless a line of the same folder was among the last few kept (the areas of a board
  // are in a few folders mostly): nothing then, and nothing is kept.
  std::optional<Place> add(std::string_view line);
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] std::string_view operator[](Place place) const {
    const char* at = blocks_[place / BlockSize].get() + place % BlockSize;
    return {at + HeaderSize, std::size_t{header(at)} & LengthBits};
  }
  // Marks each line that names the folder of one kept before it.
  void markRepeats();
  [[nodiscard]] bool repeats(Place place) const {
    return (header(blocks_[place / BlockSize].get() + place % BlockSize) & RepeatBit) != 0;
  }
  // Calls visit(place) for each line, in the order they were kept.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
      const std::size_t used = block + 1 == blocks_.size() ? used_ : ends_[block];
      for (std::size_t at = 0; at < used;) {
        visit(static_cast<Place>(block * BlockSize + at));
        at += HeaderSize + (std::size_t{header(blocks_[block].get() + at)} & LengthBits);
      }
    }
  }

 private:
  static constexpr std::size_t BlockSize = std::size_t{64} * 1024;
  static constexpr std::size_t HeaderSize = 2;
  static constexpr std::uint16_t LengthBits = 0x1FF;
  static constexpr std::uint16_t RepeatBit = 0x8000;
  static constexpr std::size_t RecentSlots = 2048;

  static std::uint16_t header(const char* at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) |
                                      static_cast<unsigned char>(at[1]) << 8);
  }

  // The last lines kept of each few bits of a key of their folder, so that a folder met again
  // soon is known at once.
  struct Recent {
    std::uint32_t key = 0;
    Place place = 0;
    bool used = false;
  };
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> ends_;  // the bytes used of each full block
  std::size_t used_ = 0;           // of the last block
  std::size_t count_ = 0;
  std::array<Recent, RecentSlots> recent_{};
};

// The folders of the areas of one run, each once, in the order of the list, and the list written
// with the sysop's own lines kept.
class DownloadPaths {
 public:
  // The folder line of file area number area, as DIRLST.BBS holds it (up to 255 characters).
  void addArea(std::string_view folder, std::size_t area);

  // Writes DLPATH.LST in the current directory: every line already there, as it was, then each
  // area's folder that none of them names. A list that names them all is left untouched.
  void write(dos::FileSystem& files);

  // Why an area's folder is not in the list, a line each, for standard error: known once the
  // list is written.
  [[nodiscard]] const std::vector<std::string>& notices() const { return notices_; }

 private:
  // An area whose folder cannot stand in the list, told unless an earlier area has the folder.
  struct Unlisted {
    FolderLines::Place line = 0;  // in seen_
    std::string notice;
  };
  // Each folder's first area, in the order of the list: listed_ and the notices.
  void sortOut();
  // Whether DLPATH.LST holds the folder lines the areas gave, each as it was met and in that
  // order, and no other line: as the run before left it when the folders did not change.
  bool holdsTheFoldersAsMet(dos::FileSystem& files);

  std::string line_;                        // the line of the area at hand
  FolderLines seen_;                        // every folder met, listed or not
  std::vector<Unlisted> unlisted_;          // those of seen_ that cannot be listed
  std::vector<FolderLines::Place> listed_;  // those of seen_ that go into the list
  std::vector<std::string> notices_;
};

}  // namespace tandem::listgen
