// The set-up form and its prompt editor on the virtual screen, looked at every time the program
// waits for a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dos/run/break.h"
#include "seedconf/seedconf.h"
#include "support/ra_records.h"
#include "support/test_machine.h"

namespace tandem::seedconf {
namespace {

using dos::ScreenGrid;
using dos::VirtualScreen;

// One byte makes one screen cell here, so the sizes of strings built from it can be counted as
// columns.
const std::string Fill = "\xB0";

std::string fill(int cells) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    text += Fill;
  }
  return text;
}

// A screen row of 80 cells: text placed from a column, blanks elsewhere.
struct Placed {
  // Counted from 1 like the screen's own columns, so column 3 is index 2 of the row string.
  int column;
  std::string text;
};
// A part overwrites as many blanks as it is long, which keeps the row at 80 cells as long as the
// part ends by column 80. A longer part would make the string outgrow the row, and no comparison
// with a screen row could match.
std::string row(const std::vector<Placed>& parts) {
  std::string cells(80, ' ');
  for (const Placed& part : parts) {
    cells.replace(static_cast<std::size_t>(part.column - 1), part.text.size(), part.text);
  }
  return cells;
}

// What the screen showed while the program waited for a key.
struct Wait {
  // Held by value, so a later key that changes the screen leaves the picture of this wait alone.
  ScreenGrid grid;
  int column;
  int row;
  int tones;
};

// SetUp hooks the screen so that a wait is recorded before the key it waits for is taken: waits[n]
// shows the form after n keys. The tests index waits by counting the keys typed.
class SeedconfFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    screen.onReadKey = [&](const VirtualScreen& s) {
      waits.push_back({s.grid(), s.column(), s.row(), s.tones()});
    };
  }
  // The break state is not a member of this fixture, so a test that ends by Ctrl-Break would
  // otherwise leave it to the next one.
  void TearDown() override { dos::clearBreak(); }

  // The screen as a whole, row by row, against the rows expected (unlisted rows blank).
  static void expectScreen(const ScreenGrid& grid,
                           const std::vector<std::pair<int, std::string>>& rows,
                           const std::string& when) {
    // Going over the whole grid, not just the listed rows, makes stray text on any other row fail
    // too.
    for (int r = 1; r <= ScreenGrid::Rows; ++r) {
      std::string expected(80, ' ');
      for (const auto& [number, text] : rows) {
        if (number == r) {
          expected = text;
        }
      }
      EXPECT_EQ(grid.rowText(r), expected) << when << ", row " << r;
    }
  }

  // The order of these members matters: machine is built on drive, and seedconf on machine.files
  // and screen, so those must be declared first.
  testing::TempDrive drive;
  testing::TestMachine machine{drive};
  VirtualScreen screen;
  Seedconf seedconf{machine.files, screen, "GLOWTREAD"};
  std::vector<Wait> waits;
};

const std::string TitleRow = row({{30, "ProDoor Information"}});
const std::string NameRow =
    row({{11, "SEEDCONF - Makes PCBOARD.DAT File for Prodoor/RemoteAccess"}});
const std::string VersionRow = row({{7, "Version 1.00 - May 19, 1990 - by the TANDEM developers"}});

