// PCBOARD.DAT's lines taken from CONFIG.RA and the password setting.
#include <gtest/gtest.h>

#include <climits>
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
  // Only the value 1 is expected to give "COM1:"; 0, 2 and 255 all give "COM2:".
  std::uint8_t comPort;
  std::int32_t portSpeed;
  // Set apart from nameBytes, because this byte alone decides how much of the name counts: length
  // 0 over the bytes "Sam" must give an empty line.
  std::uint8_t nameLength;
  std::string nameBytes;
  // Zero gives "-1" and the nonzero values 1 and 255 both give " 0", whose leading space is part
  // of the expected line.
  std::uint8_t line5Switch;
};

Bytes configRaOf(const Board& board) {
  ConfigRa config;
  config.ComPort = board.comPort;
  config.PortSpeed = board.portSpeed;
  config.Line5Switch = board.line5Switch;
  Bytes bytes = testing::configRaBytes(config);
  // The name's length byte sits at offset 1374 of the record and its characters start at 1375, so
  // a change to the record's layout before this point must move both numbers.
  bytes[1374] = board.nameLength;
  // The copy ignores the field's end: a 45-character name fills offsets 1375 to 1419, five bytes
  // more than the 40 characters expected back. A reader that trusted a length byte of 200 would
  // pick those up.
  std::copy(board.nameBytes.begin(), board.nameBytes.end(), bytes.begin() + 1375);
  return bytes;
}

// File lines 2, 3, 5, 52 and 53.
struct ComputedLines {
  std::string sysopName;
  std::string password;
  std::string line5;
  std::string comPort;
  std::string portSpeed;
};

TEST(PcbDatLinesTest, ComputedLinesFollowConfigRa) {
  const std::string name35 = "Bartholomew Q. Sysop-Fitzgerald III";  // 35 characters
  const std::string name45 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs";
  // The case below gives 35 as a literal length byte, so a name of another size would be cut short
  // or run on into the bytes after it.
  ASSERT_EQ(name35.size(), 35U);
  struct Case {
    const char* what;
    Board board;
    ComputedLines lines;
  };
  // Control characters are dropped after the length is applied: a CR and 39 letters use up a
  // length of 40, so 39 letters remain and no later one moves in. Bytes from 0x80 up, such as 0x82
  // and 0xE1, stay.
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
  for (const Case& c : cases) {
    // A new drive, machine and Seedconf for each case keep one case's lines from showing up in the
    // next.
    testing::TempDrive drive;
    testing::TestMachine machine(drive);
    drive.write("RA/CONFIG.RA", configRaOf(c.board));
    dos::VirtualScreen screen;
    Seedconf seedconf(machine.files, screen, "GLOWTREAD");
    // The load has to come before the fill, which takes the port, speed, name and switch from the
    // loaded record.
    ASSERT_EQ(machine.run([&] {
      seedconf.loadSetupConfig();
      seedconf.fillPcbDatLines();
    }),
              0)
        << c.what;
    const PcbDatLines& lines = seedconf.pcbDatLines;
    EXPECT_EQ(lines[1].view(), c.lines.sysopName) << c.what;
    EXPECT_EQ(lines[2].view(), c.lines.password) << c.what;
    EXPECT_EQ(lines[4].view(), c.lines.line5) << c.what;
    EXPECT_EQ(lines[51].view(), c.lines.comPort) << c.what;
    EXPECT_EQ(lines[52].view(), c.lines.portSpeed) << c.what;
  }
}

// The answers go in before the fill, so a fill that cleared or rewrote the whole array would fail
// here. No CONFIG.RA is loaded, since only these three entries are compared.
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

// An unset and an empty setting both give the default, and 45 characters are cut to 40. Control
// characters below the space are dropped, while 0x7F is kept.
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
    EXPECT_EQ(sysopPasswordFrom(c.setting).view(), c.password) << c.setting.value_or("(unset)");
  }
}

}  // namespace
}  // namespace tandem::seedconf
