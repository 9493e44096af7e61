#include "tandem/check/prodoor_files_check.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "common/board_lines.h"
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
constexpr std::size_t FsecLine = 33;
constexpr std::size_t UpsecLine = 34;
constexpr std::size_t TextOffLine = 75;               // "-1": the W command needs no PCBTEXT
// This is the number of lines asked of readProdoorText, so a constant added above for a later line
// must raise it too.
constexpr std::size_t PcbDatLinesRead = TextOffLine;  // the last of these

// The lines read of CNAMES: down to DLPATH.LST.
constexpr std::size_t CnamesLinesRead = CnamesDlpathLine;

// ProDoor reads this much of a line of DLPATH.LST; the rest of a longer one is lost to it.
constexpr std::size_t DlpathLineWidth = 30;

// The finding is marked twice, by the prefix in its text and by its flag. A missing FSEC, UPSEC or
// DLPATH.LST goes through findingAt directly, without the mark.
Finding noteAt(std::string_view file, std::string_view code, std::string_view where,
               std::string_view what) {
  Finding finding = findingAt(file, code, where, "note: " + std::string(what));
  finding.note = true;
  return finding;
}

// Whether anything stands under the name of path: a file or a folder, or a link, also one that
// leads nowhere, which no look-up through the link finds.
bool standsThere(dos::FileSystem& files, const std::string& path) {
  if (infoOf(files, path)) {
    return true;
  }
  const std::string parent = parentOf(path);
  std::vector<std::string> names;
  if (parent.empty() || !files.listNames(folderPath(parent), names).ok()) {
    return false;
  }
  const std::string name = upper(path.substr(parent.size()));
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& entry) { return upper(entry) == name; });
}

