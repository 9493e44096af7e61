#pragma once

namespace tandem::handoff {

// HANDOFF's exit codes, which the sysop's batch file tests before it starts ProDoor.
enum ExitCode : int {
  Complete = 0,
  ExitInfoMissing = 10,
  ConfigRaMissing = 20,
};

}  // namespace tandem::handoff
