#pragma once

namespace tandem::seedconf {

// SEEDCONF's exit codes, which a set-up batch file can test.
enum ExitCode : int {
  Complete = 0,
  ConfigRaMissing = 10,
};

}  // namespace tandem::seedconf
