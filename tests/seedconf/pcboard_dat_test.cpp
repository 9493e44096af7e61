// PCBOARD.DAT's lines taken from CONFIG.RA and the password setting.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "seedconf/seedconf.h"
#include "support/ra_records.h"
#include "support/test_machine.h"

namespace tandem::seedconf {
namespace {

using testing::Bytes;

// A CONFIG.RA record with the four fields that PCBOARD.DAT takes, the name as raw bytes so that a
// length byte beyond the field's capacity can be written.
struct Board {
  // 1 gives COM1:, while the other values tried here, 0, 2 and 255, give COM2:.
  std::uint8_t comPort;
  std::int32_t portSpeed;
  // Kept apart from nameBytes so that the two can disagree: 0 with "Sam" must give an empty name,
  // and 200 with 45 bytes must stop at the field's 40 characters.
  std::uint8_t nameLength;
  std::string nameBytes;
  std::uint8_t line5Switch;
};

// 2.x keeps the port in MODEM.RA, beside CONFIG.RA.
void layOut(const testing::TempDrive& drive, RaVersion version, const Board& board) {
  ConfigRa config;
  config.ComPort = board.comPort;
  config.PortSpeed = board.portSpeed;
  config.Line5Switch = board.line5Switch;
  Bytes bytes = testing::configRaBytesOf(version, config);
  // The name is patched into the finished record as a length byte at 1374 with the characters from
  // 1375 on, since going through ConfigRa would not allow a length that contradicts the text.
  bytes[1374] = board.nameLength;
  // All the name bytes are copied, whatever the length byte says. A name of 45 runs five bytes
  // past its 40-character field into what follows, and the buffer does not grow, so the record
  // must reach beyond that.
  std::copy(board.nameBytes.begin(), board.nameBytes.end(), bytes.begin() + 1375);
  drive.write("RA/CONFIG.RA", bytes);
  if (version == RaVersion::V2) {
    drive.write("RA/MODEM.RA", testing::modemRaBytes(ModemRa{board.comPort, board.portSpeed}));
  }
}

// File lines 2, 3, 5, 52 and 53.
struct ComputedLines {
  // Expected text without line ends. File line n is entry n - 1 of pcbDatLines, so these five are
  // compared with entries 1, 2, 4, 51 and 52.
  std::string sysopName;
  std::string password;
  std::string line5;
  std::string comPort;
  std::string portSpeed;
};

// Lays out a board, then runs only the loading and filling steps, without the form, and compares
// the five lines. The password is the one handed to the constructor, so it stays GLOWTREAD in each
// case.
TEST(PcbDatLinesTest, ComputedLinesFollowConfigRa) {
  const std::string name35 = "Bartholomew Q. Sysop-Fitzgerald III";  // 35 characters
  // 26 capitals and 19 small letters, five more than the name field holds; cut to 40 it ends in
  // "n".
  const std::string name45 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs";
  ASSERT_EQ(name35.size(), 35U);
  struct Case {
    const char* what;
    Board board;
    ComputedLines lines;
  };
  // Each case changes one thing from a plain board of COM1:, 2400, "Sam" and switch 0, so a
  // failure points at one field. Control characters are dropped without refilling the name: a CR
  // and 39 letters fill the field's 40 bytes and leave 39.
  const std::vector<Case> cases = {
      {"COM port 1", {1, 2400, 3, "Sam", 0}, {"Sam", "GLOWTREAD", "-1", "COM1:", "2400"}},
      {"COM port 0", {0, 2400, 3, "Sam", 0}, {"Sam", "GLOWTREAD", "-1", "COM2:", "2400"}},
      {"COM port 2", {2, 2400, 3, "Sam", 0}, {"Sam", "GLOWTREAD", "-1", "COM2:", "2400"}},
      {"COM port 255", {255, 2400, 3, "Sam", 0}, {"Sam", "GLOWTREAD", "-1", "COM2:", "2400"}},
      {"speed 0", {1, 0, 3, "Sam", 0}, {"Sam", "GLOWTREAD", "-1", "COM1:", "0"}},
      {"speed -1", {1, -1, 3, "Sam", 0}, {"Sam", "GLOWTREAD", "-1", "COM1:", "-1"}},
      {"lowest speed",
       {1, INT32_MIN, 3, "Sam", 0},
       {"Sam", "GLOWTREAD", "-1", "COM1:", "-2147483648"}},
      {"highest speed",
       {1, INT32_MAX, 3, "Sam", 0},
       {"Sam", "GLOWTREAD", "-1", "COM1:", "2147483647"}},
      {"line-5 switch 1", {1, 2400, 3, "Sam", 1}, {"Sam", "GLOWTREAD", " 0", "COM1:", "2400"}},
      {"line-5 switch 255", {1, 2400, 3, "Sam", 255}, {"Sam", "GLOWTREAD", " 0", "COM1:", "2400"}},
      {"name of 35", {1, 2400, 35, name35, 0}, {name35, "GLOWTREAD", "-1", "COM1:", "2400"}},
      {"empty name", {1, 2400, 0, "Sam", 0}, {"", "GLOWTREAD", "-1", "COM1:", "2400"}},
      {"length byte beyond the field",
       {1, 2400, 200, name45, 0},
       {name45.substr(0, 40), "GLOWTREAD", "-1", "COM1:", "2400"}},
      // Line ends, a Ctrl-Z or a tab from a damaged CONFIG.RA would break the line apart.
      {"name with a line end",
       {1, 2400, 10, "Sam\r\nSysop", 0},
       {"SamSysop", "GLOWTREAD", "-1", "COM1:", "2400"}},
      {"name with a lone LF, a tab and a Ctrl-Z",
       {1, 2400, 9, "\tSam\nS\x1aop", 0},
       {"SamSop", "GLOWTREAD", "-1", "COM1:", "2400"}},
      {"name of 40 with a CR",
       {1, 2400, 40, std::string("\r").append(name45, 0, 39), 0},
       {name45.substr(0, 39), "GLOWTREAD", "-1", "COM1:", "2400"}},
      {"name of code page 437 letters",
       {1, 2400, 6, "Ren\x82 \xe1", 0},
       {"Ren\x82 \xe1", "GLOWTREAD", "-1", "COM1:", "2400"}},
  };
  // The same lines from either layout of CONFIG.RA.
  for (const RaVersion version : {RaVersion::V1, RaVersion::V2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (version == RaVersion::V2 ? ", 2.x" : ", 1.x"));
      // A new drive for each pass, so that no CONFIG.RA or MODEM.RA is left from the case before.
      testing::TempDrive drive;
      testing::TestMachine machine(drive);
      layOut(drive, version, c.board);
      dos::VirtualScreen screen;
      Seedconf seedconf(machine.files, screen, "GLOWTREAD");
      // Loading comes first, as the lines are filled from the configuration it reads. The result
      // is the exit code, and anything but 0 stops the test before lines that were never filled
      // are compared.
      ASSERT_EQ(machine.run([&] {
        seedconf.loadSetupConfig();
        seedconf.fillPcbDatLines();
      }),
                0);
      const PcbDatLines& lines = seedconf.pcbDatLines;
      EXPECT_EQ(lines[1].view(), c.lines.sysopName);
      EXPECT_EQ(lines[2].view(), c.lines.password);
      EXPECT_EQ(lines[4].view(), c.lines.line5);
      EXPECT_EQ(lines[51].view(), c.lines.comPort);
      EXPECT_EQ(lines[52].view(), c.lines.portSpeed);
      // The 2.x passes have a MODEM.RA beside CONFIG.RA, so neither layout has a missing port to
      // report.
      EXPECT_TRUE(seedconf.notices.empty());
    }
  }
}

// A 2.x board keeps its port in MODEM.RA, in the current folder or else in the system folder
// that TANDEM_RA names, as CONFIG.RA. Without one to read, PCBOARD.DAT names no port, in
// PCBoard's word for none, and a notice says why: never a port taken from CONFIG.RA's obsolete
// bytes.
TEST(PcbDatLinesTest, SecondLayoutPortComesFromModemRa) {
  // The end shared by both notices; the cases put in front of it which folders were searched.
  const std::string tail =
      ": CONFIG.RA is RemoteAccess 2.x's, which keeps the COM port and its speed in MODEM.RA, so "
      "PCBOARD.DAT names no port (NONE, at speed 0); put RemoteAccess's MODEM.RA beside the "
      "node's EXITINFO.BBS or in its system folder";
  struct Case {
    const char* what;
    std::function<void(const testing::TempDrive&)> layOut;
    // The value of TANDEM_RA, with nullopt for unset. The cases write it with and without the
    // drive letter and the closing backslash, and all mean the same folder.
    std::optional<std::string> setting;
    std::string comPort;
    std::string portSpeed;
    std::vector<std::string> notices;
  };
  ConfigRa config = testing::sampleConfig();
  config.ComPort = 1;  // where 1.x has it: never read from 2.x's file
  const Bytes v2 = testing::configRaV2Bytes(config, 1);
  // Port 2 differs from the 1 set in the config above, so COM2: can only have come from this file.
  const Bytes modem = testing::modemRaBytes(ModemRa{2, 57600});
  const std::vector<Case> cases = {
      {"beside",
       [&](const auto& d) {
         d.write("RA/CONFIG.RA", v2);
         d.write("RA/MODEM.RA", modem);
       },
       std::nullopt,
       "COM2:",
       "57600",
       {}},
      {"both in the system folder",
       [&](const auto& d) {
         d.remove("RA/CONFIG.RA");
         d.write("RASYS/CONFIG.RA", v2);
         d.write("RASYS/MODEM.RA", modem);
       },
       "\\RASYS\\",
       "COM2:",
       "57600",
       {}},
      {"the node's own MODEM.RA first",
       [&](const auto& d) {
         // The two MODEM.RA files disagree: if the system folder won, the lines would be COM1: and
         // 300.
         d.write("RA/CONFIG.RA", v2);
         d.write("RA/MODEM.RA", modem);
         d.write("RASYS/MODEM.RA", testing::modemRaBytes(ModemRa{1, 300}));
       },
       "C:\\RASYS",
       "COM2:",
       "57600",
       {}},
      {"no MODEM.RA",
       [&](const auto& d) { d.write("RA/CONFIG.RA", v2); },
       std::nullopt,
       "NONE",
       "0",
       {"no MODEM.RA in the current folder" + tail}},
      {"no MODEM.RA in either folder",
       [&](const auto& d) { d.write("RA/CONFIG.RA", v2); },
       "C:\\RASYS\\",
       "NONE",
       "0",
       {"no MODEM.RA in the current folder or in \\RASYS (TANDEM_RA)" + tail}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDrive drive;
    // Made for every case, so that the last one finds a folder that exists but holds no MODEM.RA.
    drive.makeDirectory("RASYS");
    c.layOut(drive);
    testing::TestMachine machine(drive);
    dos::VirtualScreen screen;
    Seedconf seedconf(machine.files, screen, "GLOWTREAD", {}, c.setting);
    ASSERT_EQ(machine.run([&] {
      // The folder must be settled before loading, which looks there for what the current folder
      // lacks.
      seedconf.chooseRemoteAccessFolder();
      seedconf.loadSetupConfig();
      seedconf.fillPcbDatLines();
    }),
              0);
    EXPECT_EQ(seedconf.pcbDatLines[51].view(), c.comPort);
    EXPECT_EQ(seedconf.pcbDatLines[52].view(), c.portSpeed);
    // The sysop's name still comes from CONFIG.RA when no port can be read.
    EXPECT_EQ(seedconf.pcbDatLines[1].view(), "Sam Sysop");
    EXPECT_EQ(seedconf.notices, c.notices);
  }
}

// Filling must write only the computed entries. The three answers are set beforehand, so that an
// overwrite would show, and no configuration is loaded because only the answers are checked.
TEST(PcbDatLinesTest, FillLeavesTheAnswersAlone) {
  testing::TempDrive drive;
  testing::TestMachine machine(drive);
  dos::VirtualScreen screen;
  Seedconf seedconf(machine.files, screen, "GLOWTREAD");
  seedconf.pcbDatLines[BbsNameEntry] = "Board";
  seedconf.pcbDatLines[MaxMessageLinesEntry] = "99";
  seedconf.pcbDatLines[PrinterPortEntry] = "-1";
  seedconf.fillPcbDatLines();
  EXPECT_EQ(seedconf.pcbDatLines[BbsNameEntry].view(), "Board");
  EXPECT_EQ(seedconf.pcbDatLines[MaxMessageLinesEntry].view(), "99");
  EXPECT_EQ(seedconf.pcbDatLines[PrinterPortEntry].view(), "-1");
}

// An empty setting counts as unset. A longer one is cut to 40 characters, so 45 become 40; CR, LF,
// tab and Ctrl-Z are dropped, while spaces, dollar signs and code 7F stay.
TEST(SysopPasswordTest, ComesFromTheSettingOrTheDefault) {
  struct Case {
    std::optional<std::string> setting;
    std::string password;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, "GLOWTREAD"},
           {"", "GLOWTREAD"},
           {"Secret", "Secret"},
           {"with spaces and $ign$", "with spaces and $ign$"},
           {std::string(45, 'p'), std::string(40, 'p')},
           // A line end would split line 3 and move every later line of the file.
           {"AB\r\nCD", "ABCD"},
           {"\x1a\tX\x7f", "X\x7f"},
       }) {
    // The message tells an unset value from an empty one, which both expect the same password.
    EXPECT_EQ(sysopPasswordFrom(c.setting).view(), c.password) << c.setting.value_or("(unset)");
  }
}

}  // namespace
}  // namespace tandem::seedconf
