// The who-is-online file in both of ProDoor's layouts, from bytes laid out by hand as ProDoor
// 3.44 wrote them on node 2 of a ten-node file, and as ProDoor 3.1 keeps them.
#include "common/usernet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tandem {
namespace {

void put(std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// What ProDoor 3.44 left on node 2: 1050 bytes, a header, two 2-byte bitmaps, ten records.
std::vector<std::uint8_t> seenOnNodeTwo() {
  std::vector<std::uint8_t> bytes(1050, 0);
  const std::uint8_t header[] = {0x91, 0x00, 0x0A, 0x00, 0x68, 0x00};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  bytes[8] = 0x02;  // node 2 up
  bytes[114] = 'A';
  put(bytes, 114 + 4, "SAMPLE USER");
  put(bytes, 114 + 30, "SPRINGFIELD, IL");
  put(bytes, 114 + 55, "Running ProDoor");
  return bytes;
}

TEST(UsernetTest, ReadsTheFileProDoorWroteOnNodeTwo) {
  std::string why;
  const auto file = decodeUsernet(seenOnNodeTwo(), &why);
  ASSERT_TRUE(file) << why;
  EXPECT_EQ(file->layout, UsernetLayout::Pcboard145);
  EXPECT_EQ(file->Version, 145);
  ASSERT_EQ(file->Nodes.size(), 10u);
  const UsernetNode& two = file->Nodes[1];
  EXPECT_EQ(two.Status, 'A');
  EXPECT_EQ(two.Name, "SAMPLE USER");
  EXPECT_EQ(two.City, "SPRINGFIELD, IL");
  EXPECT_EQ(two.Operation, "Running ProDoor");
  EXPECT_TRUE(usernetShowsCaller(two.Status));
  EXPECT_EQ(file->Nodes[0].Status, UsernetDown);
  EXPECT_FALSE(usernetShowsCaller(file->Nodes[0].Status));
  EXPECT_TRUE(file->Up[1]);
  EXPECT_FALSE(file->Up[0]);
  EXPECT_EQ(usernetRecordOffset(UsernetLayout::Pcboard145, 10, 2), 114u);
}

TEST(UsernetTest, EncodesTheSameBytesAgain) {
  const auto bytes = seenOnNodeTwo();
  const auto file = decodeUsernet(bytes, nullptr);
  ASSERT_TRUE(file);
  EXPECT_EQ(encodeUsernet(*file), bytes);
  EXPECT_EQ(usernetSize(10), bytes.size());
}

TEST(UsernetTest, ReadsProDoorThreeOnesRecords) {
  std::vector<std::uint8_t> bytes(2 * UsernetOldRecordSize, 0);
  bytes[0] = ' ';
  bytes[53] = 'T';
  bytes[54] = 9;  // a length byte, as a Pascal text keeps it
  put(bytes, 55, "ANN ARCHERxxxx");
  put(bytes, 53 + 27, "OTTAWA   ");
  std::string why;
  const auto file = decodeUsernet(bytes, &why);
  ASSERT_TRUE(file) << why;
  EXPECT_EQ(file->layout, UsernetLayout::Prodoor31);
  ASSERT_EQ(file->Nodes.size(), 2u);
  EXPECT_FALSE(usernetShowsCaller(file->Nodes[0].Status));
  EXPECT_EQ(file->Nodes[1].Status, 'T');
  EXPECT_EQ(file->Nodes[1].Name, "ANN ARCHE");
  EXPECT_EQ(file->Nodes[1].City, "OTTAWA");
  EXPECT_EQ(usernetRecordOffset(UsernetLayout::Prodoor31, 2, 2), 53u);
}

TEST(UsernetTest, BytesOfNeitherLayoutSayWhy) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{5}, std::size_t{54}, std::size_t{1049}}) {
    std::vector<std::uint8_t> bytes = seenOnNodeTwo();
    bytes.resize(size);
    std::string why;
    EXPECT_FALSE(decodeUsernet(bytes, &why)) << size;
    EXPECT_THAT(why, ::testing::HasSubstr(std::to_string(size) + " bytes")) << size;
  }
}