TEST_F(SeedconfFormTest, EachPromptAppearsInItsTurnAtItsPlace) {
  screen.type("My BBS\r25\r1\r");
  ASSERT_EQ(machine.run([&] { seedconf.showSetupForm(); }), 0);
  // One wait for each key: six letters and Enter, two digits and Enter, one digit and Enter, 7 + 3
  // + 2 = 12.
  ASSERT_EQ(waits.size(), 12U);

  const Wait& atName = waits[0];
  expectScreen(
      atName.grid,
      {{1, TitleRow}, {4, row({{3, "BBS Name: " + fill(35)}})}, {22, NameRow}, {23, VersionRow}},
      "at BBS Name");
  // The prompt starts at column 3 and "BBS Name: " takes ten cells, so the field starts at 13.
  EXPECT_EQ(std::pair(atName.column, atName.row), std::pair(13, 4));

  // Seven keys have been taken, the name and its Enter. The printer prompt must not be on the
  // screen yet.
  const Wait& atLines = waits[7];
  const std::string answeredName = row({{3, "BBS Name: My BBS" + fill(29)}});
  expectScreen(atLines.grid,
               {{1, TitleRow},
                {4, answeredName},
                {6, row({{5, "Max Message Lines: " + fill(2)}})},
                {22, NameRow},
                {23, VersionRow}},
               "at Max Message Lines");
  EXPECT_EQ(std::pair(atLines.column, atLines.row), std::pair(24, 6));

  // Ten keys have been taken. The two digits have replaced both fill cells of the field before, so
  // no fill is left there.
  const Wait& atPrinter = waits[10];
  expectScreen(
      atPrinter.grid,
      {{1, TitleRow},
       {4, answeredName},
       {6, row({{5, "Max Message Lines: 25"}, {35, "Printer Port Num (0,1,2,3): " + Fill}})},
       {22, NameRow},
       {23, VersionRow}},
      "at Printer Port Num");
  EXPECT_EQ(std::pair(atPrinter.column, atPrinter.row), std::pair(63, 6));
  // The last wait comes after the digit and before its Enter, so the digit is shown at once and
  // the cursor has moved on by one.
  EXPECT_EQ(waits[11].grid.cell(63, 6), '1');
  EXPECT_EQ(waits[11].column, 64);

  // The answers are stored, and the form is cleared away.
  EXPECT_EQ(seedconf.pcbDatLines[BbsNameEntry], std::string_view("My BBS"));
  EXPECT_EQ(seedconf.pcbDatLines[MaxMessageLinesEntry], std::string_view("25"));
  EXPECT_EQ(seedconf.pcbDatLines[PrinterPortEntry], std::string_view("1"));
  expectScreen(screen.grid(), {}, "after the form");
  EXPECT_EQ(std::pair(screen.column(), screen.row()), std::pair(1, 1));
  EXPECT_TRUE(screen.sounds().empty());
}

// One field edited by the keys given: the answer, the beeps, the field's cells at the end and the
// cursor column after each key (the last one after Enter).
struct Edit {
  const char* what;
  std::string keys;
  int maxLength;
  // Can differ from the cells: a lone capital Y gives -1 and a lone capital N gives 0, while the
  // field goes on showing the letter. What counts is the text left at Enter, so N, Y and an erase
  // still give 0.
  std::string answer;
  int beeps;
  std::string cells;
  // One entry for each key, even one that is refused. With "abc" and Enter in a field of two
  // cells, a and b give 14 and 15, c beeps and stays at 15, and Enter leaves it there.
  std::vector<int> cursor;
};

// Appending one char at a time keeps the zero bytes that lead the extended keys; a string made
// from a plain literal would end at the first of them.
std::string codes(std::initializer_list<int> list) {
  std::string text;
  for (const int code : list) {
    text += static_cast<char>(code);
  }
  return text;
}

