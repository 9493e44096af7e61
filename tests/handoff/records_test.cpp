// PCBOARD.SYS, the USERS record and the index record against bytes laid out by hand from their
// layouts, and the rules that turn RemoteAccess values into their fields.
#include <gtest/gtest.h>

#include <string>

#include "common/users_record.h"
#include "handoff/pcboard_sys.h"
#include "handoff/user_index.h"
#include "handoff/users_entry.h"
#include "pcboard_bytes.h"
#include "support/ra_records.h"

namespace tandem::handoff {
namespace {

using testing::ByteBuilder;
using testing::Bytes;

// Encoders write into a buffer of 0xEE first, so a byte that no field sets shows.
Bytes pcbSysBytes(const PcbSys& record) {
  RecordBytes<PcbSysRecordSize> bytes{};
  bytes.fill(0xEE);
  encodePcbSys(record, bytes);
  return Bytes(bytes.begin(), bytes.end());
}

Bytes usersBytes(const UsersRecord& record) {
  RecordBytes<UsersRecordSize> bytes{};
  bytes.fill(0xEE);
  encodeUsersRecord(record, bytes);
  return Bytes(bytes.begin(), bytes.end());
}

// Building and encoding run together here, so a wrong byte in these tests may come from
// buildPcbSys or from encodePcbSys. The default record number 1 is what the sample layout expects
// at offset 23 as 01 00.
Bytes pcbSysFor(const ExitInfo& e, const ConfigRa& c = testing::sampleConfig(),
                std::int16_t number = 1) {
  return pcbSysBytes(buildPcbSys(e, c, number));
}

// buildUsersRecord takes the PCBOARD.SYS record as well as the exit information. Both are made
// from the same caller here, so a change to e reaches the USERS record by either way.
Bytes usersFor(const ExitInfo& e) {
  return usersBytes(buildUsersRecord(e, buildPcbSys(e, testing::sampleConfig(), 1)));
}

// The string is made from a range and not from a C string, so zero bytes inside a field are kept
// and count in a comparison. The range is not checked: offset + width must stay within the record.
std::string field(const Bytes& bytes, std::size_t offset, std::size_t width) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + width));
}

TEST(PcbSysTest, SampleCallerGivesTheLaidOutBytes) {
  // The number at the start of each note is the decimal offset of the field, and the widths must
  // add up to 128. Sixteen-bit values stand low byte first, so 0221h is written as 21 02.
  const Bytes expected = ByteBuilder()
                             .text("-1")                 // 0 display
                             .text(" 0")                 // 2 printer
                             .text("-1")                 // 4 page bell: 09:05 is within 08:00-22:00
                             .text(" 0")                 // 6 caller alarm
                             .text(" ")                  // 8 sysop next
                             .text(" 0")                 // 9 error-corrected
                             .text("Y")                  // 11 graphics: flag bit 3 set
                             .text("A")                  // 12 node chat
                             .text("9600 ")              // 13 port speed
                             .text("2400 ")              // 18 connect speed
                             .raw({0x01, 0x00})          // 23 record number 1
                             .padded("Sample", 15)       // 25 first name
                             .padded("Secret", 12)       // 40 password
                             .raw({0x21, 0x02})          // 52 9 x 60 + 5 = 545 = 0221h
                             .raw({0x00, 0x00})          // 54 time used
                             .text("09:05")              // 56 logon time
                             .raw({0x3C, 0x00})          // 61 60 minutes allowed
                             .raw({0x00, 0x04})          // 63 1024 K download limit
                             .raw({0x00})                // 65 conference
                             .repeat(' ', 5)             // 66 conferences joined
                             .repeat(' ', 5)             // 71 conferences scanned
                             .raw({0x00, 0x00})          // 76 conference add time
                             .raw({0x00, 0x00})          // 78 credit minutes
                             .repeat(' ', 4)             // 80 language
                             .padded("SAMPLE USER", 25)  // 84 full name
                             .raw({0x0E, 0x00})          // 109 14 minutes used today
                             .text("1")                  // 111 node
                             .text("03:00")              // 112 event time
                             .text("-1")                 // 117 event active
                             .text("-1")                 // 119 slide event: forced
                             .raw({0, 0, 0, 0})          // 121 message number 0.0
                             .text("1")                  // 125 COM1
                             .text("  ")                 // 126
                             .bytes();
  // The size is asserted first, so that a slip in the hand-made layout stops the test here and is
  // not taken for an encoder that puts its fields in the wrong place.
  ASSERT_EQ(expected.size(), PcbSysRecordSize);
  EXPECT_EQ(pcbSysFor(testing::sampleCaller()), expected);
}

