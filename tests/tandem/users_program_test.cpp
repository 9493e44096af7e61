// The real tandem users, as a sysop runs it on a board that the real HANDOFF built: the order the
// README gives (delete, then pack with every node down), its command line and exit codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/usernet.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::ProgramResult;
using testing::TempDrive;

// Runs the tandem binary with the drive's root as both working directory and TANDEM_DRIVE. The
// short lock timeout keeps a held lock from stalling the tests. An empty pcboardSys means no
// setting at all, not a setting with an empty value.
ProgramResult tandem(const TempDrive& drive, std::vector<std::string> arguments,
                     const std::string& pcboardSys = "") {
  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", "2"}};
  if (pcboardSys.empty()) {
    // Unset explicitly, so that a value in the shell that starts the tests can't add a node to the
    // board.
    options.unset = {"TANDEM_PCBOARD_SYS"};
  } else {
    options.environment.emplace_back("TANDEM_PCBOARD_SYS", pcboardSys);
  }
  options.arguments = std::move(arguments);
  return testing::runProgramBinary(testing::programPath("tandem"), options);
}

// Plays one caller's arrival: the name goes into EXITINFO.BBS and the real handoff does the rest.
// A name not yet in the index gets the next free record, so the order of the calls fixes the
// record numbers. Afterwards PRODOOR/PCBOARD.SYS names this caller until logOff overwrites it.
ProgramResult call(const TempDrive& drive, const std::string& name) {
  ExitInfo caller = testing::sampleCaller();
  caller.UserName = name;
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
  return testing::runOnDrive(drive, "handoff");
}

// PCBOARD.SYS as ProDoor leaves it at log-off.
void logOff(const TempDrive& drive) {
  Bytes record = testing::bytesOf("-1 0 0 0");
  record.resize(128, ' ');
  drive.write("PRODOOR/PCBOARD.SYS", record);
}

TEST(TandemUsersProgramTest, HelpNamesEveryOption) {
  TempDrive drive;
  const ProgramResult help = tandem(drive, {"--help"});
  EXPECT_NE(help.output.find("users"), std::string::npos);
  const std::vector<std::pair<std::vector<std::string>, std::vector<const char*>>> pages = {
      {{"users", "--help"}, {"--find", "--json", "delete", "pack", "list", "TANDEM_DRIVE"}},
      {{"users", "list", "--help"}, {"--find", "--json", "TANDEM_DRIVE", "tandem.env"}},
      {{"users", "delete", "--help"}, {"NAME", "--record", "--force", "TANDEM_PCBOARD_SYS"}},
      {{"users", "pack", "--help"}, {"--all-nodes-offline", "--force", "USERS.BAK"}},
  };
  for (const auto& [arguments, words] : pages) {
    const ProgramResult page = tandem(drive, arguments);
    EXPECT_EQ(page.exitCode, 0);
    for (const char* word : words) {
      EXPECT_NE(page.output.find(word), std::string::npos) << arguments[1] << ": " << word;
    }
  }
  // The first list spells out its type because a bare braced list gives the loop nothing to deduce
  // it from. The cases are a delete without a target, one with both a name and a number, record 0
  // where numbering starts at 1, an option without its value, and an unknown subcommand.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"users", "delete"},
                                                {"users", "delete", "Ann", "--record", "2"},
                                                {"users", "delete", "--record", "0"},
                                                {"users", "--find"},
                                                {"users", "purge"}}) {
    const ProgramResult result = tandem(drive, wrong);
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_FALSE(result.output.empty());
  }
  // Built by hand, since tandem() always sets TANDEM_DRIVE. The command itself is valid, so the
  // exit code 78 comes from the absent drive and stays distinct from the 2 of a wrong command
  // line.
  testing::ProgramOptions noDrive;
  noDrive.workingDirectory = drive.root();
  noDrive.unset = {"TANDEM_DRIVE"};
  noDrive.arguments = {"users"};
  EXPECT_EQ(testing::runProgramBinary(testing::programPath("tandem"), noDrive).exitCode, 78);
}

// A node whose folder stands deeper than the drive's root is found by TANDEM_PCBOARD_SYS, as the
// check finds it: its PCBOARD.SYS names a user, who may be online there.
TEST(TandemUsersProgramTest, NodeOfTheSettingIsAskedBeforeADeleteOrAPack) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  // These calls make records 1 to 4 in this order: Sam Sysop 1, Ann Archer 2, Bob Brown 3, Cy
  // Young 4.
  for (const char* name : {"Sam Sysop", "Ann Archer", "Bob Brown", "Cy Young"}) {
    ASSERT_EQ(call(drive, name).exitCode, 0);
  }
  logOff(drive);
  drive.makeDirectory("BBS");
  drive.makeDirectory("BBS/NODE2");
  // The second call makes a PCBOARD.SYS that names Cy Young at record 4. It is copied to node 2,
  // and the log-off then clears the one in PRODOOR, so node 2's file alone still names a user.
  ASSERT_EQ(call(drive, "Cy Young").exitCode, 0);
  drive.write("BBS/NODE2/PCBOARD.SYS", drive.read("PRODOOR/PCBOARD.SYS"));
  logOff(drive);
  const std::string setting = "\\BBS\\NODE2\\PCBOARD.SYS";

  EXPECT_EQ(tandem(drive, {"users", "delete", "Cy", "Young"}, setting).exitCode, 1);
  // Records are 400 bytes, so record 4 starts at 3 * 400 = 1200 and its deleted flag is at byte
  // 1424. It must still be N after the refusal.
  EXPECT_EQ(drive.read("PRODOOR/USERS").at(3 * 400 + 224), 'N');
  // Bob Brown is at no node, so his delete passes. His record 3 lies before Cy Young's, so a pack
  // would move record 4 to 3 while node 2's file still says 4.
  ASSERT_EQ(tandem(drive, {"users", "delete", "Bob", "Brown"}, setting).exitCode, 0);
  const auto before = drive.snapshot();
  const ProgramResult refused = tandem(drive, {"users", "pack", "--all-nodes-offline"}, setting);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("\\BBS\\NODE2\\PCBOARD.SYS: names record 4, \"CY YOUNG\", "
                                "which the pack renumbers"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(drive.snapshot(), before);
  // Without the setting no node stands there.
  const ProgramResult packed = tandem(drive, {"users", "pack", "--all-nodes-offline"});
  EXPECT_EQ(packed.exitCode, 0) << packed.output;
}

