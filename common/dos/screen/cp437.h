#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tandem::dos {

// The PC character set, code page 437, as Unicode: how a host terminal shows the DOS screen.
char32_t cp437Glyph(std::uint8_t code);
std::string cp437ToUtf8(std::string_view text);

}  // namespace tandem::dos
