// The board lock as a door call takes it: on a drive without file locks the call goes on and says
// so, and on a new board the lock's own USERS file leaves the console and files as before.
#include "door_call_fixture.h"

namespace tandem::handoff {
namespace {

using BoardLockTest = DoorCallTest;

const std::string NoLocks = "This drive keeps no file locks: going on without the board lock.\r\n";

TEST_F(BoardLockTest, DriveWithoutLocksGoesOnAndSaysSo) {
  fresh().files.withoutLocks();
  EXPECT_EQ(run(), 0);
  EXPECT_NE(console().find("CONFIG.RA...\r\n" + NoLocks + "Verifying Existance of USERS File..."),
            std::string::npos)
      << console();
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 400U);
}

TEST_F(BoardLockTest, NewBoardLooksAsItDidWithoutTheLock) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(console().find("Waiting"), std::string::npos);
  EXPECT_NE(console().find("Verifying Existance of USERS File...\r\n\r\n"
                           "Searching Index File, PCBNDX.S\r\n"
                           "Bad or Missing USERS.NDX.  Creating a new one.\r\n"),
            std::string::npos)
      << console();
  EXPECT_NE(console().find("Bad or Missing USERS File, Creating a new one..."), std::string::npos);
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 400U);
}

// Without PRODOOR there is nothing to lock: the run fails where it always did, having made
// nothing.
TEST_F(BoardLockTest, MissingProdoorIsNotMadeByTheLock) {
  drive.remove("PRODOOR");
  EXPECT_EQ(run(), 3);
  EXPECT_TRUE(endsWithReport(3));
  EXPECT_FALSE(drive.exists("PRODOOR"));
}

}  // namespace
}  // namespace tandem::handoff
