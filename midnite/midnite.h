#pragma once

#include "common/dos/program.h"

namespace tandem::midnite {

// The daily reset: every USERS record gets its day's download total back to zero, in place, and
// every other byte of the file stays as it was.
class Midnite {
 public:
  explicit Midnite(dos::Machine machine) : machine_(machine) {}

  // The whole run. Returns when every record was reset; ends the run otherwise.
  void run();

  void showBanner();
  void verifyUsersFile();
  void resetDailyDownloads();
  void showDone();

  // The USERS file could be opened for reading and writing by the verify step.
  bool usersPresent = false;

 private:
  dos::Machine machine_;
};

}  // namespace tandem::midnite
