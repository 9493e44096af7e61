#include "program.h"

#include <csignal>
#include <cstdlib>

#include "break.h"
#include "error.h"
#include "write_behind.h"

namespace tandem::dos {

HostMachine::HostMachine() : files_(HostFileSystem::fromEnvironment()), console_(output_) {}

int runProgram(Console& console, const std::function<void()>& body,
               const std::function<void()>& finish) {
  installBreakHandler();
  // A closed pipe on standard output is a failed console write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // A size limit on files shows as a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    body();
    // What the files still hold in their blocks is written before the run ends.
    writeBehind::makeAll();
    if (finish) {
      finish();
    }
    return 0;
  } catch (const ProgramExit& exit) {
    if (finish) {
      finish();
    }
    if (exit.report) {
      console.writeFinal(runtimeErrorReport(exit.code, {exit.segment, exit.offset}));
    }
    return exit.code & 0xFF;
  }
}

std::optional<std::string> setting(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace tandem::dos