// The flag is -1 when start < logon and logon < end, compared as text. Both ends are outside: a
// logon at exactly 08:00 or 22:00 leaves the bell off.
TEST(PcbSysTest, PageBellRingsStrictlyInsideThePagingHours) {
  struct Case {
    const char* start;
    const char* end;
    const char* logon;
    const char* flag;
  };
  // Hours that run past midnight never ring. With 22:00 to 06:00, a logon at 23:30 is above the
  // start but not below the end, and one at 03:00 is below the end but not above the start. Equal
  // start and end leave no time between them either.
  const Case cases[] = {
      {"08:00", "22:00", "08:00", " 0"},
      {"08:00", "22:00", "08:01", "-1"},
      {"08:00", "22:00", "21:59", "-1"},
      {"08:00", "22:00", "22:00", " 0"},
      {"22:00", "06:00", "23:30", " 0"},
      {"22:00", "06:00", "03:00", " 0"},
      {"08:00", "08:00", "08:00", " 0"},
      {"08:00", "22:00", "08:0", " 0"},  // a prefix is the smaller text
      {"08:0", "22:00", "08:00", "-1"},
      {"08:00", "\xB0", "09:05", "-1"},  // bytes compare unsigned: B0h is above '2'
  };
  for (const Case& c : cases) {
    ExitInfo e = testing::sampleCaller();
    e.LogonTime = c.logon;
    ConfigRa config = testing::sampleConfig();
    // pcbSysFor passes no day to buildPcbSys, so the same hours go into each day's entry and the
    // outcome does not hang on which day is looked up.
    config.PageStart.fill(c.start);
    config.PageEnd.fill(c.end);
    EXPECT_EQ(field(pcbSysFor(e, config), 4, 2), c.flag)
        << c.start << "-" << c.end << " at " << c.logon;
  }
}

// The hours of the day of the call count; a day the clock cannot name (DOS counts 0 to 6) has
// none, and the bell is off.
TEST(PcbSysTest, PagingHoursAreThoseOfTheDayOfTheCall) {
  // On the other days paging starts at 10:00, after the logon at 09:05, so the bell is off. Day 6
  // alone starts at 08:00 and rings, which shows that the entry is picked by the day passed in.
  ConfigRa config = testing::sampleConfig();
  config.PageStart.fill("10:00");
  config.PageStart.at(6) = "08:00";  // Saturday's are open at the sample's logon of 09:05
  // The first element spells out std::pair so that the list has a type to deduce; the braces after
  // it convert to that type. Days 7, -1 and 255 lie outside the seven entries and must give a bell
  // that is off, not a read past the array.
  for (const auto& [day, flag] :
       {std::pair{0, " 0"}, {5, " 0"}, {6, "-1"}, {7, " 0"}, {-1, " 0"}, {255, " 0"}}) {
    const PcbSys sys = buildPcbSys(testing::sampleCaller(), config, 1, std::nullopt, day);
    // The string_view makes this a comparison of characters. Two const char pointers compared with
    // == would compare addresses.
    EXPECT_EQ(sys.PageBell, std::string_view(flag) == "-1") << day;
  }
}

