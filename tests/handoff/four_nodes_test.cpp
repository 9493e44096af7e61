// A board of four nodes set up and called as the README sets it up: one drive, a folder per node
// with its PCBOARD.SYS and PCBOARD.DAT, SEEDCONF once per node, and each node's door calls, all
// with the real programs.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "pcboard_bytes.h"
#include "seedconf/node_golden.h"
#include "support/board_state.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;

ProgramResult runOnNode(const TempDrive& drive, const std::string& program, int node,
                        std::string input = {}, const std::string& nodeSetting = {}) {
  ProgramOptions options;
  options.workingDirectory = drive.path("RA" + std::to_string(node));
  options.input = std::move(input);
  options.environment = {{"TANDEM_DRIVE", drive.root()},
                         {"TANDEM_NODE", nodeSetting.empty() ? std::to_string(node) : nodeSetting},
                         {"TANDEM_PCBOARD_SYS", "\\NODE" + std::to_string(node) + "\\PCBOARD.SYS"},
                         {"TANDEM_LOCK_TIMEOUT", "60"}};
  return testing::runProgramBinary(testing::programPath(program), options);
}

void layOutRemoteAccess(const TempDrive& drive, int node, const std::string& caller) {
  const std::string ra = "RA" + std::to_string(node);
  if (!drive.exists(ra)) {
    drive.makeDirectory(ra);
  }
  ExitInfo exitInfo = testing::sampleCaller();
  exitInfo.UserName = caller;
  drive.write(ra + "/EXITINFO.BBS", testing::exitInfoBytes(exitInfo));
  drive.write(ra + "/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
}

// One CALLER entry of a door call by name, at whatever minute the host's clock gave.
std::string callerEntry(const std::string& name) {
  return "\\*{62}\r\n\\d\\d-\\d\\d-\\d{4} \\(\\d\\d:\\d\\d\\)  " + name +
         " Entered from Remote Access\r\n";
}

TEST(FourNodesTest, EachNodesProDoorGetsItsOwnNodeAndEachNodeItsOwnCallerLog) {
  TempDrive drive;
  constexpr int nodes = 4;
  for (int node = 1; node <= nodes; ++node) {
    layOutRemoteAccess(drive, node, "Caller Of Node" + std::to_string(node));
    const ProgramResult setUp = runOnNode(drive, "seedconf", node, "My BBS\n25\n1\n");
    ASSERT_EQ(setUp.exitCode, 0) << setUp.output;
  }
  // Each node's own PCBOARD.DAT, beside its PCBOARD.SYS; one CNAMES for the board.
  for (int node = 1; node <= nodes; ++node) {
    EXPECT_EQ(drive.readText("NODE" + std::to_string(node) + "/PCBOARD.DAT"),
              testing::pcboardDatOfNode(std::to_string(node)));
  }
  EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.DAT"));
  EXPECT_EQ(drive.readText("PRODOOR/CNAMES"), testing::textOf(testing::seedconfGolden("CNAMES")));

  // ProDoor on node 3 has logged a call of its own already.
  const std::string proDoorsEntry = "ProDoor's own entry for node 3\r\n";
  drive.write("PRODOOR/CALLER3", proDoorsEntry);

  // Two rounds of door calls on all four nodes at once.
  for (int round = 1; round <= 2; ++round) {
    std::vector<ProgramResult> results(nodes);
    std::vector<std::thread> calls;
    for (int node = 1; node <= nodes; ++node) {
      calls.emplace_back([&, node] {
        results[static_cast<std::size_t>(node - 1)] = runOnNode(drive, "handoff", node);
      });
    }
    for (std::thread& call : calls) {
      call.join();
    }
    for (int node = 1; node <= nodes; ++node) {
      const ProgramResult& result = results[static_cast<std::size_t>(node - 1)];
      ASSERT_EQ(result.exitCode, 0) << result.output;
      const Bytes pcboardSys = drive.read("NODE" + std::to_string(node) + "/PCBOARD.SYS");
      ASSERT_EQ(pcboardSys.size(), 128U);
      EXPECT_EQ(pcboardSys[111], node);
      std::string key = "CALLER OF NODE" + std::to_string(node);
      key.resize(25, ' ');
      EXPECT_EQ(testing::usersNameAt(drive, testing::pcboardSysRecordNumber(pcboardSys)), key);
    }
  }
  for (int node = 1; node <= nodes; ++node) {
    const std::string entry = callerEntry("Caller Of Node" + std::to_string(node));
    const std::string log = drive.readText("PRODOOR/CALLER" + std::to_string(node));
    EXPECT_TRUE(std::regex_match(log, std::regex((node == 3 ? proDoorsEntry : "") + entry + entry)))
        << log;
  }
  EXPECT_FALSE(drive.exists("PRODOOR/CALLER"));
  EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.SYS"));
  EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), std::size_t{nodes} * 400);
}

