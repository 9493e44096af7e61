#pragma once

#include <csignal>
#include <functional>

namespace tandem::dos {

// Ctrl-C / Ctrl-Break. The signal handler only raises a flag; the console, the screen and every
// file operation look at it and end the run with exit code 255 when it is up.
void installBreakHandler();
void requestBreak();  // what the handler does; tests call it directly
[[nodiscard]] bool breakRequested();
void clearBreak();

// A program that draws its own screen shows "^C" before it ends; it says how here. The echo runs
// once, just before the run ends.
void setBreakEcho(std::function<void()> echo);

namespace detail {
extern volatile std::sig_atomic_t breakFlag;
[[noreturn]] void endOnBreak();
}  // namespace detail

// Ends the run with exit code 255 when Ctrl-Break was pressed. Every file operation asks, so
// the question costs no call.
inline void checkBreak() {
  if (detail::breakFlag != 0) {
    detail::endOnBreak();
  }
}

inline constexpr int BreakExitCode = 255;

}  // namespace tandem::dos
