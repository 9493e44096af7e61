#include "tandem/check/written_files.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "common/board_lines.h"
#include "common/board_paths.h"
#include "tandem/board/node_folders.h"
#include "tandem/board/who_is_online.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";

// The lines read of PCBOARD.DAT and of CNAMES: down to the download log and to DLPATH.LST.
constexpr std::size_t PcbDatLinesRead = PcboardDatDownloadLogLine;
constexpr std::size_t CnamesLinesRead = CnamesDlpathLine;

// What ProDoor writes in its own folder and in the system folder it is started on.
constexpr std::string_view ProdoorsOwn[] = {"EXTUSER", "CONFINFO"};
constexpr std::string_view DoorFiles[] = {"$DOOR.BAT", "$DOOR.NAM", "$DOOR.LOG"};
// As many lines as a DLPATH.LST may hold: ProDoor's lists have a line per area.
constexpr std::size_t MostLines = 1'000'000;

// The folders a DLPATH.LST lists, as ProDoor reads it, without those of its @ lines.
std::unordered_set<std::string> downloadFolders(dos::FileSystem& files, const std::string& path,
                                                const std::string& base) {
  std::unordered_set<std::string> folders;
  ProdoorText list;
  if (!readProdoorText(files, path, MostLines, list).ok()) {
    return folders;
  }
  for (const std::string& line : list.lines) {
    if (!line.empty() && line.front() != '@') {
      if (const auto folder = drivePath(line, base)) {
        folders.insert(*folder);
      }
    }
  }
  return folders;
}

}  // namespace

std::vector<std::string> writtenElsewhere(dos::FileSystem& files,
                                          const std::vector<std::string>& nodes) {
  std::vector<std::string> paths;
  const auto add = [&](const std::optional<std::string>& path) {
    if (path && *path != "\\" && std::find(paths.begin(), paths.end(), *path) == paths.end()) {
      paths.push_back(*path);
    }
  };
  const auto addWithFolder = [&](const std::optional<std::string>& path) {
    add(path);
    if (path) {
      add(folderPath(parentOf(*path)));
    }
  };
  const std::string prodoor(ProdoorFolder);
  for (const std::string_view name : ProdoorsOwn) {
    add(prodoor + std::string(name));
  }
  add(std::string(IndexDirectory) + "USERS.BAK");

  std::vector<std::string> folders = {prodoor};
  for (const std::string& node : nodes) {
    if (std::find(folders.begin(), folders.end(), node) == folders.end()) {
      folders.push_back(node);
    }
    for (const std::string_view name : DoorFiles) {
      add(node + std::string(name));
    }
  }
  std::vector<std::string> cnames;
  for (const std::string& folder : folders) {
    ProdoorText text;
    if (!readProdoorText(files, folder + std::string(PcbDatName), PcbDatLinesRead, text).ok()) {
      continue;
    }
    const auto line = [&](std::size_t n) -> std::optional<std::string> {
      return n <= text.lines.size() ? std::optional(text.lines[n - 1]) : std::nullopt;
    };
    // The node's caller log, with its number on a network, as ProDoor and handoff write it.
    addWithFolder(readNodeDat(files, folder).caller);
    if (const auto named = line(PcboardDatUsernetLine)) {
      if (const auto usernet = drivePath(*named, folder)) {
        addWithFolder(usernet);
        add(parentOf(*usernet) + std::string(UsernetXxxName));
      }
    }
    if (const auto named = line(PcboardDatDownloadLogLine)) {
      add(drivePath(*named, folder));
    }
    if (const auto named = line(PcboardDatCnamesLine)) {
      if (const auto path = drivePath(*named, folder);
          path && std::find(cnames.begin(), cnames.end(), *path) == cnames.end()) {
        cnames.push_back(*path);
      }
    }
  }
  if (cnames.empty()) {
    cnames.push_back(prodoor + "CNAMES");
  }
  std::unordered_set<std::string> downloads;
  for (const std::string& path : cnames) {
    ProdoorText text;
    if (!readProdoorText(files, path, CnamesLinesRead, text).ok()) {
      continue;
    }
    const std::string base = parentOf(path);
    const auto line = [&](std::size_t n) -> std::optional<std::string> {
      return n <= text.lines.size() ? drivePath(text.lines[n - 1], base) : std::nullopt;
    };
    add(line(CnamesMessagesLine));
    for (const std::size_t n : {CnamesUploadListLine, CnamesPrivateUploadListLine}) {
      add(line(n));
    }
    // An upload folder that is no folder is named as that, which no chown mends.
    for (const std::size_t n : {CnamesUploadFolderLine, CnamesPrivateUploadFolderLine}) {
      if (const auto folder = line(n); folder && isFolder(files, *folder)) {
        add(folder);
      }
    }
    for (const std::size_t n : {CnamesBltLstLine, CnamesDirLstLine, CnamesDlpathLine}) {
      addWithFolder(line(n));
    }
    if (const auto dlpath = line(CnamesDlpathLine)) {
      downloads.merge(downloadFolders(files, *dlpath, base));
    }
  }
  // ProDoor's work folders: the playpen it receives uploads in, the scratch folder.
  std::vector<std::string> names;
  if (files.listFolders(folderPath(prodoor), names).ok()) {
    for (const std::string& name : names) {
      std::string folder = prodoor + upper(name);
      if (!downloads.contains(folder)) {
        add(std::move(folder));
      }
    }
  }
  return paths;
}

}  // namespace tandem::tool
