// The terminal and plain faces of the screen, as the bytes they send.
#include "common/dos/host_screen.h"

#include <gtest/gtest.h>

#include <deque>

#include "common/dos/break.h"
#include "common/dos/program.h"

namespace tandem::dos {
namespace {

// Keys from a list; when it has run out, a Ctrl-Break. It notes what the screen asks of it.
class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::string_view keys) : keys_(keys.begin(), keys.end()) {}
  std::uint8_t readKey() override {
    if (keys_.empty()) {
      requestBreak();
      checkBreak();
    }
    const auto key = static_cast<std::uint8_t>(keys_.front());
    keys_.pop_front();
    return key;
  }
  void discardTypeahead() override {
    keys_.clear();
    ++discards;
  }
  void restore() override { ++restores; }

  int discards = 0;
  int restores = 0;

 private:
  std::deque<char> keys_;
};

class FailingOutput final : public ConsoleSink {
 public:
  Status write(std::string_view /*bytes*/) override { return DosError::DiskWriteError; }
  [[nodiscard]] bool isTerminal() const override { return true; }
};

class TerminalScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { clearBreak(); }
  TerminalScreen& open(std::string_view keys = {}) {
    auto scripted = std::make_unique<ScriptedKeyboard>(keys);
    keyboard = scripted.get();
    screen = std::make_unique<TerminalScreen>(output, std::move(scripted));
    return *screen;
  }
  CapturedOutput output{true};
  Console console{output};
  ScriptedKeyboard* keyboard = nullptr;
  std::unique_ptr<TerminalScreen> screen;
};

TEST_F(TerminalScreenTest, DrawsWithCursorAddressingAndUtf8) {
  TerminalScreen& s = open("k");
  s.clear();
  s.moveTo(30, 1);
  s.write("ProDoor");
  s.moveTo(13, 4);
  s.writeChar(176);
  s.write("\xB0\x82");
  s.moveTo(81, 4);  // off the screen: nothing is sent
  s.moveTo(0, 0);
  s.writeLine("!");
  EXPECT_EQ(s.readKey(), 'k');
  EXPECT_EQ(output.text(),
            "\x1b[2J\x1b[H"
            "\x1b[1;30HProDoor"
            "\x1b[4;13H\xE2\x96\x91\xE2\x96\x91\xC3\xA9"
            "!\r\n");
  EXPECT_EQ(s.grid().cell(13, 4), 176);
  EXPECT_EQ(s.column(), 1);
  EXPECT_EQ(s.row(), 5);
}

// Where the PC screen wraps at once, the terminal is sent CR LF, so both move on together: also
// in the last row, where both scroll.
TEST_F(TerminalScreenTest, WrapsAtColumnEightyAsThePcScreenDoes) {
  TerminalScreen& s = open();
  s.moveTo(78, 3);
  s.write("abcde");
  EXPECT_EQ(s.column(), 3);
  EXPECT_EQ(s.row(), 4);
  s.moveTo(80, 25);
  s.write("X");
  s.write("Y");
  s.writeLine();
  EXPECT_EQ(output.text(),
            "\x1b[3;78Habc\r\nde"
            "\x1b[25;80HX\r\nY\r\n");
  EXPECT_EQ(s.grid().cell(80, 23), 'X');
  EXPECT_EQ(s.grid().cell(1, 24), 'Y');
  EXPECT_EQ(s.row(), 25);
  // A text of exactly 80 characters ends the row itself; the line end then leaves a blank row.
  output.clear();
  s.moveTo(1, 10);
  s.writeLine(std::string(80, '-'));
  EXPECT_EQ(output.text(), "\x1b[10;1H" + std::string(80, '-') + "\r\n\r\n");
  EXPECT_EQ(s.row(), 12);
}

TEST_F(TerminalScreenTest, TheBeepIsBelAndTheCursorStays) {
  TerminalScreen& s = open();
  s.moveTo(5, 6);
  output.clear();
  s.toneOn(440);
  s.delay(1);
  s.toneOff();
  EXPECT_EQ(output.text(), "\a");
  EXPECT_EQ(s.column(), 5);
}

TEST_F(TerminalScreenTest, CtrlBreakShowsCaretCEmptiesTheKeyboardAndGivesTheTerminalBack) {
  open("typed ahead");
  const int code = runProgram(
      console,
      [&] {
        screen->moveTo(13, 4);
        screen->write("ab");
        requestBreak();
        screen->readKey();
      },
      [&] { screen->finish(); });
  EXPECT_EQ(code, BreakExitCode);
  EXPECT_EQ(output.text(), "\x1b[4;13Hab^C\r\n");
  EXPECT_EQ(keyboard->discards, 1);
  EXPECT_EQ(keyboard->restores, 1);
}

TEST(HostScreenTest, AFailedScreenWriteIsARuntimeError) {
  FailingOutput failing;
  CapturedOutput report;
  Console console(report);
  TerminalScreen terminal(failing, std::make_unique<ScriptedKeyboard>(""));
  EXPECT_EQ(runProgram(
                console, [&] { terminal.write("x"); }, [&] { terminal.finish(); }),
            101);
  EXPECT_EQ(report.text().rfind("Runtime error 101 at ", 0), 0U) << report.text();
  // The plain face writes when the screen is cleared; its last page, at the end of the run, can
  // fail without a second report.
  report.clear();
  PlainScreen plain(failing, std::make_unique<ScriptedKeyboard>(""));
  EXPECT_EQ(runProgram(
                console,
                [&] {
                  plain.write("page");
                  plain.clear();
                },
                [&] { plain.finish(); }),
            101);
  EXPECT_EQ(report.text().rfind("Runtime error 101 at ", 0), 0U) << report.text();
  report.clear();
  EXPECT_EQ(runProgram(
                console, [&] { plain.write("last page"); }, [&] { plain.finish(); }),
            0);
  EXPECT_EQ(report.text(), "");
}

}  // namespace
}  // namespace tandem::dos
