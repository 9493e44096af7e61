#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos/program.h"
#include "common/dos/record_file.h"
#include "common/dos/text_file.h"
#include "common/remote_access.h"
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
  explicit Handoff(dos::Machine machine) : machine_(machine) {}

  // The whole run sequence. Returns when every step has run; ends the run otherwise.
  void run();

  void showBanner();
  void loadExitInfo();
  void loadConfigRa();
  void verifyUsersFile();
  void locateCaller();
  void rebuildIndexSet();
  void writePcboardSys();
  void writeUsersRecord();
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

 private:
  // The three ways of finding the caller, by what the drive holds.
  void takeRebuildPath(const std::optional<char>& letter, dos::RecordFile& index);
  void searchIndex(dos::RecordFile& index, const std::string& key);
  void locateInUsersFile(const std::string& key);
  // Writes the missing index file of letter afresh from the USERS names, ready to be searched.
  void recreateIndexFile(char letter, const std::string& key, dos::RecordFile& index);
  // The caller's record number by a plain search of the USERS names.
  std::optional<std::int16_t> findInUsersFile(const std::string& key);
  // The USERS records that a record number can name.
  [[nodiscard]] std::int64_t numberedUsersRecords() const;
  // Ends the run, with nothing written, when the USERS file has no room for one more record.
  void ensureRoomForNewCaller();

  dos::Machine machine_;
};

}  // namespace tandem::handoff
