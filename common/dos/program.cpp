#include "program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "break.h"
#include "common/program_info.h"
#include "error.h"
#include "write_behind.h"

namespace tandem::dos {

int runProgram(Console& console, const std::function<void()>& body,
               const std::function<void()>& finish) {
  installBreakHandler();
  // A closed pipe on standard output is a failed console write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // A size limit on files shows as a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  ProgramExit outcome;
  try {
    body();
    // What the files still hold in their blocks is written before the run ends.
    write_behind::makeAll();
  } catch (const ProgramExit& exit) {
    outcome = exit;
  }
  if (finish) {
    try {
      finish();
    } catch (const ProgramExit& failure) {
      // The console could not take the run's last output, so the run ends with that failure's
      // report in place of its own exit code. A report already due names the first failure and
      // stands.
      if (!outcome.report) {
        outcome = failure;
      }
    }
  }
  if (outcome.report) {
    console.writeFinal(runtimeErrorReport(outcome.code, {outcome.segment, outcome.offset}));
  }
  return outcome.code & 0xFF;
}

std::optional<int> answerInfoRequest(const ProgramInfo& program, int argc,
                                     const char* const* argv) {
  const std::size_t count = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  const std::optional<std::string> text =
      infoRequested(program, std::span<const char* const>(argv + (count > 0 ? 1 : 0), count));
  if (!text) {
    return std::nullopt;
  }
  const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

std::optional<std::string> setting(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace tandem::dos
