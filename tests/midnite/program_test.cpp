// MIDNITE run as the daily event runs it: the real program on a temporary drive named by
// TANDEM_DRIVE, standard output redirected.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_binary.h"
#include "support/temp_drive.h"
#include "users_fixture.h"

namespace tandem::midnite {
namespace {

using testing::Bytes;
using testing::ProgramResult;
using testing::TempDrive;

const std::string Banner =
    "             MIDNITE - Zeros USERS DownloadK during your daily event\r\n"
    "                Version 1.00 - May 19, 1990 - by the TANDEM developers\r\n"
    "               Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n"
    "Verifying Existance of USERS File...\r\n"
    "\r\n";

class MidniteProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.makeDirectory("PRODOOR"); }
  // Standard output alone in output: the line that names a host file goes to standard error.
  ProgramResult run() {
    testing::ProgramOptions options;
    options.separateErrors = true;
    return testing::runOnDrive(drive, "midnite", options);
  }
  TempDrive drive;
};

TEST_F(MidniteProgramTest, SevenRecordsShowTwoDots) {
  const Bytes users = usersFile(7);
  drive.write("PRODOOR/USERS", users);
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, Banner + "Updating User File.....\r\n\r\nDone.\r\n\r\n");
  EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(users, 7));
}

TEST_F(MidniteProgramTest, MissingUsersFileEndsWithFiftyAndIsNotCreated) {
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 50);
  EXPECT_EQ(result.output, Banner + "Users File Does not exist!  Aborting Prematurely!\r\n");
  EXPECT_EQ(result.errors, "midnite: \\PRODOOR\\USERS is " + drive.path("PRODOOR/USERS") +
                               ": No such file or directory\n");
  EXPECT_TRUE(drive.list("PRODOOR").empty());
}

// Past PCBoard's 32767 records: a file written by another program may hold more, and every one of
// its records is still reset in its own place.
TEST_F(MidniteProgramTest, ResetsEveryRecordOfAFileBeyondThe16BitLimit) {
  constexpr std::size_t records = 32768;
  const Bytes users = usersFile(records);
  drive.write("PRODOOR/USERS", users);
  const ProgramResult result = run();
  // Compared whole but shown by its last lines only: the dots alone fill a screen.
  const std::string tail =
      result.output.substr(result.output.size() - std::min<std::size_t>(result.output.size(), 60));
  EXPECT_EQ(result.exitCode, 0) << tail;
  EXPECT_TRUE(result.output == Banner + "Updating User File..." + std::string(records / 3, '.') +
                                   "\r\n\r\nDone.\r\n\r\n")
      << tail;
  const Bytes after = drive.read("PRODOOR/USERS");
  ASSERT_EQ(after.size(), users.size());
  EXPECT_TRUE(after == withDownloadKCleared(users, records));
}

}  // namespace
}  // namespace tandem::midnite
