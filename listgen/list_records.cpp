/*
 * Lays out the entries of both lists: three fixed texts and an end byte for DIR.LST, one
 * space-padded line for BLT.LST.
 */
#include "list_records.h"

#include <cassert>

namespace tandem::listgen {

namespace {
constexpr std::uint8_t DirLstRecordEnd = 0x01;
}  // namespace

RecordBytes<DirLstRecordSize> encodeDirLstRecord(const DirLstRecord& record) {
  RecordBytes<DirLstRecordSize> bytes{};
  FieldWriter<DirLstRecordSize> fields(bytes);
  fields.fixedText<0, 30>(record.FirstLine.view());
  fields.fixedText<30, 30>(record.SecondLine.view());
  fields.fixedText<60, 35>(record.ThirdLine.view());
  fields.u8<95>(DirLstRecordEnd);
  return bytes;
}

// The caller checks the length first, as NewsGen::convertLines does; a 12-character line gets 18
// spaces.
std::string bltLstEntry(std::string_view line) {
  assert(line.size() <= BltLstEntryWidth);
  std::string entry(line);
  entry.resize(BltLstEntryWidth, ' ');
  return entry;
}

}  // namespace tandem::listgen
