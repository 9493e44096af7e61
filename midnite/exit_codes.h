#pragma once

namespace tandem::midnite {

// MIDNITE's exit codes, which the daily event's batch file can test.
enum ExitCode : int {
  Done = 0,
  UsersUnavailable = 50,
};

}  // namespace tandem::midnite
