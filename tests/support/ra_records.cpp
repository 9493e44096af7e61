/*
 * Turns caller, board and modem values into the raw bytes of fixed-size records in two layouts,
 * and supplies the sample values to put in them. Each builder fills a whole record with the filler
 * byte, writes its fields over that at offsets fixed at compile time, and copies the result into
 * Bytes. The fill has to come first, since it would wipe out fields already written. Two selectors
 * pick the layout from a RaVersion, so one set of values can be laid out both ways.
 */
#include "ra_records.h"

#include <algorithm>
#include <utility>

#include "common/fields.h"

namespace tandem::testing {

namespace {
// The array has no terminating zero, so its length N is passed along; building the view from the
// pointer alone would read past the end. The array '1', '9', ':', '4', '5' becomes the text 19:45.
template <std::size_t N>
ShortString<N> charsOf(const std::array<char, N>& chars) {
  return ShortString<N>(std::string_view(chars.data(), N));
}
}  // namespace

Bytes exitInfoBytes(const ExitInfo& e, std::uint8_t filler) {
  // Keeps a count modulo 65536: 65535 goes through whole, 65536 becomes 0.
  const auto low16 = [](std::uint32_t count) { return static_cast<std::uint16_t>(count); };
  RecordBytes<ExitInfoRecordSize> record{};
  record.fill(filler);
  FieldWriter<ExitInfoRecordSize> w(record);
  w.u16le<0>(e.ConnectSpeed);
  // A string field takes one byte more than its longest text: 35 characters at 241 fill 36 bytes,
  // and the next field starts at 277.
  w.shortString<241, 35>(e.UserName);
  w.shortString<277, 25>(e.UserCity);
  w.shortString<303, 15>(e.UserPassword);
  // The phones are narrowed to 12 characters first because the field here is shorter than the 15
  // of the 2.x layout. The sample caller's 217-555-0100 just fits.
  w.shortString<319, 12>(ShortString<12>(e.DataPhone));
  w.shortString<332, 12>(ShortString<12>(e.VoicePhone));
  w.shortString<345, 5>(charsOf(e.LastCallTime));
  w.shortString<351, 8>(e.LastCallDate);
  w.u8<360>(e.UserFlags);
  w.u16le<373>(e.SecurityLevel);
  w.u16le<375>(low16(e.TimesCalled));
  w.u16le<377>(low16(e.UploadCount));
  w.u16le<379>(low16(e.DownloadCount));
  w.u16le<381>(low16(e.UploadKb));
  w.u16le<383>(low16(e.DownloadKb));
  // Signed, so a total of -1 stays -1. A value beyond 16 bits wraps: 40000 is written as -25536.
  w.i16le<385>(static_cast<std::int16_t>(e.TodayDownloadKb));
  w.u16le<387>(e.MinutesUsedToday);
  w.u16le<389>(e.ScreenLines);
  w.shortString<400, 5>(charsOf(e.EventStartTime));
  w.u8<408>(e.EventForced);
  w.shortString<420, 5>(e.LogonTime);
  w.u16le<435>(e.MinutesAllowed);
  w.u16le<451>(e.DownloadLimitKb);
  return Bytes(record.begin(), record.end());
}

Bytes configRaBytes(const ConfigRa& c, std::uint8_t filler) {
  RecordBytes<ConfigRaRecordSize> record{};
  record.fill(filler);
  FieldWriter<ConfigRaRecordSize> w(record);
  w.u8<2>(c.ComPort);
  w.i32le<3>(c.PortSpeed);
  // Only index 0 of the paging hours goes into this layout; hours set for the other days are
  // dropped.
  w.shortString<595, 5>(c.PageStart[0]);
  w.shortString<601, 5>(c.PageEnd[0]);
  w.shortString<1374, 40>(c.SysopName);
  w.u8<1473>(c.Line5Switch);
  return Bytes(record.begin(), record.end());
}

// Counts take four bytes here, hence the steps from 697 to 701 to 705, and need no narrowing. The
// password sits at 1210, and offset 303, where 1.x has it, keeps the filler.
Bytes exitInfoV2Bytes(const ExitInfo& e, std::uint8_t filler) {
  RecordBytes<ExitInfoV2RecordSize> record{};
  record.fill(filler);
  FieldWriter<ExitInfoV2RecordSize> w(record);
  w.u16le<0>(e.ConnectSpeed);
  w.shortString<241, 35>(e.UserName);
  w.shortString<277, 25>(e.UserCity);
  w.shortString<628, 15>(e.DataPhone);
  w.shortString<644, 15>(e.VoicePhone);
  w.shortString<660, 5>(charsOf(e.LastCallTime));
  w.shortString<666, 8>(e.LastCallDate);
  w.u8<675>(e.UserFlags);
  w.u16le<691>(e.SecurityLevel);
  w.u32le<697>(e.TimesCalled);
  w.u32le<701>(e.UploadCount);
  w.u32le<705>(e.DownloadCount);
  w.u32le<709>(e.UploadKb);
  w.u32le<713>(e.DownloadKb);
  w.i32le<717>(e.TodayDownloadKb);
  w.u16le<721>(e.MinutesUsedToday);
  w.u16le<723>(e.ScreenLines);
  w.shortString<1210, 15>(e.UserPassword);
  w.shortString<1258, 5>(charsOf(e.EventStartTime));
  w.u8<1266>(e.EventForced);
  w.shortString<1278, 5>(e.LogonTime);
  w.u16le<1293>(e.MinutesAllowed);
  w.u16le<1305>(e.DownloadLimitKb);
  return Bytes(record.begin(), record.end());
}

Bytes configRaV2Bytes(const ConfigRa& c, std::uint8_t filler) {
  RecordBytes<ConfigRaV2RecordSize> record{};
  record.fill(filler);
  FieldWriter<ConfigRaV2RecordSize> w(record);
  // The offsets are template arguments, so a run-time loop cannot supply them; the index pack
  // expands to one write per day instead. Each day takes 6 bytes, 5 characters and one more: day 0
  // starts at 595, day 1 at 601, and a seventh day at 631 ends just before the closing hours at
  // 637.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (w.shortString<595 + 6 * I, 5>(c.PageStart[I]), ...);
    (w.shortString<637 + 6 * I, 5>(c.PageEnd[I]), ...);
  }
  (std::make_index_sequence<DaysOfTheWeek>{});
  w.shortString<1374, 40>(c.SysopName);
  w.u8<1473>(c.Line5Switch);
  return Bytes(record.begin(), record.end());
}

