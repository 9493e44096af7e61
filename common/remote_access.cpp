/*
 * Turns the two RemoteAccess records into structs by reading fields at fixed byte offsets through
 * a FieldReader. One field-by-field pass serves both the decoding of EXITINFO.BBS and the search
 * for an overlong text, which asks the reader about it afterwards.
 */
#include "remote_access.h"

namespace tandem {

namespace {

ExitInfo exitInfoFrom(const FieldReader<ExitInfoRecordSize>& r) {
  ExitInfo e;
  e.ConnectSpeed = r.u16le<0>();
  // A short string takes its width plus one length byte: 241 + 1 + 35 = 277, where the city
  // starts.
  e.UserName = r.shortString<241, 35>();
  e.UserCity = r.shortString<277, 25>();
  e.UserPassword = r.shortString<303, 15>();
  e.DataPhone = r.shortString<319, 12>();
  e.VoicePhone = r.shortString<332, 12>();
  // Starts past the length byte at 345, so that byte is not read.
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
  e.LogonTime = r.shortString<420, 5>();
  e.LogonTimeChars = r.fixedText<421, 5>();
  e.MinutesAllowed = r.u16le<435>();
  e.DownloadLimitKb = r.u16le<451>();
  return e;
}

ConfigRa configRaFrom(const FieldReader<ConfigRaRecordSize>& r) {
  ConfigRa c;
  c.ComPort = r.u8<2>();
  c.PortSpeed = r.i32le<3>();
  c.PageStart = r.shortString<595, 5>();
  c.PageEnd = r.shortString<601, 5>();
  c.SysopName = r.shortString<1374, 40>();
  c.Line5Switch = r.u8<1473>();
  return c;
}

}  // namespace

ExitInfo decodeExitInfo(std::span<const std::uint8_t, ExitInfoRecordSize> bytes) {
  return exitInfoFrom(FieldReader<ExitInfoRecordSize>(bytes));
}

std::optional<std::size_t> exitInfoOverlongText(
    std::span<const std::uint8_t, ExitInfoRecordSize> bytes) {
  // The decoded struct is dropped; the pass runs so that the reader meets the length bytes. A text
  // is covered when exitInfoFrom reads it with shortString.
  const FieldReader<ExitInfoRecordSize> r(bytes);
  (void)exitInfoFrom(r);
  return r.firstOverlongLength();
}

ConfigRa decodeConfigRa(std::span<const std::uint8_t, ConfigRaRecordSize> bytes) {
  return configRaFrom(FieldReader<ConfigRaRecordSize>(bytes));
}

}  // namespace tandem
