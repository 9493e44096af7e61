// The real tandem users convert-totals on a board whose users an earlier release of handoff
// wrote: it rewrites their totals, and check then finds none to name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// Runs the built binary as a child process against one temporary drive, in an order that matters:
// check must report the planted total before convert-totals removes it, and the later steps rely
// on that rewritten file.
const Bytes Ieee420 = {0, 0, 0, 0, 0, 0x40, 0x7A, 0x40};  // 420 KB
// The same amount in bytes, 420 * 1024 = 430080: exponent byte 0x93 gives 2^(0x93 - 0x80) = 2^19,
// and 0x52 with its implied top bit is 0xD2, so 210/256 * 524288 = 430080.
const Bytes Mbf430080 = {0, 0, 0, 0, 0, 0, 0x52, 0x93};

// The total is planted at 400 + 208, the downloads field of the second 400-byte record, so the
// board needs at least two users.
TEST(UsersTotalsProgramTest, ConvertsAndCheckNamesNoneAfter) {
  TempDrive drive;
  testing::writeConsistentBoard(drive);
  Bytes users = drive.read("PRODOOR/USERS");
  std::copy(Ieee420.begin(), Ieee420.end(), users.begin() + 400 + 208);
  drive.write("PRODOOR/USERS", users);
  const auto tandem = [&](std::vector<std::string> arguments) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.root();
    options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", "2"}};
    options.unset = {"TANDEM_PCBOARD_SYS", "TANDEM_RA"};
    options.arguments = std::move(arguments);
    return testing::runProgramBinary(testing::programPath("tandem"), options);
  };
  // Shows that check does print this phrase for the planted total; without it, the phrase's
  // absence after the conversion would prove nothing.
  EXPECT_NE(tandem({"check"}).output.find("as IEEE doubles of KB"), std::string::npos);
  const testing::ProgramResult converted = tandem({"users", "convert-totals"});
  EXPECT_EQ(converted.exitCode, 0) << converted.output;
  EXPECT_EQ(converted.output,
            "Rewrote 1 transfer total of 1 record of \\PRODOOR\\USERS (IEEE doubles of KB, as "
            "handoff wrote them before) as MBF doubles of the same amount in bytes, as ProDoor "
            "reads them.\n");
  // The buffer still holds the file as it was before the conversion, so with these eight bytes
  // patched the comparison also catches a change to any other byte.
  std::copy(Mbf430080.begin(), Mbf430080.end(), users.begin() + 400 + 208);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
  EXPECT_EQ(tandem({"check"}).output.find("as IEEE doubles of KB"), std::string::npos);
  const testing::ProgramResult help = tandem({"users", "convert-totals", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("MBF"), std::string::npos) << help.output;
  EXPECT_EQ(tandem({"users", "convert-totals", "extra"}).exitCode, 2);
}

}  // namespace
}  // namespace tandem::tool