// Numbers are written from the left, filled up with spaces and cut at the right, so a value too
// long for its field loses its last digits and not its first.
TEST(PcbSysTest, SpeedsAndPortAreDecimalTextCutToTheirFields) {
  struct Case {
    std::uint16_t connect;
    std::int32_t port;
    std::uint8_t comPort;
    const char* connectText;
    const char* portText;
    char comPortChar;
  };
  // A connect speed of 0 becomes the word Local. Port speed 115200 has six digits and keeps 11520;
  // COM ports 12 and 255 keep their first digit. The connect speed is unsigned, so 65535 stays as
  // it is, while the port speed is signed and can give -1.
  const Case cases[] = {
      {0, 9600, 2, "Local", "9600 ", '2'},
      {2400, 19200, 0, "2400 ", "19200", '0'},
      {14400, 115200, 12, "14400", "11520", '1'},
      {65535, -1, 255, "65535", "-1   ", '2'},
  };
  for (const Case& c : cases) {
    ExitInfo e = testing::sampleCaller();
    e.ConnectSpeed = c.connect;
    ConfigRa config = testing::sampleConfig();
    config.PortSpeed = c.port;
    config.ComPort = c.comPort;
    const Bytes bytes = pcbSysFor(e, config);
    EXPECT_EQ(field(bytes, 18, 5), c.connectText);
    EXPECT_EQ(field(bytes, 13, 5), c.portText);
    EXPECT_EQ(bytes[125], c.comPortChar);
  }
}

TEST(PcbSysTest, NamesGiveTheFirstNameAndTheUpperCaseFullName) {
  struct Case {
    const char* name;
    const char* firstName;  // offset 25, 15 characters
    const char* fullName;   // offset 84, 25 characters
  };
  // The first name is what stands before the first space, in the case it was typed, so a leading
  // space leaves it empty. Upper case changes a to z alone: the bytes 84h and FCh pass through as
  // they are.
  const Case cases[] = {
      {"john q public", "john           ", "JOHN Q PUBLIC            "},
      // A one-word name is its own first name.
      {"Cher", "Cher           ", "CHER                     "},
      {"Maximiliantheodorus", "Maximiliantheod", "MAXIMILIANTHEODORUS      "},
      {"Bartholomew-Fitzgerald Smith", "Bartholomew-Fit", "BARTHOLOMEW-FITZGERALD SM"},
      {"", "               ", "                         "},
      {" Lead Space", "               ", " LEAD SPACE              "},
      {"j\x84rgen M\xFCller", "j\x84rgen         ", "J\x84RGEN M\xFCLLER            "},
  };
  for (const Case& c : cases) {
    ExitInfo e = testing::sampleCaller();
    e.UserName = c.name;
    const Bytes bytes = pcbSysFor(e);
    EXPECT_EQ(field(bytes, 25, 15), c.firstName) << c.name;
    EXPECT_EQ(field(bytes, 84, 25), c.fullName) << c.name;
  }
}

// The hour is read from characters 1 and 2 and the minute from characters 4 and 5, wherever the
// colon really is. Text that is no number counts as 0, and the sum is stored in 16 bits.
TEST(PcbSysTest, LogonMinutesReadHourAndMinuteAsNumbers) {
  struct Case {
    const char* logon;
    std::uint8_t low;
    std::uint8_t high;
  };
  // For 8:30 the hour text is "8:" and the minute text is the single 0 left at character 4, so the
  // result is 0 and not 510. For -1:00 the sum is -60, stored as FFC4h, low byte first.
  const Case cases[] = {
      {"14:05", 0x4D, 0x03},  // 845
      {"8:30", 0x00, 0x00},   // '8:' is not a number and '0' alone is 0
      {"23:59", 0x9F, 0x05},  // 1439
      {" 9:05", 0x21, 0x02},  // leading spaces are skipped: 545
      {"$A:10", 0x62, 0x02},  // hexadecimal: 10 x 60 + 10 = 610
      {"-1:00", 0xC4, 0xFF},  // -60
      {"ab:cd", 0x00, 0x00}, {"", 0x00, 0x00},
  };
  for (const Case& c : cases) {
    ExitInfo e = testing::sampleCaller();
    e.LogonTime = c.logon;
    const Bytes bytes = pcbSysFor(e);
    EXPECT_EQ(bytes[52], c.low) << c.logon;
    EXPECT_EQ(bytes[53], c.high) << c.logon;
  }
}

