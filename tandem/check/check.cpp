#include "tandem/check/check.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "common/board_paths.h"
#include "common/user_index.h"
#include "common/users_record.h"
#include "tandem/board/node_folders.h"
#include "tandem/check/board_files_check.h"
#include "tandem/check/deleted_users.h"
#include "tandem/check/node_callers.h"
#include "tandem/check/node_check.h"
#include "tandem/check/node_users_check.h"
#include "tandem/check/nodes_agree_check.h"
#include "tandem/check/prodoor_files_check.h"
#include "tandem/check/remote_access_check.h"
#include "tandem/check/setup_check.h"
#include "tandem/exit_codes.h"

namespace tandem::tool {

namespace {

// A door call opens USERS and the caller's index file for reading and writing; a file that
// cannot be opened so ends that call with a run-time error. Opening and closing writes nothing.
std::optional<Finding> writableProblem(dos::FileSystem& files, std::string_view path,
                                       std::string_view code) {
  dos::Handle handle = -1;
  const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
  if (!opened.ok()) {
    std::string what = "cannot be opened for writing (" + describe(opened) +
                       "): a door call would end with a run-time error";
    // A file of the board's that a door call cannot open: the read-only attribute, where the
    // file is there and the host lets this run write it otherwise.
    if (std::string host; opened.error() == dos::DosError::AccessDenied &&
                          files.hostPathOf(path, host).ok() && !isFolder(files, path)) {
      what += "; if it is read-only, clear that: chmod u+w " + shellQuoted(host);
    }
    return findingAt(path, code, "", what);
  }
  (void)files.close(handle);
  return std::nullopt;
}

// The host path of USERS where the drive holds none and no \PRODOOR folder either (a USERS that
// is missing alone is a board before its first caller), as the programs name it, with a word
// on TANDEM_DRIVE: it names some other folder than the one the emulator mounts as C:, its own
// \PRODOOR folder say.
std::string whereTried(dos::FileSystem& files) {
  std::string tried;
  std::string root;
  if (files.hostPathOf(UsersPath, tried).ok() || tried.empty() ||
      !files.hostPathOf("\\", root).ok()) {
    return {};
  }
  return ": it is " + shown(tried) + ", and TANDEM_DRIVE, " + shown(root) +
         ", holds no folder PRODOOR: it must name the host folder that stands for the root of the "
         "DOS drive (the folder the emulator mounts as C:)";
}

// What mends the index wherever it and USERS disagree: every index file written afresh from USERS.
constexpr std::string_view Reindex = "run tandem reindex";

std::string letterFile(char letter) {
  return std::string(IndexStem) + letter;
}

// A board set up and never called: \PRODOOR is there, USERS not yet. The first door call
// creates USERS and writes every index file afresh, whatever they hold, so all that can stand in
// its way is an index file it cannot write over.
void checkBoardBeforeItsFirstCaller(dos::FileSystem& files, CheckOutcome& outcome) {
  Finding note = findingAt(UsersPath, "users-missing", "",
                           "note: missing, no caller yet: the first door call creates it and "
                           "writes the index afresh");
  // The note flag keeps this finding out of BoardReport::problems, so a board nobody has called
  // yet can still end with the Clean exit code.
  note.note = true;
  outcome.findings.push_back(std::move(note));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = indexFilePath(letter);
    // A missing index file is no finding here, unlike in checkBoard, because the first door call
    // writes it anyway.
    if (dos::FileInfo info; !files.fileInfo(path, info).ok()) {
      continue;
    }
    // The text goes into problems by hand because checkBoard returns right after this function and
    // never reaches the loop at its end that copies the texts.
    if (auto problem = writableProblem(files, path, "index-not-writable")) {
      outcome.findings.push_back(*problem);
      outcome.problems.push_back(problem->text);
    }
  }
}

}  // namespace

