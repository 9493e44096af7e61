#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/dos/screen/console.h"

namespace tandem::dos {

// The lock of one board: every run that reads or writes the board's USERS file and its index
// holds it, so runs on several nodes take turns instead of interleaving. It is an exclusive lock
// on the USERS file itself, so no file of its own ever appears on the drive.
class BoardLock {
 public:
  // What acquire found.
  enum class Outcome {
    Held,         // the board is locked by this run
    Missing,      // the USERS file (or its directory) is not there: nothing to guard yet
    Unusable,     // the USERS file cannot be opened; the steps that use it will say so
    Unsupported,  // the drive keeps no locks; the run goes on without one, as it says
  };

  // How long a run waits for another run's lock when TANDEM_LOCK_TIMEOUT does not say: seconds.
  static constexpr int DefaultWaitSeconds = 30;

  BoardLock(FileSystem& files, Console& console);
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;
  ~BoardLock();

  // Takes the lock on the board whose USERS file is at usersPath. When another run holds it,
  // writes one line that it waits and waits up to the wait time; when that runs out the run ends
  // with the run-time error report for a lock violation, having changed nothing. With
  // createMissing a missing USERS file is created empty, so that there is a file to lock.
  Outcome acquire(std::string_view usersPath, bool createMissing,
                  CallSite site = CallSite::current());
  void release();
  // Before a run writes the board: while the lock is held, ends the run with the run-time error
  // report for a lock violation when USERS has been replaced by another file since it was locked
  // (a restored backup renamed over it). The next run locks that new file and goes on beside
  // this one, so this run must hand out nothing more.
  void mustStillHold(CallSite site = CallSite::current());

  [[nodiscard]] bool held() const { return held_; }
  void setWait(std::chrono::milliseconds wait) { wait_ = wait; }

  // The wait of the TANDEM_LOCK_TIMEOUT setting: whole seconds; unset, empty or not a number,
  // the default.
  static std::chrono::milliseconds waitFromSetting();

 private:
  FileSystem& files_;
  Console& console_;
  std::chrono::milliseconds wait_;
  Handle handle_ = -1;
  bool held_ = false;
  std::string path_;  // the USERS file the lock is on
};

}  // namespace tandem::dos