TEST(PcbSysTest, CopiedFieldsKeepTheirBytes) {
  ExitInfo e = testing::sampleCaller();
  e.UserFlags = 0xF7;  // every bit but 3
  e.EventForced = 0;
  // FFFFh shows that the minutes are not limited to the signed range. The values 1234h and 8001h
  // below have two different bytes, so a swapped byte order would show.
  e.MinutesAllowed = 0xFFFF;
  e.DownloadLimitKb = 0x1234;
  e.MinutesUsedToday = 0x8001;
  // These two times are character arrays, not strings. A zero in the middle must neither end the
  // copy nor turn into a space.
  e.LogonTimeChars = {'1', '2', '\0', 'x', '\xFF'};
  e.EventStartTime = {'\0', '\0', '\0', '\0', '\0'};
  e.UserPassword = "CaseSensitive12";
  // Record number -2 checks the signed 16-bit form: FE FF in the file.
  const Bytes bytes = pcbSysFor(e, testing::sampleConfig(), -2);
  EXPECT_EQ(bytes[11], 'N');
  EXPECT_EQ(field(bytes, 119, 2), " 0");
  EXPECT_EQ(field(bytes, 61, 2), "\xFF\xFF");
  EXPECT_EQ(field(bytes, 63, 2), "\x34\x12");
  EXPECT_EQ(field(bytes, 109, 2), std::string("\x01\x80"));
  // The length is given because the literal holds a zero, at which a string made from the pointer
  // alone would end.
  EXPECT_EQ(field(bytes, 56, 5), std::string("12\0x\xFF", 5));
  EXPECT_EQ(field(bytes, 112, 5), std::string(5, '\0'));
  EXPECT_EQ(field(bytes, 40, 12), "CaseSensitiv");
  EXPECT_EQ(field(bytes, 23, 2), "\xFE\xFF");
}

TEST(UsersRecordTest, SampleCallerGivesTheLaidOutBytes) {
  // The transfer counts are MBF doubles: the last byte is the exponent plus 128, the byte before
  // it holds the sign and the top of the fraction, whose leading 1 is not stored. For 35 KB, 90h
  // gives 2^16 and 0Ch gives 0.5 + 12/256 = 0.546875; 65536 x 0.546875 = 35840 = 35 x 1024.
  const Bytes expected = ByteBuilder()
                             .padded("SAMPLE USER", 25)            // 0 name
                             .padded("SPRINGFIELD, IL", 24)        // 25 city
                             .padded("Secret", 12)                 // 49 password
                             .text("(217)555-0100")                // 61 data phone
                             .text("(217)555-0199")                // 74 voice phone
                             .text("900306")                       // 87 last call 03-06-90
                             .text("19:45")                        // 93 last call time
                             .text("N")                            // 98
                             .text("N")                            // 99
                             .text(" ")                            // 100
                             .text("900306")                       // 101
                             .raw({20})                            // 107 security level
                             .raw({12, 0})                         // 108 times called
                             .raw({24})                            // 110 screen lines
                             .raw({3, 0})                          // 111 uploads
                             .raw({7, 0})                          // 113 downloads
                             .raw({0, 0, 0, 0, 0, 0, 0x0C, 0x90})  // 115 35 KB today
                             .repeat(' ', 30)                      // 123
                             .repeat(' ', 30)                      // 153
                             .raw({14, 0})                         // 183 minutes today
                             .text("991231")                       // 185
                             .raw({20})                            // 191 security level
                             .raw({0})                             // 192
                             .repeat(0, 15)                        // 193, 198, 203
                             .raw({0, 0, 0, 0, 0, 0, 0x52, 0x93})  // 208 420 KB down
                             .raw({0, 0, 0, 0, 0, 0, 0x16, 0x92})  // 216 150 KB up
                             .text("N")                            // 224
                             .repeat(0, 160)                       // 225 forty singles
                             .repeat(' ', 7)                       // 385
                             .text("N")                            // 392
                             .text(" ")                            // 393
                             .raw({0, 0})                          // 394, 395
                             .raw({0, 0, 0, 0})                    // 396, 398
                             .bytes();
  ASSERT_EQ(expected.size(), UsersRecordSize);
  EXPECT_EQ(usersFor(testing::sampleCaller()), expected);
}