CheckOutcome checkBoard(dos::FileSystem& files) {
  CheckOutcome outcome;
  std::vector<std::uint8_t> bytes;
  if (const dos::Status read = readBoardFile(files, UsersPath, bytes); !read.ok()) {
    if (read.error() == dos::DosError::FileNotFound) {
      checkBoardBeforeItsFirstCaller(files, outcome);
      return outcome;
    }
    outcome.unreadable = findingAt(UsersPath, "users-unreadable", "",
                                   "cannot be read (" + describe(read) + ")" + whereTried(files))
                             .text;
    return outcome;
  }
  const UsersNames users = usersNamesOf(bytes);
  outcome.usersRecords = users.names.size();
  std::vector<Finding>& found = outcome.findings;
  found = usersFindings(users);
  if (auto problem = writableProblem(files, UsersPath, "users-not-writable")) {
    found.push_back(*problem);
  }
  const std::size_t numbered =
      std::min(users.names.size(), static_cast<std::size_t>(UsersMaxRecords));

  // The entries found in their right file, by record number, to tell which records have one.
  std::set<std::pair<std::size_t, std::string>> indexed;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = indexFilePath(letter);
    if (const dos::Status read = readBoardFile(files, path, bytes); !read.ok()) {
      found.push_back(
          read.error() == dos::DosError::FileNotFound
              ? findingAt(path, "index-missing", "", "missing: " + std::string(Reindex))
              : findingAt(path, "index-unreadable", "", "cannot be read (" + describe(read) + ")"));
      continue;
    }
    if (auto problem = writableProblem(files, path, "index-not-writable")) {
      found.push_back(*problem);
    }
    const std::size_t whole = bytes.size() / IndexRecordSize;
    for (std::size_t e = 0; e < whole; ++e) {
      ++outcome.indexEntries;
      const IndexRecord entry = decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize>(
          bytes.data() + e * IndexRecordSize, IndexRecordSize));
      const std::string where = " entry " + std::to_string(e + 1);
      const std::int64_t number = entry.RecordNumber;
      bool rightRecord = false;
      if (number < 1 || number > static_cast<std::int64_t>(numbered)) {
        found.push_back(findingAt(
            path, "index-outside-users", where,
            "record number " + std::to_string(number) + " lies outside USERS, which holds " +
                std::to_string(numbered) + " numbered records: " + std::string(Reindex)));
      } else if (users.names[static_cast<std::size_t>(number - 1)] != entry.Name) {
        found.push_back(
            findingAt(path, "index-other-record", where,
                      "USERS record " + std::to_string(number) + " holds " +
                          quotedName(users.names[static_cast<std::size_t>(number - 1)]) + ", not " +
                          quotedName(entry.Name) + ": " + std::string(Reindex)));
      } else {
        rightRecord = true;
      }
      const std::optional<char> belongs = indexLetter(entry.Name);
      if (belongs != letter) {
        found.push_back(findingAt(path, "index-wrong-file", where,
                                  quotedName(entry.Name) +
                                      (belongs ? " belongs in " + letterFile(*belongs)
                                               : std::string(" has no index file")) +
                                      ": " + std::string(Reindex)));
      } else if (rightRecord) {
        indexed.emplace(static_cast<std::size_t>(number), entry.Name);
      }
    }
    if (const std::size_t tail = bytes.size() % IndexRecordSize; tail != 0) {
      found.push_back(findingAt(path, "index-torn", "",
                                "a torn last entry: the file ends " + std::to_string(tail) +
                                    " bytes into entry " + std::to_string(whole + 1) +
                                    " (an entry is " + std::to_string(IndexRecordSize) +
                                    " bytes): " + std::string(Reindex)));
    }
  }

  for (std::size_t r = 0; r < numbered; ++r) {
    const std::optional<char> letter = indexLetter(users.names[r]);
    if (letter && !users.isDeleted(r) && !indexed.contains({r + 1, users.names[r]})) {
      found.push_back(findingAt(UsersPath, "users-no-entry", " record " + std::to_string(r + 1),
                                quotedName(users.names[r]) + " has no entry in " +
                                    letterFile(*letter) + ": " + std::string(Reindex)));
    }
  }
  for (const Finding& finding : found) {
    outcome.problems.push_back(finding.text);
  }
  return outcome;
}

