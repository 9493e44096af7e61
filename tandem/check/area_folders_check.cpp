#include "tandem/check/area_folders_check.h"

#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "common/board_lines.h"
#include "common/list_records.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

// The lines read of CNAMES: down to DLPATH.LST.
constexpr std::size_t CnamesLinesRead = CnamesDlpathLine;

// A list of thousands of areas on a drive that is not all there would give a note for each: the
// check tells this many of a list and says where it stopped, which also keeps it from looking up
// every missing name of a huge list.
constexpr std::size_t MostNotesOfAList = 10;
// As many lines as a list may hold: ProDoor's lists have a line per area.
constexpr std::size_t MostLines = 1'000'000;

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// What a folder holds, from one listing of it: a list of thousands of areas names thousands of
// entries of a few folders, and a look-up of each by its whole path would resolve the path's
// folders again every time. Names are kept in upper case, as DOS matches them.
class Listings {
 public:
  explicit Listings(dos::FileSystem& files) : files_(files) {}

  // What the drive holds at path: a folder, a file (or another entry that is no folder), or
  // nothing.
  enum class Entry : std::uint8_t { None, Folder, File };
  Entry at(const std::string& path) {
    const std::string parent = parentOf(path);
    const std::string name = upper(path.substr(parent.size()));
    if (parent.empty() || name.empty()) {
      return Entry::None;
    }
    const Listing& listing = listingOf(parent);
    if (listing.folders.contains(name)) {
      return Entry::Folder;
    }
    return listing.names.contains(name) ? Entry::File : Entry::None;
  }

 private:
  struct Listing {
    std::unordered_set<std::string> folders;
    std::unordered_set<std::string> names;
  };
  const Listing& listingOf(const std::string& parent) {
    const auto [at, added] = listings_.try_emplace(parent);
    if (added) {
      std::vector<std::string> names;
      const std::string folder = folderPath(parent);
      if (files_.listFolders(folder, names).ok()) {
        for (const std::string& name : names) {
          at->second.folders.insert(upper(name));
        }
      }
      if (files_.listNames(folder, names).ok()) {
        for (const std::string& name : names) {
          at->second.names.insert(upper(name));
        }
      }
    }
    return at->second;
  }

  dos::FileSystem& files_;
  std::map<std::string, Listing> listings_;
};

Finding noteAt(std::string_view file, std::string_view code, std::string_view what) {
  Finding finding = findingAt(file, code, "", "note: " + std::string(what));
  finding.note = true;
  return finding;
}

class AreaFoldersCheck {
 public:
  AreaFoldersCheck(dos::FileSystem& files, const std::set<std::string>& toldMissing)
      : files_(files), listings_(files), toldMissing_(toldMissing) {}

  void checkCnames(const std::string& path) {
    ProdoorText text;
    if (!readProdoorText(files_, path, CnamesLinesRead, text).ok()) {
      return;  // the setup check says why
    }
    const std::string base = parentOf(path);
    if (CnamesDlpathLine <= text.lines.size()) {
      if (const auto dlpath = drivePath(text.lines[CnamesDlpathLine - 1], base)) {
        checkDlpath(*dlpath, base);
      }
    }
    if (CnamesDirLstLine <= text.lines.size()) {
      if (const auto dirLst = drivePath(text.lines[CnamesDirLstLine - 1], base)) {
        checkFileLists(*dirLst, base);
      }
    }
  }

  std::vector<Finding> take() { return std::move(findings_); }

