#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "faulty_file_system.h"
#include "temp_drive.h"
#include "test_machine.h"

namespace tandem::testing {

// What a sweep makes one file-system call do: fail with one DOS error, or be the point where the
// run is killed (no close, no flush).
struct SweptFault {
  const char* name;
  dos::DosError error;  // None: the kill
  [[nodiscard]] bool kill() const { return error == dos::DosError::None; }
};

// Names the fault in a test's parameter.
inline void PrintTo(const SweptFault& fault, std::ostream* out) {
  *out << fault.name;
}

// The errors a drive gives a program (a missing file or path, access denied, a read past the
// end, a full disk, a drive that is not ready) and the kill.
inline const std::vector<SweptFault>& sweptFaults() {
  static const std::vector<SweptFault> Faults = {
      {"FileNotFound", dos::DosError::FileNotFound},
      {"PathNotFound", dos::DosError::PathNotFound},
      {"AccessDenied", dos::DosError::AccessDenied},
      {"ReadPastEnd", dos::DosError::ReadPastEnd},
      {"DiskFull", dos::DosError::DiskWriteError},
      {"DriveNotReady", dos::DosError::DriveNotReady},
      {"Killed", dos::DosError::None},
  };
  return Faults;
}

// The same and a write fault (EIO), as a dying disk gives it, for the sweeps that began with it.
inline const std::vector<SweptFault>& sweptFaultsAndWriteFault() {
  static const std::vector<SweptFault> Faults = [] {
    std::vector<SweptFault> faults = sweptFaults();
    faults.push_back({"WriteFault", dos::DosError::WriteFault});
    return faults;
  }();
  return Faults;
}

// The name of one case of a sweep over (fixture, fault): the fixture's name, then the fault's.
struct SweptCaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
  }
};

// A program run in-process on a machine: its exit code.
using SweptProgram = std::function<int(TestMachine&)>;

// What one run did with the fault put on one of its calls.
struct FaultedRun {
  std::size_t number;                                // the call the fault was put on, from 0
  FaultyFileSystem::Call call;                       // that call
  std::optional<int> exitCode;                       // none when the run was killed
  std::string console;                               // the console: where the report goes
  const std::vector<FaultyFileSystem::Call>* clean;  // every call of the clean run
  std::vector<FaultyFileSystem::Call> calls;         // every call of this run, the faulted one too

  // This run made path anew (truncating what stood there) with a call that did not fail.
  [[nodiscard]] bool created(std::string_view path) const {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (i != number && calls[i].op == FaultyFileSystem::Op::Create && calls[i].path == path) {
        return true;
      }
    }
    return false;
  }
};

// True when text ends with the run-time error report for code, with any address.
inline bool endsWithReport(const std::string& text, int code) {
  return std::regex_search(text, std::regex("Runtime error " + std::to_string(code) +
                                            " at [0-9A-F]{4}:[0-9A-F]{4}\r\n$"));
}

// Runs program once on a fresh drive laid out by layOut to learn its calls (it must end with
// cleanCode), then once for every one of those calls on a fresh drive with fault put on that
// call, and hands each run with its drive to check. Runs are the same up to the faulted call, so
// the call numbers of the clean run name the same calls in every faulted one.
inline void sweepEveryCall(const SweptFault& fault,
                           const std::function<void(const TempDrive&)>& layOut,
                           const SweptProgram& program, int cleanCode,
                           const std::function<void(const TempDrive&, const FaultedRun&)>& check) {
  std::vector<FaultyFileSystem::Call> clean;
  {
    TempDrive drive;
    layOut(drive);
    TestMachine machine(drive);
    ASSERT_EQ(program(machine), cleanCode) << machine.text();
    clean = machine.files.calls();
  }
  ASSERT_FALSE(clean.empty());
  for (std::size_t number = 0; number < clean.size(); ++number) {
    SCOPED_TRACE("call " + std::to_string(number) + " on " + clean[number].path);
    TempDrive drive;
    layOut(drive);
    FaultedRun run{number, clean[number], std::nullopt, {}, &clean, {}};
    {
      TestMachine machine(drive);
      if (fault.kill()) {
        machine.files.killAtCall(number);
        EXPECT_THROW(program(machine), FaultyFileSystem::Killed);
        ASSERT_TRUE(machine.files.killed());
      } else {
        machine.files.failCall(number, fault.error);
        run.exitCode = program(machine);
        ASSERT_TRUE(machine.files.failed());
      }
      ASSERT_GT(machine.files.calls().size(), number);
      ASSERT_EQ(machine.files.calls()[number].op, clean[number].op);
      ASSERT_EQ(machine.files.calls()[number].path, clean[number].path);
      run.console = machine.text();
      run.calls = machine.files.calls();
    }
    check(drive, run);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

// The call number of the first call of op on path in calls; calls.size() when there is none.
inline std::size_t firstCall(const std::vector<FaultyFileSystem::Call>& calls,
                             FaultyFileSystem::Op op, std::string_view path) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == op && calls[i].path == path) {
      return i;
    }
  }
  return calls.size();
}

}  // namespace tandem::testing
