#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct termios;

namespace tandem::dos {

// Where the key codes of a screen come from. A wait for a key is woken by Ctrl-Break, which
// then ends the run (break.h).
class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  virtual ~Keyboard() = default;

  // Waits for a key: its character code, or 0 and then (at the next call) its scan code.
  virtual std::uint8_t readKey() = 0;
  // Forgets keys typed but not yet read.
  virtual void discardTypeahead() {}
  // Gives the host's input back as it was found; safe to call more than once.
  virtual void restore() {}
};

// Keys from a pipe or a file (a script answering a form): its bytes are the key codes, LF and
// CR LF are each one Enter, and the end of the input is a Ctrl-Break, so nothing ever waits for
// ever.
class PipeKeyboard final : public Keyboard {
 public:
  explicit PipeKeyboard(int fd) : fd_(fd) {}

  std::uint8_t readKey() override;

 private:
  int fd_;
  bool skipLineFeed_ = false;
};

// Keys from a terminal, in raw mode while the keyboard is open: no line editing, no echo, CR
// as the Enter key sends it, no flow control. Ctrl-C still raises SIGINT, which is Ctrl-Break;
// the quit and suspend keys are off, since a DOS program cannot be stopped by them. The escape
// sequences of cursor, editing and function keys become 0 and their PC scan code
// (key_decoder.h). The terminal is given back by restore() and by the destructor, on every way
// out of the run: SIGTERM and SIGHUP end it as Ctrl-Break does (break.h).
class TerminalKeyboard final : public Keyboard {
 public:
  // How long to wait after an ESC for the rest of a sequence before taking it as the Escape key.
  static constexpr int EscapeWaitMilliseconds = 75;

  explicit TerminalKeyboard(int fd);
  ~TerminalKeyboard() override;

  // Whether fd is a terminal that can be put into raw mode.
  static bool usable(int fd);

  std::uint8_t readKey() override;
  void discardTypeahead() override;
  void restore() override;

 private:
  void readMore();

  int fd_;
  std::unique_ptr<termios> saved_;  // the modes found at start; empty once given back
  std::string pending_;             // bytes read but not yet decoded
  std::deque<std::uint8_t> codes_;  // key codes decoded but not yet read
};

}  // namespace tandem::dos