TEST(UsersRecordTest, CallerFieldsFollowTheirRules) {
  ExitInfo e = testing::sampleCaller();
  e.UserCity = "Llanfairpwllgwyngyll, Wales";
  e.UserPassword = "CaseSensitive12";
  e.TodayDownloadKb = -1;  // the bits 65535
  e.DownloadKb = 65535;
  e.UploadKb = 1;
  // The level and the screen lines are wider in the exit information than in the USERS record,
  // which has one byte for each. The low byte is kept: 0155h becomes 55h and 0118h becomes 18h.
  e.SecurityLevel = 0x0155;
  e.ScreenLines = 0x0118;
  e.LastCallTime = {'1', '2', '\0', '\0', '\0'};
  const Bytes bytes = usersFor(e);
  // The city is put in upper case and cut to 24 characters, while the password next to it is cut
  // to 12 with its case left alone.
  EXPECT_EQ(field(bytes, 25, 24), "LLANFAIRPWLLGWYNGYLL, WA");
  EXPECT_EQ(field(bytes, 49, 12), "CaseSensitiv");
  // MBF doubles of bytes: -1 KB is -1024, 65535 KB is 67107840, 1 KB is 1024.
  EXPECT_EQ(field(bytes, 115, 8), std::string("\0\0\0\0\0\0\x80\x8B", 8));
  EXPECT_EQ(field(bytes, 208, 8), std::string("\0\0\0\0\0\xFF\x7F\x9A", 8));
  EXPECT_EQ(field(bytes, 216, 8), std::string("\0\0\0\0\0\0\0\x8B", 8));
  // The security level is stored twice, at 107 and at 191, and the two must agree.
  EXPECT_EQ(bytes[107], 0x55);
  EXPECT_EQ(bytes[191], 0x55);
  EXPECT_EQ(bytes[110], 0x18);
  EXPECT_EQ(field(bytes, 93, 5), std::string("12\0\0\0", 5));
}

// ProDoor reads the three totals as PCBoard stores them, MBF doubles of the count in bytes: the
// kilobytes of EXITINFO.BBS times 1024, the day's count signed and the totals unsigned.
TEST(UsersRecordTest, TransferTotalsAreMbfDoublesOfBytes) {
  // The same 16 bits are read two ways, and the rows part from 32768 on. As the signed day's count
  // it is -32768 KB, or -2^25 bytes, with the sign bit 80h set; as an unsigned total it is +2^25,
  // with the same exponent 9Ah. Zero is eight zero bytes.
  const struct {
    std::uint16_t bits;  // the 16 bits EXITINFO.BBS holds
    const char* today;   // offset 115
    const char* total;   // offsets 208 and 216
  } cases[] = {
      {0, "\0\0\0\0\0\0\0\0", "\0\0\0\0\0\0\0\0"},
      {1, "\0\0\0\0\0\0\0\x8B", "\0\0\0\0\0\0\0\x8B"},
      {5, "\0\0\0\0\0\0\x20\x8D", "\0\0\0\0\0\0\x20\x8D"},
      {32767, "\0\0\0\0\0\xFE\x7F\x99", "\0\0\0\0\0\xFE\x7F\x99"},
      {32768, "\0\0\0\0\0\0\x80\x9A", "\0\0\0\0\0\0\0\x9A"},
      {65535, "\0\0\0\0\0\0\x80\x8B", "\0\0\0\0\0\xFF\x7F\x9A"},
  };
  for (const auto& c : cases) {
    ExitInfo e = testing::sampleCaller();
    // The cast keeps the 16 bits and changes how they are read: 65535 becomes -1, while the two
    // fields below take the bits unsigned.
    e.TodayDownloadKb = static_cast<std::int16_t>(c.bits);
    e.DownloadKb = c.bits;
    e.UploadKb = c.bits;
    const Bytes bytes = usersFor(e);
    // The literals begin with zeros, so the length 8 must be passed; without it each expected
    // string would be empty.
    EXPECT_EQ(field(bytes, 115, 8), std::string(c.today, 8)) << c.bits;
    EXPECT_EQ(field(bytes, 208, 8), std::string(c.total, 8)) << c.bits;
    EXPECT_EQ(field(bytes, 216, 8), std::string(c.total, 8)) << c.bits;
  }
}

