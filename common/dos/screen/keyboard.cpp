#include "common/dos/screen/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "common/dos/run/break.h"
#include "common/dos/screen/key_decoder.h"

namespace tandem::dos {

namespace {

enum class Wait : std::uint8_t { Ready, TimedOut, Interrupted };

// Waits until fd has something to read (or its end); a negative timeout waits for ever. The
// break signals are held off until the wait itself, so that a Ctrl-Break (or a SIGTERM or SIGHUP)
// that comes just before the wait wakes it instead of being noticed only after the next key.
Wait waitForInput(int fd, int timeoutMilliseconds) {
  const sigset_t interrupt = breakSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &interrupt, &previous);
  Wait result = Wait::Interrupted;
  if (!breakRequested()) {
    sigset_t during = previous;
    sigdelset(&during, SIGINT);
    sigdelset(&during, SIGTERM);
    sigdelset(&during, SIGHUP);
    pollfd watch{fd, POLLIN, 0};
    timespec timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000000L};
    const int n = ::ppoll(&watch, 1, timeoutMilliseconds < 0 ? nullptr : &timeout, &during);
    if (n > 0 || (n < 0 && errno != EINTR)) {
      // A failed poll is left for the read to report.
      result = Wait::Ready;
    } else if (n == 0) {
      result = Wait::TimedOut;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace

std::uint8_t PipeKeyboard::readKey() {
  for (;;) {
    checkBreak();
    if (waitForInput(fd_, -1) == Wait::Interrupted) {
      continue;
    }
    std::uint8_t byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (n <= 0) {
      // The end of the input: nothing more will ever be typed.
      requestBreak();
      checkBreak();
    }
    const bool afterCr = skipLineFeed_;
    skipLineFeed_ = byte == '\r';
    if (byte == '\n') {
      if (afterCr) {
        continue;
      }
      return '\r';
    }
    return byte;
  }
}

bool TerminalKeyboard::usable(int fd) {
  termios modes{};
  return ::isatty(fd) == 1 && ::tcgetattr(fd, &modes) == 0;
}

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) {
  // Ctrl-C must be Ctrl-Break from the moment the terminal is raw, not only once the run starts.
  installBreakHandler();
  termios modes{};
  if (::tcgetattr(fd_, &modes) != 0) {
    return;
  }
  saved_ = std::make_unique<termios>(modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  ::tcsetattr(fd_, TCSADRAIN, &modes);
}

TerminalKeyboard::~TerminalKeyboard() {
  restore();
}

void TerminalKeyboard::restore() {
  if (!saved_) {
    return;
  }
  ::tcsetattr(fd_, TCSADRAIN, saved_.get());
  saved_.reset();
}

void TerminalKeyboard::discardTypeahead() {
  pending_.clear();
  codes_.clear();
  ::tcflush(fd_, TCIFLUSH);
}

std::uint8_t TerminalKeyboard::readKey() {
  for (;;) {
    checkBreak();
    if (!codes_.empty()) {
      const std::uint8_t code = codes_.front();
      codes_.pop_front();
      return code;
    }
    if (!pending_.empty()) {
      DecodedKey key = decodeKey(pending_, true);
      if (key.length == 0) {
        // The start of a sequence, or the Escape key: the rest of a sequence follows at once.
        const Wait wait = waitForInput(fd_, EscapeWaitMilliseconds);
        if (wait == Wait::Interrupted) {
          continue;
        }
        if (wait == Wait::Ready) {
          readMore();
          continue;
        }
        key = decodeKey(pending_, false);
      }
      codes_.insert(codes_.end(), key.codes.begin(),
                    key.codes.begin() + static_cast<std::ptrdiff_t>(key.count));
      pending_.erase(0, key.length);
      continue;
    }
    if (waitForInput(fd_, -1) == Wait::Ready) {
      readMore();
    }
  }
}

void TerminalKeyboard::readMore() {
  char bytes[64];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n > 0) {
    pending_.append(bytes, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal has gone (hung up): nobody is left to type.
    requestBreak();
  }
}

}  // namespace tandem::dos
