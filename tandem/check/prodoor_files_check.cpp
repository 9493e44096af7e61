#include "tandem/check/prodoor_files_check.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "common/board_paths.h"
#include "common/remote_access.h"
#include "common/users_record.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/check/area_folders_check.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";
constexpr std::string_view ConfinfoPath = "\\PRODOOR\\CONFINFO";

// Lines of PCBOARD.DAT, counted from its header as line 1.
constexpr std::size_t SysopNameLine = 2;
constexpr std::size_t TextFolderLine = 27;  // the folder of PCBTEXT
constexpr std::size_t CnamesLine = 31;
constexpr std::size_t FsecLine = 33;
constexpr std::size_t UpsecLine = 34;
constexpr std::size_t DownloadLogLine = 46;
constexpr std::size_t TextOffLine = 75;               // "-1": the W command needs no PCBTEXT
constexpr std::size_t PcbDatLinesRead = TextOffLine;  // the last of these

// Lines of CNAMES.
constexpr std::size_t UploadFolderLine = 16;
constexpr std::size_t PrivateUploadFolderLine = 19;
constexpr std::size_t DlpathLine = 33;
constexpr std::size_t CnamesLinesRead = DlpathLine;

Finding noteAt(std::string_view file, std::string_view code, std::string_view where,
               std::string_view what) {
  Finding finding = findingAt(file, code, where, "note: " + std::string(what));
  finding.note = true;
  return finding;
}