 private:
  // The folders of a DLPATH.LST, and of the files its @ lines take in, as ProDoor reads them.
  void checkDlpath(const std::string& path, const std::string& base) {
    if (!looked_.insert(path).second) {
      return;
    }
    ProdoorText list;
    if (!readProdoorText(files_, path, MostLines, list).ok()) {
      return;  // a missing DLPATH.LST is named with the files ProDoor needs
    }
    std::size_t told = 0;
    const std::string file = shown(path);
    for (std::size_t n = 1; n <= list.lines.size(); ++n) {
      const std::string line = trimmed(list.lines[n - 1]);
      if (line.empty()) {
        continue;
      }
      if (told == MostNotesOfAList) {
        add(noteAt(file, "download-folders-more",
                   "the check looked no further than line " + std::to_string(n - 1) + " after " +
                       std::to_string(told) + " folders that are not on the drive"));
        return;
      }
      const std::string where = " of " + file + " line " + std::to_string(n);
      if (line.front() == '@') {
        const auto included = drivePath(line.substr(1), base);
        if (!included || listings_.at(*included) != Listings::Entry::File) {
          ++told;
          add(noteAt(included ? shown(*included) : quoted(line.substr(1)), "download-list-missing",
                     "not a file on the drive: the list of download folders that the @ line" +
                         where + " takes in; make it, or take the line out"));
        } else {
          checkDlpath(*included, base);
        }
        continue;
      }
      const auto folder = drivePath(line, base);
      if (folder && toldMissing_.contains(*folder)) {
        continue;  // an upload folder too, and named as one
      }
      if (!folder || listings_.at(*folder) != Listings::Entry::Folder) {
        ++told;
        add(noteAt(folder ? shown(*folder) : quoted(line), "download-folder-missing",
                   "not a folder on the drive: the download folder" + where +
                       ", where ProDoor looks for the files callers download; make it, or take "
                       "the line out"));
      }
    }
  }

  // Each area's file list in a DIR.LST: the first of its three fields.
  void checkFileLists(const std::string& path, const std::string& base) {
    if (!looked_.insert(path).second) {
      return;
    }
    std::vector<std::uint8_t> bytes;
    if (!readBoardFile(files_, path, bytes).ok()) {
      return;  // the setup check says why
    }
    const std::string file = shown(path);
    std::size_t told = 0;
    const std::size_t areas = bytes.size() / DirLstRecordSize;
    for (std::size_t a = 0; a < areas; ++a) {
      if (told == MostNotesOfAList) {
        add(noteAt(file, "file-lists-more",
                   "the check looked no further than area " + std::to_string(a) + " after " +
                       std::to_string(told) + " file lists that are not on the drive"));
        return;
      }
      const DirLstRecord area = decodeDirLstRecord(std::span<const std::uint8_t, DirLstRecordSize>(
          bytes.data() + a * DirLstRecordSize, DirLstRecordSize));
      const std::string named = trimmed(area.FirstLine.view());
      if (named.empty()) {
        continue;
      }
      const auto list = drivePath(named, base);
      if (list && listings_.at(*list) == Listings::Entry::File) {
        continue;
      }
      ++told;
      const std::string name = trimmed(area.ThirdLine.view());
      add(noteAt(list ? shown(*list) : quoted(named), "file-list-missing",
                 "not a file on the drive: the file list of area " + std::to_string(a + 1) +
                     (name.empty() ? std::string() : " (" + quoted(name) + ")") + " of " + file +
                     ", which ProDoor shows the area's callers; make it (an empty file lists no "
                     "file), or take the area out of the DIRLST.BBS beside it and run areagen"));
    }
  }

  void add(Finding finding) { findings_.push_back(std::move(finding)); }

  dos::FileSystem& files_;
  Listings listings_;
  const std::set<std::string>& toldMissing_;
  std::vector<Finding> findings_;
  std::set<std::string> looked_;  // each list once, also when several CNAMES or @ lines name it
};

}  // namespace

std::vector<Finding> checkAreaFolders(dos::FileSystem& files,
                                      const std::vector<std::string>& cnames,
                                      const std::set<std::string>& toldMissing) {
  AreaFoldersCheck check(files, toldMissing);
  for (const std::string& path : cnames) {
    check.checkCnames(path);
  }
  return check.take();
}

}  // namespace tandem::tool
