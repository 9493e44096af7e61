// A board that belongs to a plain user, as the README sets one up for the bbs user, run on by
// root now and then (tandem check || tandem reindex from a root shell, a set-up run with sudo):
// everything the programs made or replaced is that user's afterwards, and the user's own runs go
// on as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "board_fixture.h"
#include "common/remote_access.h"
#include "support/other_user.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::tool {
namespace {

using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;
namespace fs = std::filesystem;

// The user the board belongs to: the one the tests run programs as when not as root.
const unsigned BoardUser = static_cast<unsigned>(std::stoul(testing::OtherUserId));
const unsigned BoardGroup = BoardUser;

class BoardOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = testing::whyNoOtherUser()) {
      GTEST_SKIP() << *reason;
    }
    testing::writeWholeBoard(drive);
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), BoardUser, BoardGroup), 0) << entry.path();
    }
    ASSERT_EQ(::chown(drive.root().c_str(), BoardUser, BoardGroup), 0);
  }

  // program on the drive, in the folder given below the drive's root, for the caller named; as
  // the board's user or as root.
  ProgramResult run(const std::string& program, bool asBoardUser, const std::string& caller = "",
                    std::vector<std::string> arguments = {}, const std::string& folder = "RA",
                    const std::string& input = "") {
    if (!caller.empty()) {
      ExitInfo exitInfo = testing::sampleCaller();
      exitInfo.UserName = caller;
      drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(exitInfo));
      (void)::chown(drive.path("RA/EXITINFO.BBS").c_str(), BoardUser, BoardGroup);
    }
    ProgramOptions options;
    options.workingDirectory = drive.path(folder);
    options.environment = {{"TANDEM_DRIVE", drive.root()},
                           {"TANDEM_NODE", "1"},
                           {"TANDEM_PCBOARD_SYS", "\\NODE1\\PCBOARD.SYS"},
                           {"TANDEM_LOCK_TIMEOUT", "5"}};
    options.arguments = std::move(arguments);
    options.input = input;
    return asBoardUser ? testing::runAsOtherUser(testing::programPath(program), options)
                       : testing::runProgramBinary(testing::programPath(program), options);
  }

  // Every file and folder of the drive that is not the board user's.
  std::vector<std::string> notTheUsers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) != 0 || info.st_uid != BoardUser ||
          info.st_gid != BoardGroup) {
        found.push_back(fs::relative(entry.path(), drive.root()).string());
      }
    }
    return found;
  }

  TempDrive drive;
};

TEST_F(BoardOwnerTest, BoardStaysItsUsersAfterRunsAsRoot) {
  // The node's folder, its PCBOARD.DAT and the board's CNAMES made or replaced by a set-up run.
  ProgramResult result = run("seedconf", false, "", {}, "RA", "My BBS\n25\n1\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Every index file replaced.
  result = run("tandem", false, "", {"reindex"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // A new caller appended; a letter's index file written afresh and renamed into place; the node's
  // PCBOARD.SYS and its caller log made.
  drive.remove("PRODOOR/PCBNDX.A");
  for (const char* caller : {"New Caller", "Ann Archer"}) {
    result = run("handoff", false, caller);
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
  // Both lists replaced.
  for (const char* program : {"areagen", "newsgen"}) {
    result = run(program, false, "", {}, "PRODOOR/MAIN");
    ASSERT_EQ(result.exitCode, 0) << program << result.output;
  }
  // A user deleted and the user file packed, USERS.BAK kept; the node's who-is-online record
  // cleared.
  result = run("tandem", false, "", {"users", "delete", "--force", "--record", "2"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  result = run("tandem", false, "", {"users", "pack", "--all-nodes-offline", "--force"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(drive.exists("PRODOOR/USERS.BAK"));
  result = run("tandem", false, "", {"nodes", "--clear", "1"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(drive.exists("NODE1/PCBOARD.SYS"));
  EXPECT_TRUE(drive.exists("PRODOOR/CALLER1"));
  EXPECT_EQ(notTheUsers(), std::vector<std::string>{});

  // The board's user goes on with every program, and the check as root finds nothing to mend.
  for (const char* caller : {"Ann Archer", "Another New Caller", "New Caller"}) {
    result = run("handoff", true, caller);
    EXPECT_EQ(result.exitCode, 0) << caller << result.output;
  }
  EXPECT_EQ(run("midnite", true).exitCode, 0);
  EXPECT_EQ(run("tandem", true, "", {"reindex"}).exitCode, 0);
  for (const char* program : {"areagen", "newsgen"}) {
    EXPECT_EQ(run(program, true, "", {}, "PRODOOR/MAIN").exitCode, 0) << program;
  }
  EXPECT_EQ(run("seedconf", true, "", {}, "RA", "My BBS\n25\n1\n").exitCode, 0);
  result = run("tandem", false, "", {"check"});
  EXPECT_EQ(result.output.find("cannot write"), std::string::npos) << result.output;
  EXPECT_EQ(notTheUsers(), std::vector<std::string>{});
}

// The README's first-call steps for what only the sysop can make, the upload folders and the
// download log, run from a root shell leave them root's: the check names each, with the chown
// that mends it, and run as the board's user as the README has them, nothing.
TEST_F(BoardOwnerTest, FirstCallStepsFromARootShellAreNamed) {
  fs::remove_all(drive.path("PRODOOR/MAIN/UP"));
  fs::remove(drive.path("PRODOOR/DOWNLOAD.TXT"));
  const auto steps = [&](bool asBoardUser) {
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"/bin/mkdir", "-p", drive.path("PRODOOR/MAIN/UP/PRIVATE")},
          std::vector<std::string>{"/usr/bin/touch", drive.path("PRODOOR/DOWNLOAD.TXT")}}) {
      ProgramOptions options;
      options.arguments.assign(step.begin() + 1, step.end());
      const ProgramResult done = asBoardUser ? testing::runAsOtherUser(step[0], options)
                                             : testing::runProgramBinary(step[0], options);
      ASSERT_EQ(done.exitCode, 0) << done.output;
    }
  };
  ASSERT_NO_FATAL_FAILURE(steps(false));
  const ProgramResult root = run("tandem", false, "", {"check"});
  EXPECT_EQ(root.exitCode, 1) << root.output;
  const std::string user = std::to_string(BoardUser);
  for (const auto& [dosPath, file, cannot] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"\\PRODOOR\\DOWNLOAD.TXT", "PRODOOR/DOWNLOAD.TXT", "write it"},
           {"\\PRODOOR\\MAIN\\UP", "PRODOOR/MAIN/UP", "make files in it"},
           {"\\PRODOOR\\MAIN\\UP\\PRIVATE", "PRODOOR/MAIN/UP/PRIVATE", "make files in it"}}) {
    EXPECT_NE(root.output.find(dosPath + ": the board's owner "), std::string::npos)
        << dosPath << "\n"
        << root.output;
    EXPECT_NE(root.output.find(") cannot " + cannot + ", so the runs as "), std::string::npos);
    EXPECT_NE(root.output.find(" '" + drive.path(file) + "'\n"), std::string::npos) << file << "\n"
                                                                                    << root.output;
  }

  fs::remove_all(drive.path("PRODOOR/MAIN/UP"));
  fs::remove(drive.path("PRODOOR/DOWNLOAD.TXT"));
  ASSERT_NO_FATAL_FAILURE(steps(true));
  const ProgramResult clean = run("tandem", false, "", {"check"});
  EXPECT_EQ(clean.output.find("cannot"), std::string::npos) << clean.output;
  EXPECT_EQ(notTheUsers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandem::tool
