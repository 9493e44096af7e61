/*
 * Chooses the host's screen and keyboard and puts the screen's changes on standard output.
 * TerminalScreen sends each change at once as text and escape sequences, tracking the terminal's
 * column so that it can wrap where a PC would. PlainScreen lets the grid collect the text and
 * writes rows only when they scroll off, on a clear and at finish(). Both end the run through
 * must() when a write fails, and both give the keyboard back in finish().
 */
#include "common/dos/screen/host_screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/dos/run/error.h"
#include "common/dos/screen/cp437.h"

namespace tandem::dos {

std::unique_ptr<Screen> openHostScreen() {
  // Static because the screen returned keeps only a reference to it.
  static StandardOutput output;
  std::unique_ptr<Keyboard> keyboard;
  if (TerminalKeyboard::usable(STDIN_FILENO)) {
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
  } else {
    keyboard = std::make_unique<PipeKeyboard>(STDIN_FILENO);
  }
  if (output.isTerminal()) {
    return std::make_unique<TerminalScreen>(output, std::move(keyboard));
  }
  return std::make_unique<PlainScreen>(output, std::move(keyboard));
}

namespace {

void pause(int milliseconds) {
  if (milliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace

PlainScreen::PlainScreen(ConsoleSink& output, int inputFd)
    : PlainScreen(output, std::make_unique<PipeKeyboard>(inputFd)) {}

PlainScreen::PlainScreen(ConsoleSink& output, std::unique_ptr<Keyboard> keyboard)
    : output_(output), keyboard_(std::move(keyboard)) {
  grid_.onScrollOff = [this](const std::string& row) { must(emitRow(row)); };
}

Status PlainScreen::emitRow(const std::string& row) {
  if (!failure_.ok()) {
    return failure_;
  }
  std::string text = row;
  // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole row is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  failure_ = output_.write(cp437ToUtf8(text) + "\r\n");
  return failure_;
}

Status PlainScreen::emitPage(const ScreenGrid& page) {
  // Rows count from 1, so a blank page brings last down to 0 and writes nothing.
  int last = ScreenGrid::Rows;
  while (last > 0 && page.rowText(last).find_first_not_of(' ') == std::string::npos) {
    --last;
  }
  for (int row = 1; row <= last; ++row) {
    if (const Status status = emitRow(page.rowText(row)); !status.ok()) {
      return status;
    }
  }
  return {};
}

void PlainScreen::showClear() {
  must(emitPage(grid_));
}

void PlainScreen::finish() {
  // The result is held back because must() throws: the keyboard has to be restored first. Clearing
  // the grid keeps a second finish() from writing the page again.
  const Status shown = emitPage(grid_);
  grid_.clear();
  keyboard_->restore();
  must(shown);
}

void PlainScreen::sleep(int milliseconds) {
  pause(milliseconds);
}

TerminalScreen::TerminalScreen(ConsoleSink& output, std::unique_ptr<Keyboard> keyboard)
    : output_(output), keyboard_(std::move(keyboard)) {}

void TerminalScreen::send(std::string_view bytes) {
  must(output_.write(bytes));
}

void TerminalScreen::finish() {
  keyboard_->restore();
}

void TerminalScreen::showClear() {
  send("\x1b[2J\x1b[H");
  column_ = 1;
}

void TerminalScreen::showMove() {
  char sequence[16];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", grid_.row(), grid_.column());
  send(sequence);
  column_ = grid_.column();
}

void TerminalScreen::showText(std::string_view text) {
  std::string shown;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // column_ is where the next character goes. With three characters from column 79, the second
    // fills column 80 and is followed by CR LF; the third lands in column 1 and leaves column_ at
    // 2.
    if (++column_ > Columns) {
      shown += cp437ToUtf8(text.substr(start, i + 1 - start));
      shown += "\r\n";
      start = i + 1;
      column_ = 1;
    }
  }
  shown += cp437ToUtf8(text.substr(start));
  send(shown);
}

void TerminalScreen::showNewLine() {
  send("\r\n");
  column_ = 1;
}

void TerminalScreen::startTone(int /*frequency*/) {
  send("\a");
}

void TerminalScreen::sleep(int milliseconds) {
  pause(milliseconds);
}

}  // namespace tandem::dos
