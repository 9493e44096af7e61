#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandem::tool {

// One thing tandem check found: a line for the sysop that begins with the file it is about, and a
// short fixed code for a monitoring script. A note is worth knowing but is no problem, so it
// leaves the exit code alone.
struct Finding {
  std::string file;  // the DOS path of the file or folder, as the line begins
  std::string code;  // "pcboard-dat-missing", "list-stale", ...
  std::string text;  // the whole line
  bool note = false;
};

// A finding about file whose line reads file, then where (" record 3", or nothing), ": " and what.
inline Finding findingAt(std::string_view file, std::string_view code, std::string_view where,
                         std::string_view what) {
  std::string text(file);
  text += where;
  text += ": ";
  text += what;
  return Finding{std::string(file), std::string(code), std::move(text)};
}

inline void append(std::vector<Finding>& to, std::vector<Finding> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace tandem::tool
