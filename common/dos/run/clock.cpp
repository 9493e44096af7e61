/*
 * Reads the host's clock in two forms: local calendar fields for the DOS date and time services,
 * and a plain nanosecond count since 1970. Date and time each take a fresh reading.
 */
#include "common/dos/run/clock.h"

#include <sys/time.h>

#include <ctime>

namespace tandem::dos {

namespace {
struct LocalNow {
  std::tm fields{};
  long microseconds = 0;
};

LocalNow localNow() {
  LocalNow now;
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  const std::time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &now.fields);
  now.microseconds = tv.tv_usec;
  return now;
}
}  // namespace

Date HostClock::date() {
  const LocalNow now = localNow();
  // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
  return Date{now.fields.tm_year + 1900, now.fields.tm_mon + 1, now.fields.tm_mday,
              now.fields.tm_wday};
}

Time HostClock::time() {
  const LocalNow now = localNow();
  // Microseconds stay below 1000000, so this gives 0 to 99: 256789 becomes 25.
  return Time{now.fields.tm_hour, now.fields.tm_min, now.fields.tm_sec,
              static_cast<int>(now.microseconds / 10000)};
}

std::int64_t hostTimeNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace tandem::dos
