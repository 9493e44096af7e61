#pragma once

#include <cstdint>

namespace tandem::dos {

struct Date {
  int year = 1980;  // all its digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int dayOfWeek = 0;
};

struct Time {
  int hour = 0;  // 0-23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The system clock: the DOS date and time services, read separately.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date date() = 0;
  virtual Time time() = 0;
};

// The host's local time.
class HostClock final : public Clock {
 public:
  Date date() override;
  Time time() override;
};

// The host's time now, counted as the drive counts the time a file was last written
// (FileInfo::modifiedNanoseconds): nanoseconds since 1970, whatever the time zone.
std::int64_t hostTimeNanoseconds();

// A clock that tests set.
class FixedClock final : public Clock {
 public:
  FixedClock(Date date, Time time) : date_(date), time_(time) {}
  Date date() override { return date_; }
  Time time() override { return time_; }
  void set(Date date, Time time) {
    date_ = date;
    time_ = time;
  }

 private:
  Date date_;
  Time time_;
};

}  // namespace tandem::dos
