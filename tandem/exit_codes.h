#pragma once

namespace tandem::tool {

// The toolbox's exit codes, the same for every subcommand.
inline constexpr int Clean = 0;          // done, or nothing wrong found
inline constexpr int ProblemsFound = 1;  // the board or the file has problems, each reported
inline constexpr int CouldNotRead = 2;   // a file could not be read, or the command line is wrong

}  // namespace tandem::tool
