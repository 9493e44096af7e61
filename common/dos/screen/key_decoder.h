#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tandem::dos {

// One key taken from the front of the bytes a terminal sent. An ordinary byte is its own key
// code. The escape sequences that xterm, tmux and screen, the Linux console and rxvt send for the
// cursor, editing and function keys become what a PC keyboard gives for them: 0 and the key's
// scan code. A well-formed sequence that names no PC key gives no key code at all, so that a
// terminal's report never types stray characters.
struct DecodedKey {
  // Bytes taken from the front; 0 when the bytes so far only begin a sequence.
  std::size_t length = 0;
  // Key codes given: 1 for an ordinary key, 2 (0 and the scan code) for an extended key, 0 for
  // a sequence that names no PC key.
  std::size_t count = 0;
  std::array<std::uint8_t, 2> codes{};

  bool operator==(const DecodedKey&) const = default;
};

// Decodes the key at the front of bytes. more tells whether further bytes may still arrive:
// with more, a sequence cut short gives length 0 (wait and try again with what follows); without
// it (the short wait after an ESC ran out), the ESC is a key of its own. Empty bytes give length
// 0.
DecodedKey decodeKey(std::string_view bytes, bool more);

// Every key code in bytes, as if nothing more were to come after them.
std::vector<std::uint8_t> decodeKeys(std::string_view bytes);

}  // namespace tandem::dos
