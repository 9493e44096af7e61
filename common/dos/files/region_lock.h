#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/dos/run/error.h"
#include "common/dos/screen/console.h"

namespace tandem::dos {

// What lockRegion found: the bytes are locked by this run until the file is closed, or the drive
// keeps no locks and the run goes on without one.
enum class RegionLock : std::uint8_t { Held, Unsupported };

// Locks length bytes of an open file from offset, the way a DOS program locks the record it is
// about to write, waiting for another run or program that holds any of them. The first time it
// has to wait it writes waitingLine; when the wait runs out the run ends with the run-time error
// report for a lock violation, having written nothing. A failed lock call ends the run with its
// report too.
RegionLock lockRegion(FileSystem& files, Console& console, Handle handle, std::int64_t offset,
                      std::int64_t length, std::chrono::milliseconds wait,
                      std::string_view waitingLine, CallSite site = CallSite::current());
// The same for a program without a line console: waiting is called the first time it waits.
RegionLock lockRegion(FileSystem& files, const std::function<void()>& waiting, Handle handle,
                      std::int64_t offset, std::int64_t length, std::chrono::milliseconds wait,
                      CallSite site = CallSite::current());

}  // namespace tandem::dos