// In the erase case the key literal is split after \x7f because the d that follows is a hex digit
// and would be read as part of the escape.
TEST_F(SeedconfFormTest, PromptEditorTakesTypesErasesAndBeeps) {
  // The field is that of "BBS Name" at column 3, row 4: its cells start at column 13.
  const std::vector<Edit> edits = {
      {"Enter alone", "\r", 35, "", 0, fill(35), {13}},
      {"letters", "abc\r", 35, "abc", 0, "abc" + fill(32), {14, 15, 16, 16}},
      {"erase on an empty field", "\b\x7f\r", 35, "", 2, fill(35), {13, 13, 13}},
      {"erase puts the fill back",
       "abc\b\x7f"
       "d\r",
       35,
       "ad",
       0,
       "ad" + fill(33),
       {14, 15, 16, 15, 14, 15, 15}},
      {"a full field beeps", "abc\r", 2, "ab", 1, "ab", {14, 15, 15, 15}},
      {"erase on a full field", "ab\b\r", 2, "a", 0, "a" + fill(1), {14, 15, 14, 14}},
      {"a field of one cell", "12\r", 1, "1", 1, "1", {14, 14, 14}},
      {"extended keys enter their scan code",
       codes({0, 75, 0, 71, 0, 83, 0, 59, 13}),
       35,
       "KGS;",
       0,
       "KGS;" + fill(31),
       {13, 14, 14, 15, 15, 16, 16, 17, 17}},
      {"Tab, Escape, Ctrl-C and codes past 126 do nothing",
       codes({9, 27, 3, 128, 176, 255, 13}),
       35,
       "",
       0,
       fill(35),
       {13, 13, 13, 13, 13, 13, 13}},
      {"space and tilde are accepted", " ~\r", 35, " ~", 0, " ~" + fill(33), {14, 15, 15}},
      {"Y is on", "Y\r", 35, "-1", 0, "Y" + fill(34), {14, 14}},
      {"N is off", "N\r", 35, "0", 0, "N" + fill(34), {14, 14}},
      {"Y in a one-cell field", "Y\r", 1, "-1", 0, "Y", {14, 14}},
      {"N left after an erase", "NY\b\r", 35, "0", 0, "N" + fill(34), {14, 15, 14, 14}},
      {"lower-case y stays", "y\r", 35, "y", 0, "y" + fill(34), {14, 14}},
      {"lower-case n stays", "n\r", 35, "n", 0, "n" + fill(34), {14, 14}},
      {"YN stays", "YN\r", 35, "YN", 0, "YN" + fill(33), {14, 15, 15}},
      {"Y and a space stays", "Y \r", 35, "Y ", 0, "Y " + fill(33), {14, 15, 15}},
  };
  for (const Edit& edit : edits) {
    // A new screen for each edit starts the tone count at zero and the field empty.
    VirtualScreen field(edit.keys);
    // Each wait after the first shows the cursor as the key before it left it.
    std::vector<int> cursor;
    field.onReadKey = [&](const VirtualScreen& s) {
      // At the first wait all keys are still left and none has moved the cursor, so that wait is
      // passed over.
      if (s.keysLeft() < edit.keys.size()) {
        cursor.push_back(s.column());
      }
      EXPECT_EQ(s.row(), 4) << edit.what;
    };
    Seedconf editor(machine.files, field, "GLOWTREAD");
    ShortString<40> answer;
    ASSERT_EQ(machine.run([&] { answer = editor.promptField("BBS Name", 3, 4, edit.maxLength); }),
              0)
        << edit.what;
    // No wait follows Enter, so its cursor position is taken from the screen once the prompt has
    // returned.
    cursor.push_back(field.column());
    EXPECT_EQ(answer.view(), edit.answer) << edit.what;
    EXPECT_EQ(field.tones(), edit.beeps) << edit.what;
    EXPECT_EQ(field.grid().rowText(4), row({{3, "BBS Name: " + edit.cells}})) << edit.what;
    EXPECT_EQ(cursor, edit.cursor) << edit.what;
  }
}

TEST_F(SeedconfFormTest, BeepIsA440HertzToneOfAHundredMilliseconds) {
  // Two beeps by different ways: an erase with nothing to erase, then a 36th letter in a field of
  // 35 cells.
  screen.type(std::string("\b") + std::string(36, 'x') + "\r");
  ASSERT_EQ(machine.run([&] { seedconf.promptField("BBS Name", 3, 4, 35); }), 0);
  using Sound = VirtualScreen::Sound;
  const std::vector<Sound> beep = {
      {Sound::Kind::ToneOn, 440}, {Sound::Kind::Delay, 100}, {Sound::Kind::ToneOff, 0}};
  std::vector<Sound> twice = beep;
  twice.insert(twice.end(), beep.begin(), beep.end());
  EXPECT_EQ(screen.sounds(), twice);
  // With the field full, the cursor stands just right of its last cell.
  EXPECT_EQ(screen.column(), 48);
  EXPECT_EQ(screen.grid().cell(47, 4), 'x');
  EXPECT_EQ(screen.grid().cell(48, 4), ' ');
}

TEST_F(SeedconfFormTest, CtrlBreakAtAPromptShowsCaretCAndEndsWith255) {
  // The keys run out inside the second field with no Enter, and the read that finds none left is
  // what breaks the run.
  screen.type("My BBS\r2");
  EXPECT_EQ(machine.run([&] { seedconf.showSetupForm(); }), dos::BreakExitCode);
  // The caret lands on column 25, the second cell of the field, and so covers the last fill
  // character.
  EXPECT_EQ(screen.text(6), "    Max Message Lines: 2^C");
  EXPECT_EQ(std::pair(screen.column(), screen.row()), std::pair(1, 7));
  // The ^C belongs on the form's screen; the machine's console output must stay empty.
  EXPECT_EQ(machine.text(), "");
}

}  // namespace
}  // namespace tandem::seedconf
