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

TEST(UsersRecordTest, FreshRecordSetsEveryByte) {
  const std::string expected = std::string(25 + 24 + 12 + 13 + 13 + 6 + 5, ' ') +  // 0 to 97
                               "NN " + std::string(6, ' ') +                       // 98 to 106
                               std::string(1 + 2 + 1 + 2 + 2 + 8, '\0') +          // 107 to 122
                               std::string(60, ' ') + std::string(2, '\0') +       // 123 to 184
                               "991231" + std::string(2 + 15 + 16, '\0') +         // 185 to 223
                               "N" + std::string(160, '\0') +                      // 224 to 384
                               std::string(7, ' ') + "N " + std::string(6, '\0');  // 385 to 399
  ASSERT_EQ(expected.size(), UsersRecordSize);
  EXPECT_EQ(encoded(UsersRecord{}), expected);
}

TEST(UsersRecordTest, FieldsLandAtTheirOffsetsInTheirByteOrder) {
  UsersRecord record;
  record.Name = "A NAME LONGER THAN TWENTY-FIVE";
  record.TimesOn = 0x1234;
  record.DownloadK = 5;
  record.ConferencesScanned = {1, 2, 3, 4, 5};
  record.LastMessageRead[39] = 1.0F;
  record.ReservedWord2 = 0xABCD;
  const std::string bytes = encoded(record);
  EXPECT_EQ(bytes.substr(0, 25), "A NAME LONGER THAN TWENTY");
  EXPECT_EQ(bytes.substr(25, 1), " ");
  EXPECT_EQ(bytes.substr(108, 2), "\x34\x12");
  EXPECT_EQ(bytes.substr(UsersDownloadKOffset, UsersDownloadKSize),
            std::string("\0\0\0\0\0\0\x14\x40", 8));
  EXPECT_EQ(bytes.substr(203, 5), "\x01\x02\x03\x04\x05");
  EXPECT_EQ(bytes.substr(381, 4), std::string("\0\0\x80\x3F", 4));
  EXPECT_EQ(bytes.substr(398, 2), "\xCD\xAB");
}

}  // namespace
}  // namespace tandem
