#include "common/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "common/remote_access.h"
#include "common/short_string.h"

namespace tandem {
namespace {

TEST(ShortStringTest, KeepsTheFirstCapacityCharacters) {
  const ShortString<5> cut("ABCDEFG");
  EXPECT_EQ(cut.view(), "ABCDE");
  ShortString<5> grown("AB");
  grown.append("CDEFG");
  EXPECT_EQ(grown.view(), "ABCDE");
  // Removing one character makes room for exactly one more: ABCDE becomes ABCD, then ABCDx.
  grown.pop_back();
  grown.push_back('x');
  EXPECT_EQ(grown.view(), "ABCDx");
  // Converting to a smaller capacity cuts in the same way and is not an error: ten characters go
  // in, the first three stay.
  const ShortString<3> narrowed = ShortString<10>("0123456789");
  EXPECT_EQ(narrowed.view(), "012");
}

TEST(FieldCodecTest, IntegersAndRealsAreLittleEndian) {
  // The fields end at byte 20, so the last three bytes must keep the zeros they start with.
  RecordBytes<24> bytes{};
  FieldWriter<24> w(bytes);
  w.u16le<0>(0x1234);
  w.i16le<2>(-1);
  w.i32le<4>(-2);
  w.f64le<8>(5.0);
  w.f32le<16>(1.0F);
  w.u8<20>(0xAB);
  // The doubles and floats are IEEE bit patterns stored low byte first: 5.0 is 0x4014000000000000,
  // so only its last two bytes, 0x14 and 0x40, are not zero, and 1.0F is 0x3F800000.
  const RecordBytes<24> expected = {0x34, 0x12, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x40,
                                    0x00, 0x00, 0x80, 0x3F, 0xAB, 0x00, 0x00, 0x00};
  EXPECT_EQ(bytes, expected);

  const FieldReader<24> r(bytes);
  EXPECT_EQ(r.u16le<0>(), 0x1234);
  // The same two bytes give 65535 unsigned and -1 signed; the type read decides, as nothing in the
  // record marks a sign.
  EXPECT_EQ(r.u16le<2>(), 0xFFFF);
  EXPECT_EQ(r.i16le<2>(), -1);
  EXPECT_EQ(r.i32le<4>(), -2);
  EXPECT_EQ(r.f64le<8>(), 5.0);
  EXPECT_EQ(r.f32le<16>(), 1.0F);
  EXPECT_EQ(r.u8<20>(), 0xAB);
}

// Microsoft Binary Format doubles laid out by hand: the mantissa 0.1mmm... least significant
// byte first with the sign in place of its leading 1, then the exponent biased by 128.
TEST(FieldCodecTest, MbfDoublesHoldTheirValueAsBasicStoresIt) {
  const double infinity = std::numeric_limits<double>::infinity();
  // A separate readBack is needed because some values do not survive: negative zero, NaN and
  // anything below the smallest value come back as 0. As a worked case, 5 is 0.625 * 2^3, so the
  // exponent byte is 128 + 3 = 0x83. The mantissa 0.101 in binary loses its leading 1 to the sign
  // bit, here 0, which leaves 0x20.
  const struct {
    double value;
    RecordBytes<8> bytes;
    double readBack;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {-0.0, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {1, {0, 0, 0, 0, 0, 0, 0x00, 0x81}, 1},
      {-1, {0, 0, 0, 0, 0, 0, 0x80, 0x81}, -1},
      {0.5, {0, 0, 0, 0, 0, 0, 0x00, 0x80}, 0.5},
      {5, {0, 0, 0, 0, 0, 0, 0x20, 0x83}, 5},
      {5120, {0, 0, 0, 0, 0, 0, 0x20, 0x8D}, 5120},
      {-33554432, {0, 0, 0, 0, 0, 0, 0x80, 0x9A}, -33554432},
      {67107840, {0, 0, 0, 0, 0, 0xFF, 0x7F, 0x9A}, 67107840},
      {0x1.fffffffffffffp+52,
       {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xB5},
       0x1.fffffffffffffp+52},
      // The smallest MBF value, and below it zero.
      {0x1p-128, {0, 0, 0, 0, 0, 0, 0x00, 0x01}, 0x1p-128},
      {0x1p-129, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      // Beyond its largest, and the infinities: the largest of the sign, whose 56 bits an IEEE
      // double rounds up to 2^127.
      {0x1p127, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, 0x1p127},
      {infinity, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, 0x1p127},
      {-infinity, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -0x1p127},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The eight-byte field sits at offset 1 of ten bytes, so a write that spills over on either
    // side changes a 0xEE guard.
    RecordBytes<10> bytes{};
    bytes.fill(0xEE);
    FieldWriter<10>(bytes).mbf64<1>(c.value);
    EXPECT_EQ(bytes[0], 0xEE);
    EXPECT_EQ(bytes[9], 0xEE);
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), bytes.begin() + 1));
    EXPECT_EQ(FieldReader<10>(bytes).mbf64<1>(), c.readBack);
  }
  // Every IEEE double within MBF's range comes back exactly.
  for (const double value : {1.0 / 3, -0.1, 123456.789, 1e-30, -1e30, 0x1.fffffffffffffp-1}) {
    // The MBF mantissa has 56 bits and an IEEE double 53, so no rounding is needed in range. The
    // three spare bits show above as the low byte 0xF8.
    EXPECT_EQ(mbfDoubleValue(mbfDouble(value)), value) << value;
  }
  // An exponent byte of zero is zero, whatever the mantissa holds.
  const RecordBytes<8> zeroExponent = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(mbfDoubleValue(zeroExponent), 0);
}

TEST(FieldCodecTest, TextFieldsAreCutOrSpacePadded) {
  RecordBytes<12> bytes{};
  bytes.fill(0xEE);
  FieldWriter<12> w(bytes);
  w.fixedText<0, 5>("AB");
  w.fixedText<5, 3>("LONGER");
  w.shortString<8, 3>(ShortString<3>("XY"));
  // Fixed text has no length byte and is filled with spaces. A short string of capacity 3 takes
  // four bytes: the length 2, its characters, and a zero that replaces the 0xEE in the unused
  // place.
  const RecordBytes<12> expected = {'A', 'B', ' ', ' ', ' ', 'L', 'O', 'N', 2, 'X', 'Y', 0};
  EXPECT_EQ(bytes, expected);
}

TEST(FieldCodecTest, LengthByteBeyondCapacityIsClampedToTheField) {
  // A three-character field followed by bytes that must never be read into it.
  RecordBytes<8> bytes = {200, 'a', 'b', 'c', 'X', 'X', 'X', 'X'};
  const FieldReader<8> r(bytes);
  EXPECT_EQ((r.shortString<0, 3>().view()), "abc");
  // A length within capacity is taken as it is, so the 'c' still in the field is left out.
  bytes[0] = 2;
  EXPECT_EQ((FieldReader<8>(bytes).shortString<0, 3>().view()), "ab");
}

// An EXITINFO.BBS record laid out byte by byte at the documented offsets.
TEST(RemoteAccessRecordTest, ExitInfoFieldsComeFromTheirOffsets) {
  RecordBytes<ExitInfoRecordSize> b{};
  // The filler is neither zero nor a character used below, so a field decoded from a wrong offset
  // shows up instead of passing by chance.
  b.fill(0xEE);
  // Copies the characters only; the length byte in front of them is set by hand, which lets a test
  // give one that does not match the text.
  auto put = [&](std::size_t offset, std::string_view chars) {
    std::memcpy(b.data() + offset, chars.data(), chars.size());
  };
  // Low byte first: 0x0960 is 2400.
  b[0] = 0x60;
  b[1] = 0x09;  // 2400
  b[241] = 8;
  put(242, "John Doe");
  b[277] = 4;
  put(278, "Oslo");
  b[303] = 3;
  put(304, "pwd");
  b[319] = 12;
  put(320, "305-555-1212");
  b[332] = 200;  // beyond its capacity of 12
  put(333, "111-222-3333");
  b[345] = 0;  // the length byte is not looked at: the five bytes are the time
  put(346, "19:45");
  b[351] = 8;
  put(352, "12-31-99");
  b[360] = 0x08;
  b[373] = 0x34;
  b[374] = 0x12;
  b[375] = 7;
  b[376] = 0;
  b[377] = 1;
  b[378] = 0;
  b[379] = 2;
  b[380] = 0;
  b[381] = 0xFF;
  b[382] = 0xFF;
  b[383] = 0xFE;
  b[384] = 0xFF;
  b[385] = 0xFF;
  b[386] = 0xFF;  // -1
  // The two counters before this one hold 0xFFFF and 0xFFFE and must come back as 65535 and 65534,
  // while this field is signed.
  b[387] = 0x0E;
  // 0x800E is above the signed 16-bit maximum, so a signed read would turn the minutes negative.
  b[388] = 0x80;
  b[389] = 24;
  b[390] = 1;
  // The length says 2, yet all five characters are expected: this time is also taken without
  // regard to its length byte.
  b[400] = 2;
  put(401, "03:00");
  b[408] = 1;
  // This field is decoded twice: LogonTime obeys the length 4 and gives 8:30, while LogonTimeChars
  // takes all five characters, the X included.
  b[420] = 4;
  put(421, "8:30X");
  b[435] = 60;
  b[436] = 0;
  b[451] = 0x00;
  b[452] = 0x04;

  const ExitInfo e = decodeExitInfo(b);
  EXPECT_EQ(e.ConnectSpeed, 2400);
  EXPECT_EQ(e.UserName.view(), "John Doe");
  EXPECT_EQ(e.UserCity.view(), "Oslo");
  EXPECT_EQ(e.UserPassword.view(), "pwd");
  EXPECT_EQ(e.DataPhone.view(), "305-555-1212");
  EXPECT_EQ(e.VoicePhone.view(), "111-222-3333");
  EXPECT_EQ(std::string_view(e.LastCallTime.data(), 5), "19:45");
  EXPECT_EQ(e.LastCallDate.view(), "12-31-99");
  EXPECT_EQ(e.UserFlags, 0x08);
  EXPECT_EQ(e.SecurityLevel, 0x1234);
  EXPECT_EQ(e.TimesCalled, 7);
  EXPECT_EQ(e.UploadCount, 1);
  EXPECT_EQ(e.DownloadCount, 2);
  EXPECT_EQ(e.UploadKb, 65535);
  EXPECT_EQ(e.DownloadKb, 65534);
  EXPECT_EQ(e.TodayDownloadKb, -1);
  EXPECT_EQ(e.MinutesUsedToday, 0x800E);
  EXPECT_EQ(e.ScreenLines, 0x0118);
  EXPECT_EQ(std::string_view(e.EventStartTime.data(), 5), "03:00");
  EXPECT_EQ(e.EventForced, 1);
  EXPECT_EQ(e.LogonTime.view(), "8:30");
  EXPECT_EQ(std::string_view(e.LogonTimeChars.data(), 5), "8:30X");
  EXPECT_EQ(e.MinutesAllowed, 60);
  EXPECT_EQ(e.DownloadLimitKb, 1024);
}

TEST(RemoteAccessRecordTest, ConfigRaFieldsComeFromTheirOffsets) {
  RecordBytes<ConfigRaRecordSize> b{};
  b.fill(0xEE);
  b[2] = 2;
  b[3] = 0xFF;
  b[4] = 0xFF;
  b[5] = 0xFF;
  b[6] = 0xFF;  // -1
  b[595] = 5;
  std::memcpy(b.data() + 596, "08:00", 5);
  b[601] = 5;
  std::memcpy(b.data() + 602, "22:00", 5);
  b[1374] = 255;  // longer than the 40 characters a reader takes
  std::memset(b.data() + 1375, 'S', 40);
  b[1473] = 0;

  const ConfigRa c = decodeConfigRa(b);
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.PortSpeed, -1);
  // 1.x has one pair of paging hours, for every day of the week.
  for (std::size_t day = 0; day < DaysOfTheWeek; ++day) {
    EXPECT_EQ(c.PageStart.at(day).view(), "08:00");
    EXPECT_EQ(c.PageEnd.at(day).view(), "22:00");
  }
  EXPECT_EQ(c.SysopName.view(), std::string(40, 'S'));
  EXPECT_EQ(c.Line5Switch, 0);
}

