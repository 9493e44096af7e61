#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tandem::dos {

// The settings of the DOS machine are TANDEM_... variables of the environment. One that the
// environment does not hold is read from the settings file of the install the program belongs to,
// the file that the daily event's service reads too, so that a sysop's shell needs no export for
// what the file already names. The environment comes first, also when it holds a setting empty.

// A settings file as read: one NAME=value a line, as systemd's EnvironmentFile= reads it. Blank
// lines and lines that begin with # or ; are comments; spaces around the name and the value go;
// a value in single or double quotes is what stands between them (in double quotes a backslash
// takes the character after it as it is). A line without = or with a name that is no variable's
// is passed over. Of a name given twice, the last line counts.
struct SettingsFile {
  std::string path;
  bool present = false;                   // there and read
  std::optional<std::string> unreadable;  // there but not read, and the host's reason
  std::map<std::string, std::string, std::less<>> values;
};

// The text of a settings file as the values it sets.
std::map<std::string, std::string, std::less<>> parseSettings(std::string_view text);

// The settings file of a program at programPath, a host path: tandem.env in etc/tandem below the
// install's prefix, the folder above the program's own (/usr/local for /usr/local/bin/handoff),
// and /etc/tandem/tandem.env for a program of the system's own, in /usr/bin or /bin, as the
// package installs it.
std::string settingsFileFor(std::string_view programPath);

// Reads the file at path: not there is no settings at all; a file that is no plain file or that
// cannot be read is unreadable, with why.
SettingsFile readSettingsFile(const std::string& path);

// The settings file of this program, read at the first call and kept for the run.
const SettingsFile& programSettingsFile();

}  // namespace tandem::dos
