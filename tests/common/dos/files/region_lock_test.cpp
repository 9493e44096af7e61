// A lock on the bytes of one record, as the toolbox takes it before it writes a node's entry of
// the who-is-online file: it keeps out another run that locks any of those bytes, and a DOS
// program whose region lock an emulator maps onto the host, and nothing beyond them.
#include "common/dos/files/region_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/dos/files/host_file_system.h"
#include "common/dos/run/break.h"
#include "common/dos/run/program.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::TempDrive;

constexpr std::string_view Path = "\\PRODOOR\\USERNET.XXX";

class RegionLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERNET.XXX", testing::Bytes(1050, 0));
  }
  Handle opened() {
    Handle handle = -1;
    EXPECT_TRUE(files.open(Path, OpenMode::ReadWrite, handle).ok());
    return handle;
  }
  // The answer, whatever state held before the call.
  LockState tryBytes(Handle handle, std::int64_t offset, std::int64_t length) {
    LockState answers[2] = {LockState::Locked, LockState::Unsupported};
    for (LockState& state : answers) {
      EXPECT_TRUE(files.lockBytes(handle, offset, length, state).ok());
    }
    EXPECT_EQ(answers[0], answers[1]);
    return answers[1];
  }

  TempDrive drive;
  HostFileSystem files = drive.fileSystem();
};

// Two opens of the file stand for two runs: a lock on node 2's record keeps the other out of
// every byte of it, leaves node 1's record and the header free, and goes with the close.
TEST_F(RegionLockTest, BytesLockedKeepOthersOutOfThoseBytesAlone) {
  const Handle first = opened();
  const Handle second = opened();
  EXPECT_EQ(tryBytes(first, 114, 104), LockState::Locked);
  EXPECT_EQ(tryBytes(second, 114, 104), LockState::Busy);
  EXPECT_EQ(tryBytes(second, 217, 1), LockState::Busy);
  EXPECT_EQ(tryBytes(second, 10, 104), LockState::Locked);
  EXPECT_EQ(tryBytes(second, 218, 104), LockState::Locked);
  EXPECT_EQ(tryBytes(second, 0, 6), LockState::Locked);
  EXPECT_TRUE(files.close(first).ok());
  EXPECT_EQ(tryBytes(second, 114, 104), LockState::Locked);
  EXPECT_TRUE(files.close(second).ok());
}

// A classic POSIX lock of another process, as DOSBox and other DOS emulators put a DOS region
// lock on the host, holds the lock up while it lasts.
TEST_F(RegionLockTest, AnotherProcessesRecordLockHoldsItUp) {
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only the test's ends stay open in the test: a test that fails before it lets the child go
    // closes them as it ends, and the child goes too.
    ::close(ready[0]);
    ::close(done[1]);
    const int fd = ::open(drive.path("PRODOOR/USERNET.XXX").c_str(), O_RDWR);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 150;
    range.l_len = 2;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0;
    char byte = locked ? 'y' : 'n';
    (void)::write(ready[1], &byte, 1);
    (void)::read(done[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const Handle handle = opened();
  EXPECT_EQ(tryBytes(handle, 114, 104), LockState::Busy);
  EXPECT_EQ(tryBytes(handle, 10, 104), LockState::Locked);
  (void)::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(tryBytes(handle, 114, 104), LockState::Locked);
  EXPECT_TRUE(files.close(handle).ok());
  ::close(ready[0]);
  ::close(done[1]);
}

// The wait: a lock held for a while is waited out, with one line that says so; one held beyond
// the wait ends the run with the report for a lock violation.
TEST_F(RegionLockTest, WaitsForAHeldLockThenGivesUpWithALockViolation) {
  CapturedOutput output;
  Console console(output);
  // Another run's hold on node 2's record, on a file description of its own.
  const int holder = ::open(drive.path("PRODOOR/USERNET.XXX").c_str(), O_RDWR);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 114;
  range.l_len = 104;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
  const Handle handle = opened();
  const int ended = runProgram(console, [&] {
    (void)lockRegion(files, console, handle, 114, 104, std::chrono::milliseconds(150),
                     "Waiting for node 2's record...");
  });
  EXPECT_EQ(ended, 33);
  EXPECT_EQ(output.text().substr(0, 32), "Waiting for node 2's record...\r\n");
  EXPECT_NE(output.text().find("Runtime error 33 at "), std::string::npos) << output.text();

  output.clear();
  RegionLock got = RegionLock::Unsupported;
  // The holder lets go a moment later, while the lock is being waited for.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(holder);
  });
  EXPECT_EQ(runProgram(console,
                       [&] {
                         got = lockRegion(files, console, handle, 114, 104,
                                          std::chrono::seconds(20), "Waiting...");
                       }),
            0);
  release.join();
  EXPECT_EQ(got, RegionLock::Held);
  EXPECT_EQ(output.text(), "Waiting...\r\n");
  EXPECT_TRUE(files.close(handle).ok());
}

