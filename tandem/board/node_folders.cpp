#include "tandem/board/node_folders.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/dos/files/dos_names.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/cp437.h"
#include "common/node_setting.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";
constexpr std::string_view PcbSysName = "PCBOARD.SYS";
constexpr std::size_t LongestLine = 255;

// Whether the PCBOARD.DAT in folder has "running a network" on: the file of a node.
bool runsANetwork(dos::FileSystem& files, const std::string& folder) {
  PcboardDatNode dat;
  return readPcboardDatNode(files, folder + std::string(PcbDatName), dat).ok() &&
         dat.network == true;
}

std::string folderList(const std::vector<std::string>& folders) {
  constexpr std::size_t namedAtMost = 3;
  std::string list;
  const std::size_t named = folders.size() > namedAtMost ? namedAtMost - 1 : folders.size();
  for (std::size_t i = 0; i < named; ++i) {
    list += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + shownFolder(folders[i]);
  }
  if (named < folders.size()) {
    list += " and " + std::to_string(folders.size() - named) + " more";
  }
  return list;
}

}  // namespace

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  return result;
}

// Paths and texts from the board's files as the PC shows them.
std::string shown(std::string_view text) {
  return dos::cp437ToUtf8(text);
}

std::string quoted(std::string_view text) {
  std::string result = "\"";
  result += shown(text);
  result += '"';
  return result;
}

std::optional<dos::FileInfo> infoOf(dos::FileSystem& files, std::string_view path,
                                    dos::Status* status) {
  dos::FileInfo info;
  const dos::Status got = files.fileInfo(path, info);
  if (status != nullptr) {
    *status = got;
  }
  return got.ok() ? std::optional(info) : std::nullopt;
}

bool isFolder(dos::FileSystem& files, std::string_view path) {
  const auto info = infoOf(files, path);
  return info && info->folder;
}

bool holdsFile(dos::FileSystem& files, const std::string& folder, std::string_view name) {
  const auto info = infoOf(files, folder + std::string(name));
  return info && !info->folder;
}

// The folder a path stands in, ending in a backslash; empty for a name in the current directory.
std::string parentOf(std::string_view path) {
  const auto cut = path.rfind('\\');
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

// A folder path from drivePath as a node folder: ending in a backslash.
std::string asFolder(const std::string& path) {
  return path == "\\" ? path : path + "\\";
}

// The path of a folder ending in a backslash, as fileInfo takes it.
std::string folderPath(std::string_view folder) {
  if (folder.size() > 1 && folder.back() == '\\') {
    folder.remove_suffix(1);
  }
  return std::string(folder);
}

std::optional<std::string> drivePath(std::string_view path, std::string_view base) {
  while (!path.empty() && path.back() == ' ') {
    path.remove_suffix(1);
  }
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  if (path.empty()) {
    return std::nullopt;
  }
  std::string full =
      path.front() == '\\' ? std::string(path) : std::string(base) + std::string(path);
  const bool rooted = full.front() == '\\';
  std::vector<std::string> parts;
  std::string_view rest(full);
  while (!rest.empty()) {
    const auto cut = rest.find('\\');
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (parts.empty()) {
        return std::nullopt;
      }
      parts.pop_back();
      continue;
    }
    if (!dos::isValidDosName(part)) {
      return std::nullopt;
    }
    parts.push_back(upper(part));
  }
  if (parts.empty()) {
    return rooted ? std::optional<std::string>("\\") : std::nullopt;
  }
  std::string result = rooted ? "\\" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    result += (i == 0 ? "" : "\\") + parts[i];
  }
  return result;
}

dos::Status readProdoorText(dos::FileSystem& files, std::string_view path, std::size_t keep,
                            ProdoorText& text) {
  text = ProdoorText{};
  // A pipe or a device would hold the read up for as long as nothing writes to it.
  if (dos::FileInfo info; files.fileInfo(path, info).ok() && info.device) {
    return dos::DosError::AccessDenied;
  }
  dos::TextFile file(files);
  if (const dos::Status opened = file.openRead(path); !opened.ok()) {
    return opened;
  }
  std::string line;
  for (;;) {
    bool end = false;
    dos::Status status = file.atEnd(end);
    if (status.ok() && !end) {
      status = file.readLine(line, LongestLine);
    }
    if (!status.ok()) {
      (void)file.close();
      return status;
    }
    if (end) {
      break;
    }
    const auto stop = line.find('\x1a');
    if (stop != std::string::npos) {
      line.resize(stop);
      if (line.empty()) {
        break;
      }
    }
    if (text.lines.size() < keep) {
      text.lines.push_back(line);
    }
    ++text.count;
    if (stop != std::string::npos) {
      break;
    }
  }
  text.lineFeedsAlone = file.sawLineFeed() && !file.sawCarriageReturn();
  return file.close();
}

