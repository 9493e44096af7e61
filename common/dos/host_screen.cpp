/*
 * Turns an in-memory character grid into text lines, and input bytes into keys. Each row leaves
 * through emitRow, called by the grid's scroll callback or by emitPage, which showClear and finish
 * share. Waiting for a key can end the run.
 */
#include "host_screen.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "break.h"
#include "cp437.h"

namespace tandem::dos {

std::unique_ptr<Screen> openHostScreen() {
  static StandardOutput output;
  return std::make_unique<PlainScreen>(output, STDIN_FILENO);
}

PlainScreen::PlainScreen(ConsoleSink& output, int inputFd) : output_(output), inputFd_(inputFd) {
  grid_.onScrollOff = [this](const std::string& row) { emitRow(row); };
}

void PlainScreen::emitRow(const std::string& row) {
  std::string text = row;
  // On an all-blank row the search gives npos, and adding 1 wraps to 0, so the row becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  (void)output_.write(cp437ToUtf8(text) + "\r\n");
}

void PlainScreen::emitPage(const ScreenGrid& page) {
  int last = ScreenGrid::Rows;
  while (last > 0 && page.rowText(last).find_first_not_of(' ') == std::string::npos) {
    --last;
  }
  for (int row = 1; row <= last; ++row) {
    emitRow(page.rowText(row));
  }
}

void PlainScreen::showClear() {
  emitPage(grid_);
}

void PlainScreen::finish() {
  emitPage(grid_);
  grid_.clear();
}

std::uint8_t PlainScreen::waitForKey() {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(inputFd_, &byte, 1);
    if (n < 0 && errno == EINTR) {
      checkBreak();
      continue;
    }
    if (n <= 0) {
      // The end of the input: nothing more will ever be typed.
      requestBreak();
      checkBreak();
    }
    // A CR is returned at once and an LF right after it is dropped: CR LF gives one Enter, LF LF
    // two.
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

void PlainScreen::sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tandem::dos
