/*
 * Feeds terminal byte strings to the key decoder and compares the PC key codes that come out. The
 * table runs complete inputs through decodeKeys, while the other tests take single steps with
 * decodeKey. Its second argument tells whether more bytes may still come: with true an unfinished
 * sequence gives length 0, with false its ESC is taken as a key. The last test walks over short
 * byte strings to check that a step stays within its input.
 */
#include "common/dos/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandem::dos {
namespace {

using Codes = std::vector<std::uint8_t>;

// One row of the table: terminal serves as the failure message, bytes is the complete input, and
// codes is all it decodes to. An ordinary key gives one code, an extended key gives 0 and then its
// scan code, and a sequence that is no key gives nothing.
struct Sequence {
  const char* terminal;
  std::string bytes;
  Codes codes;
};

// What each terminal sends for a key, and what a PC keyboard gives for that key.
const std::vector<Sequence> Sequences = {
    {"xterm", "\x1b[A", {0, 72}},
    {"xterm", "\x1b[B", {0, 80}},
    {"xterm", "\x1b[C", {0, 77}},
    {"xterm", "\x1b[D", {0, 75}},
    {"xterm", "\x1b[H", {0, 71}},
    {"xterm", "\x1b[F", {0, 79}},
    {"xterm", "\x1b[2~", {0, 82}},
    {"xterm", "\x1b[3~", {0, 83}},
    {"xterm", "\x1b[5~", {0, 73}},
    {"xterm", "\x1b[6~", {0, 81}},
    {"xterm", "\x1bOP", {0, 59}},
    {"xterm", "\x1bOQ", {0, 60}},
    {"xterm", "\x1bOR", {0, 61}},
    {"xterm", "\x1bOS", {0, 62}},
    {"xterm", "\x1b[15~", {0, 63}},
    {"xterm", "\x1b[17~", {0, 64}},
    {"xterm", "\x1b[18~", {0, 65}},
    {"xterm", "\x1b[19~", {0, 66}},
    {"xterm", "\x1b[20~", {0, 67}},
    {"xterm", "\x1b[21~", {0, 68}},
    {"xterm", "\x1b[23~", {0, 133}},
    {"xterm", "\x1b[24~", {0, 134}},
    {"xterm", "\x1b[Z", {0, 15}},
    {"xterm application cursor keys", "\x1bOA", {0, 72}},
    {"xterm application cursor keys", "\x1bOB", {0, 80}},
    {"xterm application cursor keys", "\x1bOC", {0, 77}},
    {"xterm application cursor keys", "\x1bOD", {0, 75}},
    {"xterm application cursor keys", "\x1bOH", {0, 71}},
    {"xterm application cursor keys", "\x1bOF", {0, 79}},
    {"xterm Shift-Up", "\x1b[1;2A", {0, 72}},
    {"xterm Alt-Up", "\x1b[1;3A", {0, 152}},
    {"xterm Ctrl-Left", "\x1b[1;5D", {0, 115}},
    {"xterm Ctrl-Right", "\x1b[1;5C", {0, 116}},
    {"xterm Ctrl-Home", "\x1b[1;5H", {0, 119}},
    {"xterm Ctrl-End", "\x1b[1;5F", {0, 117}},
    {"xterm Ctrl-PgUp", "\x1b[5;5~", {0, 132}},
    {"xterm Ctrl-PgDn", "\x1b[6;5~", {0, 118}},
    {"xterm Ctrl-Del", "\x1b[3;5~", {0, 147}},
    {"xterm Shift-F1", "\x1b[1;2P", {0, 84}},
    {"xterm Ctrl-F5", "\x1b[15;5~", {0, 98}},
    {"xterm Alt-F10", "\x1b[21;3~", {0, 113}},
    {"xterm Shift-F11", "\x1b[23;2~", {0, 135}},
    {"xterm Alt-F12", "\x1b[24;3~", {0, 140}},
    {"xterm Meta-Left", "\x1b[1;9D", {0, 155}},
    {"old xterm Ctrl-Left", "\x1bO5D", {0, 115}},
    {"old xterm Shift-F1", "\x1bO2P", {0, 84}},
    {"tmux and screen Home", "\x1b[1~", {0, 71}},
    {"tmux and screen End", "\x1b[4~", {0, 79}},
    {"Linux console F1", "\x1b[[A", {0, 59}},
    {"Linux console F2", "\x1b[[B", {0, 60}},
    {"Linux console F3", "\x1b[[C", {0, 61}},
    {"Linux console F4", "\x1b[[D", {0, 62}},
    {"Linux console F5", "\x1b[[E", {0, 63}},
    {"rxvt Home", "\x1b[7~", {0, 71}},
    {"rxvt End", "\x1b[8~", {0, 79}},
    {"rxvt F1", "\x1b[11~", {0, 59}},
    {"rxvt F2", "\x1b[12~", {0, 60}},
    {"rxvt F3", "\x1b[13~", {0, 61}},
    {"rxvt F4", "\x1b[14~", {0, 62}},
    {"rxvt Shift-Up", "\x1b[a", {0, 72}},
    {"rxvt Shift-Left", "\x1b[d", {0, 75}},
    {"rxvt Ctrl-Left", "\x1bOd", {0, 115}},
    {"rxvt Ctrl-Right", "\x1bOc", {0, 116}},
    {"rxvt Shift-Ins", "\x1b[2$", {0, 82}},
    {"rxvt Ctrl-PgUp", "\x1b[5^", {0, 132}},
    {"rxvt Ctrl-Shift-Home", "\x1b[7@", {0, 119}},
    {"ordinary letter", "a", {'a'}},
    {"Enter", "\r", {13}},
    {"Backspace as DEL", "\x7f", {127}},
    {"Backspace as Ctrl-H", "\x08", {8}},
    {"Tab", "\t", {9}},
    {"Ctrl-C as a byte", "\x03", {3}},
    {"byte above 127", "\xb0", {176}},
    {"lone Escape", "\x1b", {27}},
    {"Escape and a letter", "\x1bx", {27, 'x'}},
    {"Escape and then a key", "\x1b\x1b[A", {27, 0, 72}},
    {"keys in a row", "ab\x1b[Dc\r", {'a', 'b', 0, 75, 'c', 13}},
    {"focus report", "\x1b[I", {}},
    {"bracketed paste mark", "\x1b[200~", {}},
    {"device attributes report", "\x1b[?1;2c", {}},
    {"unknown numbered key", "\x1b[99~", {}},
    {"unknown Linux console key", "\x1b[[Z", {}},
    {"unknown application key", "\x1bOx", {}},
    {"sequence with an intermediate byte", "\x1b[2 q", {}},
    {"sequence broken by a new one", "\x1b[1\x1b[D", {0, 75}},
    {"sequence cut short", "\x1b[1;5", {27, '[', '1', ';', '5'}},
    {"CSI alone", "\x1b[", {27, '['}},
};

TEST(KeyDecoderTest, TerminalSequencesBecomePcScanCodes) {
  for (const Sequence& s : Sequences) {
    // The input counts as finished here, so a sequence cut short at its end comes out as separate
    // keys: ESC [ 1 ; 5 gives 27, '[', '1', ';' and '5'.
    EXPECT_EQ(decodeKeys(s.bytes), s.codes) << s.terminal;
  }
}

TEST(KeyDecoderTest, TheStartOfASequenceWaitsForTheRest) {
  for (const std::string bytes :
       {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1bO5", "\x1b[[", "\x1b[2 "}) {
    // Length 0 means that no key can be told yet, so the bytes must be kept until more arrive. The
    // failure message leaves out the leading ESC, which a terminal would act on.
    EXPECT_EQ(decodeKey(bytes, true).length, 0U) << bytes.substr(1);
    // Once nothing more comes, the ESC is a key of its own.
    EXPECT_EQ(decodeKey(bytes, false), (DecodedKey{1, 1, {27, 0}})) << bytes.substr(1);
  }
  // The fields are the bytes used, the number of codes and the codes: ESC [ D uses three bytes and
  // gives 0 and 75, and the x is left for the next step.
  EXPECT_EQ(decodeKey("\x1b[Dx", true), (DecodedKey{3, 2, {0, 75}}));
  // ESC x starts no sequence, so the ESC is a key at once even though more bytes may come.
  EXPECT_EQ(decodeKey("\x1bx", true), (DecodedKey{1, 1, {27, 0}}));
  // An empty input gives length 0 in both modes, so a caller that steps through bytes has to stop
  // on empty input itself.
  EXPECT_EQ(decodeKey("", true).length, 0U);
  EXPECT_EQ(decodeKey("", false).length, 0U);
  // A sequence that never ends is not a key: it is dropped rather than waited for.
  const std::string endless = "\x1b[" + std::string(40, '1');
  // All 42 bytes, ESC, [ and forty digits, are used in one step that yields no codes.
  EXPECT_EQ(decodeKey(endless, true), (DecodedKey{endless.size(), 0, {}}));
}

// Every short string over the bytes that sequences are made of is taken in steps that use at
// least one byte and never more than there are.
TEST(KeyDecoderTest, AnyBytesAreTakenInBoundedSteps) {
  // Twelve bytes make 12 + 144 + 1728 + 20736 + 248832 = 271452 strings of one to five bytes.
  const std::string alphabet = "\x1b[O1;5~A$ x\x7f";
  std::string bytes;
  // A depth-first walk in which bytes holds the current string; each push is undone by a pop, so
  // the siblings start from the same prefix. The lambda gets itself as an argument because it
  // cannot name itself. A failed ASSERT returns from the current call only: longer strings with
  // that prefix are skipped and the walk goes on.
  const auto visit = [&](auto&& self, std::size_t depth) -> void {
    if (!bytes.empty()) {
      const DecodedKey final = decodeKey(bytes, false);
      // A step of 0 would keep a decoding loop in place for ever, and one longer than the input
      // would run past its end.
      ASSERT_GE(final.length, 1U);
      ASSERT_LE(final.length, bytes.size());
      // With more bytes to come 0 is a valid answer, so only the upper bound holds.
      ASSERT_LE(decodeKey(bytes, true).length, bytes.size());
    }
    if (depth == 5) {
      return;
    }
    for (const char c : alphabet) {
      bytes.push_back(c);
      self(self, depth + 1);
      bytes.pop_back();
    }
  };
  visit(visit, 0);
}

}  // namespace
}  // namespace tandem::dos
