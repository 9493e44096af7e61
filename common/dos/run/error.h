#pragma once

#include <cstdint>
#include <string>

namespace tandem::dos {

// DOS error codes and the run-time's own error numbers, as a run-time error report shows them.
enum class DosError : std::uint16_t {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  LockViolation = 33,
  ReadPastEnd = 100,
  DiskWriteError = 101,
  FileNotOpen = 103,
  FileNotOpenForInput = 104,
  FileNotOpenForOutput = 105,
  // Critical errors: 150 plus the critical-error code.
  WriteProtected = 150,
  DriveNotReady = 152,
  WriteFault = 160,
  ReadFault = 161,
  GeneralFailure = 162,
};

// The outcome of one DOS call. A call that the program tests reads it; every other call hands
// it to must(), which ends the run with the run-time error report when it failed.
class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr Status(DosError error) : error_(error) {}  // NOLINT: a DosError is a Status

  [[nodiscard]] constexpr bool ok() const { return error_ == DosError::None; }
  [[nodiscard]] constexpr DosError error() const { return error_; }
  [[nodiscard]] constexpr int code() const { return static_cast<int>(error_); }
  // The file, or a folder on its path, is not there.
  [[nodiscard]] constexpr bool notFound() const {
    return error_ == DosError::FileNotFound || error_ == DosError::PathNotFound;
  }
  constexpr bool operator==(const Status&) const = default;

 private:
  DosError error_ = DosError::None;
};

// How a run ends: thrown by the one way out and caught by runProgram, which flushes the console,
// writes the report when there is one and returns the exit code. Nothing else catches it.
struct ProgramExit {
  int code = 0;
  bool report = false;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Where a call was made from: the file and line of the caller, taken by a default argument.
// Both GCC and Clang have the two built-ins, where not every library they pair with has
// std::source_location.
struct CallSite {
  const char* file = "";
  unsigned line = 0;

  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return CallSite{file, line};
  }
};

// The address of a run-time error report names the failing call: the segment is a hash of the
// source file's name and the offset is its line, so it is the same on every build.
struct ErrorAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};
ErrorAddress errorAddress(CallSite site);

// "Runtime error N at SSSS:OOOO" followed by CR LF.
std::string runtimeErrorReport(int code, ErrorAddress address);

// Ends the run with the program's own exit code and no report.
[[noreturn]] void endProgram(int code);

// Ends the run with the run-time error report for code.
[[noreturn]] void runtimeError(int code, CallSite site = CallSite::current());
[[noreturn]] inline void runtimeError(DosError error, CallSite site = CallSite::current()) {
  runtimeError(static_cast<int>(error), site);
}

// An untested call: a failure ends the run with the report, naming this call's site.
inline void must(Status status, CallSite site = CallSite::current()) {
  if (!status.ok()) {
    runtimeError(status.code(), site);
  }
}

}  // namespace tandem::dos