// Node 1's door batch file names node 2's PCBOARD.SYS, or a node's names the PCBOARD.SYS of a
// board without a network, or sets the node and forgets TANDEM_PCBOARD_SYS (the PCBOARD.SYS in
// \PRODOOR, beside which no PCBOARD.DAT stands): HANDOFF refuses before it writes anything, node
// 2's PCBOARD.SYS and USERS stay as they were, and standard error names both nodes, or the
// setting to add.
TEST(FourNodesTest, HandoffRefusesANodeMixUpBeforeAnythingIsWritten) {
  TempDrive drive;
  for (int node = 1; node <= 2; ++node) {
    layOutRemoteAccess(drive, node, "Caller Of Node" + std::to_string(node));
    ASSERT_EQ(runOnNode(drive, "seedconf", node, "My BBS\n25\n1\n").exitCode, 0);
    ASSERT_EQ(runOnNode(drive, "handoff", node).exitCode, 0);
  }
  // A PCBOARD.DAT of a board without a network, where a node's batch file points too.
  drive.makeDirectory("SINGLE");
  drive.write("SINGLE/PCBOARD.DAT", testing::seedconfGolden("PCBOARD.DAT"));
  drive.write("SINGLE/PCBOARD.SYS", Bytes(128, ' '));
  layOutRemoteAccess(drive, 1, "Someone Else");
  const auto before = drive.snapshot();
  struct Case {
    std::string node;
    std::string pcboardSys;
    std::string why;
  };
  const std::string written = "; nothing was written\n";
  for (const Case& c : std::vector<Case>{
           {"1", "\\NODE2\\PCBOARD.SYS",
            "handoff: TANDEM_NODE is 1, but \\NODE2\\PCBOARD.DAT beside \\NODE2\\PCBOARD.SYS "
            "(TANDEM_PCBOARD_SYS) is node 2: the ProDoor reading that PCBOARD.SYS would serve "
            "this caller as node 2's" +
                written},
           {"1", "\\node2\\pcboard.sys",
            "handoff: TANDEM_NODE is 1, but \\NODE2\\PCBOARD.DAT beside \\NODE2\\PCBOARD.SYS "
            "(TANDEM_PCBOARD_SYS) is node 2: the ProDoor reading that PCBOARD.SYS would serve "
            "this caller as node 2's" +
                written},
           {"2", "\\SINGLE\\PCBOARD.SYS",
            "handoff: TANDEM_NODE is 2, but \\SINGLE\\PCBOARD.DAT beside "
            "\\SINGLE\\PCBOARD.SYS (TANDEM_PCBOARD_SYS) runs no network (line 90 is \" 0\"): "
            "the ProDoor reading that PCBOARD.SYS is no node 2's" +
                written},
           {"2", "",
            "handoff: TANDEM_NODE is 2, but there is no \\PRODOOR\\PCBOARD.DAT beside "
            "\\PRODOOR\\PCBOARD.SYS: set TANDEM_PCBOARD_SYS to the node's own PCBOARD.SYS as "
            "well, as TANDEM_PCBOARD_SYS='\\NODE2\\PCBOARD.SYS' names it in the folder where "
            "seedconf wrote its PCBOARD.DAT" +
                written},
           {"3", "\\NODE3\\PCBOARD.SYS",
            "handoff: TANDEM_NODE is 3, but there is no \\NODE3\\PCBOARD.DAT beside "
            "\\NODE3\\PCBOARD.SYS (TANDEM_PCBOARD_SYS): run seedconf with the same TANDEM_NODE "
            "and TANDEM_PCBOARD_SYS to write the node's PCBOARD.DAT" +
                written},
       }) {
    SCOPED_TRACE(c.node + " " + c.pcboardSys);
    ProgramOptions options;
    options.workingDirectory = drive.path("RA1");
    options.environment = {{"TANDEM_DRIVE", drive.root()},
                           {"TANDEM_NODE", c.node},
                           {"TANDEM_PCBOARD_SYS", c.pcboardSys}};
    options.separateErrors = true;
    const ProgramResult result =
        testing::runProgramBinary(testing::programPath("handoff"), options);
    EXPECT_EQ(result.exitCode, 41);
    EXPECT_TRUE(result.output.ends_with(
        "\r\n\r\nTANDEM_NODE must be the node of the PCBOARD.DAT beside PCBOARD.SYS.\r\n"))
        << result.output;
    EXPECT_EQ(result.output.find("EXITINFO"), std::string::npos) << result.output;
    EXPECT_EQ(result.errors, c.why);
    EXPECT_EQ(drive.snapshot(), before);
  }
  // Set right, the same call goes through.
  EXPECT_EQ(runOnNode(drive, "handoff", 1).exitCode, 0);
}