TEST(UsersRecordTest, PhonesGetTheirBrackets) {
  struct Case {
    const char* phone;
    const char* text;
  };
  // An opening bracket goes in front and the fourth character is replaced by the closing one,
  // whatever it was. In 305-555-1212 that is the dash, but in 3055551212 a digit is lost. A number
  // of three characters or fewer has no fourth, so it gets no closing bracket.
  const Case cases[] = {
      {"305-555-1212", "(305)555-1212"}, {"3055551212", "(305)551212  "}, {"1234", "(123)        "},
      {"123", "(123         "},          {"", "(            "},
  };
  for (const Case& c : cases) {
    ExitInfo e = testing::sampleCaller();
    e.DataPhone = c.phone;
    e.VoicePhone = c.phone;
    const Bytes bytes = usersFor(e);
    EXPECT_EQ(field(bytes, 61, 13), c.text) << c.phone;
    EXPECT_EQ(field(bytes, 74, 13), c.text) << c.phone;
  }
}

// The date is taken as MM-DD-YY by position: characters 7 and 8, then 1 and 2, then 4 and 5.
// Characters that are missing close up, and the spaces come at the end of the six.
TEST(UsersRecordTest, ShortLastCallDateLeavesSpaces) {
  struct Case {
    const char* date;
    const char* yymmdd;
  };
  // For 5-19-90 the pieces are "0", "5-" and "9-", which join to "05-9-" and one space. For
  // 12-31-1999 characters 7 and 8 are 19, the century, so the year reads as 19.
  const Case cases[] = {
      {"12-31-99", "991231"}, {"5-19-90", "05-9- "},    {"03-06", "0306  "},
      {"", "      "},         {"12-31-1999", "191231"},  // only the first eight characters count
  };
  for (const Case& c : cases) {
    ExitInfo e = testing::sampleCaller();
    e.LastCallDate = c.date;
    const Bytes bytes = usersFor(e);
    // The last call date stands in the record twice, at 87 and at 101, and both copies follow the
    // same rule.
    EXPECT_EQ(field(bytes, 87, 6), c.yymmdd) << c.date;
    EXPECT_EQ(field(bytes, 101, 6), c.yymmdd) << c.date;
  }
}

TEST(IndexRecordTest, RecordIsNumberAndPaddedName) {
  // An index record is 27 bytes: a signed 16-bit record number, low byte first, and a name of 25
  // characters.
  RecordBytes<IndexRecordSize> bytes{};
  bytes.fill(0xEE);
  encodeIndexRecord(IndexRecord{-2, indexKey("van der Berg")}, bytes);
  const Bytes expected = ByteBuilder().raw({0xFE, 0xFF}).padded("VAN DER BERG", 25).bytes();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

  // The bytes 39 30 are 3039h, which is 12345. The name is stored in lower case to show that
  // decoding gives it back as it stands, with its trailing spaces; the upper case is made by
  // indexKey when a key is built.
  const Bytes stored = ByteBuilder().raw({0x39, 0x30}).padded("lower case", 25).bytes();
  const IndexRecord decoded =
      decodeIndexRecord(std::span<const std::uint8_t, IndexRecordSize>(stored.data(), 27));
  EXPECT_EQ(decoded.RecordNumber, 12345);
  EXPECT_EQ(decoded.Name, "lower case               ");
}

TEST(IndexRecordTest, KeyIsTheFirstTwentyFiveUpperCaseCharacters) {
  EXPECT_EQ(indexKey("Sample User"), "SAMPLE USER              ");
  EXPECT_EQ(indexKey("Abcdefghijklmnopqrstuvwxyz0123456789"), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  // Six characters and 19 spaces make the 25 of a key. The byte 84h is no letter from a to z, so
  // it keeps its value here as it does in the full name of PCBOARD.SYS.
  EXPECT_EQ(indexKey("m\x84ller"), "M\x84LLER" + std::string(19, ' '));
}

TEST(IndexRecordTest, OnlyLettersHaveAnIndexFile) {
  EXPECT_EQ(indexLetter("Sample"), 'S');
  EXPECT_EQ(indexLetter("sample"), 'S');
  EXPECT_EQ(indexLetter("zed"), 'Z');
  // The characters @ and [ stand just before A and just after Z, and ` and { do the same around a
  // and z, so a range check that is off by one fails here. The empty name must be caught before
  // its first character is looked at.
  for (const char* name :
       {"", "1st", ".hidden", "/etc", "\\PRODOOR", ":", "\x84sa", "@home", "[x", "`x", "{x"}) {
    EXPECT_EQ(indexLetter(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace tandem::handoff
