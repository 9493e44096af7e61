#include "common/fields.h"

#include <gtest/gtest.h>

#include <cstring>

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
  grown.pop_back();
  grown.push_back('x');
  EXPECT_EQ(grown.view(), "ABCDx");
  const ShortString<3> narrowed = ShortString<10>("0123456789");
  EXPECT_EQ(narrowed.view(), "012");
}

TEST(FieldCodecTest, IntegersAndRealsAreLittleEndian) {
  RecordBytes<24> bytes{};
  FieldWriter<24> w(bytes);
  w.u16le<0>(0x1234);
  w.i16le<2>(-1);
  w.i32le<4>(-2);
  w.f64le<8>(5.0);
  w.f32le<16>(1.0F);
  w.u8<20>(0xAB);
  const RecordBytes<24> expected = {0x34, 0x12, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x40,
                                    0x00, 0x00, 0x80, 0x3F, 0xAB, 0x00, 0x00, 0x00};
  EXPECT_EQ(bytes, expected);

  const FieldReader<24> r(bytes);
  EXPECT_EQ(r.u16le<0>(), 0x1234);
  EXPECT_EQ(r.u16le<2>(), 0xFFFF);
  EXPECT_EQ(r.i16le<2>(), -1);
  EXPECT_EQ(r.i32le<4>(), -2);
  EXPECT_EQ(r.f64le<8>(), 5.0);
  EXPECT_EQ(r.f32le<16>(), 1.0F);
  EXPECT_EQ(r.u8<20>(), 0xAB);
}

TEST(FieldCodecTest, TextFieldsAreCutOrSpacePadded) {
  RecordBytes<12> bytes{};
  bytes.fill(0xEE);
  FieldWriter<12> w(bytes);
  w.fixedText<0, 5>("AB");
  w.fixedText<5, 3>("LONGER");
  w.shortString<8, 3>(ShortString<3>("XY"));
  const RecordBytes<12> expected = {'A', 'B', ' ', ' ', ' ', 'L', 'O', 'N', 2, 'X', 'Y', 0};
  EXPECT_EQ(bytes, expected);
}

TEST(FieldCodecTest, LengthByteBeyondCapacityIsClampedToTheField) {
  // A three-character field followed by bytes that must never be read into it.
  RecordBytes<8> bytes = {200, 'a', 'b', 'c', 'X', 'X', 'X', 'X'};
  const FieldReader<8> r(bytes);
  EXPECT_EQ((r.shortString<0, 3>().view()), "abc");
  bytes[0] = 2;
  EXPECT_EQ((FieldReader<8>(bytes).shortString<0, 3>().view()), "ab");
}

// An EXITINFO.BBS record laid out byte by byte at the documented offsets.
TEST(RemoteAccessRecordTest, ExitInfoFieldsComeFromTheirOffsets) {
  RecordBytes<ExitInfoRecordSize> b{};
  b.fill(0xEE);
  auto put = [&](std::size_t offset, std::string_view chars) {
    std::memcpy(b.data() + offset, chars.data(), chars.size());
  };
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
  b[387] = 0x0E;
  b[388] = 0x80;
  b[389] = 24;
  b[390] = 1;
  b[400] = 2;
  put(401, "03:00");
  b[408] = 1;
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
  EXPECT_EQ(c.PageStart.view(), "08:00");
  EXPECT_EQ(c.PageEnd.view(), "22:00");
  EXPECT_EQ(c.SysopName.view(), std::string(40, 'S'));
  EXPECT_EQ(c.Line5Switch, 0);
}

}  // namespace
}  // namespace tandem
