#include "midnite.h"

#include <cstdint>
#include <string>

#include "common/banner.h"
#include "common/dos/host_failure.h"
#include "common/dos/record_file.h"
#include "common/fields.h"
#include "common/users_record.h"
#include "exit_codes.h"

namespace tandem::midnite {

using dos::must;

namespace {
constexpr std::string_view UsersPath = "\\PRODOOR\\USERS";
// The reset writes DownloadK as one little-endian double.
static_assert(UsersDownloadKSize == sizeof(double));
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
  resetDailyDownloads();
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
  usersPresent = users.open(UsersPath).ok();
  if (usersPresent) {
    must(users.close());
  }
  console.writeLine();
}

void Midnite::resetDailyDownloads() {
  dos::Console& console = machine_.console;
  console.write("Updating User File...");
  dos::RecordFile users(machine_.files, UsersRecordSize);
  must(users.open(UsersPath));
  RecordBytes<UsersRecordSize> record{};
  // Each record goes back whole, as it was read but for DownloadK, and the record file gathers
  // them: a block of records read is written back in one piece. Writing only the eight bytes of
  // each DownloadK would cost a seek and a write per record, some 65,000 calls at the limit. A
  // whole record written back can only undo another run's change made between the read and the
  // write, and none can be made then: the board is locked against other runs for the whole reset.
  // Counted in 64 bits: PCBoard's record numbers stop at 32767, but a file written by another
  // program may hold more, and each of those records is reset in its own place too.
  std::int64_t counter = 0;
  for (;;) {
    ++counter;
    // A file of no records or with an incomplete last record fails here, before anything of
    // that record is written, so the tail stays as it was.
    must(users.read(record));
    FieldWriter<UsersRecordSize>(record).f64le<UsersDownloadKOffset>(0.0);
    must(users.seek(counter - 1));
    must(users.write(record));
    if (counter % 3 == 0) {
      console.write(".");
    }
    bool end = false;
    must(users.atEnd(end));
    if (end) {
      break;
    }
  }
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
