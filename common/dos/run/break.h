#pragma once

#include <csignal>
#include <functional>

namespace tandem::dos {

// Ctrl-C / Ctrl-Break, and the two signals that stop a run from outside: SIGTERM (a service
// manager stopping the daily event) and SIGHUP (the caller's terminal closed). Each ends the run
// as Ctrl-Break does, so the writes made up to there reach the files in order and the terminal is
// given back. The signal handler only raises a flag; the console, the screen and every file
// operation look at it and end the run with exit code 255 when it is up.
//
// A program has the handler in place before its first instruction of its own runs (see
// program.h), so no signal can end a run half-way; the run sequence installs it again, which
// changes nothing. A SIGTERM or SIGHUP that was ignored when the program started (nohup) stays
// ignored. The break signals are let through (unblocked), so one held off since before the
// program started is noticed at its first step.
void installBreakHandler();
void requestBreak();  // what the handler does; tests call it directly
[[nodiscard]] bool breakRequested();
void clearBreak();

// The signals that count as Ctrl-Break: a wait holds them off up to the moment it starts waiting,
// so that one that comes just before the wait wakes it.
[[nodiscard]] sigset_t breakSignals();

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
