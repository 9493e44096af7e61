#include "break.h"

#include <csignal>
#include <utility>

#include "error.h"

namespace tandem::dos {

volatile std::sig_atomic_t detail::breakFlag = 0;

namespace {

using detail::breakFlag;
std::function<void()> breakEcho;

extern "C" void onInterrupt(int /*signal*/) {
  breakFlag = 1;
}

}  // namespace

void installBreakHandler() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a key read that waits is woken so that it can notice the break.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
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
