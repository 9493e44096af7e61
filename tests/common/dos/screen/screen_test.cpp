/*
 * Checks the screen from its cell grid up to the faces built on it. ScreenGrid is tested for
 * cursor, wrapping and scrolling, VirtualScreen for scripted keys and recorded tones, the code
 * page 437 table for its glyphs, and PlainScreen for pages sent as text lines. Bodies that end in
 * a Ctrl-Break run inside runProgram, which turns it into an exit code. The break request is
 * shared between tests, so those that raise one clear it afterwards.
 */
#include "common/dos/screen/screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/dos/run/break.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "common/dos/screen/cp437.h"
#include "common/dos/screen/host_screen.h"

namespace tandem::dos {
namespace {

TEST(ScreenGridTest, WritesAtTheCursorAndIgnoresPositionsOffTheScreen) {
  ScreenGrid grid;
  ASSERT_TRUE(grid.moveTo(30, 1));
  for (const char c : std::string_view("ProDoor")) {
    grid.put(static_cast<std::uint8_t>(c));
  }
  // Columns count from 1 and the string from 0, so column 30 is index 29; seven characters then
  // leave the cursor at 37.
  EXPECT_EQ(grid.rowText(1).substr(29, 7), "ProDoor");
  EXPECT_EQ(grid.column(), 37);
  // Positions just past each edge, and one far outside: a refused move must leave the cursor where
  // it was.
  for (const auto& [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}}) {
    EXPECT_FALSE(grid.moveTo(column, row));
    EXPECT_EQ(grid.column(), 37);
    EXPECT_EQ(grid.row(), 1);
  }
  EXPECT_TRUE(grid.moveTo(80, 25));
}

TEST(ScreenGridTest, WrapsAtColumnEightyAndScrollsAtTheBottom) {
  ScreenGrid grid;
  std::vector<std::string> scrolled;
  grid.onScrollOff = [&](const std::string& row) { scrolled.push_back(row); };
  grid.put('T');
  ASSERT_TRUE(grid.moveTo(80, 24));
  grid.put('x');
  // The cursor wraps as soon as column 80 is filled, without waiting for the next character.
  EXPECT_EQ(grid.column(), 1);
  EXPECT_EQ(grid.row(), 25);
  grid.put('y');
  // A line end in row 25 scrolls the grid by one: 'x' goes from row 24 to 23, 'y' from 25 to 24,
  // the row with 'T' is handed to onScrollOff, and a blank row comes in below.
  grid.newLine();
  ASSERT_EQ(scrolled.size(), 1U);
  EXPECT_EQ(scrolled[0][0], 'T');
  EXPECT_EQ(grid.cell(80, 23), 'x');
  EXPECT_EQ(grid.cell(1, 24), 'y');
  EXPECT_EQ(grid.rowText(25), std::string(80, ' '));
}

TEST(VirtualScreenTest, KeysComeFromTheScriptAndExtendedKeysInTwoReads) {
  VirtualScreen screen("a\r");
  screen.typeExtended(scan::Left);
  EXPECT_EQ(screen.readKey(), 'a');
  EXPECT_EQ(screen.readKey(), '\r');
  EXPECT_EQ(screen.readKey(), 0);
  EXPECT_EQ(screen.readKey(), scan::Left);
}

TEST(VirtualScreenTest, EndOfTheScriptIsACtrlBreakShownAsCaretC) {
  CapturedOutput output;
  Console console(output);
  VirtualScreen screen("x");
  const int code = runProgram(console, [&] {
    screen.moveTo(10, 5);
    screen.write("Name: ");
    screen.readKey();
    // The script held only "x", so this read finds it empty and raises the break.
    screen.readKey();
  });
  EXPECT_EQ(code, BreakExitCode);
  EXPECT_EQ(screen.text(5), "         Name: ^C");
  EXPECT_EQ(screen.row(), 6);
  // The caret goes to the virtual screen only; a break leaves no report on the console.
  EXPECT_EQ(output.text(), "");
}

TEST(VirtualScreenTest, BreakIsNoticedAtTheNextWriteAndEmptiesTheKeyboard) {
  CapturedOutput output;
  Console console(output);
  VirtualScreen screen("typed ahead");
  const int code = runProgram(console, [&] {
    screen.write("one");
    requestBreak();
    screen.write("two");
  });
  EXPECT_EQ(code, BreakExitCode);
  // The request is noticed before "two" is drawn, so none of it shows.
  EXPECT_EQ(screen.text(1), "one^C");
  EXPECT_EQ(screen.keysLeft(), 0U);
  clearBreak();
}

TEST(VirtualScreenTest, TonesAreRecorded) {
  VirtualScreen screen;
  screen.toneOn(440);
  screen.delay(100);
  screen.toneOff();
  using Sound = VirtualScreen::Sound;
  EXPECT_EQ(screen.sounds(),
            (std::vector<Sound>{
                {Sound::Kind::ToneOn, 440}, {Sound::Kind::Delay, 100}, {Sound::Kind::ToneOff, 0}}));
  // Only the start of a tone counts, not the delay or the end.
  EXPECT_EQ(screen.tones(), 1);
}

TEST(Cp437Test, ShowsThePcCharacterSetAsUtf8) {
  EXPECT_EQ(cp437Glyph(176), U'\u2591');
  EXPECT_EQ(cp437Glyph('A'), U'A');
  // Codes 1 and 127 are control characters in ASCII but have glyphs of their own on a PC.
  EXPECT_EQ(cp437Glyph(1), U'\u263A');
  EXPECT_EQ(cp437Glyph(127), U'\u2302');
  EXPECT_EQ(cp437Glyph(0x84), U'\u00E4');
  EXPECT_EQ(cp437Glyph(219), U'\u2588');
  EXPECT_EQ(cp437Glyph(255), U'\u00A0');
  EXPECT_EQ(cp437ToUtf8("a\xB0z"), "a\xE2\x96\x91z");
  EXPECT_EQ(cp437ToUtf8("\x82"), "\xC3\xA9");
}

// Gives the screen a pipe as its keyboard: keys[0] is the end it reads, keys[1] the end the test
// types into, set to -1 once closed.
class PlainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(keys), 0); }
  void TearDown() override {
    ::close(keys[0]);
    if (keys[1] >= 0) {
      ::close(keys[1]);
    }
    clearBreak();
  }
  // Closing the writing end lets the reader meet the end of input after the last byte; while it
  // stayed open, a further read would wait for ever.
  void typeAndEnd(std::string_view text) {
    ASSERT_EQ(::write(keys[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(keys[1]);
    keys[1] = -1;
  }
  int keys[2] = {-1, -1};
  CapturedOutput output;
  Console console{output};
};

TEST_F(PlainScreenTest, PagesAreWrittenAsTextLinesWhenClearedAndAtTheEnd) {
  PlainScreen screen(output, keys[0]);
  screen.clear();  // nothing on it yet
  screen.moveTo(30, 1);
  screen.write("Title");
  screen.moveTo(3, 3);
  screen.write("Field: \xB0\xB0   ");
  screen.clear();
  screen.writeLine("first");
  screen.write("second");
  // Only the cleared page is out by now: its empty second row is kept, while the blanks after the
  // last glyph and the unused rows below are dropped. "first" and "second" wait for finish().
  EXPECT_EQ(output.text(),
            "                             Title\r\n\r\n  Field: \xE2\x96\x91\xE2\x96\x91\r\n");
  output.clear();
  screen.finish();
  EXPECT_EQ(output.text(), "first\r\nsecond\r\n");
  EXPECT_EQ(output.text().find('\x1b'), std::string::npos);
}

TEST_F(PlainScreenTest, RowsScrollingOffTheTopAreWrittenAtOnce) {
  PlainScreen screen(output, keys[0]);
  for (int i = 1; i <= 26; ++i) {
    screen.writeLine("line " + std::to_string(i));
  }
  EXPECT_EQ(output.text(), "line 1\r\nline 2\r\n");
}

TEST_F(PlainScreenTest, LineFeedAndCrLfAreEachOneEnterAndTheEndIsABreak) {
  typeAndEnd("ab\ncd\r\n\r\r\n");
  PlainScreen screen(output, keys[0]);
  std::string read;
  const int code = runProgram(console, [&] {
    for (;;) {
      read += static_cast<char>(screen.readKey());
    }
  });
  EXPECT_EQ(code, BreakExitCode);
  // The LF after "ab", the CR LF after "cd", the lone CR and the last CR LF each give one CR, four
  // in all.
  EXPECT_EQ(read, "ab\rcd\r\r\r");
}

}  // namespace
}  // namespace tandem::dos
