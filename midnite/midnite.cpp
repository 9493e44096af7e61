#include "midnite.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "common/banner.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/files/record_field_writer.h"
#include "common/dos/files/record_file.h"
#include "common/fields.h"
#include "common/users_record.h"
#include "exit_codes.h"

namespace tandem::midnite {

using dos::must;

namespace {
constexpr std::string_view UsersPath = "\\PRODOOR\\USERS";

// The reset's progress dots, held back and shown together. They are shown before every call
// whose failure ends the run, before each total is written (so that they come before it among
// the writes that wait) and when Ctrl-Break ends the run; and every block or so, so that a slow
// drive still shows progress.
class DotsShown {
 public:
  explicit DotsShown(dos::Console& console) : console_(console) {
    dos::setBreakEcho([this] { show(); });
  }
  DotsShown(const DotsShown&) = delete;
  DotsShown& operator=(const DotsShown&) = delete;
  // Only forgets the echo: the dots still held are the run's that ended early, shown already by
  // the way out that ended it.
  ~DotsShown() { dos::setBreakEcho(nullptr); }

  void add() {
    dots_ += '.';
    if (dots_.size() >= ShowEvery) {
      show();
    }
  }
  void show() {
    // Forgotten only once shown: a Ctrl-Break that the write notices shows them from the echo.
    if (!dots_.empty()) {
      console_.write(dots_);
      dots_.clear();
    }
  }
  // Ends the run with the report of a failed call, after the dots held.
  void before(dos::Status status, dos::CallSite site = dos::CallSite::current()) {
    if (!status.ok()) {
      show();
      dos::runtimeError(status.code(), site);
    }
  }

 private:
  // About the dots of one block of records read.
  static constexpr std::size_t ShowEvery = 85;
  dos::Console& console_;
  std::string dots_;
};
// The reset writes DownloadK as one MBF double, whose zero is eight zero bytes as an IEEE
// double's is: a record of an earlier release is reset the same way.
static_assert(UsersDownloadKSize == MbfDoubleSize);
}  // namespace

void Midnite::run() {
  machine_.console.clearScreen();
  showBanner();
  // The lock goes back on every way out, as it would when the process ends.
  struct Unlock {
    dos::BoardLock& lock;
    ~Unlock() { lock.release(); }
  } const unlock{boardLock_};
  lockBoard();
  verifyUsersFile();
  if (!usersPresent) {
    machine_.console.writeLine("Users File Does not exist!  Aborting Prematurely!");
    dos::host_failure::tell();
    dos::endProgram(UsersUnavailable);
  }
  // A door call may have made the file since the lock found none: it is locked now.
  if (lockOutcome_ == dos::BoardLock::Outcome::Missing) {
    lockBoard();
  }
  // A USERS put in the place of the one locked (a restored backup) is the next run's: this run
  // would reset a file no path names, beside a door call that locked the new one.
  boardLock_.mustStillHold();
  resetDailyDownloads();
  // Every total was written to the file locked, whatever its name became. One renamed over it
  // meanwhile was left as it was, so this run did not reset the board's USERS.
  boardLock_.mustStillHold();
  boardLock_.release();
  showDone();
}

// The reset never creates USERS: a missing file is reported by the check as before.
void Midnite::lockBoard() {
  lockOutcome_ = boardLock_.acquire(UsersPath, false);
}

void Midnite::showBanner() {
  dos::Console& console = machine_.console;
  console.writeField("MIDNITE - Zeros USERS DownloadK during your daily event", 68);
  console.writeLine();
  console.writeField("Version 1.00 - May 19, 1990 - " + std::string(MakerNotice), 70);
  console.writeLine();
  console.writeField(RightsLine, 55);
  console.writeLine();
  console.writeLine();
}

void Midnite::verifyUsersFile() {
  dos::Console& console = machine_.console;
  console.writeLine("Verifying Existance of USERS File...");
  // A file that cannot be opened for writing (read-only, a directory, held elsewhere) is as good
  // as missing: the reset could not write it back.
  dos::RecordFile users(machine_.files, UsersRecordSize);
  const dos::Status opened = users.open(UsersPath);
  if (opened.ok()) {
    must(users.close());
  }
  // A USERS put in the place of the locked one is there all the same; the check of the lock that
  // follows ends the run for it.
  usersPresent = opened.ok() || opened.error() == dos::DosError::LockViolation;
  console.writeLine();
}

void Midnite::resetDailyDownloads() {
  dos::Console& console = machine_.console;
  console.write("Updating User File...");
  // The records are read a block at a time; of each, only DownloadK is written, by itself and
  // only where it is not zero already. ProDoor on another node writes its caller's whole record
  // in place without a lock, also while the board is locked: a record written back whole from
  // the block read before would undo such a write, eight bytes written alone never touch the rest
  // of it. On a usual night few totals are not zero, so few writes are made.
  dos::RecordFile users(machine_.files, UsersRecordSize);
  must(users.open(UsersPath));
  // The exponent byte first: a write that fails part-way leaves the old total or zero, never
  // the old exponent over a mantissa cut short, which ProDoor would read as bytes downloaded.
  dos::RecordFieldWriter totals(machine_.files, UsersRecordSize, UsersDownloadKOffset,
                                UsersDownloadKSize, true);
  must(totals.open(UsersPath));
  RecordBytes<UsersDownloadKSize> zero{};
  FieldWriter<UsersDownloadKSize>(zero).mbf64<0>(0.0);
  // The progress dots are gathered and shown before anything that can end the run, a Ctrl-Break
  // included, so the console shows what it would had each gone out at once; a console call per
  // dot would cost more than the whole reset of a usual night.
  DotsShown dots(console);
  // Counted in 64 bits: PCBoard's record numbers stop at 32767, but a file written by another
  // program may hold more, and each of those records is reset in its own place too.
  std::int64_t counter = 0;
  for (;;) {
    ++counter;
    // A file of no records or with an incomplete last record fails here, before anything of
    // that record is written, so the tail stays as it was.
    std::span<const std::uint8_t> record;
    dots.before(users.readView(record));
    const auto total = record.subspan<UsersDownloadKOffset, UsersDownloadKSize>();
    if (!std::equal(total.begin(), total.end(), zero.begin())) {
      dots.show();
      must(totals.write(counter - 1, zero));
    }
    if (counter % 3 == 0) {
      dots.add();
    }
    bool end = false;
    dots.before(users.atEnd(end));
    if (end) {
      break;
    }
  }
  dots.show();
  must(totals.close());
  must(users.close());
  console.writeLine();
  console.writeLine();
}

void Midnite::showDone() {
  dos::Console& console = machine_.console;
  console.writeLine("Done.");
  console.writeLine();
}

}  // namespace tandem::midnite
