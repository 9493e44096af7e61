/*
 * Runs RecordFile on real files in a temporary drive, with records of four bytes. Each test lays
 * out a file through the drive, works on it through the record file and checks either the returned
 * error or the bytes left behind. Files are written as RA/DATA but opened as DATA, so the tests
 * also rely on RA being the drive's current directory.
 */
#include "common/dos/record_file.h"

#include <gtest/gtest.h>

#include <array>

#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::Bytes;
using testing::TempDrive;

// The order of the members matters: the file system comes from the drive and the record file is
// built on the file system, so each must be constructed after the one it uses. The buffer has the
// record size given to the file, four bytes.
class RecordFileTest : public ::testing::Test {
 protected:
  TempDrive drive;
  HostFileSystem files = drive.fileSystem();
  RecordFile file{files, 4};
  std::array<std::uint8_t, 4> record{};
};

TEST_F(RecordFileTest, ReadsWholeRecordsAndFailsOnAShortOne) {
  drive.write("RA/DATA", "AAAABBBBCC");
  ASSERT_TRUE(file.open("DATA").ok());
  std::int64_t count = 0;
  ASSERT_TRUE(file.recordCount(count).ok());
  EXPECT_EQ(count, 2);  // the two-byte tail is not a record
  ASSERT_TRUE(file.read(record).ok());
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{'A', 'A', 'A', 'A'}));
  ASSERT_TRUE(file.read(record).ok());
  // Ten bytes hold two records; the third read finds only two bytes and must fail rather than hand
  // over part of a record.
  EXPECT_EQ(file.read(record).error(), DosError::ReadPastEnd);
  EXPECT_TRUE(file.close().ok());
}

TEST_F(RecordFileTest, EmptyFileHasNoRecordToRead) {
  drive.write("RA/DATA", "");
  ASSERT_TRUE(file.open("DATA").ok());
  // Starts as the opposite of the expected answer, so a call that left it untouched would fail the
  // test.
  bool end = false;
  ASSERT_TRUE(file.atEnd(end).ok());
  EXPECT_TRUE(end);
  EXPECT_EQ(file.read(record).error(), DosError::ReadPastEnd);
}

TEST_F(RecordFileTest, WritesInPlaceAtARecordPosition) {
  drive.write("RA/DATA", "AAAABBBBCCCC");
  ASSERT_TRUE(file.open("DATA").ok());
  // Positions count records from zero, so 1 is byte 4. The write then leaves the position at
  // record 2 of 3, which is not yet the end.
  ASSERT_TRUE(file.seek(1).ok());
  record = {'x', 'y', 'z', 'w'};
  ASSERT_TRUE(file.write(record).ok());
  bool end = true;
  ASSERT_TRUE(file.atEnd(end).ok());
  EXPECT_FALSE(end);
  // Record 3 is just past the last one; writing there makes the file grow from 12 to 16 bytes.
  ASSERT_TRUE(file.seek(3).ok());
  ASSERT_TRUE(file.write(record).ok());
  ASSERT_TRUE(file.atEnd(end).ok());
  EXPECT_TRUE(end);
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(drive.readText("RA/DATA"), "AAAAxyzwCCCCxyzw");
}

TEST_F(RecordFileTest, ExistingFileIsOpenedForReadingAndWriting) {
  drive.write("RA/DATA", "AAAA");
  drive.setReadOnly("RA/DATA");
  // Opening asks for write access too, so a read-only file is refused at once and not at the first
  // write.
  EXPECT_EQ(file.open("DATA").error(), DosError::AccessDenied);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.open("NOSUCH").error(), DosError::FileNotFound);
}

TEST_F(RecordFileTest, CreateTruncates) {
  drive.write("RA/DATA", "AAAABBBB");
  ASSERT_TRUE(file.create("DATA").ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(drive.read("RA/DATA"), Bytes{});
}

TEST_F(RecordFileTest, FileNotOpenIsOneHundredThree) {
  EXPECT_EQ(file.close().error(), DosError::FileNotOpen);
  EXPECT_EQ(file.read(record).error(), DosError::FileNotOpen);
  EXPECT_EQ(file.write(record).error(), DosError::FileNotOpen);
  EXPECT_EQ(file.seek(0).error(), DosError::FileNotOpen);
  drive.write("RA/DATA", "AAAA");
  ASSERT_TRUE(file.open("DATA").ok());
  ASSERT_TRUE(file.close().ok());
  // Closing returns the object to the state it had before opening, so a second close fails like
  // the first one above.
  EXPECT_EQ(file.close().error(), DosError::FileNotOpen);
}

}  // namespace
}  // namespace tandem::dos
