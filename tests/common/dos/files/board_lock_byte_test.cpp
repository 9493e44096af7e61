// Where the board lock lies in USERS, checked with the locks the DOS emulators take themselves:
// DOSBox-X's share-mode test finds nothing while a door call holds the board lock, and no DOS
// region lock, however wide, holds up a door call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/dos/files/host_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::TempDrive;

constexpr std::int64_t FourGiB = std::int64_t{1} << 32;

struct Region {
  const char* what;
  std::int64_t start;
  std::int64_t length;
};

// The bytes DOSBox-X asks a write lock on before it opens a file for a DOS program: 2^32, and
// 0x7FFFFFFF on hosts without 64-bit locks.
const std::vector<Region> ShareModeBytes = {
    {"DOSBox-X's share byte", FourGiB, 1},
    {"DOSBox-X's share byte without 64-bit locks", 0x7FFFFFFF, 1},
};

// DOS region locks as an emulator could put them on the host: a 32-bit start and a 32-bit
// length, as INT 21h function 5Ch takes them.
const std::vector<Region> DosRegions = {
    {"the first record", 0, 400},
    {"every byte a DOS program can address", 0, FourGiB},
    {"the widest DOS region", 0xFFFFFFFF, 0xFFFFFFFF},
    {"a region ending at 4 GiB", 0xFFFFFF00, 0x100},
};

class BoardLockByteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", testing::Bytes(800, 'u'));
  }
  LockState lockBoard() {
    LockState state = LockState::Busy;
    EXPECT_TRUE(files.tryLock("\\PRODOOR\\USERS", false, lock, state).ok());
    return state;
  }

  TempDrive drive;
  HostFileSystem files = drive.fileSystem();
  Handle lock = -1;
};

// Another process asks, as DOSBox-X does, whether it could take a classic write lock on a
// region of USERS: true when no lock stands in the way.
bool otherProcessCouldLock(const std::string& hostPath, const Region& region) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(hostPath.c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = region.start;
    probe.l_len = region.length;
    const bool free = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
    ::_exit(free ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(BoardLockByteTest, DosboxXFindsNoLockOnItsShareBytesWhileTheBoardIsLocked) {
  ASSERT_EQ(lockBoard(), LockState::Locked);
  const std::string users = drive.path("PRODOOR/USERS");
  for (const Region& region : ShareModeBytes) {
    EXPECT_TRUE(otherProcessCouldLock(users, region)) << region.what;
  }
  // Nor on any region a DOS program can lock: ProDoor's record locks go through.
  for (const Region& region : DosRegions) {
    EXPECT_TRUE(otherProcessCouldLock(users, region)) << region.what;
  }
  // The probe does see a lock where there is one: the board lock itself, beyond every DOS region.
  EXPECT_FALSE(otherProcessCouldLock(users, {"past every DOS region", 2 * FourGiB - 1, 0}));
  ASSERT_TRUE(files.unlock(lock).ok());
  EXPECT_TRUE(otherProcessCouldLock(users, {"the whole file", 0, 0}));
}

// Locks that DOS programs hold through an emulator, in either kind the emulators use: classic
// record locks of another process (DOSBox-X's share emulation and region locks) and locks of an
// open file description (dosemu2). None of them keeps the board lock from being had.
TEST_F(BoardLockByteTest, NoDosLockHoldsUpTheBoardLock) {
  const std::string users = drive.path("PRODOOR/USERS");
  std::vector<Region> held = ShareModeBytes;
  held.insert(held.end(), DosRegions.begin(), DosRegions.end());
  for (const Region& region : held) {
    SCOPED_TRACE(region.what);
    // dosemu2: an open-file-description lock of this process.
    const int fd = ::open(users.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = region.start;
    range.l_len = region.length;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &range), 0);
    EXPECT_EQ(lockBoard(), LockState::Locked);
    if (lock >= 0) {
      ASSERT_TRUE(files.unlock(lock).ok());
      lock = -1;
    }
    ::close(fd);

    // DOSBox-X: a classic lock held by another process until it is told to let go.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int heldFd = ::open(users.c_str(), O_RDWR);
      char byte = ::fcntl(heldFd, F_SETLK, &range) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(done[0], &byte, 1);
      ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(lockBoard(), LockState::Locked);
    if (lock >= 0) {
      ASSERT_TRUE(files.unlock(lock).ok());
      lock = -1;
    }
    (void)!::write(done[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    for (const int end : {ready[0], ready[1], done[0], done[1]}) {
      ::close(end);
    }
  }
}

}  // namespace
}  // namespace tandem::dos