// 2.x's EXITINFO.BBS laid out byte by byte at its own offsets: the organisation where 1.x has the
// password, 15-character phones, 32-bit counters and the plain password of 2.50 at 1210.
TEST(RemoteAccessRecordTest, SecondExitInfoFieldsComeFromTheirOffsets) {
  RecordBytes<ExitInfoV2RecordSize> b{};
  b.fill(0xEE);
  auto put = [&](std::size_t offset, std::string_view chars) {
    b[offset] = static_cast<std::uint8_t>(chars.size());
    std::memcpy(b.data() + offset + 1, chars.data(), chars.size());
  };
  auto put32 = [&](std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  };
  b[0] = 0x80;
  b[1] = 0x25;  // 9600
  put(241, "Jane Newcaller");
  put(277, "Perth, WA");
  put(303, "Acme Widgets Pty Ltd");  // the organisation, never the password
  put(628, "+61-8-9555-0100");
  put(644, "08-9555-0199 x3");
  b[660] = 0;  // the length byte is not looked at: the five bytes are the time
  std::memcpy(b.data() + 661, "19:45", 5);
  put(666, "12-31-99");
  b[675] = 0x08;
  b[691] = 100;
  b[692] = 0;
  put32(697, 70000);
  put32(701, 1);
  put32(705, 2);
  put32(709, 0xFFFFFFFF);
  put32(713, 420);
  put32(717, 0xFFFEEE90);  // -70000
  b[721] = 0x0E;
  b[722] = 0x80;
  b[723] = 24;
  b[724] = 1;
  put(1210, "Secret");
  b[1258] = 2;
  std::memcpy(b.data() + 1259, "03:00", 5);
  b[1266] = 1;
  put(1278, "8:30");
  b[1283] = 'X';
  b[1293] = 60;
  b[1294] = 0;
  b[1305] = 0x00;
  b[1306] = 0x04;

  const ExitInfo e = decodeExitInfoV2(b);
  EXPECT_EQ(e.Layout, RaVersion::V2);
  EXPECT_EQ(e.ConnectSpeed, 9600);
  EXPECT_EQ(e.UserName.view(), "Jane Newcaller");
  EXPECT_EQ(e.UserCity.view(), "Perth, WA");
  EXPECT_EQ(e.UserPassword.view(), "Secret");
  EXPECT_EQ(e.DataPhone.view(), "+61-8-9555-0100");
  EXPECT_EQ(e.VoicePhone.view(), "08-9555-0199 x3");
  EXPECT_EQ(std::string_view(e.LastCallTime.data(), 5), "19:45");
  EXPECT_EQ(e.LastCallDate.view(), "12-31-99");
  EXPECT_EQ(e.UserFlags, 0x08);
  EXPECT_EQ(e.SecurityLevel, 100);
  EXPECT_EQ(e.TimesCalled, 70000U);
  EXPECT_EQ(e.UploadCount, 1U);
  EXPECT_EQ(e.DownloadCount, 2U);
  EXPECT_EQ(e.UploadKb, 0xFFFFFFFFU);
  EXPECT_EQ(e.DownloadKb, 420U);
  EXPECT_EQ(e.TodayDownloadKb, -70000);
  EXPECT_EQ(e.MinutesUsedToday, 0x800E);
  EXPECT_EQ(e.ScreenLines, 0x0118);
  EXPECT_EQ(std::string_view(e.EventStartTime.data(), 5), "03:00");
  EXPECT_EQ(e.EventForced, 1);
  EXPECT_EQ(e.LogonTime.view(), "8:30");
  EXPECT_EQ(std::string_view(e.LogonTimeChars.data(), 5), "8:30X");
  EXPECT_EQ(e.MinutesAllowed, 60);
  EXPECT_EQ(e.DownloadLimitKb, 1024);
  EXPECT_EQ(exitInfoV2OverlongText(b), std::nullopt);
  b[628] = 16;  // one more than a phone holds
  EXPECT_EQ(exitInfoV2OverlongText(b), 628U);
}

