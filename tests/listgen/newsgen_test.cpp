#include "listgen/newsgen.h"

#include <gtest/gtest.h>

#include "list_fixture.h"
#include "listgen/exit_codes.h"

namespace tandem::listgen {
namespace {

using testing::FaultyFileSystem;
using testing::TempDrive;
using Op = FaultyFileSystem::Op;

const Rows Banner = {
    "NEWSGEN - Makes a BLT.LST File for ProDoor Bulletins",
    "Version 1.00 - May 10, 1990 - by the TANDEM developers",
    "Copyright (C) 2026 The TANDEM developers",
    "",
};
const std::string Reading = "Reading BLTLST.BBS File...";
const std::string Completed = "Processing Completed Without Errors.";
const std::string Failed = "Error in Processing, Please Read the Documentation!";
const std::string NoEndLine = "BLTLST.BBS has no END line; the list ends at the end of the file.";
const std::string LineFeedsOnly =
    "BLTLST.BBS has no END line; its lines must end with CR LF, not LF alone.";

// The screen of a processed list: the line about a missing END when there is one, then the
// result.
Rows processedScreen(const std::string& result, const std::string& notice = {}) {
  Rows rows = Banner + Rows{Reading};
  if (!notice.empty()) {
    rows.push_back(notice);
  }
  return rows + Rows{result, ""};
}

// The BLT.LST entries of lines that fit.
std::string entries(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 30U);
    text += line + std::string(30 - line.size(), ' ');
  }
  return text;
}

class NewsGenTest : public ::testing::Test {
 protected:
  ListRun run(const std::function<void(FaultyFileSystem&)>& spoil = {}) {
    return runBuilder<NewsGen>(drive, spoil, &calls);
  }
  TempDrive drive;
  std::vector<FaultyFileSystem::Call> calls;
};

TEST_F(NewsGenTest, LinesOfFiveAndThirtyGiveSixtyBytes) {
  const std::string thirty = "C:\\PRODOOR\\MAIN\\BULLETINS.0001";
  ASSERT_EQ(thirty.size(), 30U);
  drive.write("RA/BLTLST.BBS", "FIRST\r\n" + thirty + "\r\nEND\r\n");
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows, processedScreen(Completed));
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(drive.readText("RA/BLT.LST"), "FIRST" + std::string(25, ' ') + thirty);
}

// Inputs with an END line: what BLT.LST holds and which result the screen shows.
TEST_F(NewsGenTest, LinesBecomeEntriesUpToTheEndLine) {
  const std::string a31(31, 'a');
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"only END", "END\r\n", "", Completed},
      {"END and text after it", "END\r\nAFTER\r\n", "", Completed},
      {"END without a line end", "ONE\r\nEND", entries({"ONE"}), Completed},
      {"lone CR line ends", "ONE\rTWO\rEND\r", entries({"ONE", "TWO"}), Completed},
      {"empty line", "\r\nEND\r\n", std::string(30, ' '), Completed},
      {"END in other case or with spaces is text", "end\r\nEnd\r\nEND \r\n END\r\nEND\r\n",
       entries({"end", "End", "END ", " END"}), Completed},
  };
  for (const auto& [name, input, output, outcome] : cases) {
    SCOPED_TRACE(name);
    drive.write("RA/BLTLST.BBS", input);
    const ListRun result = run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.rows, processedScreen(outcome));
    EXPECT_EQ(drive.readText("RA/BLT.LST"), output);
  }
}

