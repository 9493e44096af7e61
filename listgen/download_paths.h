#pragma once

#include <cstddef>
#include <cstdint>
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

// Lines, each once by the folder it names, kept in one block of text: a list of 100,000 areas
// costs no allocation per line.
class FolderLines {
 public:
  FolderLines() : slots_(FirstSlots) {}

  // Adds line unless a line of the same folder is there; true when it was added.
  bool add(std::string_view line);
  [[nodiscard]] bool contains(std::string_view line) const;
  [[nodiscard]] std::size_t size() const { return spans_.size(); }
  [[nodiscard]] std::string_view operator[](std::size_t i) const {
    return std::string_view(text_).substr(spans_[i].first, spans_[i].second);
  }

 private:
  static constexpr std::size_t FirstSlots = 16;

  // The slot of line's folder: one that holds it, or the empty one where it would go.
  [[nodiscard]] std::size_t slotOf(std::string_view folder, std::uint32_t hash) const;
  void grow();

  // A line's folder's hash beside the line's number, so that a look in the table touches the
  // lines only for a folder of the same hash.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t line = 0;  // 0 empty, else the span's index + 1
  };
  std::string text_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans_;  // offset and length in text_
  std::vector<Slot> slots_;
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

  // Why an area's folder is not in the list, a line each, for standard error.
  [[nodiscard]] const std::vector<std::string>& notices() const { return notices_; }

 private:
  std::string line_;                   // the line of the area at hand
  FolderLines seen_;                   // every folder met, listed or not
  std::vector<std::uint32_t> listed_;  // those of seen_ that go into the list
  std::vector<std::string> notices_;
};

}  // namespace tandem::listgen