// 2.x's CONFIG.RA holds paging hours for each day, six bytes apart, and no port: its bytes 2 to
// 6 are obsolete, and the port is MODEM.RA's.
TEST(RemoteAccessRecordTest, SecondConfigRaAndModemRaFieldsComeFromTheirOffsets) {
  RecordBytes<ConfigRaV2RecordSize> b{};
  b.fill(0xEE);
  b[2] = 3;  // obsolete
  for (std::size_t day = 0; day < DaysOfTheWeek; ++day) {
    b[595 + 6 * day] = 5;
    std::memcpy(b.data() + 596 + 6 * day, ("0" + std::to_string(day) + ":00").c_str(), 5);
    b[637 + 6 * day] = 5;
    std::memcpy(b.data() + 638 + 6 * day, ("2" + std::to_string(day) + ":30").c_str(), 5);
  }
  b[1374] = 9;
  std::memcpy(b.data() + 1375, "Sam Sysop", 9);
  b[1473] = 1;
  const ConfigRa c = decodeConfigRaV2(b);
  EXPECT_EQ(c.Layout, RaVersion::V2);
  EXPECT_TRUE(c.NoPort);
  EXPECT_EQ(c.ComPort, 0);
  EXPECT_EQ(c.PortSpeed, 0);
  for (std::size_t day = 0; day < DaysOfTheWeek; ++day) {
    EXPECT_EQ(c.PageStart.at(day).view(), "0" + std::to_string(day) + ":00");
    EXPECT_EQ(c.PageEnd.at(day).view(), "2" + std::to_string(day) + ":30");
  }
  EXPECT_EQ(c.SysopName.view(), "Sam Sysop");
  EXPECT_EQ(c.Line5Switch, 1);

  RecordBytes<ModemRaRecordSize> m{};
  m.fill(0xEE);
  m[0] = 2;
  m[6] = 0x00;
  m[7] = 0x96;
  m[8] = 0x00;
  m[9] = 0x00;  // 38400
  ConfigRa withPort = c;
  takePort(withPort, decodeModemRa(m));
  EXPECT_FALSE(withPort.NoPort);
  EXPECT_EQ(withPort.ComPort, 2);
  EXPECT_EQ(withPort.PortSpeed, 38400);
}

