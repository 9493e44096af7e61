#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tandem {

// What a program says of itself when asked on its command line.
struct ProgramInfo {
  std::string_view name;   // as installed: "handoff"
  std::string_view usage;  // the --help text, ending with a line end
};

// What --version prints: the program's name and the project's version, ended by a line end.
std::string versionLine(std::string_view name);

// The text that the arguments ask for: the usage for --help or -h, the name and the project's
// version for --version; the first such argument counts. Nothing for any other arguments, which
// the programs ignore as before, since a DOS batch file may pass some.
std::optional<std::string> infoRequested(const ProgramInfo& program,
                                         std::span<const char* const> arguments);

}  // namespace tandem
