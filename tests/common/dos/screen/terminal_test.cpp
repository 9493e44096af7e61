// The terminal face and keyboard on a real terminal: tmux at 80 x 25, compared cell by cell with
// the virtual screen running the same drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dos/run/break.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "common/dos/screen/cp437.h"
#include "screen_probe.h"
#include "support/temp_drive.h"
#include "support/tmux.h"

namespace tandem::dos {
namespace {

// The virtual screen's rows as a terminal shows them: UTF-8, trailing blanks left out.
std::vector<std::string> shownRows(const ScreenGrid& grid) {
  std::vector<std::string> rows;
  for (int r = 1; r <= ScreenGrid::Rows; ++r) {
    std::string text = grid.rowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(cp437ToUtf8(text));
  }
  return rows;
}

// What the probe shows after reading codes: at its next wait, or at its end after 'q'.
std::vector<std::string> probeAfter(const std::string& codes) {
  VirtualScreen screen(codes);
  std::vector<std::string> rows;
  screen.onReadKey = [&](const VirtualScreen& s) {
    if (s.keysLeft() == 0) {
      rows = shownRows(s.grid());
    }
  };
  CapturedOutput output;
  Console console(output);
  runProgram(console, [&] { drawProbe(screen); });
  clearBreak();
  if (!codes.empty() && codes.back() == 'q') {
    rows = shownRows(screen.grid());
  }
  return rows;
}

std::string codesOf(std::initializer_list<int> list) {
  std::string text;
  for (const int code : list) {
    text += static_cast<char>(code);
  }
  return text;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxSession::available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }
  testing::TempDrive drive;
};

TEST_F(TerminalTest, TerminalShowsWhatThePcScreenShows) {
  testing::TmuxSession session(SCREEN_PROBE, drive.currentDirectory());
  ASSERT_TRUE(session.waitForText("keys:"));
  EXPECT_EQ(session.screen(), probeAfter(""));
  EXPECT_EQ(session.cursor(), std::pair(5, 17));
}

// The keys as tmux sends them reach the program as a PC keyboard gives them.
TEST_F(TerminalTest, KeysArriveAsPcKeyCodes) {
  testing::TmuxSession session(SCREEN_PROBE, drive.currentDirectory());
  ASSERT_TRUE(session.waitForText("keys:"));
  session.sendKeys({"Up",  "Down",  "Left",   "Right",  "Home",  "End", "IC",
                    "DC",  "PPage", "NPage",  "F1",     "F2",    "F3",  "F4",
                    "F5",  "F6",    "F7",     "F8",     "F9",    "F10", "F11",
                    "F12", "BTab",  "C-Left", "BSpace", "Enter", "Tab", "a"});
  const std::string codes =
      codesOf({0, 72, 0, 80, 0, 75,  0, 77,  0, 71, 0, 79,  0,   82, 0, 83, 0, 73,
               0, 81, 0, 59, 0, 60,  0, 61,  0, 62, 0, 63,  0,   64, 0, 65, 0, 66,
               0, 67, 0, 68, 0, 133, 0, 134, 0, 15, 0, 115, 127, 13, 9, 'a'});
  ASSERT_TRUE(session.waitForScreen([&](const auto& rows) { return rows == probeAfter(codes); }))
      << session.screen()[17] << "\n"
      << session.screen()[18] << "\n"
      << session.screen()[19];
  // Escape alone, once nothing follows it.
  session.sendKeys({"Escape"});
  ASSERT_TRUE(session.waitForScreen([&](const auto& rows) {
    return rows == probeAfter(codes + codesOf({27}));
  })) << session.screen()[19];
  session.sendKeys({"q"});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.screen(), probeAfter(codes + codesOf({27, 'q'})));
}

}  // namespace
}  // namespace tandem::dos