// Two findings of which one is a note count as 1. An unreadable USERS file counts as one problem
// more, although it is not in findings.
std::size_t BoardReport::problems() const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [](const Finding& f) { return !f.note; })) +
         (unreadable ? 1 : 0);
}

namespace {

constexpr std::string_view NoLocks =
    "door calls on two nodes at once can mix up USERS and the index";

// Whether the drive keeps the lock that keeps the nodes' runs apart, tried: a lock that the drive
// grants a second time while the first is held keeps nothing apart. And what file system holds
// the board, since a network one asks more of the sysop.
std::vector<Finding> checkDrive(dos::FileSystem& files, dos::BoardLock::Outcome lock,
                                BoardReport& report) {
  // The outcome passed in must describe a lock that is still held: if it had been released, the
  // second request would be granted and a good drive would be reported as keeping no locks. When
  // the first lock was neither held nor unsupported, the locks are not tested.
  std::vector<Finding> found;
  if (lock == dos::BoardLock::Outcome::Unsupported) {
    found.push_back(findingAt(UsersPath, "drive-no-locks", "",
                              "the drive keeps no file locks: " + std::string(NoLocks)));
  } else if (lock == dos::BoardLock::Outcome::Held) {
    dos::Handle second = -1;
    dos::LockState state = dos::LockState::Busy;
    if (files.tryLock(UsersPath, false, second, state).ok()) {
      // The second lock was granted, so it has to be given back here; the caller's BoardLock knows
      // nothing of this handle.
      if (state == dos::LockState::Locked) {
        (void)files.unlock(second);
        found.push_back(findingAt(UsersPath, "drive-no-locks", "",
                                  "the drive granted the board lock a second time while this "
                                  "check held it: " +
                                      std::string(NoLocks)));
      } else if (state == dos::LockState::Unsupported) {
        found.push_back(findingAt(UsersPath, "drive-no-locks", "",
                                  "the drive keeps no file locks: " + std::string(NoLocks)));
      } else {
        // The second request was refused while the first lock was held, which is what a working
        // lock does. If tryLock itself fails, there is no finding and locksKept is not set.
        report.locksKept = true;
      }
    }
  }
  dos::VolumeKind kind;
  // The path is cut by its last character, the backslash, so that the folder itself is asked
  // about.
  if (files.volumeKind(IndexDirectory.substr(0, IndexDirectory.size() - 1), kind).ok()) {
    report.volume = kind;
    // A local or unknown reach gives no text and so no note, but the volume is still kept in the
    // report for the JSON output.
    const char* what = kind.reach == dos::VolumeReach::Network     ? "a network file system"
                       : kind.reach == dos::VolumeReach::UserSpace ? "a file system in user space"
                                                                   : nullptr;
    if (what != nullptr) {
      Finding note = findingAt("\\PRODOOR", "drive-shared", "",
                               "note: the drive is on " + kind.name + ", " + what +
                                   ": see \"A board across hosts\" in the README");
      note.note = true;
      found.push_back(std::move(note));
    }
  }
  return found;
}

// The words the JSON output uses for the reach. Unknown leaves the switch and shares the final
// return with any value that is not an enumerator.
const char* reachName(dos::VolumeReach reach) {
  switch (reach) {
    case dos::VolumeReach::Local:
      return "local";
    case dos::VolumeReach::Network:
      return "network";
    case dos::VolumeReach::UserSpace:
      return "fuse";
    case dos::VolumeReach::Unknown:
      break;
  }
  return "unknown";
}

nlohmann::json findingJson(const Finding& finding) {
  // The braces make a JSON object because each element is a pair that begins with a string.
  return {{"file", finding.file},
          {"code", finding.code},
          {"text", finding.text},
          {"note", finding.note}};
}

// An unreadable USERS file is written as an ordinary finding, with a flag of its own beside the
// list. The list also holds the notes, so it can be longer than the problems number says.
void writeJson(const BoardReport& report, dos::Console& out) {
  nlohmann::json findings = nlohmann::json::array();
  if (report.unreadable) {
    findings.push_back(findingJson(*report.unreadable));
  }
  for (const Finding& finding : report.findings) {
    findings.push_back(findingJson(finding));
  }
  nlohmann::json json = {{"findings", std::move(findings)},
                         {"problems", report.problems()},
                         {"unreadable", report.unreadable.has_value()},
                         {"usersRecords", report.usersRecords},
                         {"indexEntries", report.indexEntries},
                         {"nodes", report.nodes}};
  nlohmann::json drive = {{"locks", report.locksKept}};
  // The kind and reach keys are left out when the drive could not tell its volume or was not
  // examined, so a reader of the output must not count on them.
  if (report.volume) {
    drive["kind"] = report.volume->name;
    drive["reach"] = reachName(report.volume->reach);
  }
  json["drive"] = std::move(drive);
  // Texts from the board's files are shown as the PC shows them already; a byte that slipped
  // through is replaced rather than ending the run.
  out.write(json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace

BoardReport examineBoard(dos::FileSystem& files, const CheckOptions& options,
                         dos::BoardLock::Outcome lock) {
  BoardReport report;
  CheckOutcome users = checkBoard(files);
  if (users.unreadable) {
    report.unreadable = Finding{std::string(UsersPath), "users-unreadable", *users.unreadable};
    return report;
  }
  report.usersRecords = users.usersRecords;
  report.indexEntries = users.indexEntries;
  report.findings = std::move(users.findings);
  NodeFolders nodes = findNodeFolders(files, options.nodeFolders, options.pcboardSys);
  for (const std::string& folder : nodes.folders) {
    report.nodes.push_back(shownFolder(folder));
  }
  append(report.findings, std::move(nodes.findings));
  // RemoteAccess's files first, which a door call reads first.
  append(report.findings, checkRemoteAccess(files, options.remoteAccess));
  append(report.findings, checkSetup(files, nodes.folders, !options.nodeFolders.empty()));
  append(report.findings, checkBoardFiles(files, nodes.folders));
  append(report.findings, checkNodeFiles(files, nodes.folders));
  append(report.findings, checkNodesAgree(files, nodes.folders));
  append(report.findings, checkProdoorFiles(files, nodes.folders));
  append(report.findings, checkNodeCallers(files, options.nodeFolders, options.pcboardSys));
  append(report.findings, checkDrive(files, lock, report));
  append(report.findings, checkDeletedUsers(files, nodes.folders));
  append(report.findings, checkNodeUsers(files, nodes.folders));
  return report;
}

int checkCommand(dos::FileSystem& files, dos::Console& out, dos::Console& progress,
                 const CheckOptions& options) {
  // A door call or a rebuild that is half-way would show as problems that are none: the check
  // waits for the board lock like every run that writes the board. A USERS file that cannot be
  // locked because it cannot be written is read all the same, and that is reported.
  dos::BoardLock lock(files, progress);
  const dos::BoardLock::Outcome locked = lock.acquire(UsersPath, false);
  const BoardReport report = examineBoard(files, options, locked);
  // Released once the report is complete and before anything is printed, so slow output does not
  // keep other runs waiting. The report holds all that the printing needs.
  lock.release();
  if (options.json) {
    writeJson(report, out);
  } else if (report.unreadable) {
    out.write(report.unreadable->text + "\n");
  } else {
    for (const Finding& finding : report.findings) {
      out.write(finding.text + "\n");
    }
    // Notes are among the lines printed above but not in this number, so the summary can say that
    // no problems were found below a printed note.
    const std::size_t problems = report.problems();
    out.write(
        std::to_string(report.usersRecords) + " USERS records, " +
        std::to_string(report.indexEntries) + " index entries, " +
        std::to_string(report.nodes.size()) + (report.nodes.size() == 1 ? " node: " : " nodes: ") +
        (problems == 0
             ? std::string("no problems found")
             : std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " found") +
        "\n");
  }
  // Tested before the problem count, which is at least 1 in this case and would give ProblemsFound
  // instead.
  if (report.unreadable) {
    return CouldNotRead;
  }
  return report.problems() == 0 ? Clean : ProblemsFound;
}

}  // namespace tandem::tool
