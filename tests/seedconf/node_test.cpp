// Set-up runs for one node of a board of several: the node's PCBOARD.DAT beside its PCBOARD.SYS,
// the same file as a board without a network writes but for the network flag and the node
// number, one CNAMES for all nodes, and settings that name no node refused before anything is
// touched.
#include <gtest/gtest.h>

#include <optional>

#include "node_golden.h"
#include "seedconf/seedconf.h"
#include "support/ra_records.h"
#include "support/test_machine.h"

namespace tandem::seedconf {
namespace {

using testing::Bytes;
using testing::TempDrive;

const std::string Answers = "My BBS\r25\r1\r";

class SeedconfNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  int run(NodeSettings settings) {
    testing::TestMachine machine(drive);
    screen = std::make_unique<dos::VirtualScreen>(Answers);
    title.reset();
    screen->onReadKey = [&](const dos::VirtualScreen& s) {
      if (!title) {
        title = s.text(1);
      }
    };
    Seedconf seedconf(machine.files, *screen, "GLOWTREAD", std::move(settings));
    dos::CapturedOutput standardError;
    const int code =
        dos::runProgram("seedconf", standardError, machine.console, [&] { seedconf.run(); });
    calls = machine.files.calls();
    console = machine.text();
    errors = standardError.text();
    closing = seedconf.closingLines();
    return code;
  }

  TempDrive drive;
  std::unique_ptr<dos::VirtualScreen> screen;
  std::vector<testing::FaultyFileSystem::Call> calls;
  std::string console;
  std::string errors;                // what the run said on standard error
  std::optional<std::string> title;  // the form's first row, as the first question showed it
  std::vector<std::string> closing;  // the lines for standard error once the screen is done
};

// The form says which node it is for, as the same three questions come once per node; the lines
// afterwards say what was written for it.
TEST_F(SeedconfNodeTest, FormAndClosingLinesNameTheNode) {
  ASSERT_EQ(run({"3", "\\NODE3\\PCBOARD.SYS"}), 0) << console;
  EXPECT_EQ(title, std::string(29, ' ') + "ProDoor Information for node 3");
  EXPECT_EQ(closing,
            (std::vector<std::string>{"wrote \\NODE3\\PCBOARD.DAT for node 3",
                                      "wrote \\PRODOOR\\FSEC", "wrote \\PRODOOR\\UPSEC",
                                      "wrote \\PRODOOR\\CNAMES", "wrote \\PRODOOR\\USERNET.XXX"}));
  // Node 7 of the same board: the who-is-online file holds it already.
  ASSERT_EQ(run({"7", "\\NODE7\\PCBOARD.SYS"}), 0) << console;
  EXPECT_EQ(title, std::string(29, ' ') + "ProDoor Information for node 7");
  EXPECT_EQ(closing, (std::vector<std::string>{"wrote \\NODE7\\PCBOARD.DAT for node 7",
                                               "wrote \\PRODOOR\\CNAMES"}));
  // Without a node the title is the one of a board alone.
  ASSERT_EQ(run({}), 0) << console;
  EXPECT_EQ(title, std::string(29, ' ') + "ProDoor Information");
}

// The who-is-online file grown for a node past its count is named among the files written,
// whether it grew in place (node 12 of a file of 10) or was made over (node 17 of one of 16).
TEST_F(SeedconfNodeTest, ClosingLinesNameTheWhoIsOnlineFileGrown) {
  ASSERT_EQ(run({"3", "\\NODE3\\PCBOARD.SYS"}), 0) << console;
  for (const char* node : {"12", "17"}) {
    const std::string name = node;
    ASSERT_EQ(run({name, "\\NODE" + name + "\\PCBOARD.SYS"}), 0) << console;
    EXPECT_EQ(closing,
              (std::vector<std::string>{"wrote \\NODE" + name + "\\PCBOARD.DAT for node " + name,
                                        "wrote \\PRODOOR\\CNAMES", "wrote \\PRODOOR\\USERNET.XXX"}))
        << "node " << node;
  }
}

TEST_F(SeedconfNodeTest, NodePcboardDatGoesBesideTheNodesPcboardSys) {
  struct Case {
    NodeSettings settings;
    std::string pcboardDat;  // where it goes, on the host
    std::string node;        // line 91
  };
  for (const Case& c : std::vector<Case>{
           {{"3", "\\NODE3\\PCBOARD.SYS"}, "NODE3/PCBOARD.DAT", "3"},
           {{"12", "\\node12\\pcboard.sys"}, "NODE12/PCBOARD.DAT", "12"},
           {{"255", "\\NODES\\N255\\PCBOARD.SYS"}, "NODES/N255/PCBOARD.DAT", "255"},
           // Beside a PCBOARD.SYS in the current directory.
           {{"5", "PCBOARD.SYS"}, "RA/PCBOARD.DAT", "5"},
           // A node whose PCBOARD.SYS is the one in \PRODOOR.
           {{"2", std::nullopt}, "PRODOOR/PCBOARD.DAT", "2"},
           {{"2", ""}, "PRODOOR/PCBOARD.DAT", "2"},
       }) {
    SCOPED_TRACE(c.pcboardDat);
    drive.makeDirectory("NODES");
    ASSERT_EQ(run(c.settings), 0) << console;
    EXPECT_EQ(drive.readText(c.pcboardDat), testing::pcboardDatOfNode(c.node));
    // One CNAMES, in \PRODOOR, the same on every node.
    EXPECT_EQ(drive.read("PRODOOR/CNAMES"), testing::seedconfGolden("CNAMES"));
    if (c.pcboardDat != "PRODOOR/PCBOARD.DAT") {
      EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.DAT"));
    }
    EXPECT_TRUE(drive.exists("PRODOOR/MAIN"));
    drive.remove("PRODOOR");
    drive.remove("NODES");
    if (drive.exists(c.pcboardDat)) {
      drive.remove(c.pcboardDat);
    }
  }
}

// A node's folder is made as \PRODOOR is, so that the node's first door call can write its
// PCBOARD.SYS there; its parent is not.
TEST_F(SeedconfNodeTest, NodeFolderIsMadeButNotItsParent) {
  ASSERT_EQ(run({"2", "\\NODE2\\PCBOARD.SYS"}), 0) << console;
  EXPECT_TRUE(drive.exists("NODE2/PCBOARD.DAT"));
  EXPECT_EQ(run({"2", "\\BBS\\NODE2\\PCBOARD.SYS"}), 3);
  EXPECT_FALSE(drive.exists("BBS"));
}

// Without a node every byte is as a board without a network has it, wherever PCBOARD.SYS goes.
TEST_F(SeedconfNodeTest, WithoutANodeTheFilesAreThoseOfABoardWithoutANetwork) {
  for (const NodeSettings& settings :
       {NodeSettings{}, NodeSettings{"", std::nullopt}, NodeSettings{std::nullopt, "\\NODE2\\X"},
        NodeSettings{"", "C:\\not\\checked"}}) {
    ASSERT_EQ(run(settings), 0) << console;
    EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), testing::seedconfGolden("PCBOARD.DAT"));
    EXPECT_EQ(drive.read("PRODOOR/CNAMES"), testing::seedconfGolden("CNAMES"));
    EXPECT_EQ(drive.list(""), (std::vector<std::string>{"PRODOOR", "RA"}));
  }
}

