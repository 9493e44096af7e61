/*
 * Keeps two runs from working on one board at once, through an exclusive lock on its USERS file.
 * acquire tries the lock again and again until it is held, cannot be had or the wait runs out; the
 * first two come back as an Outcome, while a wait that runs out ends in a run-time error. Once
 * held, the handle and path stay in the object, so that mustStillHold can ask whether the path
 * still names the locked file. release, which the destructor also calls, gives the lock back.
 */
#include "common/dos/files/board_lock.h"

#include <time.h>

#include <cstdlib>

#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"
#include "common/dos/run/error.h"
#include "common/dos/run/program.h"

namespace tandem::dos {

namespace {

constexpr std::chrono::milliseconds PollInterval{50};
constexpr long MaxWaitSeconds = 24L * 60 * 60;

void pause(std::chrono::milliseconds interval) {
  // Whatever the files and the console still hold goes out before the wait, so that the sysop
  // sees the waiting line while it waits.
  write_behind::makeAll();
  // The interval goes wholly into the nanoseconds field, which must stay below one second: 50 ms
  // becomes 50000000.
  timespec rest{0, static_cast<long>(interval.count()) * 1000000L};
  // A signal cuts nanosleep short and leaves the remaining time in rest, so the next turn sleeps
  // only that.
  while (::nanosleep(&rest, &rest) != 0) {
    checkBreak();  // Ctrl-C while waiting ends the run as it would anywhere else
  }
}

// A wait as a sysop reads it: whole seconds, as TANDEM_LOCK_TIMEOUT gives it.
std::string waitShown(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 != 0) {
    return std::to_string(wait.count()) + " ms";
  }
  const auto seconds = wait.count() / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

BoardLock::BoardLock(FileSystem& files, Console& console)
    : files_(files), console_(console), wait_(waitFromSetting()) {}

BoardLock::~BoardLock() {
  release();
}

std::chrono::milliseconds BoardLock::waitFromSetting() {
  const std::optional<std::string> value = setting("TANDEM_LOCK_TIMEOUT");
  long seconds = DefaultWaitSeconds;
  // At most six digits, so strtol cannot overflow; 999999 is then cut to 86400. An empty value, a
  // sign or a seventh digit leaves the default.
  if (value && !value->empty() && value->size() <= 6 &&
      value->find_first_not_of("0123456789") == std::string::npos) {
    seconds = std::min(std::strtol(value->c_str(), nullptr, 10), MaxWaitSeconds);
  }
  return std::chrono::seconds(seconds);
}

BoardLock::Outcome BoardLock::acquire(std::string_view usersPath, bool createMissing,
                                      CallSite site) {
  // A lock still held from an earlier call goes back first, since tryLock is about to overwrite
  // handle_.
  release();
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  bool said = false;
  for (;;) {
    checkBreak();
    LockState state = LockState::Busy;
    const Status status = files_.tryLock(usersPath, createMissing, handle_, state);
    if (!status.ok()) {
      switch (status.error()) {
        case DosError::FileNotFound:
        case DosError::PathNotFound:
          return Outcome::Missing;
        case DosError::AccessDenied:
          return Outcome::Unusable;
        default:
          runtimeError(status.code(), site);
      }
    }
    if (state == LockState::Locked) {
      held_ = true;
      path_ = usersPath;
      return Outcome::Held;
    }
    if (state == LockState::Unsupported) {
      console_.writeLine("This drive keeps no file locks: going on without the board lock.", site);
      return Outcome::Unsupported;
    }
    // Looked at only after a failed try, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      sayWhyAtEnd("the board lock on " + std::string(usersPath) +
                  " stayed taken by another run for " + waitShown(wait_) +
                  " (TANDEM_LOCK_TIMEOUT): a door call or another run still works on the board, or "
                  "hangs; this run changed nothing");
      runtimeError(DosError::LockViolation, site);
    }
    if (!said) {
      console_.writeLine("Waiting for another run on this board to finish...", site);
      said = true;
    }
    pause(PollInterval);
  }
}

void BoardLock::mustStillHold(CallSite site) {
  // After Unsupported or Missing there is no lock to check, and the run goes on.
  if (!held_) {
    return;
  }
  bool named = false;
  if (const Status status = files_.stillNamed(handle_, path_, named); !status.ok()) {
    runtimeError(status.code(), site);
  }
  if (!named) {
    // The words of the host file system's own finding, which names the host file as well.
    sayWhyAtEnd(path_ +
                ": replaced by another file (a rename) since this run took the board lock on it: "
                "this run wrote no more, and the next run locks that one");
    runtimeError(DosError::LockViolation, site);
  }
}

void BoardLock::release() {
  if (held_) {
    // Lowered first, so a second release does nothing.
    held_ = false;
    (void)files_.unlock(handle_);
  }
}

}  // namespace tandem::dos