// A 14.5 file cut short is never taken for 53-byte records, even where its size would make
// whole ones: 1007 bytes are 19 of them.
TEST(UsernetTest, FileCutShortIsNotReadAsTheOldLayout) {
  std::vector<std::uint8_t> bytes = seenOnNodeTwo();
  bytes.resize(19 * UsernetOldRecordSize);
  std::string why;
  EXPECT_FALSE(decodeUsernet(bytes, &why));
  EXPECT_EQ(why,
            "a PCBoard 14.5 file cut short: its header names 10 nodes of 104-byte records, 1050 "
            "bytes in all, but it holds 1007 bytes");
  EXPECT_EQ(usernetHeaderNodes(bytes), 10u);
  bytes[4] = 53;
  EXPECT_FALSE(usernetHeaderNodes(bytes));
}

// Made over for twenty nodes, the file keeps node 2's record byte for byte, even bytes the
// codec would not give back (a mail flag of 7, a name with bytes after its NUL), and its bits.
TEST(UsernetTest, ResizedFileKeepsEveryRecordByteForByte) {
  std::vector<std::uint8_t> bytes = seenOnNodeTwo();
  bytes[115] = 7;
  bytes[114 + 4 + 20] = 'x';
  bytes[6] = 0x81;                        // nodes 1 and 8 ask for attention
  bytes[7] = 0x03;                        // nodes 9 and 10 do too
  bytes.resize(bytes.size() + 104, 'x');  // and bytes past its records are no record
  const std::vector<std::uint8_t> resized = resizedUsernet(bytes, 20);
  ASSERT_EQ(resized.size(), usernetSize(20));
  EXPECT_EQ(std::vector<std::uint8_t>(resized.begin(), resized.begin() + 6),
            (std::vector<std::uint8_t>{0x91, 0x00, 0x14, 0x00, 0x68, 0x00}));
  EXPECT_EQ(std::vector<std::uint8_t>(resized.begin() + 6, resized.begin() + 12),
            (std::vector<std::uint8_t>{0x81, 0x03, 0x00, 0x02, 0x00, 0x00}));
  const std::size_t two = usernetRecordOffset(UsernetLayout::Pcboard145, 20, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(resized.begin() + static_cast<std::ptrdiff_t>(two),
                                      resized.begin() + static_cast<std::ptrdiff_t>(two) + 104),
            std::vector<std::uint8_t>(bytes.begin() + 114, bytes.begin() + 218));
  EXPECT_EQ(std::count(resized.begin() + static_cast<std::ptrdiff_t>(two) + 104, resized.end(), 0),
            static_cast<std::ptrdiff_t>(resized.size() - two - 104));
}

// The smallest files of PCBoard 14.5's layout: a header alone is a file cut short, and a file of
// one node is read.
TEST(UsernetTest, HeaderAloneAndOneNode) {
  std::vector<std::uint8_t> bytes = {0x91, 0x00, 0x01, 0x00, 0x68, 0x00};
  std::string why;
  EXPECT_FALSE(decodeUsernet(bytes, &why));
  EXPECT_EQ(why,
            "a PCBoard 14.5 file cut short: its header names 1 node of 104-byte records, 112 "
            "bytes in all, but it holds 6 bytes");
  bytes.resize(usernetSize(1), 0);
  bytes[8] = 'A';
  const auto file = decodeUsernet(bytes, &why);
  ASSERT_TRUE(file) << why;
  ASSERT_EQ(file->Nodes.size(), 1u);
  EXPECT_EQ(file->Nodes[0].Status, 'A');
}

TEST(UsernetTest, ANewFileIsSizedInTensOfNodes) {
  EXPECT_EQ(usernetNodesFor(1), 10u);
  EXPECT_EQ(usernetNodesFor(10), 10u);
  EXPECT_EQ(usernetNodesFor(11), 20u);
  EXPECT_EQ(usernetNodesFor(0), 10u);
}

TEST(UsernetTest, ANodeRecordIsCutAtItsWidthsAndPaddedWithNul) {
  UsernetNode node;
  node.Status = UsernetInDoor;
  node.Name = std::string(40, 'N');
  node.City = "X";
  const auto record = encodeUsernetNode(UsernetLayout::Pcboard145, node);
  ASSERT_EQ(record.size(), UsernetRecordSize);
  EXPECT_EQ(record[0], 'D');
  EXPECT_EQ(std::string(record.begin() + 4, record.begin() + 30), std::string(26, 'N'));
  EXPECT_EQ(record[30], 'X');
  EXPECT_EQ(record[31], 0);
}

}  // namespace
}  // namespace tandem