// Strips trailing spaces and leaves leading ones. A name of nothing but spaces becomes empty,
// which the callers take as no name at all.
std::string withoutPadding(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// A name as the first 25 characters of a USERS record hold it: upper case, without padding.
std::string asUsersName(std::string_view name) {
  // The padding is stripped a second time because the cut can fall just after a space: a name with
  // a space as its 25th character would otherwise keep it and compare unequal to the same name
  // from USERS.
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
    if (const auto named = line(PcboardDatDownloadLogLine)) {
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
    if (const auto named = line(PcboardDatCnamesLine)) {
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
    // A name that gives no path on the drive is passed over here without a finding.
    const auto path = drivePath(named, folder);
    if (!path) {
      return;
    }
    once(*path, [&] {
      const std::string code = transfer == "download" ? "fsec-missing" : "upsec-missing";
      const std::string ends =
          ": ProDoor ends the session at every " + std::string(transfer) + " (\"Can't open\")";
      // The status separates a file that is not there, which seedconf can write, from one that
      // could not be looked at for another reason.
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
    for (const auto& upload : {std::pair{CnamesUploadFolderLine, "upload folder"},
                               std::pair{CnamesPrivateUploadFolderLine, "private upload folder"}}) {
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
          // ProDoor says the upload was posted, counts it and lists it, and the file is gone.
          // SEEDCONF makes the folder where nothing stands, and leaves alone what does.
          const bool taken = standsThere(files_, *folder);
          std::string said = "not a folder on the drive: the ";
          said += what;
          said += " of " + file + " line " + std::to_string(number);
          said += ", where ProDoor puts uploads: every upload is lost; ";
          said += taken ? "put a folder in the place of what stands there, as the board's owner"
                        : "run seedconf, which makes it, or make it as the board's owner";
          add(findingAt(shown(*folder), "upload-folder-missing", "", said));
          missingUploadFolders_.insert(*folder);
        });
      }
    }
    if (CnamesDlpathLine <= text.lines.size()) {
      checkUploadsOffered(text.lines, base);
      checkDlpath(text.lines[CnamesDlpathLine - 1], base);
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

  // A file uploaded can be downloaded only from a folder of DLPATH.LST, which AREAGEN writes from
  // the areas of DIRLST.BBS. Whether callers are offered new uploads at once is the sysop's
  // choice: a public upload folder that no area offers is a note, with the area that would. The
  // private one is the sysop's alone, and never offered.
  void checkUploadsOffered(const std::vector<std::string>& lines, const std::string& base) {
    const auto folder = drivePath(lines[CnamesUploadFolderLine - 1], base);
    const auto dlpath = drivePath(lines[CnamesDlpathLine - 1], base);
    if (!folder || !dlpath) {
      return;
    }
    std::set<std::string> lists;
    // A DLPATH.LST that cannot be read is the DLPATH.LST check's to tell.
    if (listsFolder(*dlpath, *folder, base, lists).value_or(true)) {
      return;
    }
    once("offered " + *folder, [&] {
      const auto listing = drivePath(lines[CnamesUploadListLine - 1], base);
      const auto areas = drivePath(lines[CnamesDirLstLine - 1], base);
      const std::string sources = areas ? parentOf(*areas) : parentOf(*dlpath);
      add(noteAt(shown(*folder), "upload-folder-not-offered", "",
                 "in no download area: callers cannot download what is uploaded here, as " +
                     shown(*dlpath) +
                     " does not list it; to offer the uploads, add the area of the three lines " +
                     quoted(listing ? *listing : lines[CnamesUploadListLine - 1]) + ", " +
                     quoted(asFolder(*folder)) + " and \"New Uploads\" before the END line of " +
                     shown(sources + "DIRLST.BBS") + " and run areagen in " +
                     shown(shownFolder(sources))));
    });
  }

  // Whether the list of download folders at path names folder, itself or through a list it takes
  // in with an "@file" line; nothing when path cannot be read. lists holds the lists read, so
  // that lists taking in each other end.
  std::optional<bool> listsFolder(const std::string& path, const std::string& folder,
                                  const std::string& base, std::set<std::string>& lists) {
    if (!lists.insert(path).second) {
      return false;
    }
    bool found = false;
    std::vector<std::string> takenIn;
    const dos::Status read = forEachProdoorLine(files_, path, [&](const std::string& line) {
      const std::string_view seen = std::string_view(line).substr(0, DlpathLineWidth);
      if (seen.starts_with('@')) {
        if (auto list = drivePath(seen.substr(1), base)) {
          takenIn.push_back(std::move(*list));
        }
        return true;
      }
      found = drivePath(seen, base) == folder;
      return !found;
    });
    if (!read.ok()) {
      return std::nullopt;
    }
    for (const std::string& list : takenIn) {
      if (found) {
        break;
      }
      found = listsFolder(list, folder, base, lists).value_or(false);
    }
    return found;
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
      // One line is asked for, because what matters is whether the list is there and has something
      // in it. A missing list is a finding, an empty one passes silently, and so does a read that
      // fails for another reason.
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
                         "count over them at the caller's next transfer, unless handoff rewrites "
                         "them first, at the caller's next door call; tandem users "
                         "convert-totals rewrites them now";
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
  // The upload folders named as not on the drive, as drivePath spells them.
  [[nodiscard]] const std::set<std::string>& missingUploadFolders() const {
    return missingUploadFolders_;
  }
  // Moves the findings out, so it belongs at the end, after the last check.
  std::vector<Finding> take() { return std::move(findings_); }

 private:
  void add(Finding finding) { findings_.push_back(std::move(finding)); }
  // A file several nodes name is looked at once.
  template <typename Check>
  void once(const std::string& path, Check check) {
    // The path alone is the key, whichever check asks. A file named as both FSEC and UPSEC is
    // therefore reported once, under the download code that comes first.
    if (looked_.insert(path).second) {
      check();
    }
  }

  dos::FileSystem& files_;
  std::vector<Finding> findings_;
  std::vector<std::string> cnames_;
  std::set<std::string> looked_;
  std::set<std::string> missingUploadFolders_;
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
  append(found, checkAreaFolders(files, cnames, check.missingUploadFolders()));
  return found;
}

}  // namespace tandem::tool
