#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/dos/files/host_file_system.h"
#include "common/dos/run/clock.h"
#include "common/dos/screen/console.h"

namespace tandem {
struct ProgramInfo;
}

namespace tandem::dos {

// What a program's steps run on: the DOS file services, the line console and the clock.
struct Machine {
  FileSystem& files;
  Console& console;
  Clock& clock;
};

// The real machine: the drive of TANDEM_DRIVE, standard output and the host's clock. A program
// that builds one has the Ctrl-Break handler in place from its start, before main.
class HostMachine {
 public:
  HostMachine();
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  [[nodiscard]] Machine machine() { return Machine{files_, console_, clock_}; }
  [[nodiscard]] Console& console() { return console_; }

 private:
  HostFileSystem files_;
  StandardOutput output_;
  Console console_;
  HostClock clock_;
};

// Runs a program's body and gives its exit code: 0 when the body returns, the program's own code
// when it ends itself, 255 after Ctrl-Break, and after a run-time error the report written on the
// console and the error number's low 8 bits. finish runs once on every way out, before the
// report: a program that draws its own screen writes its last output and brings the terminal back
// there. When finish ends with a run-time error (the last output could not be written), that
// error's report and code take the place of the body's outcome, unless the body already ended
// with a report of its own.
int runProgram(Console& console, const std::function<void()>& body,
               const std::function<void()>& finish = {});

// The same for the program of that name, which also tells the sysop which host file its end
// came from: after the run-time error report, and after the program's own message about a file
// it could not open (host_failure::tell), one line goes to errors, once finish has run, so that
// it never lands on a drawn screen: the program's name, the DOS path, the host path it stands for
// and the host's reason.
int runProgram(std::string_view program, ConsoleSink& errors, Console& console,
               const std::function<void()>& body, const std::function<void()>& finish = {});

// Why the run is ending, for a sysop on the host, where no file call's failure says it: a setting
// refused, the board lock not had. Said once the run has ended, in one line on the errors of
// runProgram after the program's name, in the place of the line about a host file. The latest
// said before the end is the one written.
void sayWhyAtEnd(std::string line);

// The exit code of every program that finds TANDEM_DRIVE unset or naming no folder.
inline constexpr int DriveRefused = 78;

struct SettingsFile;

// TANDEM_DRIVE must name a host folder: without it, a program would work on the host's own
// root. The one line that says what is wrong with value (the setting, or none when unset), ready
// to be written with its program's name, or nothing when the drive is usable.
std::optional<std::string> driveProblem(const std::optional<std::string>& value);
// The same for the setting as the environment holds it (nothing when it does not) and the
// settings file that is read for a setting the environment does not hold: the line names the file
// where it matters, as the file the value came from or where the setting was looked for.
std::optional<std::string> driveProblem(const std::optional<std::string>& environment,
                                        const SettingsFile* file);

// Refuses an unusable TANDEM_DRIVE before anything is touched: its line on standard error,
// "handoff: TANDEM_DRIVE ...", and the exit code DriveRefused. Nothing when the drive is usable.
std::optional<int> refuseUnusableDrive(std::string_view program);

// Answers --help, -h and --version among the command-line arguments (common/program_info.h) on
// standard output, before anything else runs and without touching a file: the exit code, 0 when
// the text went out and 1 when it could not be written. Nothing for any other arguments.
std::optional<int> answerInfoRequest(const ProgramInfo& program, int argc, const char* const* argv);

// A setting of the DOS machine, from the environment, else from the program's settings file
// (common/dos/run/settings.h); nothing when neither holds it.
std::optional<std::string> setting(std::string_view name);
// A setting as the environment alone holds it.
std::optional<std::string> environmentSetting(std::string_view name);

}  // namespace tandem::dos
