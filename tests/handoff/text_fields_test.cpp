/*
 * Checks the fixed-width text helpers with tables of inputs and exact results; each case calls one
 * helper and compares its view(), so the cases share no state.
 */
#include "handoff/text_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace tandem::handoff {
namespace {

TEST(PadOrCutTest, CutsOrPadsOnTheRight) {
  struct Case {
    std::string text;
    std::int16_t width;
    std::string result;
  };
  for (const Case& c : {
           // Zero and negative widths give empty text, down to -32768, which has no positive
           // counterpart in 16 bits.
           Case{"2400", 5, "2400 "},
           Case{"123456", 5, "12345"},
           Case{"", 15, std::string(15, ' ')},
           Case{"ABC", 0, ""},
           Case{"ABC", 3, "ABC"},
           Case{"ABC", -1, ""},
           Case{"ABC", -32768, ""},
           Case{std::string(30, 'N'), 25, std::string(25, 'N')},
       }) {
    EXPECT_EQ(padOrCut(c.text, c.width).view(), c.result) << c.text << " / " << c.width;
  }
}

// Characters 7-8, 1-2 and 4-5 are joined without checking for a date: "12-31-1999" gives "19" +
// "12" + "31", and slices past the end add nothing.
TEST(DateToYymmddTest, ReordersSlicesOfTheFirstEightCharacters) {
  struct Case {
    std::string date;
    std::string result;
  };
  for (const Case& c : {
           Case{"12-31-99", "991231"},
           Case{"12/31/99", "991231"},
           Case{"5-19-90", "05-9-"},
           Case{"", ""},
           Case{"12-31-1999", "191231"},
           Case{"1", "1"},
           Case{"12-3", "123"},
           Case{"12-31-9", "91231"},
       }) {
    EXPECT_EQ(dateToYymmdd(c.date).view(), c.result) << c.date;
  }
}

TEST(UpperCaseTest, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(upperCase("van der Berg").view(), "VAN DER BERG");
  // The backquote and brace border a to z in ASCII; byte 0x84 lies outside it.
  EXPECT_EQ(upperCase("m\x84ller {a}`z~").view(), "M\x84LLER {A}`Z~");
  EXPECT_EQ(upperCase("").view(), "");
}

TEST(CenterLineTest, LeadsWithHalfTheRoomRoundedDown) {
  struct Case {
    std::size_t length;
    std::size_t spaces;
  };
  // Room is 80 minus the length: 65 leaves 15, so 7 spaces lead. Longer text stays uncut.
  for (const Case& c : {Case{68, 6}, Case{65, 7}, Case{29, 25}, Case{0, 40}, Case{55, 12},
                        Case{54, 13}, Case{78, 1}, Case{79, 0}, Case{80, 0}, Case{200, 0}}) {
    const std::string text(c.length, 'x');
    EXPECT_EQ(centerLine(text).view(), std::string(c.spaces, ' ') + text) << c.length;
  }
}

}  // namespace
}  // namespace tandem::handoff
