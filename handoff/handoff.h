#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/board_lock.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/program.h"
#include "common/fields.h"
#include "common/remote_access.h"
#include "common/users_record.h"
#include "paths.h"
#include "pcboard_sys.h"

namespace tandem::handoff {

// The date and minute of a door call, read from the clock once for both logs.
struct LogStamp {
  int year = 0;  // all its digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

// One door call: the RemoteAccess records turned into the PCBoard files that ProDoor reads. The
// steps run in a fixed order over the state of the run; each opens, uses and closes its own files.
class Handoff {
 public:
  explicit Handoff(dos::Machine machine)
      : machine_(machine), boardLock_(machine.files, machine.console) {}

  // The whole run sequence. Returns when every step has run; ends the run otherwise.
  void run();

  void showBanner();
  // Where PCBOARD.SYS goes: TANDEM_PCBOARD_SYS, so that each node's ProDoor reads its own, or
  // \PRODOOR\PCBOARD.SYS. A setting that names no file on the drive ends the run at once.
  void choosePcboardSysPath();
  // Which node of the board this door call is on: TANDEM_NODE, or none. A setting that is not a
  // node number ends the run at once, before any file is touched.
  void chooseNode();
  // With a node, the PCBOARD.DAT beside PCBOARD.SYS, where ProDoor takes its node from, must be
  // that node's: one of another node, or of a board without a network, ends the run at once,
  // before any file is written.
  void checkNodeOfPcboardDat();
  // RemoteAccess's system folder: TANDEM_RA, or none. A setting that names no folder from the
  // drive's root ends the run at once, before any file is touched.
  void chooseRemoteAccessFolder();
  // EXITINFO.BBS of the current folder, of the layout its size tells; one of a size that no layout
  // known has ends the run as one that cannot be opened does.
  void loadExitInfo();
  // CONFIG.RA of the current folder, else of the system folder, of the layout its size tells; for
  // 2.x the port from MODEM.RA, found the same way. Without a MODEM.RA to read the board names no
  // port, which a notice says.
  void loadConfigRa();
  void verifyUsersFile();
  void locateCaller();
  void rebuildIndexSet();
  void writePcboardSys();
  void writeUsersRecord();
  // A returning caller's record: the fields RemoteAccess keeps written again from EXITINFO.BBS,
  // each by itself and only where its bytes differ, and totals of an earlier release rewritten in
  // ProDoor's form. Every other byte is ProDoor's and stays; a call that changes nothing writes
  // nothing.
  void updateUsersRecord();
  // Writes the caller's new index entry, once the USERS record it names is on disk, so that no
  // entry ever names a record that is not there.
  void addCallerToIndex();
  // Takes the board's lock for the steps from the USERS check to the logs, and gives it back.
  void lockBoard();
  void unlockBoard();
  void writeCallerLog();
  void writeRaLog();
  void showDone();

  // Opens the log at path for appending; a log that does not exist yet is created. Any other
  // failure ends the run with the run-time error report and leaves the log as it was.
  void openLogForAppend(std::string_view path, dos::TextFile& log);

  // The run state the steps share.
  ExitInfo exitInfo;
  ConfigRa configRa;
  bool usersPresent = false;
  // Measured wider than a record number: a USERS file written by another program may hold more
  // records than a 16-bit number can name.
  std::int64_t usersRecordCount = 0;
  bool indexRebuilt = false;
  bool callerLocated = false;
  std::int16_t callerRecordNumber = 0;
  PcbSys pcbSys;
  LogStamp logStamp;
  std::string pcboardSysPath{PcboardSysPath};
  // None on a board without a network.
  std::optional<std::uint8_t> node;
  // RemoteAccess's system folder, a DOS path ending in a backslash; none without TANDEM_RA.
  std::optional<std::string> raFolder;
  // What the run has to tell the sysop beside its console, a line each, for standard error once
  // the run has ended.
  std::vector<std::string> notices;

 private:
  // The three ways of finding the caller, by what the drive holds.
  void takeRebuildPath(const std::optional<char>& letter);
  // Searches the open index file of letter. A hit is believed only when the USERS record it
  // names holds the caller's name, and a miss only when USERS does not hold the name either;
  // otherwise the file is stale and is written afresh from USERS.
  void searchIndex(dos::RecordFile& index, char letter, const std::string& key);
  void callerFoundInIndex(std::int16_t recordNumber);
  void callerNewToIndex(char letter);
  void locateInUsersFile(const std::string& key);
  // What is known of an index file that is to be written afresh.
  enum class IndexFileState : std::uint8_t { Missing, Stale };
  // Writes the index file of letter afresh from the USERS names, after the console line that
  // says why, and places the caller by what it held.
  void rebuildIndexFile(char letter, const std::string& key, dos::RecordFile& index,
                        IndexFileState state);
  // Whether USERS record number holds name, as a whole record; when it does, it is kept as the
  // caller's.
  bool usersRecordHolds(std::int16_t number, const std::string& name);
  // The caller's record as the index step read it, for the update of a returning caller.
  void keepLocatedRecord(std::span<const std::uint8_t> record);
  // A plain search of the USERS names: the caller's record number, and how many names of letter
  // USERS holds. The count is whole only when the caller was not found: the search stops there.
  struct UsersScan {
    std::optional<std::int16_t> found;
    std::int64_t letterNames = 0;
  };
  UsersScan scanUsersFile(const std::string& key, std::optional<char> letter);
  // The USERS records that a record number can name.
  [[nodiscard]] std::int64_t numberedUsersRecords() const;
  // The day of the week whose paging hours count, as the clock gives it (0 for Sunday). Where
  // every day has the same hours, as in 1.x, the day does not matter and the clock is not read
  // for it: the logs' stamp stays the run's one reading of the clock.
  int pagingWeekday();
  // Ends the run, with nothing written, when the USERS file has no room for one more record.
  void ensureRoomForNewCaller();
  // PCBOARD.SYS as it was before this run wrote it, for a run that ends handing nothing out once
  // it has written it.
  void putPcboardSysBack();

  dos::Machine machine_;
  dos::BoardLock boardLock_;
  // The index file that gets the caller's new entry once the USERS record is written.
  std::optional<char> pendingIndexLetter_;
  // PCBOARD.SYS as it was before this run wrote it: none when there was none, or when it could
  // not be read whole.
  std::optional<std::vector<std::uint8_t>> pcboardSysBefore_;
  // The record of USERS that the index step found the caller in, as it read it.
  RecordBytes<UsersRecordSize> locatedRecord_{};
};

// The CALLER log that ProDoor keeps on a node: the CALLER path with the node number appended, as
// DOS opens that name, its part before the extension cut to eight characters. Without a node,
// \PRODOOR\CALLER.
std::string callerLogPath(std::optional<std::uint8_t> node);

}  // namespace tandem::handoff