// A damaged list, with a line too long or without its END line (the end of the file ends it):
// the screen is as ever, the lines read up to the first one too long go into the new list, and
// that list is removed, so BLT.LST stays as it was and the run ends with its own exit code.
TEST_F(NewsGenTest, DamagedListKeepsTheOldList) {
  const std::string a31(31, 'a');
  const std::string old = entries({"OLD", "LIST"});
  const std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>>
      cases = {
          {"31 characters as the second of three", "FIRST\r\n" + a31 + "\r\nTHIRD\r\nEND\r\n",
           entries({"FIRST"}), "", Failed},
          {"nothing after a long line, up to END",
           a31 + "\r\nSECOND\r\nEND\r\nNOT READ\r\n" + a31 + "\r\n", "", "", Failed},
          // Of a line beyond 255 characters only the first 255 are read; the rest is skipped.
          {"lines of 255, 256 and more",
           "ONE\r\n" + std::string(255, 'x') + "\r\n" + std::string(256, 'y') + "END\r\n" +
               std::string(1000, 'z') + "\r\nEND\r\n",
           entries({"ONE"}), "", Failed},
          {"empty file", "", "", NoEndLine, Completed},
          {"two lines", "ONE\r\nTWO\r\n", entries({"ONE", "TWO"}), NoEndLine, Completed},
          {"last line without a line end", "ONE\r\nTWO", entries({"ONE", "TWO"}), NoEndLine,
           Completed},
          {"lone CR line ends", "ONE\rTWO\r", entries({"ONE", "TWO"}), NoEndLine, Completed},
          {"a long line", "ONE\r\n" + std::string(40, 'x') + "\r\nTWO\r\n", entries({"ONE"}),
           NoEndLine, Failed},
          // Only CR ends a line, so a file with LF line ends is one long line.
          {"LF line ends", "ONE\nEND\n", entries({"ONE\nEND\n"}), LineFeedsOnly, Completed},
          {"LF line ends, long", "BULLETIN.1\nBULLETIN.2\nBULLETIN.3\nEND\n", "", LineFeedsOnly,
           Failed},
      };
  for (const auto& [name, input, output, notice, outcome] : cases) {
    SCOPED_TRACE(name);
    drive.write("RA/BLT.LST", old);
    drive.write("RA/BLTLST.BBS", input);
    const ListRun result = run();
    EXPECT_EQ(result.exitCode, BltListBbsDamaged);
    EXPECT_EQ(result.rows, processedScreen(outcome, notice));
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(result.discarded, output);
    EXPECT_FALSE(result.newListLeft);
    EXPECT_EQ(drive.readText("RA/BLT.LST"), old);
  }
}

TEST_F(NewsGenTest, LongListWithoutEndLineKeepsTheOldList) {
  std::string input;
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) {
    lines.push_back("C:\\PRODOOR\\BULLETIN." + std::to_string(i));
    input += lines.back() + "\r\n";
  }
  drive.write("RA/BLTLST.BBS", input);
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, BltListBbsDamaged);
  EXPECT_EQ(result.rows, processedScreen(Completed, NoEndLine));
  EXPECT_TRUE(result.discarded == entries(lines));
  EXPECT_FALSE(drive.exists("RA/BLT.LST"));
}

// Missing, a directory, or any other failed open: the message, an empty line and exit code 0,
// with BLT.LST as it was.
TEST_F(NewsGenTest, ListThatCannotBeOpenedLeavesBltLstAlone) {
  const std::vector<std::pair<std::string, std::function<void(FaultyFileSystem&)>>> cases = {
      {"missing", [&](FaultyFileSystem&) { drive.remove("RA/BLTLST.BBS"); }},
      {"directory",
       [&](FaultyFileSystem&) {
         drive.remove("RA/BLTLST.BBS");
         drive.makeDirectory("RA/BLTLST.BBS");
       }},
      {"too many open files",
       [](FaultyFileSystem& files) {
         files.failOn(Op::Open, "BLTLST.BBS", dos::DosError::TooManyOpenFiles);
       }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    drive.remove("RA/BLTLST.BBS");
    drive.write("RA/BLTLST.BBS", "NEW\r\nEND\r\n");
    drive.write("RA/BLT.LST", entries({"OLD"}));
    const ListRun result = run(spoil);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.rows,
              (Banner + Rows{"BLTLST.BBS is missing.  Please read the documentation.", ""}));
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(drive.readText("RA/BLT.LST"), entries({"OLD"}));
  }
  drive.remove("RA/BLTLST.BBS");
  drive.remove("RA/BLT.LST");
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_FALSE(drive.exists("RA/BLT.LST"));
}

TEST_F(NewsGenTest, ReadOnlyListIsRead) {
  drive.write("RA/BLTLST.BBS", "ONE\r\nEND\r\n");
  drive.setReadOnly("RA/BLTLST.BBS");
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(drive.readText("RA/BLT.LST"), entries({"ONE"}));
}

TEST_F(NewsGenTest, BltLstThatCannotBeCreatedEndsBeforeReading) {
  drive.write("RA/BLTLST.BBS", "ONE\r\nEND\r\n");
  drive.write("RA/BLT.LST", entries({"OLD"}));
  drive.setReadOnly("RA/BLT.LST");
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.rows, Banner);
  EXPECT_TRUE(isReport(result.report, 5)) << result.report;
  EXPECT_EQ(drive.readText("RA/BLT.LST"), entries({"OLD"}));
  for (const auto& call : calls) {
    EXPECT_NE(call.op, Op::Read);
  }
}

