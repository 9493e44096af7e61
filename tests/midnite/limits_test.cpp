// The daily reset where its two checks and its progress dots meet something else: a door call
// that makes USERS between the lock and the verify step, and a write that fails on either side
// of a record that shows a dot.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

#include "common/dos/files/host_file_system.h"
#include "common/fields.h"
#include "midnite/midnite.h"
#include "support/forwarding_file_system.h"
#include "support/test_machine.h"
#include "users_fixture.h"

namespace tandem::midnite {
namespace {

using testing::Bytes;
using testing::TempDrive;
using testing::TestMachine;

constexpr std::string_view UsersPath = "\\PRODOOR\\USERS";

// A USERS file of records records, each with a day's total that is not zero yet, so that every
// record's reset writes something whatever way the reset writes it.
Bytes usersWithTotals(std::size_t records) {
  Bytes bytes = usersFile(records);
  for (std::size_t record = 0; record < records; ++record) {
    bytes[record * UsersRecordSize + UsersDownloadKOffset + 6] = 0x14;
    bytes[record * UsersRecordSize + UsersDownloadKOffset + 7] = 0x40;
  }
  return bytes;
}

// The drive of a board on which a door call runs while MIDNITE starts: the first lock try finds
// no USERS, and the door call then makes it, before the verify step opens it. Every write to
// USERS afterwards asks, from another open of the file, whether the board lock is free.
class DoorCallBetweenTheChecks final : public testing::ForwardingFileSystem {
 public:
  DoorCallBetweenTheChecks(const TempDrive& drive, dos::FileSystem& inner, Bytes users)
      : ForwardingFileSystem(inner),
        drive_(drive),
        inner_(inner),
        probe_(drive.fileSystem()),
        users_(std::move(users)) {}

  int writesWhileUnlocked = 0;
  int writes = 0;

  dos::Status open(std::string_view path, dos::OpenMode mode, dos::Handle& handle) override {
    const dos::Status status = inner_.open(path, mode, handle);
    if (status.ok() && dos::sameNameIgnoringCase(path, UsersPath)) {
      usersHandles_.push_back(handle);
    }
    return status;
  }
  dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& put) override {
    if (std::find(usersHandles_.begin(), usersHandles_.end(), handle) != usersHandles_.end()) {
      ++writes;
      dos::Handle other = -1;
      dos::LockState state = dos::LockState::Busy;
      if (probe_.tryLock(UsersPath, false, other, state).ok() && state == dos::LockState::Locked) {
        ++writesWhileUnlocked;
        (void)probe_.unlock(other);
      }
    }
    return inner_.write(handle, bytes, put);
  }
  dos::Status close(dos::Handle handle) override {
    std::erase(usersHandles_, handle);
    return inner_.close(handle);
  }
  dos::Status tryLock(std::string_view path, bool createMissing, dos::Handle& lock,
                      dos::LockState& state) override {
    const dos::Status status = inner_.tryLock(path, createMissing, lock, state);
    if (!doorCallRan_ && status.error() == dos::DosError::FileNotFound) {
      doorCallRan_ = true;
      drive_.write("PRODOOR/USERS", users_);
    }
    return status;
  }

 private:
  const TempDrive& drive_;
  dos::FileSystem& inner_;
  dos::HostFileSystem probe_;
  Bytes users_;
  bool doorCallRan_ = false;
  std::vector<dos::Handle> usersHandles_;
};

// The lock found no USERS, but the verify step did: the reset locks the board again before it
// writes a byte, so no door call on another node can take the board while records are rewritten.
TEST(MidniteLockTest, UsersMadeBetweenTheChecksIsLockedBeforeTheReset) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  const Bytes users = usersWithTotals(7);
  dos::HostFileSystem driveFiles = drive.fileSystem();
  DoorCallBetweenTheChecks files(drive, driveFiles, users);
  TestMachine machine(drive);
  Midnite midnite(dos::Machine{files, machine.console, machine.clock});
  EXPECT_EQ(machine.run([&] { midnite.run(); }), 0) << machine.text();
  EXPECT_TRUE(machine.text().ends_with("Updating User File.....\r\n\r\nDone.\r\n\r\n"))
      << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(users, 7));
  EXPECT_GT(files.writes, 0);
  EXPECT_EQ(files.writesWhileUnlocked, 0);

  // The lock is given back at the end: the next run of any program gets it at once.
  dos::HostFileSystem after = drive.fileSystem();
  dos::Handle lock = -1;
  dos::LockState state = dos::LockState::Busy;
  ASSERT_TRUE(after.tryLock(UsersPath, false, lock, state).ok());
  EXPECT_EQ(state, dos::LockState::Locked);
  (void)after.unlock(lock);
}

