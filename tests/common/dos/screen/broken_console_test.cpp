// Every program run with a console that cannot be written, as `areagen >/dev/full` or a batch
// file piping into a pager that has quit: the run ends with the report of the failed write and its
// exit code, whatever the run would have ended with, and the report goes to standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem {
namespace {

using testing::StandardOutput;
using testing::TempDrive;

TEST(BrokenConsoleTest, EveryProgramEndsWithTheReportOfTheFailedWrite) {
  if (::access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const auto withConfigRa = [](TempDrive& drive) {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  };
  struct Case {
    const char* what;
    const char* program;
    std::function<void(TempDrive&)> arrange;
    std::string input;
    std::function<void(const TempDrive&)> expect;
  };
  const std::vector<Case> cases = {
      {"areagen without DIRLST.BBS (its own code 2)", "areagen", [](TempDrive&) {}, "",
       [](const TempDrive& drive) { EXPECT_FALSE(drive.exists("RA/DIR.LST")); }},
      // The plain screen shows its page at the end: the list is built by then.
      {"areagen with a list", "areagen",
       [](TempDrive& drive) { drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n"); }, "",
       [](const TempDrive& drive) { EXPECT_EQ(drive.read("RA/DIR.LST").size(), 96U); }},
      {"newsgen without BLTLST.BBS (its own code 0)", "newsgen", [](TempDrive&) {}, "",
       [](const TempDrive& drive) { EXPECT_FALSE(drive.exists("RA/BLT.LST")); }},
      {"seedconf without CONFIG.RA (its own code 10)", "seedconf", [](TempDrive&) {}, "",
       [](const TempDrive& drive) { EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.DAT")); }},
      // The form's page is shown when the screen is cleared after the answers, before either
      // file is written.
      {"seedconf answered by a script", "seedconf", withConfigRa, "My BBS\n25\n1\n",
       [](const TempDrive& drive) { EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.DAT")); }},
      {"handoff", "handoff", [](TempDrive&) {}, "", [](const TempDrive&) {}},
      {"midnite", "midnite", [](TempDrive&) {}, "", [](const TempDrive&) {}},
  };
  const struct {
    const char* what;
    StandardOutput output;
    int code;
  } consoles[] = {
      {"full device", StandardOutput::FullDevice, 101},
      {"closed pipe", StandardOutput::ClosedPipe, 162},
  };
  for (const auto& console : consoles) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on a " + console.what);
      TempDrive drive;
      c.arrange(drive);
      testing::ProgramOptions options;
      options.input = c.input;
      options.standardOutput = console.output;
      const testing::ProgramResult result = testing::runOnDrive(drive, c.program, options);
      EXPECT_EQ(result.exitCode, console.code);
      EXPECT_TRUE(std::regex_match(result.output,
                                   std::regex("Runtime error " + std::to_string(console.code) +
                                              " at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
          << result.output;
      c.expect(drive);
    }
  }
}

}  // namespace
}  // namespace tandem
