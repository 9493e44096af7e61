#pragma once

// Running one of the programs as a user other than root, as a board whose files belong to
// someone else sees it: root may open every file whatever its mode, so only another user meets
// the host's own permissions.

#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run_binary.h"

namespace tandem::testing {

// The user the programs run as: nobody, in its own group.
inline constexpr const char* OtherUserId = "65534";
inline constexpr const char* SetprivPath = "/usr/bin/setpriv";

// Runs program (a path) as the other user, with everything else as options says.
inline ProgramResult runAsOtherUser(const std::string& program, ProgramOptions options) {
  std::vector<std::string> arguments = {std::string("--reuid=") + OtherUserId,
                                        std::string("--regid=") + OtherUserId, "--clear-groups",
                                        program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  options.arguments = std::move(arguments);
  return runProgramBinary(SetprivPath, options);
}

// Why a program cannot be run as the other user here, or nothing when it can.
inline std::optional<std::string> whyNoOtherUser() {
  if (::geteuid() != 0) {
    return "the tests do not run as root, so they cannot run a program as another user";
  }
  if (::access(SetprivPath, X_OK) != 0) {
    return std::string(SetprivPath) + " is not installed";
  }
  ProgramOptions probe;
  probe.workingDirectory = "/";
  if (runAsOtherUser("/bin/true", probe).exitCode != 0) {
    return std::string("setpriv cannot switch to user ") + OtherUserId + " here";
  }
  return std::nullopt;
}

}  // namespace tandem::testing
