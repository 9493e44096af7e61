/*
 * Finds, reads and parses the settings file that backs up the environment. The path of the running
 * executable gives the install prefix, the prefix gives the file's path, and the file's text
 * becomes a map of names to values. Failures are recorded in the returned SettingsFile, not
 * reported here, so a caller can tell a missing file from an unreadable one. The result for the
 * running program is held in one static object.
 */
#include "common/dos/run/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tandem::dos {

namespace {

constexpr std::string_view SystemSettingsFile = "/etc/tandem/tandem.env";
// Appended to a prefix that has no trailing slash, so the leading slash here must stay.
constexpr std::string_view BelowPrefix = "/etc/tandem/tandem.env";
// A settings file holds a few lines; anything larger is no settings file of ours.
constexpr std::size_t LargestSettingsFile = std::size_t{64} * 1024;

// Counting the carriage return as blank lets a file with CR LF line ends parse like one with LF.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool isName(std::string_view name) {
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
    return false;
  }
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && c != '_' && !(c >= '0' && c <= '9')) {
      return false;
    }
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A value as it stands after the =: in quotes, what they hold; else the text itself.
std::string valueOf(std::string_view text) {
  if (text.empty() || (text.front() != '"' && text.front() != '\'')) {
    return std::string(text);
  }
  const char quote = text.front();
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    // Whatever follows the closing quote is dropped: "a b" c gives a b.
    if (c == quote) {
      return value;
    }
    if (quote == '"' && c == '\\' && i + 1 < text.size()) {
      value += text[++i];
      continue;
    }
    value += c;
  }
  // A quote that is never closed is the text as it stands.
  return std::string(text);
}

std::string programPath() {
  std::vector<char> path(4096);
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a full buffer counts as failure. The empty
  // result leads settingsFileFor to the system's file.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  return std::string(path.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::map<std::string, std::string, std::less<>> parseSettings(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // The last line may lack a newline; npos + 1 would wrap to 0 and parse the same text forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') {
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    const std::string_view name = trimmed(line.substr(0, equals));
    if (!isName(name)) {
      continue;
    }
    // Only the first = splits the line, so A=b=c sets A to b=c.
    values[std::string(name)] = valueOf(trimmed(line.substr(equals + 1)));
  }
  return values;
}

std::string settingsFileFor(std::string_view programPath) {
  const auto folderOf = [](std::string_view path) {
    const auto cut = path.find_last_of('/');
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
  };
  // Two cuts at the last slash: /usr/local/bin/handoff gives /usr/local/bin, then /usr/local. For
  // /bin/handoff the second cut leaves nothing, which selects the system's file, as does a path
  // without slashes.
  const std::string_view prefix = folderOf(folderOf(programPath));
  if (prefix.empty() || prefix == "/usr") {
    return std::string(SystemSettingsFile);
  }
  return std::string(prefix) + std::string(BelowPrefix);
}

SettingsFile readSettingsFile(const std::string& path) {
  SettingsFile file;
  file.path = path;
  // Not blocking on a pipe put in the file's place: it is refused below as no plain file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // A missing file or folder leaves both present and unreadable unset, which is no error.
    if (errno != ENOENT && errno != ENOTDIR) {
      file.unreadable = std::strerror(errno);
    }
    return file;
  }
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) != 0) {
    file.unreadable = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    file.unreadable = "it is no plain file";
  } else if (static_cast<std::size_t>(info.st_size) > LargestSettingsFile) {
    file.unreadable = "it holds " + std::to_string(info.st_size) + " bytes, more than " +
                      std::to_string(LargestSettingsFile) + " that a settings file may hold";
  } else {
    std::vector<char> buffer(LargestSettingsFile + 1);
    std::size_t got = 0;
    for (;;) {
      const ssize_t read = ::read(fd, buffer.data() + got, buffer.size() - got);
      if (read < 0 && errno == EINTR) {
        continue;
      }
      if (read < 0) {
        file.unreadable = std::strerror(errno);
        break;
      }
      // A read may return less than asked, so the loop goes on until end of file or a full buffer,
      // which bounds the read even if the file grows after fstat.
      if (read == 0 || (got += static_cast<std::size_t>(read)) == buffer.size()) {
        break;
      }
    }
    text.assign(buffer.data(), got);
  }
  (void)::close(fd);
  // After a read error the bytes already got are not parsed, so values stays empty.
  if (!file.unreadable) {
    file.present = true;
    file.values = parseSettings(text);
  }
  return file;
}

const SettingsFile& programSettingsFile() {
  // Initialised once, even with several threads calling; later changes to the file go unseen.
  static const SettingsFile File = readSettingsFile(settingsFileFor(programPath()));
  return File;
}

}  // namespace tandem::dos