std::string shownFolder(std::string_view folder) {
  return folder.empty() ? std::string("the current directory") : folderPath(folder);
}

namespace {

// A PCBOARD.SYS in \PRODOOR, where no node's ProDoor starts, on a board whose nodes have folders
// of their own: a door call whose batch file lacks TANDEM_PCBOARD_SYS wrote it, and its node's
// ProDoor reads an old one. Running seedconf there would only add a PCBOARD.DAT of no network.
void tellStrayPcboardSys(dos::FileSystem& files, NodeFolders& found) {
  const std::string prodoor(ProdoorFolder);
  if (found.folders.empty() ||
      std::find(found.folders.begin(), found.folders.end(), prodoor) != found.folders.end() ||
      !holdsFile(files, prodoor, PcbSysName)) {
    return;
  }
  found.findings.push_back(findingAt(
      shown(prodoor + std::string(PcbSysName)), "pcboard-sys-stray", "",
      "stray: a door call handed off here, but the board's nodes run ProDoor in " +
          folderList(found.folders) +
          ", each reading its own: set TANDEM_PCBOARD_SYS in every node's door batch file to "
          "that node's PCBOARD.SYS (" +
          shown(found.folders.front() + std::string(PcbSysName)) + "), then remove this one"));
}

}  // namespace

NodeFolders findNodeFolders(dos::FileSystem& files, const std::vector<std::string>& named,
                            const std::optional<std::string>& pcboardSys) {
  NodeFolders found;
  std::set<std::string> seen;
  const auto add = [&](const std::string& folder) {
    if (seen.insert(folder).second) {
      found.folders.push_back(folder);
    }
  };
  if (!named.empty()) {
    std::optional<std::vector<std::string>> board;  // the folders found, for a name that is none
    for (const std::string& name : named) {
      // A sysop on the host may separate the names as the host does.
      std::string dosName = name;
      std::replace(dosName.begin(), dosName.end(), '/', '\\');
      const auto path = drivePath(dosName, "\\");
      if (!path || !isFolder(files, *path)) {
        if (!board) {
          board = findNodeFolders(files, {}, pcboardSys).folders;
        }
        std::string what = "not a folder on the drive, so no node runs ProDoor there";
        if (!board->empty()) {
          what += "; without names, the check finds the nodes in " + folderList(*board);
        }
        found.findings.push_back(
            findingAt(path ? shown(*path) : quoted(name), "node-not-a-folder", "", what));
        continue;
      }
      add(asFolder(*path));
    }
  } else {
    // A PCBOARD.SYS in the current directory is one of the run that names it (a node's door
    // batch file starts in its own folder); from here it would name whatever folder the check
    // was started in, perhaps a node found below under its other name.
    if (pcboardSys && pcboardSys->starts_with('\\') && dos::isValidDosPath(*pcboardSys)) {
      if (const auto path = drivePath(*pcboardSys, "")) {
        const std::string folder = parentOf(*path);
        if (folder.empty() || isFolder(files, folderPath(folder))) {
          add(folder);
        } else {
          found.findings.push_back(
              findingAt(shown(folderPath(folder)), "node-not-a-folder", "",
                        "not a folder on the drive, where TANDEM_PCBOARD_SYS puts PCBOARD.SYS"));
        }
      }
    }
    // \PRODOOR is what a board had before it grew nodes: it counts as a node when its
    // PCBOARD.DAT is a node's, or when no other node is found.
    bool prodoorInWaiting = false;
    std::vector<std::string> names;
    if (files.listFolders("\\", names).ok()) {
      for (const std::string& name : names) {
        // Built by appending: GCC 12's -O3 takes a literal + std::string for an overlapping copy.
        std::string folder = "\\";
        folder += upper(name);
        folder += '\\';
        const bool sys = holdsFile(files, folder, PcbSysName);
        const bool dat = holdsFile(files, folder, PcbDatName);
        if (folder == ProdoorFolder && !runsANetwork(files, folder)) {
          prodoorInWaiting = sys || dat;
        } else if (sys || dat) {
          add(folder);
        }
      }
    }
    if (prodoorInWaiting && found.folders.empty()) {
      add(std::string(ProdoorFolder));
    }
  }
  std::sort(found.folders.begin(), found.folders.end(),
            [](const std::string& a, const std::string& b) {
              return std::pair(a != ProdoorFolder, folderPath(a)) <
                     std::pair(b != ProdoorFolder, folderPath(b));
            });
  tellStrayPcboardSys(files, found);
  return found;
}

}  // namespace tandem::tool