// A length byte beyond its field's capacity, in a damaged 2.x record, is taken as the capacity,
// and the damage is told at that field's offset: no text reaches into the field after it.
TEST(RemoteAccessRecordTest, SecondLayoutTextsKeepToTheirFields) {
  struct Text {
    std::size_t offset;
    std::size_t capacity;
    std::function<std::size_t(const ExitInfo&)> length;
  };
  const std::vector<Text> texts = {
      {241, 35, [](const ExitInfo& e) { return e.UserName.size(); }},
      {277, 25, [](const ExitInfo& e) { return e.UserCity.size(); }},
      {628, 15, [](const ExitInfo& e) { return e.DataPhone.size(); }},
      {644, 15, [](const ExitInfo& e) { return e.VoicePhone.size(); }},
      {666, 8, [](const ExitInfo& e) { return e.LastCallDate.size(); }},
      {1210, 15, [](const ExitInfo& e) { return e.UserPassword.size(); }},
      {1278, 5, [](const ExitInfo& e) { return e.LogonTime.size(); }},
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(text.offset);
    RecordBytes<ExitInfoV2RecordSize> b{};
    b[text.offset] = static_cast<std::uint8_t>(text.capacity + 1);
    std::memset(b.data() + text.offset + 1, 'x', text.capacity + 1);
    EXPECT_EQ(text.length(decodeExitInfoV2(b)), text.capacity);
    EXPECT_EQ(exitInfoV2OverlongText(b), text.offset);
  }
  RecordBytes<ConfigRaV2RecordSize> c{};
  std::memset(c.data(), 'x', c.size());
  for (std::size_t day = 0; day < DaysOfTheWeek; ++day) {
    c[595 + 6 * day] = 6;
    c[637 + 6 * day] = 6;
  }
  c[1374] = 41;
  const ConfigRa config = decodeConfigRaV2(c);
  for (std::size_t day = 0; day < DaysOfTheWeek; ++day) {
    EXPECT_EQ(config.PageStart.at(day).size(), 5U);
    EXPECT_EQ(config.PageEnd.at(day).size(), 5U);
  }
  EXPECT_EQ(config.SysopName.size(), 40U);
}

