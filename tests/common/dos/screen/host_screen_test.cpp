// The terminal and plain faces of the screen, as the bytes they send.
#include "common/dos/screen/host_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/dos/run/break.h"
#include "common/dos/run/program.h"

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

// The terminal face tells the size its terminal gives; the plain face, which writes lines to a
// file or a pipe, has no terminal to tell of.
TEST(HostScreenTest, OnlyTheTerminalFaceTellsATerminalSize) {
  CapturedOutput small(true, WindowSize{60, 20});
  EXPECT_EQ(TerminalScreen(small, std::make_unique<ScriptedKeyboard>("")).terminalSize(),
            (WindowSize{60, 20}));
  CapturedOutput unknown(true);
  EXPECT_EQ(TerminalScreen(unknown, std::make_unique<ScriptedKeyboard>("")).terminalSize(),
            std::nullopt);
  CapturedOutput file(false, WindowSize{60, 20});
  EXPECT_EQ(PlainScreen(file, std::make_unique<ScriptedKeyboard>("")).terminalSize(), std::nullopt);
}

// A console that fails its next failWrites writes (a full device, a closed pipe) and takes the
// rest; it keeps what it took and what reached its fallback.
class BreakableOutput final : public ConsoleSink {
 public:
  explicit BreakableOutput(bool terminal) : terminal_(terminal) {}
  Status write(std::string_view bytes) override {
    if (failWrites > 0) {
      --failWrites;
      return DosError::DiskWriteError;
    }
    text.append(bytes);
    return {};
  }
  [[nodiscard]] bool isTerminal() const override { return terminal_; }
  void writeFallback(std::string_view bytes) override { fallback.append(bytes); }

  static constexpr int Always = 1 << 30;
  int failWrites = 0;
  std::string text;
  std::string fallback;

 private:
  bool terminal_;
};

// A console that cannot be written ends the run with the report of the failed write, on either
// face and however the run would have ended: the report goes to the fallback, as the console
// cannot take it, and the keyboard is given back all the same.
TEST(HostScreenTest, AFailedScreenWriteEndsTheRunWithTheReport) {
  using Body = std::function<void(Screen&, BreakableOutput&)>;
  const auto breakAll = [](BreakableOutput& out) { out.failWrites = BreakableOutput::Always; };
  struct Case {
    const char* what;
    bool terminal;
    Body body;
    int code;  // with a report on the fallback, but for Ctrl-Break and the own exit code
  };
  const std::vector<Case> cases = {
      {"plain: the last page, at the end of a run that returns", false,
       [&](Screen& s, BreakableOutput& out) {
         s.writeLine("last page");
         breakAll(out);
       },
       101},
      {"plain: the last page, before the program's own exit code", false,
       [&](Screen& s, BreakableOutput& out) {
         s.writeLine("CONFIG.RA Not Found!");
         breakAll(out);
         endProgram(10);
       },
       101},
      {"plain: the last page, after Ctrl-Break", false,
       [&](Screen& s, BreakableOutput& out) {
         s.write("ab");
         breakAll(out);
         requestBreak();
         s.readKey();
       },
       101},
      {"plain: the page of a clear, at once", false,
       [&](Screen& s, BreakableOutput& out) {
         s.write("page");
         breakAll(out);
         s.clear();
         endProgram(10);
       },
       101},
      {"plain: a row that scrolls off, at once", false,
       [&](Screen& s, BreakableOutput& out) {
         breakAll(out);
         for (int row = 1; row <= Screen::Rows; ++row) {
           s.writeLine("row");
         }
         endProgram(10);
       },
       101},
      {"plain: an earlier run-time error keeps its own report", false,
       [&](Screen& s, BreakableOutput& out) {
         s.write("page");
         breakAll(out);
         runtimeError(DosError::AccessDenied);
       },
       5},
      {"plain: a console that fails once the last page is out", false,
       [&](Screen& s, BreakableOutput& out) {
         s.writeLine("page");
         s.clear();
         breakAll(out);
       },
       0},
      {"terminal: a write, before the program's own exit code", true,
       [&](Screen& s, BreakableOutput& out) {
         breakAll(out);
         s.write("CONFIG.RA Not Found!");
         endProgram(10);
       },
       101},
      {"terminal: the caret of Ctrl-Break", true,
       [&](Screen& s, BreakableOutput& out) {
         s.write("ab");
         breakAll(out);
         requestBreak();
         s.readKey();
       },
       101},
      {"terminal: an earlier run-time error keeps its own report", true,
       [&](Screen& s, BreakableOutput& out) {
         s.write("ab");
         breakAll(out);
         runtimeError(DosError::AccessDenied);
       },
       5},
      {"terminal: nothing written after the console failed", true,
       [&](Screen& s, BreakableOutput& out) {
         s.write("ab");
         breakAll(out);
         endProgram(10);
       },
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BreakableOutput out(c.terminal);
    Console console(out);
    auto scripted = std::make_unique<ScriptedKeyboard>("");
    ScriptedKeyboard& keyboard = *scripted;
    std::unique_ptr<Screen> screen;
    if (c.terminal) {
      screen = std::make_unique<TerminalScreen>(out, std::move(scripted));
    } else {
      screen = std::make_unique<PlainScreen>(out, std::move(scripted));
    }
    EXPECT_EQ(runProgram(
                  console, [&] { c.body(*screen, out); }, [&] { screen->finish(); }),
              c.code);
    if (c.code == 0 || c.code == 10) {
      EXPECT_EQ(out.fallback, "");
    } else {
      EXPECT_EQ(out.fallback.rfind("Runtime error " + std::to_string(c.code) + " at ", 0), 0U)
          << out.fallback;
      EXPECT_EQ(out.fallback.find("\r\n"), out.fallback.size() - 2) << "one report";
    }
    EXPECT_EQ(keyboard.restores, 1);
    clearBreak();
  }
}

// After a failed write the plain face sends nothing more, so a console that takes writes again
// does not show the page a second time; the report still reaches it.
TEST(HostScreenTest, PlainFaceSendsNothingAfterAFailedWrite) {
  BreakableOutput out(false);
  Console console(out);
  PlainScreen plain(out, std::make_unique<ScriptedKeyboard>(""));
  out.failWrites = 1;
  EXPECT_EQ(runProgram(
                console,
                [&] {
                  plain.writeLine("page");
                  plain.clear();
                },
                [&] { plain.finish(); }),
            101);
  EXPECT_EQ(out.text.rfind("Runtime error 101 at ", 0), 0U) << out.text;
  EXPECT_EQ(out.fallback, "");
}

}  // namespace
}  // namespace tandem::dos
