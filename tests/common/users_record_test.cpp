/*
 * Checks the 400-byte user record byte by byte, and how a stored transfer total is recognised. The
 * helper encodes a record into a buffer filled beforehand and returns it as a string, so that the
 * tests can compare slices by offset. One test fixes a default record in full, the next the place
 * and byte order of chosen fields, and the last decodes 8-byte totals without a record around
 * them.
 */
#include "common/users_record.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fields.h"

namespace tandem {
namespace {

std::string encoded(const UsersRecord& record) {
  RecordBytes<UsersRecordSize> bytes{};
  bytes.fill(0xEE);  // a byte that no field sets shows
  encodeUsersRecord(record, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The expected text is built in field order, and the sums are field widths: the first, 25 + 24 +
// 12 + 13 + 13 + 6 + 5, is 98 bytes, offsets 0 to 97. A changed width shifts all that follows it.
TEST(UsersRecordTest, FreshRecordSetsEveryByte) {
  const std::string expected = std::string(25 + 24 + 12 + 13 + 13 + 6 + 5, ' ') +  // 0 to 97
                               "NN " + std::string(6, ' ') +                       // 98 to 106
                               std::string(1 + 2 + 1 + 2 + 2 + 8, '\0') +          // 107 to 122
                               std::string(60, ' ') + std::string(2, '\0') +       // 123 to 184
                               "991231" + std::string(2 + 15 + 16, '\0') +         // 185 to 223
                               "N" + std::string(160, '\0') +                      // 224 to 384
                               std::string(7, ' ') + "N " + std::string(6, '\0');  // 385 to 399
  // Checks the expected text itself first, so a slip in the widths above is not mistaken for an
  // encoder error.
  ASSERT_EQ(expected.size(), UsersRecordSize);
  EXPECT_EQ(encoded(UsersRecord{}), expected);
}

TEST(UsersRecordTest, FieldsLandAtTheirOffsetsInTheirByteOrder) {
  UsersRecord record;
  record.Name = "A NAME LONGER THAN TWENTY-FIVE";
  record.TimesOn = 0x1234;
  record.DownloadK = 5120;
  record.TotalDownloadK = 1024;
  record.TotalUploadK = -1024;
  record.ConferencesScanned = {1, 2, 3, 4, 5};
  record.LastMessageRead[39] = 1.0F;
  record.ReservedWord2 = 0xABCD;
  const std::string bytes = encoded(record);
  EXPECT_EQ(bytes.substr(0, 25), "A NAME LONGER THAN TWENTY");
  // The name has 30 characters; the 5 beyond its width are dropped and must not run into the next
  // field.
  EXPECT_EQ(bytes.substr(25, 1), " ");
  EXPECT_EQ(bytes.substr(108, 2), "\x34\x12");
  // The totals as MBF doubles, as ProDoor reads them: 5120 bytes, 1024, -1024.
  EXPECT_EQ(bytes.substr(UsersDownloadKOffset, UsersDownloadKSize),
            std::string("\0\0\0\0\0\0\x20\x8D", 8));
  // In MBF the last byte is the exponent plus 128, and the fraction starts at one half. 0x8B gives
  // 2 to the 11th, and 2048 times 0.5 is 1024. The explicit length 8 keeps the zero bytes, at
  // which a plain literal would end.
  EXPECT_EQ(bytes.substr(UsersTotalDownloadKOffset, UsersTotalSize),
            std::string("\0\0\0\0\0\0\0\x8B", 8));
  // The same number with the top bit of the byte before the exponent set, which is the sign.
  EXPECT_EQ(bytes.substr(UsersTotalUploadKOffset, UsersTotalSize),
            std::string("\0\0\0\0\0\0\x80\x8B", 8));
  EXPECT_EQ(bytes.substr(203, 5), "\x01\x02\x03\x04\x05");
  // The 40 floats start at 225, so index 39 lies at 225 + 39 * 4 = 381.
  EXPECT_EQ(bytes.substr(381, 4), std::string("\0\0\x80\x3F", 4));
  EXPECT_EQ(bytes.substr(398, 2), "\xCD\xAB");
}

// A total tells its writer by its last byte: an IEEE double of kilobytes as HANDOFF wrote it
// before, an MBF double of bytes as ProDoor and HANDOFF write it now.
TEST(UsersRecordTest, StoredTotalsTellTheirEncoding) {
  // The value comes back in the unit it was stored in: 5 for the IEEE row, 5120 for the MBF one.
  // Last bytes of 0xBF and 0xC0 are negative IEEE numbers although they lie above the MBF rows.
  // Bytes just outside the ranges, such as 0x3E, 0x42 and 0x80, give Unknown with the value 0.
  const struct {
    RecordBytes<8> bytes;
    TotalEncoding encoding;
    double value;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, TotalEncoding::Zero, 0},
      {{0, 0, 0, 0, 0, 0, 0x14, 0x40}, TotalEncoding::Ieee, 5},
      {{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, TotalEncoding::Ieee, 1},
      {{0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, TotalEncoding::Ieee, 0.5},
      {{0, 0, 0, 0, 0xE0, 0xFF, 0xEF, 0x40}, TotalEncoding::Ieee, 65535},
      {{0, 0, 0, 0, 0, 0, 0xF0, 0xBF}, TotalEncoding::Ieee, -1},
      {{0, 0, 0, 0, 0, 0, 0xE0, 0xC0}, TotalEncoding::Ieee, -32768},
      {{0, 0, 0, 0, 0, 0, 0x00, 0x41}, TotalEncoding::Ieee, 131072},
      {{0, 0, 0, 0, 0, 0, 0x20, 0x8D}, TotalEncoding::Mbf, 5120},
      {{0, 0, 0, 0, 0, 0, 0x00, 0x81}, TotalEncoding::Mbf, 1},
      {{0, 0, 0, 0, 0, 0, 0x80, 0x8B}, TotalEncoding::Mbf, -1024},
      {{0, 0, 0, 0, 0, 0xFF, 0x7F, 0x9A}, TotalEncoding::Mbf, 67107840},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, TotalEncoding::Unknown, 0},
      {{0, 0, 0, 0, 0, 0, 0, 0x3E}, TotalEncoding::Unknown, 0},
      {{0, 0, 0, 0, 0, 0, 0, 0x42}, TotalEncoding::Unknown, 0},
      {{0xAB, 0, 0, 0, 0, 0, 0, 0x12}, TotalEncoding::Unknown, 0},
  };
  for (const auto& c : cases) {
    const StoredTotal total = storedTotal(c.bytes);
    // The last byte names the failing row; the cast prints it as a number, not as a character.
    EXPECT_EQ(total.encoding, c.encoding) << static_cast<int>(c.bytes[7]);
    EXPECT_EQ(total.value, c.value) << static_cast<int>(c.bytes[7]);
  }
}

}  // namespace
}  // namespace tandem
