/*
 * Scans a program's arguments in order and returns the help or version text as a string, leaving
 * the printing to the caller.
 */
#include "program_info.h"

#include "common/version.h"

namespace tandem {

std::string versionLine(std::string_view name) {
  std::string version(name);
  version += " (TANDEM) ";
  version += ProjectVersion;
  version += '\n';
  return version;
}

std::optional<std::string> infoRequested(const ProgramInfo& program,
                                         std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    // A null argument counts as empty text and matches nothing.
    const std::string_view text = argument == nullptr ? std::string_view() : argument;
    if (text == "--help" || text == "-h") {
      return std::string(program.usage);
    }
    if (text == "--version") {
      return versionLine(program.name);
    }
  }
  return std::nullopt;
}

}  // namespace tandem
