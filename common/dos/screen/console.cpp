/*
 * Carries a program's text to the host's standard output and standard error. The line, field and
 * clear-screen calls of Console build their bytes and pass them to write(), which checks for
 * Ctrl-Break, lets the text queue behind waiting file writes, and otherwise sends it to the sink,
 * ending the run when that fails. writeFinal() skips those steps and goes straight to the sink.
 */
#include "common/dos/screen/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/dos/files/host_file_system.h"
#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"

namespace tandem::dos {

namespace {

Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // Nothing was taken in either case, so the same bytes are tried again until the descriptor
      // accepts them.
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return dosErrorFromErrno(errno, HostCall::Write);
    }
    // One call may take only part: when 4 of 10 bytes went out, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Status StandardOutput::write(std::string_view bytes) {
  return writeAll(STDOUT_FILENO, bytes);
}

void StandardOutput::writeFallback(std::string_view bytes) {
  (void)writeAll(STDERR_FILENO, bytes);
}

Status StandardError::write(std::string_view bytes) {
  return writeAll(STDERR_FILENO, bytes);
}

bool StandardError::isTerminal() const {
  return ::isatty(STDERR_FILENO) == 1;
}

bool StandardOutput::isTerminal() const {
  return ::isatty(STDOUT_FILENO) == 1;
}

std::optional<WindowSize> StandardOutput::windowSize() const {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_col, size.ws_row};
}

Console::~Console() {
  write_behind::releaseConsole(sink_);
}

void Console::write(std::string_view text, CallSite site) {
  checkBreak();
  // While a file holds writes not yet made, the text waits behind them.
  if (write_behind::queueConsole(sink_, text, site)) {
    return;
  }
  if (const Status status = sink_.write(text); !status.ok()) {
    runtimeError(status.code(), site);
  }
}

void Console::writeLine(std::string_view text, CallSite site) {
  std::string line(text);
  line += "\r\n";
  write(line, site);
}

void Console::writeField(std::string_view text, int width, CallSite site) {
  std::string field;
  // The sign is tested before the cast, which would turn a negative width into a huge one. Width 5
  // with "42" gives three blanks.
  if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
    field.assign(static_cast<std::size_t>(width) - text.size(), ' ');
  }
  field += text;
  write(field, site);
}

void Console::writeField(std::int64_t value, int width, CallSite site) {
  writeField(std::to_string(value), width, site);
}

void Console::clearScreen(CallSite site) {
  if (sink_.isTerminal()) {
    write("\x1b[2J\x1b[H", site);
  }
}

void Console::writeFinal(std::string_view text) {
  // A failure must not throw here: runProgram calls this after its try blocks, so a ProgramExit
  // would escape it.
  if (!sink_.write(text).ok()) {
    sink_.writeFallback(text);
  }
}

}  // namespace tandem::dos
