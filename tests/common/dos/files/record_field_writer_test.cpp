#include "common/dos/files/record_field_writer.h"

#include <gtest/gtest.h>

#include <array>

#include "common/dos/run/break.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::TempDrive;

// Records of 10 bytes with a 3-byte field at offset 4.
class RecordFieldWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.write("RA/F", Bytes(50, 'x')); }
  void TearDown() override { clearBreak(); }

  TempDrive drive;
  HostFileSystem host = drive.fileSystem();
  FaultyFileSystem files{host};
  RecordFieldWriter writer{files, 10, 4, 3};
  const std::array<std::uint8_t, 3> field{'a', 'b', 'c'};
};

TEST_F(RecordFieldWriterTest, WritesTheFieldOfEachRecordAndNoOtherByte) {
  ASSERT_TRUE(writer.open("F").ok());
  ASSERT_TRUE(writer.write(3, field).ok());
  ASSERT_TRUE(writer.write(0, field).ok());
  ASSERT_TRUE(writer.close().ok());
  Bytes expected(50, 'x');
  for (const std::size_t at : {4U, 34U}) {
    std::copy(field.begin(), field.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
  }
  EXPECT_EQ(drive.read("RA/F"), expected);
}

TEST_F(RecordFieldWriterTest, FailuresAreReportedAsDosErrors) {
  EXPECT_EQ(writer.write(0, field), DosError::FileNotOpen);
  EXPECT_EQ(writer.close(), DosError::FileNotOpen);
  EXPECT_EQ(writer.open("MISSING"), DosError::FileNotFound);
}

// The fields wait and are made at close: a disk that fills inside the third ends the run there,
// with the two before it written and of it what fitted.
TEST_F(RecordFieldWriterTest, DiskThatFillsEndsTheRunAtTheFieldThatDidNotFit) {
  ASSERT_TRUE(writer.open("F").ok());
  files.failAtByte(FaultyFileSystem::Op::Write, "F", 25, DosError::DiskWriteError);
  for (const std::int64_t record : {0, 1, 2, 3}) {
    ASSERT_TRUE(writer.write(record, field).ok());
  }
  try {
    (void)writer.close();
    ADD_FAILURE() << "the close made the writes and went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 101);
    EXPECT_TRUE(exit.report);
  }
  Bytes expected(50, 'x');
  for (const std::size_t at : {4U, 14U}) {
    std::copy(field.begin(), field.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
  }
  expected[24] = 'a';
  EXPECT_EQ(drive.read("RA/F"), expected);
}

// Ctrl-Break at a field: the fields before it are made on the way out, it and later ones not.
TEST_F(RecordFieldWriterTest, CtrlBreakMakesTheFieldsBeforeIt) {
  ASSERT_TRUE(writer.open("F").ok());
  ASSERT_TRUE(writer.write(0, field).ok());
  requestBreak();
  EXPECT_THROW((void)writer.write(1, field), ProgramExit);
  Bytes expected(50, 'x');
  std::copy(field.begin(), field.end(), expected.begin() + 4);
  EXPECT_EQ(drive.read("RA/F"), expected);
}

// The host writes at an offset in one call, the same bytes as a seek and a write put there.
TEST_F(RecordFieldWriterTest, HostWritesAtAnOffsetInOneCall) {
  Handle handle = -1;
  ASSERT_TRUE(host.open("F", OpenMode::ReadWrite, handle).ok());
  std::size_t put = 0;
  ASSERT_TRUE(host.writeAt(handle, 47, field, put).ok());
  EXPECT_EQ(put, 3U);
  ASSERT_TRUE(host.writeAt(handle, 2, field, put).ok());
  ASSERT_TRUE(host.close(handle).ok());
  Bytes expected(50, 'x');
  std::copy(field.begin(), field.end(), expected.begin() + 47);
  std::copy(field.begin(), field.end(), expected.begin() + 2);
  EXPECT_EQ(drive.read("RA/F"), expected);
}

}  // namespace
}  // namespace tandem::dos
