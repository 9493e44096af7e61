// The terminal keyboard on a pseudo-terminal: its modes, its keys, and the modes given back.
#include "common/dos/screen/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/dos/run/break.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"

namespace tandem::dos {
namespace {

// The fields are compared one by one, since padding bytes in the structure could differ; the line
// speeds are not compared.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Gives each test a pseudo-terminal of its own: the test types into master, the keyboard under
// test works on terminal, and modes() reads the settings that the keyboard has made there.
class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test, which
    // would then get a SIGHUP when master is closed.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The other end can be opened only once access is granted and the lock is taken off.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::tcgetattr(terminal, &original), 0);
  }
  void TearDown() override {
    // The hang-up test closes master itself and sets it to -1, so it is not closed twice.
    if (master >= 0) {
      ::close(master);
    }
    ::close(terminal);
    // A break still pending would otherwise end a later test at its first key.
    clearBreak();
  }
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  [[nodiscard]] termios modes() const {
    termios now{};
    EXPECT_EQ(::tcgetattr(terminal, &now), 0);
    return now;
  }

  int master = -1;
  int terminal = -1;
  // The modes before a keyboard touches them, which must be back after each run.
  termios original{};
};

TEST_F(TerminalKeyboardTest, RawWhileOpenAndGivenBackAfter) {
  ASSERT_TRUE(TerminalKeyboard::usable(terminal));
  {
    TerminalKeyboard keyboard(terminal);
    const termios raw = modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0U);
    // Signals stay on with the interrupt character unchanged, while quit and suspend are disabled
    // and so arrive as plain bytes.
    EXPECT_NE(raw.c_lflag & ISIG, 0U);
    // With ICRNL on, Enter would arrive as 10 instead of 13.
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0U);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VINTR], original.c_cc[VINTR]);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    keyboard.restore();
    EXPECT_TRUE(sameModes(modes(), original));
    // A second restore must change nothing, and neither may the destructor that follows it.
    keyboard.restore();
    EXPECT_TRUE(sameModes(modes(), original));
  }
  {
    // A keyboard that is never told gives the terminal back when it goes.
    TerminalKeyboard keyboard(terminal);
    EXPECT_FALSE(sameModes(modes(), original));
  }
  EXPECT_TRUE(sameModes(modes(), original));
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_FALSE(TerminalKeyboard::usable(pipeEnds[0]));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST_F(TerminalKeyboardTest, KeysArriveAsPcKeyCodes) {
  TerminalKeyboard keyboard(terminal);
  type("a\r\x1b[D\x1bOP\x7f\x1b[1~\x1b[Z");
  std::vector<int> codes;
  // Seven keys give eleven codes, as four of them are extended and take two reads each; a twelfth
  // read would wait for input.
  for (int i = 0; i < 11; ++i) {
    codes.push_back(keyboard.readKey());
  }
  EXPECT_EQ(codes, (std::vector<int>{'a', 13, 0, 75, 0, 59, 127, 0, 71, 0, 15}));
  // An ESC that nothing follows is the Escape key, once the short wait is over.
  type("\x1b");
  EXPECT_EQ(keyboard.readKey(), 27);
  type("x");
  EXPECT_EQ(keyboard.readKey(), 'x');
}

TEST_F(TerminalKeyboardTest, ATerminalThatHangsUpIsACtrlBreak) {
  CapturedOutput output;
  Console console(output);
  TerminalKeyboard keyboard(terminal);
  ::close(master);
  master = -1;
  EXPECT_EQ(runProgram(console, [&] { keyboard.readKey(); }), BreakExitCode);
}

// SIGTERM and SIGHUP end a run that waits for a key as Ctrl-Break does, the terminal given back.
TEST_F(TerminalKeyboardTest, TerminateAndHangUpEndTheRunAsCtrlBreakDoes) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CapturedOutput output;
      Console console(output);
      // The keyboard lives inside the body because _exit runs no destructors: the modes must be
      // back by the time runProgram returns.
      const int code = runProgram(console, [&] {
        TerminalKeyboard keyboard(terminal);
        (void)::write(ready[1], "r", 1);
        for (;;) {
          (void)keyboard.readKey();
        }
      });
      ::_exit(code);
    }
    char byte = 0;
    // Waits until the child has opened its keyboard, so the signal cannot arrive before the modes
    // are changed.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // Modes belong to the terminal and not to a process, so the parent sees what the child has
    // set.
    EXPECT_FALSE(sameModes(modes(), original)) << signal;
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED tells a child that ended by itself from one killed by the signal; waiting for it
    // first also makes the comparison of modes below final.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == BreakExitCode) << signal;
    EXPECT_TRUE(sameModes(modes(), original)) << signal;
  }
}

}  // namespace
}  // namespace tandem::dos
