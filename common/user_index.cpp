/*
 * Converts index records between struct and 27 stored bytes, and picks the index file for a name.
 * The struct form of the encoder forwards to the one taking number and name, so the layout is
 * written in one place.
 */
#include "user_index.h"

#include "fields.h"

namespace tandem {

void encodeIndexRecord(const IndexRecord& record, std::span<std::uint8_t, IndexRecordSize> bytes) {
  encodeIndexRecord(record.RecordNumber, record.Name, bytes);
}

void encodeIndexRecord(std::int16_t recordNumber, std::string_view name,
                       std::span<std::uint8_t, IndexRecordSize> bytes) {
  FieldWriter<IndexRecordSize> w(bytes);
  w.i16le<0>(recordNumber);
  w.fixedText<2, IndexNameWidth>(name);
  static_assert(2 + IndexNameWidth == IndexRecordSize, "the name ends the record");
}

IndexRecord decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize> bytes) {
  const FieldReader<IndexRecordSize> r(bytes);
  IndexRecord record;
  record.RecordNumber = r.i16le<0>();
  // The field comes back at its full width, so Name keeps its padding spaces.
  const auto name = r.fixedText<2, IndexNameWidth>();
  record.Name.assign(name.begin(), name.end());
  return record;
}

std::optional<char> indexLetter(std::string_view userName) {
  if (userName.empty()) {
    return std::nullopt;
  }
  const char initial = userName.front();
  if (initial >= 'A' && initial <= 'Z') {
    return initial;
  }
  if (initial >= 'a' && initial <= 'z') {
    // 'a' is 97 and 'A' is 65, hence 32.
    return static_cast<char>(initial - 32);
  }
  return std::nullopt;
}

}  // namespace tandem