// A disk write that fails at record n stops the reset there: the records before it are reset,
// n and the rest keep their totals, and the console shows the dots of the records done, one per
// three, and no dot for the record that failed, whether or not that record would show one.
TEST(MidniteFaultTest, WriteFailingAtARecordShowsTheDotsOfTheRecordsBefore) {
  struct Case {
    std::size_t record;  // from 1
    const char* dots;
  };
  const Case cases[] = {{2, ""}, {3, ""}, {4, "."}, {6, "."}, {7, ".."}, {8, ".."}};
  const Bytes before = usersWithTotals(8);
  const std::string updating = "Verifying Existance of USERS File...\r\n\r\nUpdating User File...";
  const std::regex report("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.record));
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", before);
    TestMachine machine(drive);
    // At the exponent, the last byte of the record's total, which the reset writes first.
    machine.files.failAtByte(
        testing::FaultyFileSystem::Op::Write, std::string(UsersPath),
        static_cast<std::int64_t>((c.record - 1) * UsersRecordSize + UsersDownloadKOffset +
                                  UsersDownloadKSize - 1),
        dos::DosError::DiskWriteError);
    Midnite midnite(machine.machine());
    EXPECT_EQ(machine.run([&] { midnite.run(); }), 101);
    const std::string& text = machine.text();
    const std::size_t at = text.find(updating);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string after = text.substr(at + updating.size());
    EXPECT_TRUE(after.starts_with(std::string(c.dots) + "Runtime error")) << after;
    EXPECT_TRUE(std::regex_match(after.substr(std::string(c.dots).size()), report)) << after;
    EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(before, c.record - 1));
  }
}

// A write that moves part of a total and fails (a disk that fills, EIO) leaves a total ProDoor
// reads as the old one or as zero, whichever of its eight bytes the failure meets: never the old
// exponent over a mantissa cut short, which would read as thousands of bytes downloaded today.
TEST(MidniteFaultTest, TotalTornAtAnyByteReadsAsTheOldTotalOrZero) {
  const Bytes before = usersWithTotals(3);
  const std::size_t total = UsersRecordSize + UsersDownloadKOffset;  // record 2's
  const auto valueIn = [&](const Bytes& users) {
    return mbfDoubleValue(std::span(users).subspan(total).first<MbfDoubleSize>());
  };
  const double old = valueIn(before);
  ASSERT_NE(old, 0.0);
  for (const dos::DosError error : {dos::DosError::DiskWriteError, dos::DosError::WriteFault}) {
    for (std::size_t byte = 0; byte < UsersDownloadKSize; ++byte) {
      SCOPED_TRACE("byte " + std::to_string(byte) + ", error " +
                   std::to_string(static_cast<int>(error)));
      TempDrive drive;
      drive.makeDirectory("PRODOOR");
      drive.write("PRODOOR/USERS", before);
      TestMachine machine(drive);
      machine.files.failAtByte(testing::FaultyFileSystem::Op::Write, std::string(UsersPath),
                               static_cast<std::int64_t>(total + byte), error);
      Midnite midnite(machine.machine());
      EXPECT_EQ(machine.run([&] { midnite.run(); }), static_cast<int>(error));
      const Bytes after = drive.read("PRODOOR/USERS");
      const double now = valueIn(after);
      EXPECT_TRUE(now == old || now == 0.0) << now;
      // Nothing but the total's own bytes changed, and the record before it was reset.
      Bytes expected = withDownloadKCleared(before, 1);
      std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(total), UsersDownloadKSize,
                  expected.begin() + static_cast<std::ptrdiff_t>(total));
      EXPECT_EQ(after, expected);
    }
  }
}

}  // namespace
}  // namespace tandem::midnite
