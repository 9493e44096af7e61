// A door call on one node of a board with a network: the CALLER log ProDoor keeps for that node
// and the node's number in PCBOARD.SYS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door_call_fixture.h"
#include "handoff/exit_codes.h"
#include "handoff/handoff.h"
#include "handoff/pcboard_sys.h"
#include "support/ra_records.h"
#include "support/setting.h"

namespace tandem::handoff {
namespace {

TEST(CallerLogPathTest, NodeNumberIsAppendedAsDosOpensTheName) {
  EXPECT_EQ(callerLogPath(std::nullopt), "\\PRODOOR\\CALLER");
  for (const auto& [node, path] :
       {std::pair{1, "\\PRODOOR\\CALLER1"},
        {3, "\\PRODOOR\\CALLER3"},
        {42, "\\PRODOOR\\CALLER42"},
        {99, "\\PRODOOR\\CALLER99"},
        // Nine characters: DOS keeps eight, as it does of ProDoor's name for the same log.
        {100, "\\PRODOOR\\CALLER10"},
        {125, "\\PRODOOR\\CALLER12"},
        {255, "\\PRODOOR\\CALLER25"}}) {
    EXPECT_EQ(callerLogPath(static_cast<std::uint8_t>(node)), path) << node;
  }
}

RecordBytes<PcbSysRecordSize> pcbSysBytes(std::optional<std::uint8_t> node) {
  RecordBytes<PcbSysRecordSize> bytes{};
  encodePcbSys(buildPcbSys(testing::sampleCaller(), testing::sampleConfig(), 7, node), bytes);
  return bytes;
}

// Offset 111 holds the node as one binary byte; every other byte is the one of a board without
// a network, where it holds the character '1'.
TEST(PcbSysNodeTest, NodeNumberIsOneBinaryByteAtOffset111) {
  const auto without = pcbSysBytes(std::nullopt);
  EXPECT_EQ(without[111], '1');
  for (const int node : {1, 2, 9, 10, 49, 200, 255}) {
    const auto with = pcbSysBytes(static_cast<std::uint8_t>(node));
    EXPECT_EQ(with[111], node);
    for (std::size_t i = 0; i < PcbSysRecordSize; ++i) {
      if (i != 111) {
        EXPECT_EQ(with[i], without[i]) << "offset " << i;
      }
    }
  }
}

using testing::Setting;

// A PCBOARD.DAT whose file lines 90 and 91 read flag and number; the other lines are left to
// filler, which ends the text early when it holds a Ctrl-Z.
std::string pcboardDat(const std::string& flag, const std::string& number, std::size_t lines = 150,
                       const std::string& filler = "x") {
  std::string text;
  for (std::size_t n = 1; n <= lines; ++n) {
    text += (n == 90 ? flag : n == 91 ? number : filler) + "\r\n";
  }
  return text;
}

class NodeMixUpTest : public DoorCallTest {};

// TANDEM_NODE=1 with the PCBOARD.SYS of a folder whose PCBOARD.DAT is node 2's, or of no
// network, or of no PCBOARD.DAT at all: refused with 41 before anything is written. What says
// nothing of a node (one unreadable, one cut short, a flag or number of no meaning) is no
// reason.
TEST_F(NodeMixUpTest, PcboardDatOfAnotherNodeIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const testing::TempDrive&)> layOut;
    int code;
  };
  const std::vector<Case> cases = {
      {"node 2's", [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "2")); },
       NodeMixedUp},
      {"node 2's, spaced",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", " 2 ")); }, NodeMixedUp},
      {"no network", [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat(" 0", "1")); },
       NodeMixedUp},
      {"node 1's", [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "1")); },
       Complete},
      {"node 255's", [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "255")); },
       NodeMixedUp},
      {"a number of four digits",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "0002")); }, Complete},
      {"missing", [](const auto&) {}, NodeMixedUp},
      {"a folder", [](const auto& d) { d.makeDirectory("NODE2/PCBOARD.DAT"); }, NodeMixedUp},
      {"read-only",
       [](const auto& d) {
         d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "1"));
         d.setReadOnly("NODE2/PCBOARD.DAT");
       },
       Complete},
      {"flag of no meaning",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("1", "2")); }, Complete},
      {"number of no meaning",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "two")); }, Complete},
      {"number out of range",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "256")); }, Complete},
      {"cut short before line 91",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "2", 90)); }, Complete},
      {"ended by a Ctrl-Z before line 90",
       [](const auto& d) { d.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "2", 150, "\x1a")); },
       Complete},
  };
  const Setting node("TANDEM_NODE", "1");
  const Setting pcboardSys("TANDEM_PCBOARD_SYS", "\\NODE2\\PCBOARD.SYS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.remove("NODE2");
    drive.makeDirectory("NODE2");
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    c.layOut(drive);
    const auto before = drive.snapshot();
    EXPECT_EQ(run(), c.code) << console();
    if (c.code == NodeMixedUp) {
      EXPECT_TRUE(console().ends_with(
          "\r\nTANDEM_NODE must be the node of the PCBOARD.DAT beside PCBOARD.SYS.\r\n"))
          << console();
      EXPECT_FALSE(touched("EXITINFO"));
      EXPECT_EQ(drive.snapshot(), before);
    } else {
      EXPECT_TRUE(drive.exists("NODE2/PCBOARD.SYS"));
    }
  }
}

