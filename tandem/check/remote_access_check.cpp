/*
 * Finds the folders holding EXITINFO.BBS, CONFIG.RA or MODEM.RA and reports on these files as
 * findings, some of them only notes. checkRemoteAccess first judges the system folder setting,
 * then hands each folder that raFolders gathers to one RaCheck. That object judges the files by
 * their sizes, works out which copies a door call there would read, and collects the CONFIG.RA
 * copies it meets. The contents are read only afterwards, when compareCopies sets those copies
 * against a reference, so it must run after the last folder and before take.
 */
#include "tandem/check/remote_access_check.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "common/remote_access.h"
#include "common/remote_access_files.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ExitInfoName = "EXITINFO.BBS";
constexpr std::string_view ConfigRaName = "CONFIG.RA";
constexpr std::string_view ModemRaName = "MODEM.RA";

// One of RemoteAccess's files in a folder: there or not, its size, and the version of the layout
// its size tells, when one does. MODEM.RA has one layout, 2.x's.
struct RaFile {
  std::string folder;
  bool there = false;
  std::int64_t size = 0;
  // Empty when the file is not there or its size fits no known layout, so test it before
  // dereferencing.
  std::optional<RaVersion> version;
};

// Judges by the directory entry alone, without opening the file. A folder or device of that name
// counts as not there. The folder must end with a backslash, since the name is appended as it
// stands.
RaFile look(dos::FileSystem& files, const std::string& folder, std::string_view name) {
  RaFile file;
  file.folder = folder;
  const auto info = infoOf(files, folder + std::string(name));
  if (!info || info->folder || info->device) {
    return file;
  }
  file.there = true;
  file.size = info->size;
  if (name == ExitInfoName) {
    file.version = exitInfoVersionOfSize(file.size);
  } else if (name == ConfigRaName) {
    file.version = configRaVersionOfSize(file.size);
  } else if (file.size == static_cast<std::int64_t>(ModemRaRecordSize)) {
    file.version = RaVersion::V2;
  }
  return file;
}

// The folders to look in: those directly under the root, the system folder and those directly
// under it, each once, that hold one of RemoteAccess's files.
std::vector<std::string> raFolders(dos::FileSystem& files,
                                   const std::optional<std::string>& system) {
  // The order matters: without a usable system CONFIG.RA, the first copy found in this order
  // becomes the one the others are compared with.
  std::vector<std::string> candidates;
  const auto under = [&](const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be listed adds no candidates and is not reported here.
    if (files.listFolders(folderPath(folder), names).ok()) {
      for (const std::string& name : names) {
        candidates.push_back(folder + name + "\\");
      }
    }
  };
  under("\\");
  if (system) {
    candidates.push_back(*system);
    under(*system);
  }
  std::vector<std::string> folders;
  std::set<std::string> seen;
  for (const std::string& folder : candidates) {
    if (!seen.insert(upper(folder)).second) {
      continue;
    }
    if (holdsFile(files, folder, ExitInfoName) || holdsFile(files, folder, ConfigRaName) ||
        holdsFile(files, folder, ModemRaName)) {
      folders.push_back(folder);
    }
  }
  return folders;
}

std::string fileOf(const RaFile& file, std::string_view name) {
  return shown(file.folder + std::string(name));
}

// Carries findings and CONFIG.RA copies from folder to folder. The system folder's two files are
// looked up once, in the constructor, because every folder lacking its own falls back on them.
class RaCheck {
 public:
  RaCheck(dos::FileSystem& files, std::optional<std::string> system)
      : files_(files), system_(std::move(system)) {
    if (system_) {
      systemConfig_ = look(files_, *system_, ConfigRaName);
      systemModem_ = look(files_, *system_, ModemRaName);
    }
  }

