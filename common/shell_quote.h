#pragma once

#include <string>
#include <string_view>

namespace tandem {

// A host path as a shell takes it whatever it holds: in single quotes, a quote as '\''. The
// commands the programs tell a sysop to run can then be pasted as they are.
inline std::string shellQuoted(std::string_view path) {
  std::string quoted = "'";
  for (const char c : path) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  quoted += '\'';
  return quoted;
}

}  // namespace tandem
