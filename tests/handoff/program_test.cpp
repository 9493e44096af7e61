// HANDOFF run as a batch file runs it: the real program on a temporary drive named by
// TANDEM_DRIVE, standard output redirected.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"
#include "support/tmux.h"

namespace tandem::handoff {
namespace {

using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;

const std::string Banner =
    "             TANDEM/286 - The Link Between RemoteAccess And ProDoor\r\n"
    "             Version 1.00 - May 19, 1990 - by the TANDEM developers\r\n"
    "                    Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n";

class HandoffProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  ProgramResult run() {
    ProgramOptions options;
    options.workingDirectory = drive.currentDirectory();
    options.environment = {{"TANDEM_DRIVE", drive.root()}};
    return testing::runProgramBinary(testing::programPath("handoff"), options);
  }
  TempDrive drive;
};

TEST_F(HandoffProgramTest, RedirectedRunHoldsTheProgramsLinesAlone) {
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.rfind(Banner + "Processing EXITINFO.BBS... CONFIG.RA...\r\n", 0), 0U)
      << result.output;
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
  EXPECT_NE(result.output.find("\r\nDone.\r\n\r\n"), std::string::npos) << result.output;
}

TEST_F(HandoffProgramTest, MissingFilesEndWithTheirExitCodes) {
  drive.remove("RA/CONFIG.RA");
  ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(result.output,
            Banner +
                "Processing EXITINFO.BBS... CONFIG.RA...\r\n\r\n"
                "       * * * CONFIG.RA is Missing!  Please Read the Documentation! * * *\r\n");
  drive.remove("RA/EXITINFO.BBS");
  result = run();
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.output,
            Banner +
                "Processing EXITINFO.BBS... \r\n"
                "      * * * EXITINFO.BBS is Missing!  Please Read the Documentation! * * *\r\n");
}

TEST_F(HandoffProgramTest, ShortExitInfoEndsWithTheReadErrorReport) {
  auto bytes = testing::exitInfoBytes(testing::sampleCaller());
  bytes.resize(475);
  drive.write("RA/EXITINFO.BBS", bytes);
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 100);
  ASSERT_EQ(result.output.rfind(Banner, 0), 0U) << result.output;
  EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()),
                               std::regex("Processing EXITINFO\\.BBS\\.\\.\\. Runtime error 100 at "
                                          "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << result.output;
  // The address is the same on every run.
  EXPECT_EQ(run().output, result.output);
}

// The drive the README's main job runs on holds the sample caller, as make-sample-drive writes it.
TEST(SampleDriveTest, HoldsTheSampleCallerAndBoard) {
  TempDrive shipped;
  const std::string folder = TANDEM_SAMPLE_DRIVE;
  std::ifstream exitInfo(folder + "/RA/EXITINFO.BBS", std::ios::binary);
  std::ifstream configRa(folder + "/RA/CONFIG.RA", std::ios::binary);
  const testing::Bytes exitInfoBytes((std::istreambuf_iterator<char>(exitInfo)), {});
  const testing::Bytes configRaBytes((std::istreambuf_iterator<char>(configRa)), {});
  EXPECT_EQ(exitInfoBytes, testing::exitInfoBytes(testing::sampleCaller(), 0));
  EXPECT_EQ(configRaBytes, testing::configRaBytes(testing::sampleConfig(), 0));
}

// On a terminal the screen is cleared first and the banner stands at the top, centred.
TEST_F(HandoffProgramTest, TerminalRunClearsTheScreen) {
  if (!testing::TmuxSession::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  testing::TmuxSession session("clear; printf 'old text'; " + testing::programPath("handoff"),
                               drive.currentDirectory(), {{"TANDEM_DRIVE", drive.root()}});
  ASSERT_EQ(session.waitForExit(), 0);
  const auto screen = session.screen();
  EXPECT_EQ(screen[0], "             TANDEM/286 - The Link Between RemoteAccess And ProDoor");
  EXPECT_EQ(screen[4], "Processing EXITINFO.BBS... CONFIG.RA...");
  for (const auto& row : screen) {
    EXPECT_EQ(row.find("old text"), std::string::npos);
  }
}

}  // namespace
}  // namespace tandem::handoff