std::string withoutPadding(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// A name as the first 25 characters of a USERS record hold it: upper case, without padding.
std::string asUsersName(std::string_view name) {
  return withoutPadding(upper(withoutPadding(name).substr(0, UsersNameWidth)));
}

class ProdoorFilesCheck {
 public:
  explicit ProdoorFilesCheck(dos::FileSystem& files) : files_(files) {}

  // One node's PCBOARD.DAT: the files it names that ProDoor needs. A PCBOARD.DAT that cannot be
  // read is the setup check's to report.
  void checkPcboardDat(const std::string& folder) {
    ProdoorText text;
    if (!readProdoorText(files_, folder + std::string(PcbDatName), PcbDatLinesRead, text).ok()) {
      return;
    }
    const auto line = [&](std::size_t n) -> std::optional<std::string> {
      return n <= text.lines.size() ? std::optional(text.lines[n - 1]) : std::nullopt;
    };
    if (const auto name = line(SysopNameLine); name && !withoutPadding(*name).empty()) {
      sysops_.emplace_back(withoutPadding(*name), "PCBOARD.DAT line 2");
    }
    for (const auto& [number, transfer] :
         {std::pair{FsecLine, "download"}, std::pair{UpsecLine, "upload"}}) {
      if (const auto named = line(number)) {
        checkSecurityFile(*named, folder, transfer);
      }
    }
    if (const auto named = line(TextFolderLine); named && line(TextOffLine) != "-1") {
      if (const auto textFolder = drivePath(*named, folder)) {
        const std::string path = asFolder(*textFolder) + "PCBTEXT";
        once(path, [&] {
          if (!infoOf(files_, path)) {
            add(noteAt(shown(path), "pcbtext-missing", "",
                       "missing: ProDoor's W command needs it, unless PCBOARD.DAT line 75 is "
                       "\"-1\"; copy PCBoard 14's PCBTEXT here"));
          }
        });
      }
    }
    if (const auto named = line(DownloadLogLine)) {
      if (const auto path = drivePath(*named, folder)) {
        once(*path, [&] {
          if (!infoOf(files_, *path)) {
            add(noteAt(shown(*path), "download-log-missing", "",
                       "missing: ProDoor logs downloads only into a file that is there; make "
                       "it an empty file to have them logged"));
          }
        });
      }
    }
    if (const auto named = line(CnamesLine)) {
      if (const auto path = drivePath(*named, folder);
          path && std::find(cnames_.begin(), cnames_.end(), *path) == cnames_.end()) {
        cnames_.push_back(*path);
      }
    }
  }

  // ProDoor ends the caller's session when it cannot open FSEC at a download or UPSEC at an
  // upload.
  void checkSecurityFile(const std::string& named, const std::string& folder,
                         std::string_view transfer) {
    const auto path = drivePath(named, folder);
    if (!path) {
      return;
    }
    once(*path, [&] {
      const std::string code = transfer == "download" ? "fsec-missing" : "upsec-missing";
      const std::string ends =
          ": ProDoor ends the session at every " + std::string(transfer) + " (\"Can't open\")";
      dos::Status status;
      const auto info = infoOf(files_, *path, &status);
      if (!info) {
        add(status.notFound() ? findingAt(shown(*path), code, "",
                                          "missing" + ends + "; run seedconf, which writes it")
                              : findingAt(shown(*path), code, "",
                                          "cannot be looked at (" + describe(status) + ")" + ends));
      } else if (info->folder || info->device) {
        add(findingAt(shown(*path), code, "", "is no file" + ends));
      }
    });
  }

  // A conference names file: its upload folders, its list of download folders, and whether
  // ProDoor's copy of it is older than it.
  void checkCnames(const std::string& path) {
    ProdoorText text;
    if (!readProdoorText(files_, path, CnamesLinesRead, text).ok()) {
      return;
    }
    const std::string base = parentOf(path);
    const std::string file = shown(path);
    for (const auto& upload : {std::pair{UploadFolderLine, "upload folder"},
                               std::pair{PrivateUploadFolderLine, "private upload folder"}}) {
      // Named apart, not bound: Clang 14 cannot capture a structured binding in a lambda.
      const std::size_t number = upload.first;
      const std::string what = upload.second;
      if (number > text.lines.size()) {
        continue;
      }
      const std::string& named = text.lines[number - 1];
      const auto folder = drivePath(named, base);
      if (folder && !isFolder(files_, *folder)) {
        once(*folder, [&] {
          std::string said = "not a folder on the drive: the ";
          said += what;
          said += " of " + file + " line " + std::to_string(number);
          said += ", where ProDoor puts uploads; make it";
          add(noteAt(shown(*folder), "upload-folder-missing", "", said));
        });
      }
    }
    if (DlpathLine <= text.lines.size()) {
      checkDlpath(text.lines[DlpathLine - 1], base);
    }
    const auto cache = infoOf(files_, ConfinfoPath);
    const auto names = infoOf(files_, path);
    if (cache && names && cache->modifiedNanoseconds < names->modifiedNanoseconds) {
      add(noteAt(shown(ConfinfoPath), "confinfo-stale", "",
                 "older than " + file +
                     ": ProDoor reads CNAMES only while CONFINFO is missing, so it goes on with "
                     "the conferences of the CNAMES before; delete CONFINFO (seedconf does when "
                     "it writes CNAMES), and the one a CONFINFO setting of ProDoor's names"));
    }
  }

  // DLPATH.LST, ProDoor's only list of the folders files are downloaded from.
  void checkDlpath(const std::string& named, const std::string& base) {
    const auto path = drivePath(named, base);
    if (!path) {
      return;
    }
    once(*path, [&] {
      const std::string file = shown(*path);
      ProdoorText list;
      const dos::Status read = readProdoorText(files_, *path, 1, list);
      if (read.notFound()) {
        add(findingAt(file, "dlpath-missing", "",
                      "missing: ProDoor finds no file to download; run areagen in " +
                          shown(shownFolder(parentOf(*path)))));
        return;
      }
      if (read.ok() && list.count != 0) {
        add(noteAt(file, "dlpath-work-folders", "",
                   "ProDoor ends a download from its own scratch or playpen folder (PROD.CNF, "
                   "with the node's number added): none of these folders may be one"));
      }
    });
  }

  // Record 1 is the sysop's to ProDoor, and totals as HANDOFF of earlier releases wrote them.
  void checkUsers() {
    std::vector<std::uint8_t> bytes;
    if (!readBoardFile(files_, UsersPath, bytes).ok()) {
      return;
    }
    const std::size_t records = bytes.size() / UsersRecordSize;
    readConfigRaSysop();
    if (records > 0 && !sysops_.empty()) {
      const std::string first = asUsersName(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), UsersNameWidth));
      const bool sysops = std::any_of(sysops_.begin(), sysops_.end(), [&](const auto& sysop) {
        return asUsersName(sysop.first) == first;
      });
      if (!sysops) {
        add(noteAt(shown(UsersPath), "users-not-sysop", " record 1",
                   "holds " + quotedName(first) + ", not the sysop " +
                       quotedName(asUsersName(sysops_.front().first)) + " of " +
                       sysops_.front().second +
                       ": ProDoor gives record 1 the sysop's rights, the mail to SYSOP among "
                       "them; on a new board make the first door call yourself"));
      }
    }
    for (std::size_t r = 0; r < records; ++r) {
      const std::uint8_t* record = bytes.data() + r * UsersRecordSize;
      const auto total = [&](std::size_t offset) {
        return storedTotal(
            std::span<const std::uint8_t, UsersTotalSize>(record + offset, UsersTotalSize));
      };
      const StoredTotal today = total(UsersDownloadKOffset);
      if (today.encoding != TotalEncoding::Ieee &&
          total(UsersTotalDownloadKOffset).encoding != TotalEncoding::Ieee &&
          total(UsersTotalUploadKOffset).encoding != TotalEncoding::Ieee) {
        continue;
      }
      const std::string name(reinterpret_cast<const char*>(record), UsersNameWidth);
      std::string what = quotedName(name) +
                         " holds transfer totals as IEEE doubles of KB, as handoff before this "
                         "release wrote them: ProDoor reads them as about 0 and stores its own "
                         "count over them at the caller's next transfer";
      if (today.encoding == TotalEncoding::Ieee && today.value < 0) {
        what +=
            "; the day's total below zero stops ProDoor at the caller's sign-on until "
            "midnite resets it";
      }
      add(noteAt(shown(UsersPath), "users-ieee-totals", " record " + std::to_string(r + 1), what));
    }
  }

  // The sysop's name of CONFIG.RA in the current directory, when tandem check runs in
  // RemoteAccess's own.
  void readConfigRaSysop() {
    // Looked up first: most checks run away from RemoteAccess's folder, and a CONFIG.RA that is
    // not there is then no file to open at all.
    if (dos::FileInfo info; !files_.fileInfo("CONFIG.RA", info).ok() || info.folder) {
      return;
    }
    // Of either layout, as the programs read it; one of a size no layout has tells no sysop.
    std::vector<std::uint8_t> bytes;
    if (!readBoardFile(files_, "CONFIG.RA", bytes).ok()) {
      return;
    }
    const std::optional<ConfigRa> config = configRaOfFile(bytes);
    if (config && !withoutPadding(config->SysopName.view()).empty()) {
      sysops_.emplace_back(withoutPadding(config->SysopName.view()), "CONFIG.RA");
    }
  }

  [[nodiscard]] const std::vector<std::string>& cnames() const { return cnames_; }
  std::vector<Finding> take() { return std::move(findings_); }

 private:
  void add(Finding finding) { findings_.push_back(std::move(finding)); }
  // A file several nodes name is looked at once.
  template <typename Check>
  void once(const std::string& path, Check check) {
    if (looked_.insert(path).second) {
      check();
    }
  }

  dos::FileSystem& files_;
  std::vector<Finding> findings_;
  std::vector<std::string> cnames_;
  std::set<std::string> looked_;
  std::vector<std::pair<std::string, std::string>> sysops_;  // a name and where it stands
};

}  // namespace

std::vector<Finding> checkProdoorFiles(dos::FileSystem& files,
                                       const std::vector<std::string>& nodes) {
  ProdoorFilesCheck check(files);
  // \PRODOOR's PCBOARD.DAT too, as the setup check reads it: the next set-up replaces it.
  std::vector<std::string> folders = {std::string(ProdoorFolder)};
  for (const std::string& node : nodes) {
    if (node != ProdoorFolder) {
      folders.push_back(node);
    }
  }
  for (const std::string& folder : folders) {
    check.checkPcboardDat(folder);
  }
  std::vector<std::string> cnames = check.cnames();
  if (cnames.empty()) {
    cnames.emplace_back("\\PRODOOR\\CNAMES");
  }
  for (const std::string& path : cnames) {
    check.checkCnames(path);
  }
  check.checkUsers();
  std::vector<Finding> found = check.take();
  append(found, checkAreaFolders(files, cnames));
  return found;
}

}  // namespace tandem::tool