// A region the host cannot lock (here one of a length below zero) is one the drive keeps no lock
// for, as a file system without such locks answers.
TEST_F(RegionLockTest, RegionTheHostCannotLockIsUnsupported) {
  const Handle handle = opened();
  EXPECT_EQ(tryBytes(handle, 0, -10), LockState::Unsupported);
  EXPECT_TRUE(files.close(handle).ok());
}

// Ctrl-C while the lock is waited for ends the run as it would anywhere else.
TEST_F(RegionLockTest, CtrlCWhileWaitingEndsTheRun) {
  const int holder = ::open(drive.path("PRODOOR/USERNET.XXX").c_str(), O_RDWR);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 114;
  range.l_len = 104;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
  const Handle handle = opened();
  CapturedOutput output;
  Console console(output);
  std::thread press([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    requestBreak();
  });
  const auto started = std::chrono::steady_clock::now();
  const int ended = runProgram(console, [&] {
    (void)lockRegion(files, console, handle, 114, 104, std::chrono::seconds(20), "Waiting...");
  });
  press.join();
  clearBreak();
  EXPECT_EQ(ended, 255);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ::close(holder);
  EXPECT_TRUE(files.close(handle).ok());
}

TEST_F(RegionLockTest, DriveWithoutLocksGoesOnWithoutOne) {
  testing::FaultyFileSystem faulty(files);
  faulty.withoutLocks();
  CapturedOutput output;
  Console console(output);
  Handle handle = -1;
  ASSERT_TRUE(faulty.open(Path, OpenMode::ReadWrite, handle).ok());
  RegionLock got = RegionLock::Held;
  EXPECT_EQ(runProgram(console,
                       [&] {
                         got = lockRegion(faulty, console, handle, 114, 104,
                                          std::chrono::seconds(1), "Waiting...");
                       }),
            0);
  EXPECT_EQ(got, RegionLock::Unsupported);
  EXPECT_EQ(output.text(), "");
  EXPECT_TRUE(faulty.close(handle).ok());
}

TEST_F(RegionLockTest, FailedLockCallEndsTheRunWithItsError) {
  testing::FaultyFileSystem faulty(files);
  faulty.failOn(testing::FaultyFileSystem::Op::LockBytes, std::string(Path),
                DosError::DriveNotReady);
  CapturedOutput output;
  Console console(output);
  Handle handle = -1;
  ASSERT_TRUE(faulty.open(Path, OpenMode::ReadWrite, handle).ok());
  EXPECT_EQ(runProgram(console,
                       [&] {
                         (void)lockRegion(faulty, console, handle, 114, 104,
                                          std::chrono::seconds(1), "Waiting...");
                       }),
            152);
  EXPECT_TRUE(faulty.close(handle).ok());
}

}  // namespace
}  // namespace tandem::dos