  void checkFolder(const std::string& folder) {
    const RaFile exitInfo = look(files_, folder, ExitInfoName);
    const RaFile config = look(files_, folder, ConfigRaName);
    const RaFile modem = look(files_, folder, ModemRaName);
    sizes(exitInfo, config, modem);
    // What a door call in this folder reads: its own CONFIG.RA and MODEM.RA, else the system
    // folder's.
    const RaFile& configRead = config.there || !system_ ? config : systemConfig_;
    // The fallback goes file by file: a folder with its own CONFIG.RA but no MODEM.RA is judged by
    // its own configuration and the system folder's MODEM.RA.
    const RaFile& modemRead = modem.there || !system_ ? modem : systemModem_;
    // Left empty for the system folder itself, so that a message does not name the same folder
    // twice.
    const std::string where =
        system_ && *system_ != folder ? " or in " + raFolderShown(*system_) : std::string();
    // Only a folder with EXITINFO.BBS is taken for one where door calls run; a missing CONFIG.RA
    // elsewhere is no problem.
    if (exitInfo.there && !configRead.there) {
      add(findingAt(shownFolder(folder), "ra-config-missing", "",
                    "EXITINFO.BBS, and no CONFIG.RA here" + where +
                        ": a door call here ends with exit code 20"));
    }
    if (exitInfo.there && configRead.version == RaVersion::V2 && !modemRead.there) {
      add(findingAt(shownFolder(folder), "ra-modem-missing", "",
                    "CONFIG.RA is RemoteAccess 2.x's, which keeps the COM port in MODEM.RA, and no "
                    "MODEM.RA is here" +
                        where + ": a door call here writes PCBOARD.SYS with no port"));
    }
    note(folder, exitInfo, configRead, modemRead);
    // Only the folder's own file is kept, not the one it falls back on. A copy of unknown size has
    // already been reported by sizes.
    if (config.there && config.version) {
      copies_.push_back(config);
    }
  }

  // Each copy of CONFIG.RA against the system folder's, or without one against the first.
  void compareCopies() {
    // A system CONFIG.RA that is missing or of unknown size cannot serve as the reference, and the
    // first copy collected takes its place.
    const bool bySystem = system_ && systemConfig_.version;
    const RaFile* reference = bySystem ? &systemConfig_ : copies_.empty() ? nullptr : &copies_[0];
    std::vector<std::uint8_t> expected;
    if (reference == nullptr ||
        !readBoardFile(files_, reference->folder + std::string(ConfigRaName), expected).ok()) {
      return;
    }
    for (const RaFile& copy : copies_) {
      std::vector<std::uint8_t> bytes;
      // The reference is usually among the copies too and is skipped by its folder. A copy that
      // cannot be read is passed over without a finding.
      if (copy.folder == reference->folder ||
          !readBoardFile(files_, copy.folder + std::string(ConfigRaName), bytes).ok() ||
          bytes == expected) {
        continue;
      }
      // A problem only when both files are 2.x's. If either is 1.x's, the difference is a note,
      // and the text's prefix and the finding's flag both follow from this value.
      const bool second = copy.version == RaVersion::V2 && reference->version == RaVersion::V2;
      std::string what =
          std::string(second ? "" : "note: ") + "differs from " + fileOf(*reference, ConfigRaName);
      what += bySystem ? ", the system folder's (TANDEM_RA): a door call in " +
                             shownFolder(copy.folder) +
                             " reads this copy; remove it, so that the node reads the system "
                             "folder's, or copy that one over it"
                       : ": each node reads the CONFIG.RA of its own folder, and RemoteAccess 2.x "
                         "keeps one for all nodes in its system folder: set TANDEM_RA to that "
                         "folder and remove the copies";
      if (!second) {
        what +=
            " (RemoteAccess 1.x keeps a node's COM port in it, so copies may differ on "
            "purpose)";
      }
      Finding finding = findingAt(fileOf(copy, ConfigRaName), "ra-config-differs", "", what);
      finding.note = !second;
      add(std::move(finding));
    }
  }

  // Moves the findings out, so call it once, last.
  std::vector<Finding> take() { return std::move(found_); }

 private:
  void add(Finding finding) { found_.push_back(std::move(finding)); }

