#pragma once

#include <memory>

#include "console.h"
#include "screen.h"

namespace tandem::dos {

// The screen of the host, chosen by what standard output and standard input are.
std::unique_ptr<Screen> openHostScreen();

// The screen when standard output is not a terminal (batch use, CI): the screen is kept in memory
// and written out as plain text lines ended by CR LF, with no escape sequence: a row when it
// scrolls off the top, the whole screen when it is cleared and when the run ends. Trailing blanks
// of each row and blank rows at the bottom are left out; characters are shown as UTF-8.
//
// Keys come from standard input as bytes: LF and CR LF are each one Enter, and the end of the
// input is a Ctrl-Break, so a script can answer a form and nothing ever waits for ever.
class PlainScreen final : public Screen {
 public:
  PlainScreen(ConsoleSink& output, int inputFd);

  void finish() override;

 protected:
  void showClear() override;
  std::uint8_t waitForKey() override;
  void sleep(int milliseconds) override;

 private:
  void emitRow(const std::string& row);
  void emitPage(const ScreenGrid& page);

  ConsoleSink& output_;
  int inputFd_;
  bool skipLineFeed_ = false;
};

}  // namespace tandem::dos