// The new BLT.LST goes to the disk through its 128-byte buffer. A short list reaches it only at
// the close, which comes after the result on the screen; a longer one fills the buffer on the way.
// Either way the earlier BLT.LST stays as it was.
TEST_F(NewsGenTest, FullDiskShowsWhereTheBufferIsWritten) {
  const std::string old = entries({"OLD"});
  drive.write("RA/BLT.LST", old);
  drive.write("RA/BLTLST.BBS", "ONE\r\nTWO\r\nEND\r\n");
  ListRun result = run([](FaultyFileSystem& files) {
    files.failOn(Op::Write, "BLT.NEW", dos::DosError::DiskWriteError);
  });
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(result.rows, processedScreen(Completed));
  EXPECT_TRUE(isReport(result.report, 101)) << result.report;
  EXPECT_EQ(result.discarded, "");
  EXPECT_FALSE(result.newListLeft);
  EXPECT_EQ(drive.readText("RA/BLT.LST"), old);

  // Nine entries fill two 128-byte parts, at the fifth and the ninth; the rest goes at close.
  drive.write("RA/BLTLST.BBS", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nEND\r\n");
  const std::string all = entries({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  for (const auto& [fullAt, rows] : {std::pair{std::size_t{128}, Banner + Rows{Reading}},
                                     {std::size_t{200}, Banner + Rows{Reading}},
                                     {std::size_t{256}, processedScreen(Completed)},
                                     {std::size_t{260}, processedScreen(Completed)}}) {
    SCOPED_TRACE(fullAt);
    const auto limit = static_cast<std::int64_t>(fullAt);  // Clang 14 captures no binding
    result = run([&](FaultyFileSystem& files) {
      files.failAtByte(Op::Write, "BLT.NEW", limit, dos::DosError::DiskWriteError);
    });
    EXPECT_EQ(result.exitCode, 101);
    EXPECT_EQ(result.rows, rows);
    EXPECT_TRUE(isReport(result.report, 101)) << result.report;
    // What fitted reached the disk, also of the part that failed.
    EXPECT_EQ(result.discarded, all.substr(0, fullAt));
    EXPECT_FALSE(result.newListLeft);
    EXPECT_EQ(drive.readText("RA/BLT.LST"), old);
  }
}

// A disk that fills in the middle of a 128-byte part: the new list held what fitted, and the run
// ends with the report at the entry that filled that part, before the result message. The good
// BLT.LST of the run before stays byte for byte.
TEST_F(NewsGenTest, FullDiskLeavesTheOldListWhole) {
  std::string list;
  std::vector<std::string> lines;
  for (int n = 0; n < 40; ++n) {
    lines.push_back(std::to_string(n));
    list += lines.back() + "\r\n";
  }
  drive.write("RA/BLTLST.BBS", list + "END\r\n");
  ASSERT_EQ(run().exitCode, 0);
  const testing::Bytes good = drive.read("RA/BLT.LST");
  drive.write("RA/BLTLST.BBS", "NEW\r\n" + list + "END\r\n");
  ListRun result;
  {
    const SizeLimit limit(1000);
    result = run();
  }
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(result.rows, Banner + Rows{Reading});
  EXPECT_TRUE(isReport(result.report, 101)) << result.report;
  lines.insert(lines.begin(), "NEW");
  EXPECT_EQ(result.discarded, entries(lines).substr(0, 1000));
  EXPECT_FALSE(result.newListLeft);
  EXPECT_EQ(drive.read("RA/BLT.LST"), good);
  EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"BLT.LST", "BLTLST.BBS"}));
}

// The list of a run that met a line too long would hold the bulletins before it alone: the old
// list stays whole, and so does a new list that a killed run left, until the next run removes it.
TEST_F(NewsGenTest, ListOfALineTooLongKeepsTheOldList) {
  drive.write("RA/BLT.LST", entries({"OLD", "LIST"}));
  drive.write("RA/BLT.NEW", std::string(45, '?'));  // what a killed run left
  drive.write("RA/BLTLST.BBS", "ONE\r\n" + std::string(31, 'L') + "\r\nTHREE\r\nEND\r\n");
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, BltListBbsDamaged);
  EXPECT_EQ(result.rows, processedScreen(Failed));
  EXPECT_EQ(drive.readText("RA/BLT.LST"), entries({"OLD", "LIST"}));
  EXPECT_FALSE(result.newListLeft);
  EXPECT_EQ(result.notices, std::vector<std::string>{});
}

}  // namespace
}  // namespace tandem::listgen