// Standard error says which setting holds which value and why the run refuses it.
TEST_F(NodeMixUpTest, RefusalSaysWhichSettingHoldsWhatOnStandardError) {
  drive.makeDirectory("NODE2");
  drive.write("NODE2/PCBOARD.DAT", pcboardDat("-1", "2"));
  drive.write("PRODOOR/PCBOARD.DAT", pcboardDat(" 0", "1"));
  struct Case {
    std::string node;
    std::string pcboardSys;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"1", "\\node2\\pcboard.sys",
       "handoff: TANDEM_NODE is 1, but \\NODE2\\PCBOARD.DAT beside \\NODE2\\PCBOARD.SYS "
       "(TANDEM_PCBOARD_SYS) is node 2: the ProDoor reading that PCBOARD.SYS would serve this "
       "caller as node 2's; nothing was written\n"},
      {"3", "",
       "handoff: TANDEM_NODE is 3, but \\PRODOOR\\PCBOARD.DAT beside \\PRODOOR\\PCBOARD.SYS "
       "runs no network (line 90 is \" 0\"): the ProDoor reading that PCBOARD.SYS is no node "
       "3's; nothing was written\n"},
      // Not even the node's folder is there.
      {"4", "\\NODE4\\PCBOARD.SYS",
       "handoff: TANDEM_NODE is 4, but there is no \\NODE4\\PCBOARD.DAT beside "
       "\\NODE4\\PCBOARD.SYS (TANDEM_PCBOARD_SYS): run seedconf with the same TANDEM_NODE and "
       "TANDEM_PCBOARD_SYS to write the node's PCBOARD.DAT; nothing was written\n"},
      {"03", "\\NODE2\\PCBOARD.SYS",
       "handoff: TANDEM_NODE is 03, which is no node number: it must be a number from 1 to 255 "
       "in plain digits, as 2 is; nothing was touched\n"},
      {"2", "\\NODE2\\USERS",
       "handoff: TANDEM_PCBOARD_SYS is \\NODE2\\USERS, which names no PCBOARD.SYS on this "
       "drive: it must be a DOS path ending in PCBOARD.SYS, as \\NODE2\\PCBOARD.SYS is; "
       "nothing was touched\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node + " " + c.pcboardSys);
    const Setting node("TANDEM_NODE", c.node);
    const Setting pcboardSys("TANDEM_PCBOARD_SYS", c.pcboardSys);
    testing::TestMachine& door = fresh();
    dos::CapturedOutput errors;
    EXPECT_EQ(dos::runProgram("handoff", errors, door.console, [&] { handoff->run(); }), 41);
    EXPECT_EQ(errors.text(), c.said);
  }
}

// Without a node nothing is asked of PCBOARD.DAT: a board without a network is as it ever was.
TEST_F(NodeMixUpTest, WithoutANodePcboardDatIsNotRead) {
  drive.write("PRODOOR/PCBOARD.DAT", pcboardDat("-1", "2"));
  EXPECT_EQ(run(), Complete) << console();
  EXPECT_FALSE(touched("PCBOARD.DAT"));
}

}  // namespace
}  // namespace tandem::handoff
