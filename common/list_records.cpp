/*
 * Packs directory-list records into 96 fixed bytes and unpacks them again, and pads bulletin lines
 * to fixed-width entries; lengths are not stored, so decoded fields come back at full width.
 */
#include "list_records.h"

#include <cassert>

namespace tandem {

namespace {
constexpr std::uint8_t DirLstRecordEnd = 0x01;
}  // namespace

RecordBytes<DirLstRecordSize> encodeDirLstRecord(const DirLstRecord& record) {
  RecordBytes<DirLstRecordSize> bytes{};
  FieldWriter<DirLstRecordSize> fields(bytes);
  fields.fixedText<0, 30>(record.FirstLine);
  fields.fixedText<30, 30>(record.SecondLine);
  fields.fixedText<60, 35>(record.ThirdLine);
  // The fields of 30, 30 and 35 fill bytes 0 to 94, which leaves 95, the last.
  fields.u8<95>(DirLstRecordEnd);
  return bytes;
}

DirLstRecord decodeDirLstRecord(std::span<const std::uint8_t, DirLstRecordSize> bytes) {
  const FieldReader<DirLstRecordSize> fields(bytes);
  const auto first = fields.fixedText<0, 30>();
  const auto second = fields.fixedText<30, 30>();
  const auto third = fields.fixedText<60, 35>();
  DirLstRecord record;
  record.FirstLine = std::string_view(first.data(), first.size());
  record.SecondLine = std::string_view(second.data(), second.size());
  record.ThirdLine = std::string_view(third.data(), third.size());
  return record;
}

BltLstEntry bltLstEntry(std::string_view line) {
  assert(line.size() <= BltLstEntryWidth);
  BltLstEntry entry;
  // Spaces first, so a line of 12 characters keeps 18 of them behind it.
  entry.fill(' ');
  line.copy(entry.data(), line.size());
  return entry;
}

}  // namespace tandem
