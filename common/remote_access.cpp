/*
 * Reads fields at fixed offsets out of RemoteAccess's binary records. ExitInfo and ConfigRa each
 * serve two layouts: the file's size picks the layout, and that layout's decoder copies the fields
 * without checking them. The overlong-text functions are a separate pass over the same bytes. A
 * 2.x CONFIG.RA decodes without a port, which decodeModemRa and takePort supply afterwards.
 */
#include "remote_access.h"

#include <utility>

namespace tandem {

namespace {

// A short string is a length byte and then its characters: <241, 35> covers bytes 241 to 276, so
// UserCity starts at 277.
ExitInfo exitInfoFrom(const FieldReader<ExitInfoRecordSize>& r) {
  ExitInfo e;
  e.ConnectSpeed = r.u16le<0>();
  e.UserName = r.shortString<241, 35>();
  e.UserCity = r.shortString<277, 25>();
  e.UserPassword = r.shortString<303, 15>();
  e.DataPhone = r.shortString<319, 12>();
  e.VoicePhone = r.shortString<332, 12>();
  // Starts one past the length byte at 345, which is not read.
  e.LastCallTime = r.fixedText<346, 5>();
  e.LastCallDate = r.shortString<351, 8>();
  e.UserFlags = r.u8<360>();
  e.SecurityLevel = r.u16le<373>();
  e.TimesCalled = r.u16le<375>();
  e.UploadCount = r.u16le<377>();
  e.DownloadCount = r.u16le<379>();
  e.UploadKb = r.u16le<381>();
  e.DownloadKb = r.u16le<383>();
  e.TodayDownloadKb = r.i16le<385>();
  e.MinutesUsedToday = r.u16le<387>();
  e.ScreenLines = r.u16le<389>();
  e.EventStartTime = r.fixedText<401, 5>();
  e.EventForced = r.u8<408>();
  // One field read twice: as a string whose length byte at 420 counts, and as the five bytes 421
  // to 425 whatever that length says.
  e.LogonTime = r.shortString<420, 5>();
  e.LogonTimeChars = r.fixedText<421, 5>();
  e.MinutesAllowed = r.u16le<435>();
  e.DownloadLimitKb = r.u16le<451>();
  return e;
}

// 2.x keeps the caller's organisation where 1.x has the password, and its addresses, handle,
// comment and password CRC before the phones.
ExitInfo exitInfoV2From(const FieldReader<ExitInfoV2RecordSize>& r) {
  ExitInfo e;
  e.Layout = RaVersion::V2;
  e.ConnectSpeed = r.u16le<0>();
  e.UserName = r.shortString<241, 35>();
  e.UserCity = r.shortString<277, 25>();
  e.DataPhone = r.shortString<628, 15>();
  e.VoicePhone = r.shortString<644, 15>();
  e.LastCallTime = r.fixedText<661, 5>();
  e.LastCallDate = r.shortString<666, 8>();
  e.UserFlags = r.u8<675>();
  e.SecurityLevel = r.u16le<691>();
  // Counters take four bytes each here, so offsets step by 4 from 697 to 717, where 1.x steps by 2
  // from 375 to 385.
  e.TimesCalled = r.u32le<697>();
  e.UploadCount = r.u32le<701>();
  e.DownloadCount = r.u32le<705>();
  e.UploadKb = r.u32le<709>();
  e.DownloadKb = r.u32le<713>();
  e.TodayDownloadKb = r.i32le<717>();
  e.MinutesUsedToday = r.u16le<721>();
  e.ScreenLines = r.u16le<723>();
  e.UserPassword = r.shortString<1210, 15>();
  e.EventStartTime = r.fixedText<1259, 5>();
  e.EventForced = r.u8<1266>();
  e.LogonTime = r.shortString<1278, 5>();
  e.LogonTimeChars = r.fixedText<1279, 5>();
  e.MinutesAllowed = r.u16le<1293>();
  e.DownloadLimitKb = r.u16le<1305>();
  return e;
}

ConfigRa configRaFrom(const FieldReader<ConfigRaRecordSize>& r) {
  ConfigRa c;
  c.ComPort = r.u8<2>();
  c.PortSpeed = r.i32le<3>();
  // The single pair is copied to all seven days, so hours can be indexed by weekday in either
  // layout.
  c.PageStart.fill(r.shortString<595, 5>());
  c.PageEnd.fill(r.shortString<601, 5>());
  c.SysopName = r.shortString<1374, 40>();
  c.Line5Switch = r.u8<1473>();
  return c;
}

// The hours of day I of the week, each array's element I six bytes after the one before.
template <std::size_t... I>
void pagingHoursFrom(const FieldReader<ConfigRaV2RecordSize>& r, ConfigRa& c,
                     std::index_sequence<I...> /*days*/) {
  ((c.PageStart[I] = r.shortString<595 + 6 * I, 5>()), ...);
  ((c.PageEnd[I] = r.shortString<637 + 6 * I, 5>()), ...);
}

ConfigRa configRaV2From(const FieldReader<ConfigRaV2RecordSize>& r) {
  ConfigRa c;
  c.Layout = RaVersion::V2;
  c.NoPort = true;
  // Offsets are template arguments, so the days are expanded at compile time. Monday, I = 1,
  // starts at 595 + 6 = 601 and ends at 637 + 6 = 643; byte 601 is where 1.x keeps its one
  // PageEnd.
  pagingHoursFrom(r, c, std::make_index_sequence<DaysOfTheWeek>{});
  c.SysopName = r.shortString<1374, 40>();
  c.Line5Switch = r.u8<1473>();
  return c;
}

std::string bytesText(std::int64_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// RemoteAccess 2.60 and later changed these records for the year 2000.
constexpr std::string_view LaterNotKnown =
    "; 2.60 and later changed the file, and their layout is not known here";

}  // namespace

ExitInfo decodeExitInfo(std::span<const std::uint8_t, ExitInfoRecordSize> bytes) {
  return exitInfoFrom(FieldReader<ExitInfoRecordSize>(bytes));
}

ExitInfo decodeExitInfoV2(std::span<const std::uint8_t, ExitInfoV2RecordSize> bytes) {
  return exitInfoV2From(FieldReader<ExitInfoV2RecordSize>(bytes));
}

std::optional<std::size_t> exitInfoOverlongText(
    std::span<const std::uint8_t, ExitInfoRecordSize> bytes) {
  // The reader notes overlong lengths while strings are read, so the record is decoded for that
  // alone and the fields dropped. The question must come after the decoding.
  const FieldReader<ExitInfoRecordSize> r(bytes);
  (void)exitInfoFrom(r);
  return r.firstOverlongLength();
}

std::optional<std::size_t> exitInfoV2OverlongText(
    std::span<const std::uint8_t, ExitInfoV2RecordSize> bytes) {
  const FieldReader<ExitInfoV2RecordSize> r(bytes);
  (void)exitInfoV2From(r);
  return r.firstOverlongLength();
}

// Sizes of 0, 476 and 2,362 all give V1, 2,363 gives V2 and 2,364 none, so V1 does not promise a
// whole record.
std::optional<RaVersion> exitInfoVersionOfSize(std::int64_t size) {
  if (size <= ExitInfoV1LargestSize) {
    return RaVersion::V1;
  }
  if (size == static_cast<std::int64_t>(ExitInfoV2RecordSize)) {
    return RaVersion::V2;
  }
  return std::nullopt;
}

std::size_t exitInfoRecordSize(RaVersion version) {
  return version == RaVersion::V2 ? ExitInfoV2RecordSize : ExitInfoRecordSize;
}

ConfigRa decodeConfigRa(std::span<const std::uint8_t, ConfigRaRecordSize> bytes) {
  return configRaFrom(FieldReader<ConfigRaRecordSize>(bytes));
}

ConfigRa decodeConfigRaV2(std::span<const std::uint8_t, ConfigRaV2RecordSize> bytes) {
  return configRaV2From(FieldReader<ConfigRaV2RecordSize>(bytes));
}

// Unlike EXITINFO.BBS, both sizes must match exactly: 3,187 bytes give none.
std::optional<RaVersion> configRaVersionOfSize(std::int64_t size) {
  if (size == static_cast<std::int64_t>(ConfigRaRecordSize)) {
    return RaVersion::V1;
  }
  if (size == static_cast<std::int64_t>(ConfigRaV2RecordSize)) {
    return RaVersion::V2;
  }
  return std::nullopt;
}

std::size_t configRaRecordSize(RaVersion version) {
  return version == RaVersion::V2 ? ConfigRaV2RecordSize : ConfigRaRecordSize;
}

std::optional<ConfigRa> configRaOfFile(std::span<const std::uint8_t> file) {
  const std::optional<RaVersion> version =
      configRaVersionOfSize(static_cast<std::int64_t>(file.size()));
  if (!version) {
    return std::nullopt;
  }
  // first<N>() needs at least N bytes, which the size match above ensures.
  if (*version == RaVersion::V2) {
    return decodeConfigRaV2(file.first<ConfigRaV2RecordSize>());
  }
  return decodeConfigRa(file.first<ConfigRaRecordSize>());
}

// The speed is bytes 6 to 9; bytes 1 to 5 are not read.
ModemRa decodeModemRa(std::span<const std::uint8_t, ModemRaRecordSize> bytes) {
  const FieldReader<ModemRaRecordSize> r(bytes);
  ModemRa m;
  m.ComPort = r.u8<0>();
  m.MaxSpeed = r.i32le<6>();
  return m;
}

// Call it after the configuration is decoded, since decoding builds a fresh ConfigRa. Layout is
// not checked: a 1.x configuration would lose its own port.
void takePort(ConfigRa& config, const ModemRa& modem) {
  config.ComPort = modem.ComPort;
  config.PortSpeed = modem.MaxSpeed;
  config.NoPort = false;
}

// Starts with the size so that a caller can put the file's name in front; the sizes quoted follow
// the constants.
std::string exitInfoSizeUnknown(std::int64_t size) {
  return bytesText(size) +
         ", a size of no EXITINFO.BBS known here: RemoteAccess 1.x (and QuickBBS) writes " +
         std::to_string(ExitInfoRecordSize) + " to " + std::to_string(ExitInfoV1LargestSize) +
         " bytes, 2.00 to 2.5x " + std::to_string(ExitInfoV2RecordSize) +
         std::string(LaterNotKnown);
}

std::string configRaSizeUnknown(std::int64_t size) {
  return bytesText(size) + ", a size of no CONFIG.RA known here: RemoteAccess 1.x's is " +
         std::to_string(ConfigRaRecordSize) + " bytes, 2.00 to 2.5x's " +
         std::to_string(ConfigRaV2RecordSize) + std::string(LaterNotKnown);
}

std::string modemRaSizeUnknown(std::int64_t size) {
  return bytesText(size) + ", a size of no MODEM.RA known here: RemoteAccess 2.x's is " +
         std::to_string(ModemRaRecordSize) + " bytes";
}

std::string_view raVersionName(RaVersion version) {
  return version == RaVersion::V2 ? "RemoteAccess 2.x" : "RemoteAccess 1.x";
}

}  // namespace tandem
