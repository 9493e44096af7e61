#pragma once

#include <cstdint>

#include "common/short_string.h"

namespace tandem::handoff {

// The text of RemoteAccess fields turned into the fixed-width, upper-case and reordered text of
// PCBoard files, and the centring of console lines. Pure functions on short strings.

// text cut to width characters, or padded on the right with spaces to width; a width of 0 or
// less gives the empty string.
String255 padOrCut(const String255& text, std::int16_t width);

// MM-DD-YY to YYMMDD: characters 7-8, 1-2 and 4-5 of the first eight, at most six in all. A
// shorter date gives a shorter result; nothing is repaired.
ShortString<6> dateToYymmdd(const String255& date);

// 'a' to 'z' to upper case; every other byte unchanged.
String255 upperCase(const String255& text);

// text behind (80 - length) div 2 spaces, for an 80-column console; no trailing spaces.
String255 centerLine(const String255& text);

}  // namespace tandem::handoff
