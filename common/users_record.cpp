/*
 * Converts a 400-byte user record between its stored bytes and a UsersRecord, and works out which
 * fields of a stored record need new bytes. Encoding and decoding spell out the same offsets
 * separately, so a field moved in one must be moved in the other. A stored total may be an IEEE or
 * a Microsoft Binary Format (MBF) double; the bytes alone decide which, and that verdict drives
 * the conversion of IEEE totals to MBF. The two functions that look for changes only return fields
 * with their replacement bytes; nothing here writes them back.
 */
#include "users_record.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include "fields.h"

namespace tandem {

void encodeUsersRecord(const UsersRecord& u, std::span<std::uint8_t, UsersRecordSize> bytes) {
  FieldWriter<UsersRecordSize> w(bytes);
  w.fixedText<UsersNameOffset, UsersNameWidth>(u.Name);
  w.fixedText<25, 24>(u.City);
  w.fixedText<49, 12>(u.Password);
  w.fixedText<61, 13>(u.BusinessPhone);
  w.fixedText<74, 13>(u.HomePhone);
  w.fixedText<87, 6>(u.LastDateOn);
  // The time is a bare character array with no terminating NUL, so its length has to be given
  // explicitly.
  w.fixedText<93, 5>(std::string_view(u.LastTimeOn.data(), u.LastTimeOn.size()));
  w.u8<98>(static_cast<std::uint8_t>(u.ExpertMode));
  w.u8<99>(static_cast<std::uint8_t>(u.Protocol));
  w.u8<100>(static_cast<std::uint8_t>(u.PackedFlags));
  w.fixedText<101, 6>(u.LastDirScanDate);
  w.u8<107>(u.SecurityLevel);
  w.u16le<108>(u.TimesOn);
  w.u8<110>(u.PageLength);
  w.u16le<111>(u.Uploads);
  w.u16le<113>(u.Downloads);
  // Ties the named offset to the literal ones around it: Downloads ends at 113 + 2 = 115, and 115
  // + 8 = 123 is where Comment1 starts.
  static_assert(UsersDownloadKOffset == 115 && UsersDownloadKSize == MbfDoubleSize);
  w.mbf64<UsersDownloadKOffset>(u.DownloadK);
  w.fixedText<123, 30>(u.Comment1);
  w.fixedText<153, 30>(u.Comment2);
  w.u16le<183>(u.MinutesUsed);
  w.fixedText<185, 6>(u.RegistrationExpires);
  w.u8<191>(u.ExpiredSecurityLevel);
  w.u8<192>(u.LastConference);
  w.bytes<193, 5>(u.ConferencesRegistered);
  w.bytes<198, 5>(u.ConferencesExpired);
  w.bytes<203, 5>(u.ConferencesScanned);
  w.mbf64<UsersTotalDownloadKOffset>(u.TotalDownloadK);
  w.mbf64<UsersTotalUploadKOffset>(u.TotalUploadK);
  w.u8<224>(static_cast<std::uint8_t>(u.DeleteFlag));
  // Forty singles, one per conference, each at its own compile-time offset.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (w.f32le<225 + 4 * I>(u.LastMessageRead[I]), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(u.LastMessageRead)>>{});
  w.fixedText<385, 7>(u.Reserved);
  w.u8<392>(static_cast<std::uint8_t>(u.ReservedFlag));
  w.u8<393>(static_cast<std::uint8_t>(u.ReservedChar));
  w.u8<394>(u.ReservedByte1);
  w.u8<395>(u.ReservedByte2);
  w.u16le<396>(u.ReservedWord1);
  w.u16le<398>(u.ReservedWord2);
  static_assert(398 + 2 == UsersRecordSize, "the last field ends the record");
}

namespace {

// Copies the full width, so padding and any NUL inside the field stay in the string; a caller
// comparing names must allow for that.
template <std::size_t Width>
std::string textOf(const std::array<char, Width>& chars) {
  return std::string(chars.begin(), chars.end());
}

}  // namespace

UsersRecord decodeUsersRecord(std::span<const std::uint8_t, UsersRecordSize> bytes) {
  const FieldReader<UsersRecordSize> r(bytes);
  UsersRecord u;
  u.Name = textOf(r.fixedText<UsersNameOffset, UsersNameWidth>());
  u.City = textOf(r.fixedText<25, 24>());
  u.Password = textOf(r.fixedText<49, 12>());
  u.BusinessPhone = textOf(r.fixedText<61, 13>());
  u.HomePhone = textOf(r.fixedText<74, 13>());
  u.LastDateOn = textOf(r.fixedText<87, 6>());
  u.LastTimeOn = r.fixedText<93, 5>();
  u.ExpertMode = static_cast<char>(r.u8<98>());
  u.Protocol = static_cast<char>(r.u8<99>());
  u.PackedFlags = static_cast<char>(r.u8<100>());
  u.LastDirScanDate = textOf(r.fixedText<101, 6>());
  u.SecurityLevel = r.u8<107>();
  u.TimesOn = r.u16le<108>();
  u.PageLength = r.u8<110>();
  u.Uploads = r.u16le<111>();
  u.Downloads = r.u16le<113>();
  u.DownloadK = r.mbf64<UsersDownloadKOffset>();
  u.Comment1 = textOf(r.fixedText<123, 30>());
  u.Comment2 = textOf(r.fixedText<153, 30>());
  u.MinutesUsed = r.u16le<183>();
  u.RegistrationExpires = textOf(r.fixedText<185, 6>());
  u.ExpiredSecurityLevel = r.u8<191>();
  u.LastConference = r.u8<192>();
  u.ConferencesRegistered = r.bytes<193, 5>();
  u.ConferencesExpired = r.bytes<198, 5>();
  u.ConferencesScanned = r.bytes<203, 5>();
  u.TotalDownloadK = r.mbf64<UsersTotalDownloadKOffset>();
  u.TotalUploadK = r.mbf64<UsersTotalUploadKOffset>();
  u.DeleteFlag = static_cast<char>(r.u8<224>());
  // The offset is a template argument, so a run-time loop index would not compile. Index 39 reads
  // from 225 + 4 * 39 = 381, ending just before Reserved at 385.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((u.LastMessageRead[I] = r.f32le<225 + 4 * I>()), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(u.LastMessageRead)>>{});
  u.Reserved = textOf(r.fixedText<385, 7>());
  u.ReservedFlag = static_cast<char>(r.u8<392>());
  u.ReservedChar = static_cast<char>(r.u8<393>());
  u.ReservedByte1 = r.u8<394>();
  u.ReservedByte2 = r.u8<395>();
  u.ReservedWord1 = r.u16le<396>();
  u.ReservedWord2 = r.u16le<398>();
  return u;
}

// Tells the encoding from the last byte, which holds the sign and upper exponent bits in a
// little-endian IEEE double but the whole exponent in MBF. The value 1.0 ends in 0x3F as IEEE and
// in 0x81 as MBF.
StoredTotal storedTotal(std::span<const std::uint8_t, UsersTotalSize> bytes) {
  const std::uint8_t last = bytes[UsersTotalSize - 1];
  // Zero looks the same in both encodings, so it is reported as its own case.
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
    return {TotalEncoding::Zero, 0};
  }
  // These bytes cover IEEE magnitudes from 2^-15 to just under 2^33, of either sign. The upper
  // range must be tested before the MBF case, which would also accept it; an MBF number ending
  // there would be 2^62 or more.
  if ((last >= 0x3F && last <= 0x41) || (last >= 0xBF && last <= 0xC1)) {
    return {TotalEncoding::Ieee, FieldReader<UsersTotalSize>(bytes).f64le<0>()};
  }
  // An MBF exponent of 0x81 means a magnitude of at least 1, so smaller MBF fractions fall through
  // to Unknown.
  if (last >= 0x81) {
    return {TotalEncoding::Mbf, mbfDoubleValue(bytes)};
  }
  // The 0 is only a filler here: the bytes are not all zero, so callers must look at the encoding
  // before using the value.
  return {TotalEncoding::Unknown, 0};
}