TEST_F(SeedconfNodeTest, SettingThatNamesNoNodeIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    NodeSettings settings;
    std::string line;
    std::string why = {};  // standard error's line, when not the one of the setting's own value
  };
  const std::string badNode = "TANDEM_NODE must be a node number from 1 to 255.";
  const std::string badPath =
      "TANDEM_PCBOARD_SYS must name a file on this drive, as \\NODE2\\PCBOARD.SYS does.";
  const auto nodeWhy = [](const std::string& value) {
    return "seedconf: TANDEM_NODE is " + value +
           ", which is no node number: it must be a number from 1 to 255 in plain digits, as 2 "
           "is; nothing was touched\n";
  };
  const auto pathWhy = [](const std::string& value) {
    return "seedconf: TANDEM_PCBOARD_SYS is " + value +
           ", which names no PCBOARD.SYS on this drive: it must be a DOS path ending in "
           "PCBOARD.SYS, as \\NODE2\\PCBOARD.SYS is; nothing was touched\n";
  };
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/PCBOARD.DAT", "old settings\r\n");
  const auto before = drive.snapshot();
  for (const Case& c : std::vector<Case>{
           {{"0", std::nullopt}, badNode},
           {{"256", "\\NODE2\\PCBOARD.SYS"}, badNode},
           {{"02", std::nullopt}, badNode},
           {{" 2", std::nullopt}, badNode},
           {{"-2", std::nullopt}, badNode},
           {{"two", std::nullopt}, badNode},
           // A bad node is told first, whatever the path.
           {{"x", "C:\\NODE2\\PCBOARD.SYS"}, badNode},
           {{"2", "C:\\NODE2\\PCBOARD.SYS"}, badPath},
           {{"2", "..\\NODE2\\PCBOARD.SYS"}, badPath},
           {{"2", "\\NODE2\\"}, badPath},
           {{"2", "/tmp/PCBOARD.SYS"}, badPath},
           // Only a PCBOARD.SYS names the node's folder: PCBOARD.DAT would otherwise land beside
           // any file of the board the setting names.
           {{"2", "\\PRODOOR\\USERS"}, badPath},
           {{"2", "\\NODE2\\PCBOARD.DAT"}, badPath},
           {{"2", "\\NODE2\\PCBOARD.SYS\tX"}, badPath, pathWhy("\\NODE2\\PCBOARD.SYS?X")},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.settings.node) + " " +
                 ::testing::PrintToString(c.settings.pcboardSys));
    EXPECT_EQ(run(c.settings), 41);
    // Where the cursor was, on the screen as it was found, and nowhere else.
    EXPECT_EQ(screen->text(1), c.line);
    EXPECT_EQ(std::pair(screen->column(), screen->row()), std::pair(1, 2));
    EXPECT_EQ(screen->keysLeft(), Answers.size());
    EXPECT_EQ(console, "");
    EXPECT_TRUE(calls.empty()) << calls.size() << " calls";
    EXPECT_EQ(drive.snapshot(), before);
    // Standard error names the setting refused and the value it holds.
    EXPECT_EQ(errors, !c.why.empty()      ? c.why
                      : c.line == badNode ? nodeWhy(*c.settings.node)
                                          : pathWhy(*c.settings.pcboardSys));
  }
}

}  // namespace
}  // namespace tandem::seedconf
