#include "common/dos/run/program.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "common/dos/files/host_failure.h"
#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"
#include "common/dos/run/error.h"
#include "common/dos/run/settings.h"
#include "common/program_info.h"

namespace tandem::dos {

namespace {

std::optional<std::string> whyAtEnd;

// A line of the run's own, safe to show: a control character from a setting or a file name must
// not break the line or work the terminal it is shown on.
std::string shownLine(std::string line) {
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return line;
}

// A run, and with errors, the line that names the host file behind its end.
int run(std::string_view program, ConsoleSink* errors, Console& console,
        const std::function<void()>& body, const std::function<void()>& finish) {
  host_failure::forget();
  whyAtEnd.reset();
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
  // Ctrl-Break ends a run for no file's sake.
  const bool broken = !outcome.report && outcome.code == BreakExitCode;
  if (errors != nullptr && !broken) {
    const std::optional<std::string> line =
        whyAtEnd ? std::optional(shownLine(std::string(program) + ": " + *whyAtEnd))
                 : host_failure::closingLine(
                       program, outcome.report ? std::optional<int>(outcome.code) : std::nullopt);
    if (line) {
      (void)errors->write(*line + "\n");
    }
  }
  return outcome.code & 0xFF;
}

}  // namespace

int runProgram(Console& console, const std::function<void()>& body,
               const std::function<void()>& finish) {
  return run({}, nullptr, console, body, finish);
}

int runProgram(std::string_view program, ConsoleSink& errors, Console& console,
               const std::function<void()>& body, const std::function<void()>& finish) {
  return run(program, &errors, console, body, finish);
}

void sayWhyAtEnd(std::string line) {
  whyAtEnd = std::move(line);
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

std::optional<std::string> driveProblem(const std::optional<std::string>& value) {
  return driveProblem(value, nullptr);
}

std::optional<std::string> driveProblem(const std::optional<std::string>& environment,
                                        const SettingsFile* file) {
  constexpr std::string_view wanted =
      "it must name the host folder that stands for the root of the DOS drive (the folder the "
      "emulator mounts as C:)";
  std::optional<std::string> value = environment;
  bool fromFile = false;
  if (!environment && file != nullptr) {
    if (const auto found = file->values.find("TANDEM_DRIVE"); found != file->values.end()) {
      value = found->second;
      fromFile = true;
    }
  }
  const std::string path = file != nullptr ? shownLine(file->path) : std::string();
  if (!value || value->empty()) {
    std::string why = "TANDEM_DRIVE is not set";
    if (file != nullptr) {
      // Where it was looked for, so that the sysop knows which to mend.
      if (fromFile) {
        why = "TANDEM_DRIVE is empty in " + path;
      } else if (value) {
        why = "TANDEM_DRIVE is empty in the environment, which comes before " + path;
      } else if (file->unreadable) {
        why += " in the environment, and " + path + " cannot be read (" + *file->unreadable + ")";
      } else {
        why += ", neither in the environment nor in " + path;
      }
    }
    return why + "; " + std::string(wanted);
  }
  struct stat info {};
  if (::stat(value->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return "TANDEM_DRIVE is " + shownLine(*value) + (fromFile ? " (from " + path + ")" : "") +
           ", which is not a folder; " + std::string(wanted);
  }
  return std::nullopt;
}

std::optional<int> refuseUnusableDrive(std::string_view program) {
  const std::optional<std::string> problem =
      driveProblem(environmentSetting("TANDEM_DRIVE"), &programSettingsFile());
  if (!problem) {
    return std::nullopt;
  }
  StandardError errors;
  (void)errors.write(std::string(program) + ": " + *problem + "\n");
  return DriveRefused;
}

std::optional<std::string> environmentSetting(std::string_view name) {
  if (const char* value = std::getenv(std::string(name).c_str()); value != nullptr) {
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> setting(std::string_view name) {
  if (auto value = environmentSetting(name)) {
    return value;
  }
  const SettingsFile& file = programSettingsFile();
  if (const auto found = file.values.find(name); found != file.values.end()) {
    return found->second;
  }
  return std::nullopt;
}

}  // namespace tandem::dos
