/*
 * Checks names by plain ASCII rules, whatever the locale; the path check walks the components and
 * puts each to the name check.
 */
#include "common/dos/files/dos_names.h"

#include <cstddef>

namespace tandem::dos {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

bool isValidDosName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  // The length 4 keeps the NUL in the set; without it the view would end at the colon.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool isValidDosPath(std::string_view path) {
  if (!path.empty() && path.front() == '\\') {
    path.remove_prefix(1);
  }
  for (;;) {
    const auto separator = path.find('\\');
    // A trailing backslash, as in "A\", leaves an empty last component, which is refused here.
    if (!isValidDosName(path.substr(0, separator))) {
      return false;
    }
    if (separator == std::string_view::npos) {
      return true;
    }
    path.remove_prefix(separator + 1);
  }
}

}  // namespace tandem::dos
