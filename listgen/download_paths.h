#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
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
  // The folders to list, as their lines.
  [[nodiscard]] const std::vector<std::string>& folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
  std::unordered_set<std::string> seen_;
  std::vector<std::string> notices_;
};

// A DLPATH.LST line as the folder it names is compared: letters upper case, trailing spaces and a
// closing backslash dropped, as DOS takes "C:\FILES" and "c:\files\" for one folder.
std::string folderKey(std::string_view line);

}  // namespace tandem::listgen