TEST(FourNodesTest, HandoffRefusesANodeSettingBeforeAnythingIsTouched) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.makeDirectory("NODE1");
  drive.write("PRODOOR/USERS", testing::usersFile({"BOB OLD"}));
  layOutRemoteAccess(drive, 1, "Bob Old");
  const auto before = drive.snapshot();
  for (const std::string setting : {"0", "256", "01", "+1", "1 ", "one", "-1"}) {
    ProgramOptions options;
    options.workingDirectory = drive.path("RA1");
    options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_NODE", setting}};
    options.separateErrors = true;
    const ProgramResult result =
        testing::runProgramBinary(testing::programPath("handoff"), options);
    EXPECT_EQ(result.exitCode, 41) << setting;
    EXPECT_TRUE(
        result.output.ends_with("\r\n\r\nTANDEM_NODE must be a node number from 1 to "
                                "255.\r\n"))
        << result.output;
    EXPECT_EQ(result.errors, "handoff: TANDEM_NODE is " + setting +
                                 ", which is no node number: it must be a number from 1 to 255 "
                                 "in plain digits, as 2 is; nothing was touched\n");
    EXPECT_EQ(result.output.find("EXITINFO"), std::string::npos) << result.output;
    EXPECT_EQ(drive.snapshot(), before) << setting;
  }
}

// Without TANDEM_NODE the log is the one CALLER and PCBOARD.SYS has '1' at 111, as ever.
TEST(FourNodesTest, WithoutANodeTheDoorCallWritesAsABoardWithoutANetwork) {
  TempDrive drive;
  layOutRemoteAccess(drive, 1, "Bob New");
  drive.makeDirectory("PRODOOR");
  for (const bool empty : {false, true}) {
    ProgramOptions options;
    options.workingDirectory = drive.path("RA1");
    options.environment = {{"TANDEM_DRIVE", drive.root()}};
    if (empty) {
      options.environment.emplace_back("TANDEM_NODE", "");
    } else {
      options.unset = {"TANDEM_NODE"};
    }
    const ProgramResult result =
        testing::runProgramBinary(testing::programPath("handoff"), options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(drive.read("PRODOOR/PCBOARD.SYS")[111], '1');
  }
  const std::string log = drive.readText("PRODOOR/CALLER");
  EXPECT_TRUE(std::regex_match(log, std::regex(callerEntry("Bob New") + callerEntry("Bob New"))))
      << log;
  EXPECT_EQ(drive.list("PRODOOR").size(), 26U + 3);  // the index, USERS, PCBOARD.SYS, CALLER
}

}  // namespace
}  // namespace tandem::handoff
