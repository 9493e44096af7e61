#pragma once

#include <string>

#include "common/dos/screen/screen.h"

namespace tandem::dos {

// A drawing over the places where a PC screen and a terminal differ: glyphs of code page 437, a
// text that reaches past column 80, a full row followed by a line end, and a character in the
// last cell of the screen, which scrolls it. Then the code of every key read is shown, until 'q'.
// Drawn on the virtual screen and on a real terminal, the two must look the same.
inline void drawProbe(Screen& screen) {
  screen.clear();
  screen.moveTo(1, 2);
  screen.write("probe \xB0\xB1\xB2\xDB \x82 \xC9\xCD\xBB");
  screen.moveTo(75, 3);
  screen.write("wraps-here");
  screen.moveTo(1, 10);
  screen.write(std::string(80, '='));
  screen.writeLine("after a full row");
  screen.moveTo(80, 25);
  screen.write("X");
  screen.write("Y");
  screen.moveTo(1, 18);
  screen.write("keys:");
  for (;;) {
    const std::uint8_t key = screen.readKey();
    if (key == 'q') {
      break;
    }
    std::string text = " ";
    text += std::to_string(key);
    screen.write(text);
  }
}

}  // namespace tandem::dos
