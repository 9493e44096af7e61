#pragma once

#include <string_view>

namespace tandem::dos {

// Compares two names without regard to the case of ASCII letters.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// A DOS name never holds a path separator, a drive colon or NUL, and is never "." or "..".
bool isValidDosName(std::string_view name);

// A DOS path of a file on the current drive: drive-rooted (\NODE2\PCBOARD.SYS) or relative
// to the current directory, every component a valid DOS name. A drive letter, a host separator,
// an empty component or a "." or ".." is refused, so the path can name nothing off the drive.
bool isValidDosPath(std::string_view path);

}  // namespace tandem::dos
