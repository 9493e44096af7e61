#pragma once

#include <memory>

#include "common/dos/screen/console.h"
#include "common/dos/screen/keyboard.h"
#include "common/dos/screen/screen.h"

namespace tandem::dos {

// The screen of the host. Standard output decides the face: a terminal gets the terminal face,
// anything else the plain one. Standard input decides the keyboard, on its own: a terminal is
// read raw, anything else as a pipe. So `printf ... | seedconf` on a terminal draws on the
// terminal and takes its keys from the pipe.
std::unique_ptr<Screen> openHostScreen();

// The screen when standard output is not a terminal (batch use, CI): the screen is kept in memory
// and written out as plain text lines ended by CR LF, with no escape sequence: a row when it
// scrolls off the top, the whole screen when it is cleared and when the run ends. Trailing blanks
// of each row and blank rows at the bottom are left out; characters are shown as UTF-8. A failed
// write ends the run with the run-time error report, also the write of the last page in
// finish(). Once a write has failed, nothing more is sent, so no row is shown twice.
class PlainScreen final : public Screen {
 public:
  // Keys from inputFd as a pipe gives them (PipeKeyboard).
  PlainScreen(ConsoleSink& output, int inputFd);
  PlainScreen(ConsoleSink& output, std::unique_ptr<Keyboard> keyboard);

  void finish() override;

 protected:
  void showClear() override;
  std::uint8_t waitForKey() override { return keyboard_->readKey(); }
  void discardTypeahead() override { keyboard_->discardTypeahead(); }
  void sleep(int milliseconds) override;

 private:
  Status emitRow(const std::string& row);
  Status emitPage(const ScreenGrid& page);

  ConsoleSink& output_;
  std::unique_ptr<Keyboard> keyboard_;
  Status failure_;  // the first failed write
};

// The screen on a terminal: VT100/ANSI cursor addressing and clear, no colour codes, so the text
// stands in the terminal's own colours; code page 437 shown as UTF-8. The beep is BEL. A failed
// write ends the run with the run-time error report.
//
// A PC screen moves the cursor to the next row as soon as a character lands in column 80, and
// scrolls when that happens in the last row; a terminal holds the cursor in column 80 until the
// next character comes. The terminal is sent CR LF at that point, so it wraps and scrolls exactly
// when the PC screen does. The terminal is meant to be at least 80 x 25; terminalSize() tells a
// program that places text all over the screen whether it is.
class TerminalScreen final : public Screen {
 public:
  TerminalScreen(ConsoleSink& output, std::unique_ptr<Keyboard> keyboard);

  [[nodiscard]] std::optional<WindowSize> terminalSize() const override {
    return output_.windowSize();
  }

  // Gives the keyboard back to the terminal.
  void finish() override;

 protected:
  void showClear() override;
  void showMove() override;
  void showText(std::string_view text) override;
  void showNewLine() override;
  std::uint8_t waitForKey() override { return keyboard_->readKey(); }
  void discardTypeahead() override { keyboard_->discardTypeahead(); }
  void startTone(int frequency) override;
  void sleep(int milliseconds) override;

 private:
  void send(std::string_view bytes);

  ConsoleSink& output_;
  std::unique_ptr<Keyboard> keyboard_;
  // The column where the terminal puts the next character. A run starts at the left margin, where
  // the shell leaves the cursor after the command line.
  int column_ = 1;
};

}  // namespace tandem::dos
