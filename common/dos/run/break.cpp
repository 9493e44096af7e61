#include "common/dos/run/break.h"

#include <csignal>
#include <utility>

#include "common/dos/run/error.h"

namespace tandem::dos {

volatile std::sig_atomic_t detail::breakFlag = 0;

namespace {

using detail::breakFlag;
std::function<void()> breakEcho;

extern "C" void onInterrupt(int /*signal*/) {
  breakFlag = 1;
}

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void installBreakHandler() {
  sigset_t installed;
  sigemptyset(&installed);
  for (const int signal : BreakSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // nohup ignores SIGHUP so that the run outlives the terminal; that choice is the sysop's.
    // Ctrl-C is Ctrl-Break whatever the program started with, as it always was.
    if (signal != SIGINT && previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a key read that waits is woken so that it can notice the break.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
    sigaddset(&installed, signal);
  }
  // A blocked signal is handed on across exec, and a run started with these held off could never
  // be stopped. Let through once the handler is there, one that came while the program started is
  // noticed at the first step.
  sigprocmask(SIG_UNBLOCK, &installed, nullptr);
}

sigset_t breakSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : BreakSignals) {
    sigaddset(&signals, signal);
  }
  return signals;
}

void requestBreak() {
  breakFlag = 1;
}
bool breakRequested() {
  return breakFlag != 0;
}
void clearBreak() {
  breakFlag = 0;
}

void setBreakEcho(std::function<void()> echo) {
  breakEcho = std::move(echo);
}

void detail::endOnBreak() {
  // The echo writes to the screen, which looks at the flag again: lower it while the echo runs.
  breakFlag = 0;
  if (auto echo = std::exchange(breakEcho, nullptr)) {
    echo();
  }
  endProgram(BreakExitCode);
}

}  // namespace tandem::dos
