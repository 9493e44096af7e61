#include "common/dos/files/record_file.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/dos/run/break.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::Bytes;
using testing::TempDrive;
using Op = testing::FaultyFileSystem::Op;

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
  EXPECT_EQ(file.read(record).error(), DosError::ReadPastEnd);
  EXPECT_TRUE(file.close().ok());
}

TEST_F(RecordFileTest, EmptyFileHasNoRecordToRead) {
  drive.write("RA/DATA", "");
  ASSERT_TRUE(file.open("DATA").ok());
  bool end = false;
  ASSERT_TRUE(file.atEnd(end).ok());
  EXPECT_TRUE(end);
  EXPECT_EQ(file.read(record).error(), DosError::ReadPastEnd);
}

TEST_F(RecordFileTest, WritesInPlaceAtARecordPosition) {
  drive.write("RA/DATA", "AAAABBBBCCCC");
  ASSERT_TRUE(file.open("DATA").ok());
  ASSERT_TRUE(file.seek(1).ok());
  record = {'x', 'y', 'z', 'w'};
  ASSERT_TRUE(file.write(record).ok());
  bool end = true;
  ASSERT_TRUE(file.atEnd(end).ok());
  EXPECT_FALSE(end);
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
  EXPECT_EQ(file.close().error(), DosError::FileNotOpen);
}

