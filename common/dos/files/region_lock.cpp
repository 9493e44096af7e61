/*
 * Retries a byte-range lock until it is granted, the drive proves to keep none, or the wait runs
 * out. The console overload only wraps its line in a callback for the polling one.
 */
#include "common/dos/files/region_lock.h"

#include <time.h>

#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"

namespace tandem::dos {

namespace {

constexpr std::chrono::milliseconds PollInterval{50};

void pause() {
  // The waiting line goes out before the wait, so that the sysop sees it while it lasts.
  write_behind::makeAll();
  timespec rest{0, static_cast<long>(PollInterval.count()) * 1000000L};
  // An interrupted sleep leaves the time remaining in rest, so the next pass sleeps only that,
  // after a break check.
  while (::nanosleep(&rest, &rest) != 0) {
    checkBreak();
  }
}

}  // namespace

RegionLock lockRegion(FileSystem& files, Console& console, Handle handle, std::int64_t offset,
                      std::int64_t length, std::chrono::milliseconds wait,
                      std::string_view waitingLine, CallSite site) {
  return lockRegion(
      files, [&] { console.writeLine(waitingLine, site); }, handle, offset, length, wait, site);
}

RegionLock lockRegion(FileSystem& files, const std::function<void()>& waiting, Handle handle,
                      std::int64_t offset, std::int64_t length, std::chrono::milliseconds wait,
                      CallSite site) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool said = false;
  for (;;) {
    checkBreak();
    LockState state = LockState::Busy;
    must(files.lockBytes(handle, offset, length, state), site);
    if (state == LockState::Locked) {
      return RegionLock::Held;
    }
    if (state == LockState::Unsupported) {
      return RegionLock::Unsupported;
    }
    // Tested after the attempt, so even a zero wait tries once. With 120 ms, tries fall near 0,
    // 50, 100 and 150, and the last ends the run if still busy.
    if (std::chrono::steady_clock::now() >= deadline) {
      runtimeError(DosError::LockViolation, site);
    }
    if (!said) {
      waiting();
      said = true;
    }
    pause();
  }
}

}  // namespace tandem::dos
