#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "fields.h"
#include "short_string.h"

namespace tandem {

// One file area in ProDoor's DIR.LST: three fields of 30, 30 and 35 characters, each padded on
// the right with spaces, then the byte 01h that closes every record. No line ends, no header.
inline constexpr std::size_t DirLstRecordSize = 96;

struct DirLstRecord {
  ShortString<30> FirstLine;
  ShortString<30> SecondLine;
  ShortString<35> ThirdLine;
};

RecordBytes<DirLstRecordSize> encodeDirLstRecord(const DirLstRecord& record);
// The three fields as they stand, padding included. A record whose last byte is not 01h does not
// encode back to its own bytes.
DirLstRecord decodeDirLstRecord(std::span<const std::uint8_t, DirLstRecordSize> bytes);

// One bulletin in ProDoor's BLT.LST: the line padded on the right with spaces to 30 characters,
// with nothing between one entry and the next.
inline constexpr std::size_t BltLstEntryWidth = 30;

using BltLstEntry = std::array<char, BltLstEntryWidth>;

// line, of at most 30 characters, as its BLT.LST entry.
BltLstEntry bltLstEntry(std::string_view line);

}  // namespace tandem
