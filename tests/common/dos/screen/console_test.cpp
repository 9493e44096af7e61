/*
 * Checks line writing, right-aligned fields and screen clearing by comparing the exact bytes that
 * reach a CapturedOutput, which also tells the console whether it is a terminal.
 */
#include "common/dos/screen/console.h"

#include <gtest/gtest.h>

namespace tandem::dos {
namespace {

TEST(ConsoleTest, LinesEndWithCarriageReturnAndLineFeed) {
  CapturedOutput output;
  Console console(output);
  console.write("Processing ");
  console.writeLine("done");
  console.writeLine();
  EXPECT_EQ(output.text(), "Processing done\r\n\r\n");
}

TEST(ConsoleTest, FieldWidthRightAlignsAndNeverCuts) {
  struct Case {
    std::string_view text;
    int width;
    std::string_view shown;
  };
  // Width 6 puts three spaces before "abc"; widths 3, 0 and -4 add none, and an empty text still
  // fills its width of 2.
  for (const Case& c :
       {Case{"abc", 6, "   abc"}, Case{"abc", 3, "abc"}, Case{"abcdef", 3, "abcdef"},
        Case{"abc", 0, "abc"}, Case{"abc", -4, "abc"}, Case{"", 2, "  "}}) {
    CapturedOutput output;
    Console console(output);
    console.writeField(c.text, c.width);
    EXPECT_EQ(output.text(), c.shown) << c.text << " in " << c.width;
  }
  CapturedOutput output;
  Console console(output);
  console.writeField(std::int64_t{-42}, 5);
  console.writeField(std::int64_t{12345}, 2);
  // -42 takes three places, so two spaces bring it to 5; 12345 is wider than 2 and follows uncut.
  EXPECT_EQ(output.text(), "  -4212345");
}

TEST(ConsoleTest, ScreenIsClearedOnlyOnATerminal) {
  CapturedOutput redirected(false);
  Console(redirected).clearScreen();
  EXPECT_EQ(redirected.text(), "");
  CapturedOutput terminal(true);
  Console(terminal).clearScreen();
  EXPECT_EQ(terminal.text(), "\x1b[2J\x1b[H");
}

}  // namespace
}  // namespace tandem::dos