namespace {
// HANDOFF counted in kilobytes, ProDoor counts in bytes.
constexpr double BytesPerKb = 1024;
}  // namespace

// Compares raw bytes, so a difference in padding alone counts as a change. Each change carries its
// own copy of the fresh bytes, in the order of fields; every field must lie within the record.
std::vector<UsersFieldChange> changedFields(std::span<const std::uint8_t, UsersRecordSize> stored,
                                            std::span<const std::uint8_t, UsersRecordSize> fresh,
                                            std::span<const UsersField> fields) {
  std::vector<UsersFieldChange> changes;
  for (const UsersField& field : fields) {
    const auto now = stored.subspan(field.offset, field.size);
    const auto then = fresh.subspan(field.offset, field.size);
    if (!std::equal(now.begin(), now.end(), then.begin())) {
      changes.push_back({field, std::vector<std::uint8_t>(then.begin(), then.end())});
    }
  }
  return changes;
}

std::vector<UsersFieldChange> ieeeTotalChanges(
    std::span<const std::uint8_t, UsersRecordSize> stored) {
  std::vector<UsersFieldChange> changes;
  for (const UsersField& field : UsersTotalFields) {
    const StoredTotal total = storedTotal(stored.subspan(field.offset).first<UsersTotalSize>());
    // Zero, MBF and Unknown totals are left as stored.
    if (total.encoding == TotalEncoding::Ieee) {
      // An IEEE total of 100 becomes 102400, whose MBF form ends in 0x91. Scaled values end
      // between 0x7C and 0xAB, outside both IEEE ranges, so a converted total is not multiplied
      // again on a second run.
      const RecordBytes<MbfDoubleSize> bytes = mbfDouble(total.value * BytesPerKb);
      changes.push_back({field, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
  }
  return changes;
}

}  // namespace tandem
