#include "users_record.h"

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
  static_assert(UsersDownloadKOffset == 115 && UsersDownloadKSize == 8);
  w.f64le<UsersDownloadKOffset>(u.DownloadK);
  w.fixedText<123, 30>(u.Comment1);
  w.fixedText<153, 30>(u.Comment2);
  w.u16le<183>(u.MinutesUsed);
  w.fixedText<185, 6>(u.RegistrationExpires);
  w.u8<191>(u.ExpiredSecurityLevel);
  w.u8<192>(u.LastConference);
  w.bytes<193, 5>(u.ConferencesRegistered);
  w.bytes<198, 5>(u.ConferencesExpired);
  w.bytes<203, 5>(u.ConferencesScanned);
  w.f64le<208>(u.TotalDownloadK);
  w.f64le<216>(u.TotalUploadK);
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

}  // namespace tandem
