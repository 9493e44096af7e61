#pragma once

#include <string>
#include <string_view>

#include "common/dos/files/text_file.h"

namespace tandem::listgen {

// What the two list builders share about the text lists a sysop keeps (DIRLST.BBS, BLTLST.BBS).

// A list ends at a line that is exactly END: upper case, nothing before or after it.
[[nodiscard]] inline bool isEndLine(std::string_view line) {
  return line == "END";
}

// The screen line for a list that ran out before its END line. A list written with LF line ends
// reads as one long line, because only CR ends a line, so the sysop is told what to fix.
std::string missingEndLineNotice(std::string_view listName, const dos::TextFile& list);

}  // namespace tandem::listgen