  // Takes the folder's own files, not those it falls back on, so a bad file in the system folder
  // is not reported again for each folder that reads it.
  void sizes(const RaFile& exitInfo, const RaFile& config, const RaFile& modem) {
    if (exitInfo.there && !exitInfo.version) {
      add(findingAt(fileOf(exitInfo, ExitInfoName), "ra-size-unknown", "",
                    exitInfoSizeUnknown(exitInfo.size) + ": handoff refuses it (exit code 10)"));
    } else if (exitInfo.there && exitInfo.size < static_cast<std::int64_t>(ExitInfoRecordSize)) {
      add(findingAt(fileOf(exitInfo, ExitInfoName), "ra-exitinfo-short", "",
                    std::to_string(exitInfo.size) + " bytes, fewer than the " +
                        std::to_string(ExitInfoRecordSize) +
                        " of RemoteAccess 1.x's record: a door call here ends with Runtime "
                        "error 100"));
    }
    if (config.there && !config.version) {
      add(findingAt(fileOf(config, ConfigRaName), "ra-size-unknown", "",
                    configRaSizeUnknown(config.size) +
                        ": handoff refuses it (exit code 20), and seedconf (exit code 10)"));
    }
    if (modem.there && !modem.version) {
      add(findingAt(fileOf(modem, ModemRaName), "ra-size-unknown", "",
                    modemRaSizeUnknown(modem.size) +
                        ": handoff and seedconf do not read it, and write no port"));
    }
  }

  // The version of each file a door call here reads, and where it stands when that is the system
  // folder.
  void note(const std::string& folder, const RaFile& exitInfo, const RaFile& config,
            const RaFile& modem) {
    std::vector<std::pair<std::string, RaVersion>> parts;
    const auto part = [&](const RaFile& file, std::string_view name) {
      if (file.there && file.version) {
        parts.emplace_back(
            std::string(name) +
                (file.folder != folder ? " of " + raFolderShown(file.folder) : std::string()),
            *file.version);
      }
    };
    part(exitInfo, ExitInfoName);
    part(config, ConfigRaName);
    // 1.x keeps its port in CONFIG.RA, and a MODEM.RA beside it is read by nobody.
    if (config.version != RaVersion::V1) {
      part(modem, ModemRaName);
    }
    if (parts.empty()) {
      return;
    }
    const bool oneVersion = std::all_of(parts.begin(), parts.end(), [&](const auto& p) {
      return p.second == parts.front().second;
    });
    std::string list;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Three parts read "EXITINFO.BBS, CONFIG.RA and MODEM.RA"; two are joined by "and" alone.
      list += i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ";
      list += parts[i].first;
      // With one version for all, the message opens with it; only a mixture needs it after each
      // name.
      if (!oneVersion) {
        list += " of " + std::string(raVersionName(parts[i].second));
      }
    }
    Finding finding = findingAt(
        shownFolder(folder), "ra-version", "",
        "note: " + (oneVersion
                        ? std::string(raVersionName(parts.front().second)) + "'s files: " + list
                        : "RemoteAccess files of two versions: " + list));
    finding.note = true;
    add(std::move(finding));
  }

  dos::FileSystem& files_;
  std::optional<std::string> system_;
  RaFile systemConfig_;
  RaFile systemModem_;
  std::vector<RaFile> copies_;
  std::vector<Finding> found_;
};

}  // namespace

std::vector<Finding> checkRemoteAccess(dos::FileSystem& files,
                                       const std::optional<std::string>& raSetting) {
  const RaSetting setting = raFolderFromSetting(raSetting);
  std::vector<Finding> found;
  if (setting.refused) {
    found.push_back(findingAt(RaSettingName, "ra-setting-refused", "",
                              "is " + shown(*raSetting) +
                                  ", which names no folder from the drive's root: handoff and "
                                  "seedconf refuse to run (exit code 41); give it a DOS path such "
                                  "as C:\\RA"));
  } else if (setting.folder && !isFolder(files, folderPath(*setting.folder))) {
    found.push_back(findingAt(shownFolder(*setting.folder), "ra-folder-missing", "",
                              "no such folder, which TANDEM_RA names: door calls and the set-up "
                              "find no CONFIG.RA or MODEM.RA there"));
  }
  // The scan goes on whatever the setting was found to be, so folders under the root are still
  // checked.
  RaCheck check(files, setting.folder);
  for (const std::string& folder : raFolders(files, setting.folder)) {
    check.checkFolder(folder);
  }
  check.compareCopies();
  append(found, check.take());
  return found;
}

}  // namespace tandem::tool
