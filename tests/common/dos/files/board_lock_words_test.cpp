// What a run that could not have the board lock says on standard error: that the lock stayed
// taken by another run and for how long, or that USERS was put in place by another program while
// the run held it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/dos/files/board_lock.h"
#include "common/dos/files/host_file_system.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::TempDrive;

class BoardLockWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", testing::Bytes(400, 'u'));
  }
  // The line on standard error of a run of body as tandemtest.
  std::string errorsOf(const std::function<void()>& body, int& code) {
    CapturedOutput output;
    Console console(output);
    CapturedOutput errors;
    code = runProgram("tandemtest", errors, console, body);
    return errors.text();
  }

  TempDrive drive;
  HostFileSystem files = drive.fileSystem();
};

TEST_F(BoardLockWordsTest, LockThatStaysTakenSaysHowLongTheRunWaited) {
  Handle held = -1;
  LockState state = LockState::Busy;
  ASSERT_TRUE(files.tryLock("\\PRODOOR\\USERS", false, held, state).ok());
  ASSERT_EQ(state, LockState::Locked);
  const std::string line =
      " (TANDEM_LOCK_TIMEOUT): a door call or another run still works on the board, or hangs; "
      "this run changed nothing\n";
  for (const auto& [wait, shown] :
       {std::pair{0, "0 seconds"}, {250, "250 ms"}, {1000, "1 second"}}) {
    SCOPED_TRACE(shown);
    HostFileSystem other = drive.fileSystem();
    CapturedOutput output;
    Console console(output);
    BoardLock lock(other, console);
    lock.setWait(std::chrono::milliseconds(wait));
    int code = 0;
    const std::string said = errorsOf([&] { (void)lock.acquire("\\PRODOOR\\USERS", false); }, code);
    EXPECT_EQ(code, 33);
    EXPECT_EQ(said,
              "tandemtest: the board lock on \\PRODOOR\\USERS stayed taken by another run for " +
                  std::string(shown) + line);
  }
  ASSERT_TRUE(files.unlock(held).ok());
}

TEST_F(BoardLockWordsTest, UsersReplacedWhileLockedSaysSo) {
  CapturedOutput output;
  Console console(output);
  BoardLock lock(files, console);
  int code = 0;
  const std::string said = errorsOf(
      [&] {
        ASSERT_EQ(lock.acquire("\\PRODOOR\\USERS", false), BoardLock::Outcome::Held);
        drive.write("PRODOOR/USERS.NEW", testing::Bytes(400, 'n'));
        std::filesystem::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
        lock.mustStillHold();
      },
      code);
  EXPECT_EQ(code, 33);
  EXPECT_EQ(said,
            "tandemtest: \\PRODOOR\\USERS: replaced by another file (a rename) since this run took "
            "the board lock on it: this run wrote no more, and the next run locks that one\n");
}

}  // namespace
}  // namespace tandem::dos
