#pragma once

#include <functional>
#include <string>

#include "common/dos/files/host_file_system.h"
#include "common/dos/run/clock.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "faulty_file_system.h"
#include "temp_drive.h"

namespace tandem::testing {

// A DOS machine for running a program in-process: the files of a temporary drive behind the
// fault-injecting layer, a captured console and a fixed clock (7 March 1990, 09:05).
class TestMachine {
 public:
  explicit TestMachine(const TempDrive& drive, bool terminal = false)
      : host_(drive.fileSystem()), files(host_), output(terminal), console(output) {}

  [[nodiscard]] dos::Machine machine() { return dos::Machine{files, console, clock}; }
  // Runs body as a program runs and gives its exit code.
  int run(const std::function<void()>& body) { return dos::runProgram(console, body); }
  [[nodiscard]] const std::string& text() const { return output.text(); }

 private:
  dos::HostFileSystem host_;

 public:
  FaultyFileSystem files;
  dos::CapturedOutput output;
  dos::Console console;
  dos::FixedClock clock{dos::Date{1990, 3, 7, 3}, dos::Time{9, 5, 0, 0}};
};

}  // namespace tandem::testing