// Two files written by turns, a record each: one file's writes wait in its block, and a write to
// the other makes them first. However the run ends, each file holds the records written before
// the end, and a failed write stops the other file's writes after it too.
TEST_F(RecordFileTest, FilesWrittenByTurnsKeepTheirOrderWhenARunEnds) {
  struct Case {
    const char* name;
    const char* failing;  // the file whose write fails, or nothing
    std::int64_t fullAt;  // its first byte that does not fit
    std::function<void()> end;
    int exitCode;
    std::string first;
    std::string second;
  };
  const std::vector<Case> cases = {
      {"closed", nullptr, 0, [] {}, 0, "a1a1a2a2a3a3", "b1b1b2b2b3b3"},
      {"second file full at its second record", "SECOND", 4, [] {}, 101, "a1a1a2a2", "b1b1"},
      {"first file full at its third record", "FIRST", 8, [] {}, 101, "a1a1a2a2", "b1b1b2b2"},
      {"first file full in its second record", "FIRST", 6, [] {}, 101, "a1a1a2", "b1b1"},
      {"run-time error", nullptr, 0, [] { runtimeError(DosError::ReadFault); }, 161, "a1a1a2a2",
       "b1b1b2b2"},
      {"Ctrl-Break", nullptr, 0,
       [] {
         requestBreak();
         checkBreak();
       },
       255, "a1a1a2a2", "b1b1b2b2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.write("RA/FIRST", "");
    drive.write("RA/SECOND", "");
    testing::FaultyFileSystem faulty(files);
    if (c.failing != nullptr) {
      faulty.failAtByte(testing::FaultyFileSystem::Op::Write, c.failing, c.fullAt,
                        DosError::DiskWriteError);
    }
    CapturedOutput output;
    Console console(output);
    RecordFile first(faulty, 4);
    RecordFile second(faulty, 4);
    const auto entry = [](char letter, char number) {
      return std::array<std::uint8_t, 4>{
          static_cast<std::uint8_t>(letter), static_cast<std::uint8_t>(number),
          static_cast<std::uint8_t>(letter), static_cast<std::uint8_t>(number)};
    };
    const int code = runProgram(console, [&] {
      must(first.create("FIRST"));
      must(second.create("SECOND"));
      for (const char number : {'1', '2'}) {
        must(first.write(entry('a', number)));
        must(second.write(entry('b', number)));
      }
      EXPECT_EQ(drive.readText("RA/SECOND"), "b1b1");
      c.end();
      must(first.write(entry('a', '3')));
      must(second.write(entry('b', '3')));
      must(first.close());
      must(second.close());
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(drive.readText("RA/FIRST"), c.first);
    EXPECT_EQ(drive.readText("RA/SECOND"), c.second);
  }
}

// A file system may fail a whole request where a disk moves what fits first. Either way a block
// of records that cannot all be written leaves what writing one record at a time leaves: every
// record before the one that reaches the bad byte, of that one what the file system moved, and
// the report of that record's write after the console text written before it.
TEST_F(RecordFileTest, BlockWriteFailingAnywhereLeavesWhatARecordAtATimeLeaves) {
  constexpr std::int64_t records = 10;
  for (const bool whole : {true, false}) {
    for (std::int64_t bad = 0; bad <= records * 4; ++bad) {
      SCOPED_TRACE(std::string(whole ? "whole request" : "what fits") + " failing at byte " +
                   std::to_string(bad));
      drive.write("RA/DATA", "");
      testing::FaultyFileSystem faulty(files);
      if (whole) {
        faulty.failWholeAtByte(Op::Write, "DATA", bad, DosError::WriteFault);
      } else {
        faulty.failAtByte(Op::Write, "DATA", bad, DosError::WriteFault);
      }
      CapturedOutput output;
      Console console(output);
      RecordFile data(faulty, 4);
      int line = 0;
      const int code = runProgram(console, [&] {
        must(data.create("DATA"));
        for (int n = 0; n < records; ++n) {
          const auto digit = static_cast<std::uint8_t>('0' + n);
          // clang-format off
          line = __LINE__; must(data.write(std::array<std::uint8_t, 4>{digit, digit, digit, digit}));
          // clang-format on
          console.writeLine(std::string(1, static_cast<char>(digit)));
        }
        must(data.close());
      });
      std::string all;
      std::string shown;
      for (int n = 0; n < records; ++n) {
        all += std::string(4, static_cast<char>('0' + n));
        if (n < bad / 4) {
          shown += std::string(1, static_cast<char>('0' + n)) + "\r\n";
        }
      }
      if (bad / 4 >= records) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output.text(), shown);
        EXPECT_EQ(drive.readText("RA/DATA"), all);
        continue;
      }
      EXPECT_EQ(code, 160);
      const ErrorAddress here = errorAddress(CallSite::current());
      EXPECT_EQ(output.text(),
                shown + runtimeErrorReport(160, {here.segment, static_cast<std::uint16_t>(line)}));
      EXPECT_EQ(drive.readText("RA/DATA"),
                all.substr(0, static_cast<std::size_t>(whole ? bad / 4 * 4 : bad)));
    }
  }
}

// A block read that fails, whole or after the bytes before the bad one, gives the records before
// that byte one at a time, and the read of the record where it lies fails.
TEST_F(RecordFileTest, BlockReadFailingAnywhereGetsAsFarAsARecordAtATime) {
  constexpr std::int64_t records = 10;
  std::string all;
  for (int n = 0; n < records; ++n) {
    all += std::string(4, static_cast<char>('0' + n));
  }
  drive.write("RA/DATA", all);
  for (const bool whole : {true, false}) {
    for (std::int64_t bad = 0; bad <= records * 4; ++bad) {
      SCOPED_TRACE(std::string(whole ? "whole request" : "what fits") + " failing at byte " +
                   std::to_string(bad));
      testing::FaultyFileSystem faulty(files);
      if (whole) {
        faulty.failWholeAtByte(Op::Read, "DATA", bad, DosError::ReadFault);
      } else {
        faulty.failAtByte(Op::Read, "DATA", bad, DosError::ReadFault);
      }
      RecordFile data(faulty, 4);
      ASSERT_TRUE(data.open("DATA").ok());
      std::int64_t read = 0;
      Status status;
      for (; read < records; ++read) {
        status = data.read(record);
        if (!status.ok()) {
          break;
        }
        EXPECT_EQ(std::string(record.begin(), record.end()),
                  all.substr(static_cast<std::size_t>(read) * 4, 4));
      }
      EXPECT_EQ(read, std::min(bad / 4, records));
      if (read < records) {
        EXPECT_EQ(status.error(), DosError::ReadFault);
      }
    }
  }
}

}  // namespace
}  // namespace tandem::dos
