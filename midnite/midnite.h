#pragma once

#include "common/dos/files/board_lock.h"
#include "common/dos/run/program.h"

namespace tandem::midnite {

// The daily reset: every USERS record gets its day's download total back to zero, in place, and
// no other byte of the file is written.
class Midnite {
 public:
  explicit Midnite(dos::Machine machine)
      : machine_(machine), boardLock_(machine.files, machine.console) {}

  // The whole run. Returns when every record was reset; ends the run otherwise.
  void run();

  void showBanner();
  // Takes the board's lock for the whole reset, so that no door call on another node appends or
  // reads a record while it is rewritten.
  void lockBoard();
  void verifyUsersFile();
  void resetDailyDownloads();
  void showDone();

  // The USERS file could be opened for reading and writing by the verify step.
  bool usersPresent = false;

 private:
  dos::Machine machine_;
  dos::BoardLock boardLock_;
  dos::BoardLock::Outcome lockOutcome_ = dos::BoardLock::Outcome::Missing;
};

}  // namespace tandem::midnite
