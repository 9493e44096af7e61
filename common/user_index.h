#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tandem {

// PCBoard's user index: PCBNDX.A to PCBNDX.Z, one file per initial letter, each a file of 27-byte
// records with no header, in the order they were added. A record is the user's 1-based record
// number in USERS (16-bit signed, little-endian) and the user's name, 25 upper-case characters
// padded with spaces.
inline constexpr std::size_t IndexRecordSize = 27;
inline constexpr std::size_t IndexNameWidth = 25;

struct IndexRecord {
  std::int16_t RecordNumber = 0;
  std::string Name;  // 25
};

void encodeIndexRecord(const IndexRecord& record, std::span<std::uint8_t, IndexRecordSize> bytes);
void encodeIndexRecord(std::int16_t recordNumber, std::string_view name,
                       std::span<std::uint8_t, IndexRecordSize> bytes);
IndexRecord decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize> bytes);
// The name field of an encoded index record, as stored, for comparing an entry in place.
inline std::string_view indexRecordName(std::span<const std::uint8_t, IndexRecordSize> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()) + 2, IndexNameWidth};
}

// The letter of the index file for a name's initial: 'a' to 'z' select the file of their upper-case
// letter. Any other initial, and an empty name, have no index file.
std::optional<char> indexLetter(std::string_view userName);

}  // namespace tandem