// The size tells the layout: 1.x's EXITINFO.BBS is its 476-byte record and whatever follows it
// (1.x writes 1,493 bytes), 2.x's 2,363 bytes; CONFIG.RA is 3,186 or 6,331 bytes. Nothing else is
// a layout known here.
TEST(RemoteAccessRecordTest, SizeTellsTheLayout) {
  using V = std::optional<RaVersion>;
  const std::vector<std::pair<std::int64_t, V>> exitInfo = {
      {0, RaVersion::V1},    {475, RaVersion::V1},  {476, RaVersion::V1},
      {1493, RaVersion::V1}, {2362, RaVersion::V1}, {2363, RaVersion::V2},
      {2364, std::nullopt},  {4726, std::nullopt},  {INT64_MAX, std::nullopt}};
  for (const auto& [size, version] : exitInfo) {
    EXPECT_EQ(exitInfoVersionOfSize(size), version) << size;
  }
  const std::vector<std::pair<std::int64_t, V>> config = {
      {0, std::nullopt},    {3185, std::nullopt},  {3186, RaVersion::V1}, {3187, std::nullopt},
      {6330, std::nullopt}, {6331, RaVersion::V2}, {6332, std::nullopt},  {2 * 6331, std::nullopt}};
  for (const auto& [size, version] : config) {
    EXPECT_EQ(configRaVersionOfSize(size), version) << size;
  }
  // A whole file is decoded in the layout its size tells.
  for (const auto& [size, version] : config) {
    const std::vector<std::uint8_t> file(static_cast<std::size_t>(size), 0);
    const std::optional<ConfigRa> decoded = configRaOfFile(file);
    EXPECT_EQ(decoded ? std::optional(decoded->Layout) : std::nullopt, version) << size;
  }
  EXPECT_EQ(exitInfoRecordSize(RaVersion::V1), 476U);
  EXPECT_EQ(exitInfoRecordSize(RaVersion::V2), 2363U);
  EXPECT_EQ(configRaRecordSize(RaVersion::V1), 3186U);
  EXPECT_EQ(configRaRecordSize(RaVersion::V2), 6331U);
}

}  // namespace
}  // namespace tandem
