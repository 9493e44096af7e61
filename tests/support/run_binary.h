#pragma once

#include <string>
#include <utility>
#include <vector>

#include "temp_drive.h"

namespace tandem::testing {

// The path of one of the suite's programs in this build.
std::string programPath(const std::string& name);

struct ProgramResult {
  int exitCode = -1;   // the exit status; 128 + signal when a signal ended it
  std::string output;  // standard output, and standard error unless kept apart
  std::string errors;  // standard error, when the options keep it apart
};

// Where a program's standard output goes. A full device and a pipe whose reading end is closed
// are consoles that cannot be written; the result's output then holds standard error alone.
enum class StandardOutput { Captured, FullDevice, ClosedPipe };

struct ProgramOptions {
  std::string workingDirectory;
  std::vector<std::pair<std::string, std::string>> environment;  // added to this process's own
  std::string input;  // given on standard input, which then ends
  StandardOutput standardOutput = StandardOutput::Captured;
  std::vector<std::string> arguments;  // the command line after the program's name
  std::vector<std::string> unset;      // names taken out of this process's environment
  bool separateErrors = false;         // standard error in the result's errors, not its output
};

// Runs a program to its end, standard input and output being pipes (not a terminal).
ProgramResult runProgramBinary(const std::string& path, const ProgramOptions& options);

// Runs one of the suite's programs on drive as a batch file would: in the drive's RemoteAccess
// directory, TANDEM_DRIVE naming the drive. options adds input and further settings.
ProgramResult runOnDrive(const TempDrive& drive, const std::string& program,
                         ProgramOptions options = {});

}  // namespace tandem::testing