// Bytes 1 to 5, between the port and the speed, keep the filler.
Bytes modemRaBytes(const ModemRa& m, std::uint8_t filler) {
  RecordBytes<ModemRaRecordSize> record{};
  record.fill(filler);
  FieldWriter<ModemRaRecordSize> w(record);
  w.u8<0>(m.ComPort);
  w.i32le<6>(m.MaxSpeed);
  return Bytes(record.begin(), record.end());
}

// Any version other than V2 gets the 1.x layout.
Bytes exitInfoBytesOf(RaVersion version, const ExitInfo& e, std::uint8_t filler) {
  return version == RaVersion::V2 ? exitInfoV2Bytes(e, filler) : exitInfoBytes(e, filler);
}

Bytes configRaBytesOf(RaVersion version, const ConfigRa& c, std::uint8_t filler) {
  return version == RaVersion::V2 ? configRaV2Bytes(c, filler) : configRaBytes(c, filler);
}

ExitInfo sampleCaller() {
  ExitInfo e;
  e.ConnectSpeed = 2400;
  e.UserName = "Sample User";
  e.UserCity = "Springfield, Il";
  e.UserPassword = "Secret";
  e.DataPhone = "217-555-0100";
  e.VoicePhone = "217-555-0199";
  e.LastCallTime = {'1', '9', ':', '4', '5'};
  e.LastCallDate = "03-06-90";
  e.UserFlags = 0x08;
  e.SecurityLevel = 20;
  e.TimesCalled = 12;
  e.UploadCount = 3;
  e.DownloadCount = 7;
  e.UploadKb = 150;
  e.DownloadKb = 420;
  e.TodayDownloadKb = 35;
  e.MinutesUsedToday = 14;
  e.ScreenLines = 24;
  e.EventStartTime = {'0', '3', ':', '0', '0'};
  e.EventForced = 1;
  e.LogonTime = "09:05";
  // The same time as LogonTime in a second form. The builders write only LogonTime, so a change to
  // one must be made to the other by hand.
  e.LogonTimeChars = {'0', '9', ':', '0', '5'};
  e.MinutesAllowed = 60;
  e.DownloadLimitKb = 1024;
  return e;
}

ExitInfo annArcher() {
  ExitInfo e;
  e.ConnectSpeed = 0;  // local
  e.UserName = "ann Archer";
  // 28 characters, three more than the 25 the record's city field has room for.
  e.UserCity = "Saint-Jean-sur-Richelieu, QC";
  e.UserPassword = "TopSecretWord!";
  e.DataPhone = "555-0100";
  e.VoicePhone = "";
  e.LastCallTime = {'0', '8', ':', '1', '5'};
  e.LastCallDate = "5-19-90";
  e.UserFlags = 0x00;
  // 266, which needs both bytes: a reader that takes only the low one gets 10.
  e.SecurityLevel = 0x010A;
  e.TimesCalled = 1;
  e.DownloadCount = 65535;
  e.DownloadKb = 65535;
  // Written as all one bits in either width, so a reader that forgets the sign gets 65535 from a
  // 1.x record.
  e.TodayDownloadKb = -1;
  // 281, whose low byte alone reads as 25, a believable screen length.
  e.ScreenLines = 0x0119;
  e.EventStartTime = {'2', '3', ':', '3', '0'};
  e.EventForced = 0;
  e.LogonTime = "22:30";
  e.LogonTimeChars = {'2', '2', ':', '3', '0'};
  e.MinutesAllowed = 90;
  e.DownloadLimitKb = 0;
  return e;
}

ConfigRa sampleConfig() {
  ConfigRa c;
  c.ComPort = 1;
  c.PortSpeed = 9600;
  // Every day gets the same hours, so the one day of a 1.x record and the full set of a 2.x record
  // agree.
  c.PageStart.fill("08:00");
  c.PageEnd.fill("22:00");
  c.SysopName = "Sam Sysop";
  c.Line5Switch = 0;
  return c;
}

ModemRa sampleModem() {
  ModemRa m;
  m.ComPort = 1;
  m.MaxSpeed = 9600;
  return m;
}

}  // namespace tandem::testing