TEST(TandemUsersProgramTest, DeleteThenPackWithEveryNodeDown) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  // With the user file and these indexes gone, the calls below number their records from 1 again.
  for (const char* users : {"PRODOOR/USERS", "PRODOOR/PCBNDX.A", "PRODOOR/PCBNDX.S"}) {
    drive.remove(users);
  }
  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  for (const char* name : {"Sam Sysop", "Ann Archer", "Bob Brown", "Cy Young"}) {
    ASSERT_EQ(call(drive, name).exitCode, 0);
  }
  logOff(drive);

  // The name as the shell passes it, in words.
  const ProgramResult deleted = tandem(drive, {"users", "delete", "bob", "brown"});
  EXPECT_EQ(deleted.exitCode, 0) << deleted.output;
  EXPECT_NE(deleted.output.find("Record 3, \"BOB BROWN\", is marked deleted"), std::string::npos)
      << deleted.output;
  // Sam Sysop called first and so holds record 1, which delete refuses even when it is given by
  // number.
  const ProgramResult sysop = tandem(drive, {"users", "delete", "--record", "1"});
  EXPECT_EQ(sysop.exitCode, 1);
  EXPECT_NE(sysop.output.find("record 1 is the sysop's"), std::string::npos) << sysop.output;
  // By its number, a record marked already is finished off, its entry gone.
  const ProgramResult again = tandem(drive, {"users", "delete", "--record", "3"});
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("Record 3, \"BOB BROWN\", was marked deleted already"),
            std::string::npos)
      << again.output;
  const ProgramResult check = tandem(drive, {"check"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_NE(check.output.find("note: 1 record is marked deleted"), std::string::npos)
      << check.output;

  // The lower-case o matches SAM SYSOP, BOB BROWN and CY YOUNG but not ANN ARCHER. The matches
  // come in record order, so Bob Brown is at index 1, still listed though marked deleted.
  const ProgramResult listed = tandem(drive, {"users", "--json", "--find", "o"});
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  const nlohmann::json json = nlohmann::json::parse(listed.output);
  ASSERT_EQ(json["users"].size(), 3u);
  EXPECT_EQ(json["users"][1]["name"], "BOB BROWN");
  EXPECT_EQ(json["users"][1]["deleted"], true);
  // The list by its name too.
  EXPECT_EQ(tandem(drive, {"users", "list", "--json", "--find", "o"}).output, listed.output);
  EXPECT_EQ(tandem(drive, {"users", "list"}).output, tandem(drive, {"users"}).output);

  // Leaving out --all-nodes-offline is a command line error, exit 2. A board that isn't ready for
  // the pack gives 1, as below.
  EXPECT_EQ(tandem(drive, {"users", "pack"}).exitCode, 2);
  Usernet online;
  online.Nodes.resize(10);
  online.Nodes[0].Status = UsernetAvailable;
  online.Nodes[0].Name = "CY YOUNG";
  drive.write("PRODOOR/USERNET.XXX", encodeUsernet(online));
  const auto before = drive.snapshot();
  const ProgramResult refused = tandem(drive, {"users", "pack", "--all-nodes-offline"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("node 1 shows \"CY YOUNG\" (available)"), std::string::npos)
      << refused.output;
  EXPECT_EQ(drive.snapshot(), before);

  // Only the status changes and the name stays in the entry, so it is the status that decides
  // whether a node counts as online.
  online.Nodes[0].Status = UsernetNoCaller;
  drive.write("PRODOOR/USERNET.XXX", encodeUsernet(online));
  const ProgramResult packed = tandem(drive, {"users", "pack", "--all-nodes-offline"});
  EXPECT_EQ(packed.exitCode, 0) << packed.output;
  EXPECT_NE(packed.output.find("1 deleted record removed, 3 records now (4 before)"),
            std::string::npos)
      << packed.output;
  // The backup holds all four records from before the pack, 1600 bytes.
  EXPECT_EQ(drive.read("PRODOOR/USERS.BAK").size(), 4u * 400);
  EXPECT_EQ(tandem(drive, {"check"}).exitCode, 0);

  // Cy Young, once record 4, is found at record 3; Bob Brown is a new caller.
  const ProgramResult cy = call(drive, "Cy Young");
  EXPECT_NE(cy.output.find("  User Located in Index..."), std::string::npos) << cy.output;
  const ProgramResult bob = call(drive, "Bob Brown");
  EXPECT_NE(bob.output.find("  Adding User to Index..."), std::string::npos) << bob.output;
  // Three records were left after the pack, so Bob Brown's new one is record 4 and the file is
  // back at 1600 bytes. The indexes must agree: one entry for him at 4, with no trace of his old
  // 3, and Cy Young at 3.
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 4u * 400);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.B"), testing::indexFile({{4, "BOB BROWN"}}));
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.C"), testing::indexFile({{3, "CY YOUNG"}}));
}

}  // namespace
}  // namespace tandem::tool
