#include "listgen/areagen.h"

#include <gtest/gtest.h>

#include "list_fixture.h"
#include "listgen/exit_codes.h"

namespace tandem::listgen {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::FaultyFileSystem;
using testing::TempDrive;
using Op = FaultyFileSystem::Op;

const Rows Banner = {
    "AREAGEN - Makes a DIR.LST File for ProDoor File Areas",
    "Version 1.00, May 19, 1990 - by the TANDEM developers",
    "Copyright (C) 2026 The TANDEM developers",
    "",
};
const std::string Missing = "DIRLST.BBS is missing.  Please read the Documentation.";
const std::string NoEndLine = "DIRLST.BBS has no END line; the list ends at the end of the file.";
const std::string LineFeedsOnly =
    "DIRLST.BBS has no END line; its lines must end with CR LF, not LF alone.";

// The screen of a run that wrote DIR.LST, with the line about a missing END when there is one.
Rows writtenScreen(const std::string& notice = {}) {
  Rows rows = Banner + Rows{"Reading DIRLST.BBS File...", ""};
  if (!notice.empty()) {
    rows.push_back(notice);
  }
  return rows + Rows{"DIR.LST Written.", ""};
}

// A DIR.LST record from three lines that fit their fields.
std::string record(const std::string& first, const std::string& second, const std::string& third) {
  EXPECT_LE(first.size(), 30U);
  EXPECT_LE(second.size(), 30U);
  EXPECT_LE(third.size(), 35U);
  return first + std::string(30 - first.size(), ' ') + second +
         std::string(30 - second.size(), ' ') + third + std::string(35 - third.size(), ' ') +
         '\x01';
}

class AreaGenTest : public ::testing::Test {
 protected:
  ListRun run(const std::function<void(FaultyFileSystem&)>& spoil = {}) {
    return runBuilder<AreaGen>(drive, spoil, &calls);
  }
  TempDrive drive;
  std::vector<FaultyFileSystem::Call> calls;
};

TEST_F(AreaGenTest, OneEntryIsNinetySixBytesClosedByOneH) {
  drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n");
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows, writtenScreen());
  EXPECT_EQ(result.report, "");
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + std::string.
  const std::string expected =
      std::string("X").append(29, ' ').append("Y").append(29, ' ').append("Z").append(34, ' ') +
      '\x01';
  EXPECT_EQ(drive.readText("RA/DIR.LST"), expected);
}

// Inputs that end with an END line, and the records they give.
TEST_F(AreaGenTest, EntriesBecomeRecordsUpToTheEndLine) {
  const std::string a30(30, 'a');
  const std::string b30(30, 'b');
  const std::string c35(35, 'c');
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"only END", "END\r\n", ""},
      {"END and text after it", "END\r\nX\r\nY\r\nZ\r\n", ""},
      {"END without a line end", "X\r\nY\r\nZ\r\nEND", record("X", "Y", "Z")},
      {"lone CR line ends", "X\rY\rZ\rEND\r", record("X", "Y", "Z")},
      {"END in other case or with spaces is text",
       "end\r\n1\r\n2\r\nEnd\r\n3\r\n4\r\nEND \r\n5\r\n6\r\n END\r\n7\r\n8\r\nEND\r\n",
       record("end", "1", "2") + record("End", "3", "4") + record("END ", "5", "6") +
           record(" END", "7", "8")},
      {"END in the second and third lines is text", "A\r\nEND\r\nEND\r\nEND\r\n",
       record("A", "END", "END")},
      {"entry cut short before END takes it as text", "A\r\nB\r\nEND\r\nC\r\nD\r\nE\r\nEND\r\n",
       record("A", "B", "END") + record("C", "D", "E")},
      {"empty lines are fields of spaces", "\r\n\r\n\r\nEND\r\n", record("", "", "")},
      {"full-width lines get no spaces", a30 + "\r\n" + b30 + "\r\n" + c35 + "\r\nEND\r\n",
       a30 + b30 + c35 + "\x01"},
      {"longer lines are cut and their rest skipped",
       a30 + "A\r\n" + b30 + "BB\r\n" + c35 + "C\r\nEND\r\n", a30 + b30 + c35 + "\x01"},
      {"lines of 256 and more",
       std::string(256, 'x') + "\r\n" + std::string(300, 'y') + "\r\n" + std::string(1000, 'z') +
           "\r\nP\r\nQ\r\nR\r\nEND\r\n",
       std::string(30, 'x') + std::string(30, 'y') + std::string(35, 'z') + "\x01" +
           record("P", "Q", "R")},
      {"control bytes are ordinary text", "\x1a\tA\r\nB\x1b\r\n\nC\r\nEND\r\n",
       record("\x1a\tA", "B\x1b", "\nC")},
  };
  for (const auto& [name, input, output] : cases) {
    SCOPED_TRACE(name);
    drive.write("RA/DIRLST.BBS", input);
    const ListRun result = run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.rows, writtenScreen());
    EXPECT_EQ(drive.readText("RA/DIR.LST"), output);
  }
}

// Without an END line the end of the file ends the list, and the list counts as damaged: the
// entries read so far, a cut-short last one with empty fields, go into the new list, the screen
// says the END line is missing and is as ever, and the new list is removed: DIR.LST and
// DLPATH.LST stay as they were, and the run ends with its own exit code.
TEST_F(AreaGenTest, EndOfFileEndsAListWithoutEndLineAndKeepsTheOldList) {
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"empty file", "", "", NoEndLine},
      {"whole entries", "X\r\nY\r\nZ\r\n", record("X", "Y", "Z"), NoEndLine},
      {"last line without a line end", "X\r\nY\r\nZ", record("X", "Y", "Z"), NoEndLine},
      {"entry of two lines", "X\r\nY\r\nZ\r\nA\r\nB\r\n",
       record("X", "Y", "Z") + record("A", "B", ""), NoEndLine},
      {"entry of one line", "A", record("A", "", ""), NoEndLine},
      {"lone CR line ends", "X\rY\rZ\rA\r", record("X", "Y", "Z") + record("A", "", ""), NoEndLine},
      // Only CR ends a line, so a file with LF line ends is one long line.
      {"LF line ends", "X\nY\nZ\nEND\n", record("X\nY\nZ\nEND\n", "", ""), LineFeedsOnly},
      {"LF line ends, long", "C:\\PRODOOR\\MAIN\\DIR1\nC:\\FILES\\\nUploads\nEND\n",
       record("C:\\PRODOOR\\MAIN\\DIR1\nC:\\FILES\\", "", ""), LineFeedsOnly},
      {"CR LF with a stray LF", "X\r\nY\nZ\r\n", record("X", "Y\nZ", ""), NoEndLine},
  };
  const std::string old = record("OLD", "C:\\OLD\\", "Old area");
  for (const auto& [name, input, output, notice] : cases) {
    SCOPED_TRACE(name);
    drive.write("RA/DIR.LST", old);
    drive.write("RA/DLPATH.LST", "C:\\OLD\\\r\n");
    drive.write("RA/DIRLST.BBS", input);
    const ListRun result = run();
    EXPECT_EQ(result.exitCode, DirListBbsDamaged);
    EXPECT_EQ(result.rows, writtenScreen(notice));
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(result.discarded, output);
    EXPECT_FALSE(result.newListLeft);
    EXPECT_EQ(drive.readText("RA/DIR.LST"), old);
    EXPECT_EQ(drive.readText("RA/DLPATH.LST"), "C:\\OLD\\\r\n");
  }
}

// Each line that holds an LF, in the part AREAGEN reads or in the part it skips, is named with
// what was read of it; the list is written as ever when its END line is there. Past ten such
// lines, the rest are counted.
TEST_F(AreaGenTest, LinesThatHoldAnLfAreNamed) {
  const std::string mend =
      ": on DOS a line ends with CR LF, so the lines an editor on Linux saved with LF alone are "
      "read as one; mend the file's line ends with sed -i 's/\\r*$/\\r/' 'DIRLST.BBS' and run "
      "areagen again";
  const std::string a35(35, 'a');
  drive.write("RA/DIRLST.BBS",
              "X\nY\r\nFILES\r\n" + a35 + "\nZ\r\nFILES2\r\nNAME\r\nTHIRD\r\nEND\r\n");
  ListRun result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows, writtenScreen());
  EXPECT_EQ(drive.readText("RA/DIR.LST"),
            record("X\nY", "FILES", a35) + record("FILES2", "NAME", "THIRD"));
  EXPECT_EQ(result.notices,
            (std::vector<std::string>{
                "warning: DIRLST.BBS line 1 holds an LF, \"X\" LF \"Y\"" + mend,
                "warning: DIRLST.BBS line 3 holds an LF, after the 35 characters read of it, \"" +
                    a35 + "\"" + mend}));

  for (const auto& [areas, more] : {std::pair{11, "1 more line"}, std::pair{12, "2 more lines"}}) {
    std::string list;
    for (int area = 1; area <= areas; ++area) {
      list += "A\nB\r\nFILES\r\nNAME\r\n";
    }
    drive.write("RA/DIRLST.BBS", list + "END\r\n");
    result = run();
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.notices.size(), 11U);
    EXPECT_EQ(result.notices[9], "warning: DIRLST.BBS line 28 holds an LF, \"A\" LF \"B\"" + mend);
    EXPECT_EQ(result.notices[10], "warning: DIRLST.BBS holds " + std::string(more) +
                                      " with an LF; mend the file's line ends with sed -i "
                                      "'s/\\r*$/\\r/' 'DIRLST.BBS' and run areagen again");
  }
  // Ten lines are all named, and nothing is counted.
  std::string ten;
  for (int area = 1; area <= 10; ++area) {
    ten += "A\nB\r\nFILES\r\nNAME\r\n";
  }
  drive.write("RA/DIRLST.BBS", ten + "END\r\n");
  EXPECT_EQ(run().notices.size(), 10U);
}

TEST_F(AreaGenTest, LongListWithoutEndLineKeepsTheOldList) {
  std::string input;
  std::string output;
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    input += "DIR" + n + "\r\nPATH" + n + "\r\nArea " + n + "\r\n";
    output += record("DIR" + n, "PATH" + n, "Area " + n);
  }
  drive.write("RA/DIRLST.BBS", input);
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, DirListBbsDamaged);
  EXPECT_EQ(result.rows, writtenScreen(NoEndLine));
  EXPECT_TRUE(result.discarded == output);
  EXPECT_EQ(drive.list("RA"), std::vector<std::string>{"DIRLST.BBS"});
}

// Read access is all the list needs.
TEST_F(AreaGenTest, ReadOnlyListIsRead) {
  drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n");
  drive.setReadOnly("RA/DIRLST.BBS");
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(drive.readText("RA/DIR.LST"), record("X", "Y", "Z"));
}

TEST_F(AreaGenTest, MissingListEndsWithTwoAndLeavesDirLstAlone) {
  ListRun result = run();
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.rows, Banner + Rows{Missing});
  EXPECT_EQ(result.report, "");
  EXPECT_FALSE(drive.exists("RA/DIR.LST"));

  drive.write("RA/DIR.LST", record("OLD", "LIST", "KEPT"));
  result = run();
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(drive.readText("RA/DIR.LST"), record("OLD", "LIST", "KEPT"));
}

// A list that is there but cannot be opened is not told apart: the new list is created and the
// first read from the list ends the run with error 104. The new list goes; DIR.LST stays.
TEST_F(AreaGenTest, ListThatCannotBeOpenedEndsWithErrorOneHundredFour) {
  const std::vector<std::pair<std::string, std::function<void(FaultyFileSystem&)>>> cases = {
      {"directory",
       [&](FaultyFileSystem&) {
         drive.remove("RA/DIRLST.BBS");
         drive.makeDirectory("RA/DIRLST.BBS");
       }},
      {"access denied",
       [](FaultyFileSystem& files) {
         files.failOn(Op::Open, "DIRLST.BBS", dos::DosError::AccessDenied);
       }},
      {"too many open files",
       [](FaultyFileSystem& files) {
         files.failOn(Op::Open, "DIRLST.BBS", dos::DosError::TooManyOpenFiles);
       }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    drive.remove("RA/DIRLST.BBS");
    drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n");
    drive.write("RA/DIR.LST", record("OLD", "LIST", "KEPT"));
    const ListRun result = run(spoil);
    EXPECT_EQ(result.exitCode, 104);
    EXPECT_EQ(result.rows, (Banner + Rows{"Reading DIRLST.BBS File...", ""}));
    EXPECT_TRUE(isReport(result.report, 104)) << result.report;
    EXPECT_EQ(drive.readText("RA/DIR.LST"), record("OLD", "LIST", "KEPT"));
    EXPECT_EQ(result.discarded, "");
    EXPECT_FALSE(result.newListLeft);
  }
}

// DIR.LST that a rename cannot replace, or a new list that cannot be made: the report before
// anything is read, and DIR.LST as it was.
TEST(AreaGenReplaceTest, DirLstThatCannotBeReplacedEndsBeforeReading) {
  const std::string old = record("OLD", "LIST", "KEPT");
  using Spoil = std::function<void(const TempDrive&, FaultyFileSystem&)>;
  struct Case {
    std::string name;
    Spoil spoil;
    dos::DosError error;
  };
  const std::vector<Case> cases = {
      {"read-only DIR.LST",
       [](const TempDrive& drive, FaultyFileSystem&) { drive.setReadOnly("RA/DIR.LST"); },
       dos::DosError::AccessDenied},
      {"DIR.LST a folder",
       [](const TempDrive& drive, FaultyFileSystem&) {
         drive.remove("RA/DIR.LST");
         drive.makeDirectory("RA/DIR.LST");
       },
       dos::DosError::AccessDenied},
      {"no room in the directory",
       [](const TempDrive&, FaultyFileSystem& files) {
         files.failOn(Op::CreateNew, "DIR.NEW", dos::DosError::AccessDenied);
       },
       dos::DosError::AccessDenied},
      {"read-only new list left behind",
       [](const TempDrive& drive, FaultyFileSystem&) {
         drive.write("RA/DIR.NEW", "?");
         drive.setReadOnly("RA/DIR.NEW");
       },
       dos::DosError::AccessDenied},
      {"new list left behind on a drive that stops answering",
       [](const TempDrive& drive, FaultyFileSystem& files) {
         drive.write("RA/DIR.NEW", "?");
         files.failOn(Op::Remove, "DIR.NEW", dos::DosError::DriveNotReady);
       },
       dos::DosError::DriveNotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n");
    drive.write("RA/DIR.LST", old);
    std::vector<FaultyFileSystem::Call> calls;
    const ListRun result = runBuilder<AreaGen>(
        drive, [&](FaultyFileSystem& files) { c.spoil(drive, files); }, &calls);
    const int code = static_cast<int>(c.error);
    EXPECT_EQ(result.exitCode, code);
    EXPECT_EQ(result.rows, Banner);
    EXPECT_TRUE(isReport(result.report, code)) << result.report;
    if (c.name != "DIR.LST a folder") {
      EXPECT_EQ(drive.readText("RA/DIR.LST"), old);
    }
    for (const auto& call : calls) {
      EXPECT_NE(call.op, Op::Read);
    }
  }
}

// Every file a run opens or makes it closes again, the old list it only looked at too.
TEST(AreaGenReplaceTest, EveryFileOpenedIsClosed) {
  const auto opensAndCloses = [](const std::vector<FaultyFileSystem::Call>& calls) {
    std::pair<int, int> counts;
    for (const auto& call : calls) {
      counts.first += call.op == Op::Open || call.op == Op::Create || call.op == Op::CreateNew;
      counts.second += call.op == Op::Close;
    }
    return counts;
  };
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n");
  drive.write("RA/BLTLST.BBS", "X\r\nEND\r\n");
  drive.write("RA/DIR.LST", record("OLD", "LIST", "GONE"));
  drive.write("RA/BLT.LST", std::string(30, 'O'));
  // A DLPATH.LST of the sysop's, to which the area's folder is added.
  drive.write("RA/DLPATH.LST", "E:\\CDROM\\\r\n");
  std::vector<FaultyFileSystem::Call> calls;
  ASSERT_EQ(runBuilder<AreaGen>(drive, {}, &calls).exitCode, 0);
  EXPECT_EQ(opensAndCloses(calls), std::pair(5, 5));
  ASSERT_EQ(runBuilder<NewsGen>(drive, {}, &calls).exitCode, 0);
  EXPECT_EQ(opensAndCloses(calls), std::pair(3, 3));
}

// A failed write or read ends the run with its report, and "DIR.LST Written." is not shown.
// DIR.LST stays as it was; the new list, which held the records that reached it, goes.
TEST_F(AreaGenTest, FailureWhileConvertingKeepsTheOldList) {
  drive.write("RA/DIRLST.BBS", "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nEND\r\n");
  const std::string old = record("OLD", "LIST", "KEPT");
  drive.write("RA/DIR.LST", old);
  ASSERT_EQ(run().exitCode, 0);
  drive.write("RA/DIR.LST", old);
  const auto clean = calls;
  struct Case {
    Op op;
    std::string path;
    int occurrence;     // which call of op on path fails, from 1; 0 for a failure at byte
    std::int64_t byte;  // the first byte of path that cannot be read or written
    dos::DosError error;
    std::string kept;
  };
  const std::string abc = record("A", "B", "C");
  const std::vector<Case> cases = {
      {Op::Write, "DIR.NEW", 0, 96, dos::DosError::DiskWriteError, abc},
      // The disk fills in the middle of the second record: what fitted of it reached the disk.
      {Op::Write, "DIR.NEW", 0, 96 + 40, dos::DosError::DiskWriteError,
       abc + record("D", "E", "F").substr(0, 40)},
      {Op::Write, "DIR.NEW", 1, 0, dos::DosError::WriteFault, ""},
      {Op::Read, "DIRLST.BBS", 1, 0, dos::DosError::ReadFault, ""},
  };
  for (const auto& [op, path, occurrence, byte, error, kept] : cases) {
    SCOPED_TRACE(path + " #" + std::to_string(occurrence) + " @" + std::to_string(byte));
    // Structured bindings are captured through copies: Clang 14 captures none.
    const FaultyFileSystem::Op failedOp = op;
    const std::string failedPath = path;
    const int failedOccurrence = occurrence;
    const std::int64_t failedByte = byte;
    const dos::DosError fault = error;
    const ListRun result = run([&](FaultyFileSystem& files) {
      if (failedOccurrence > 0) {
        files.failCall(callNumber(clean, failedOp, failedPath, failedOccurrence), fault);
      } else {
        files.failAtByte(failedOp, failedPath, failedByte, fault);
      }
    });
    EXPECT_EQ(result.exitCode, static_cast<int>(error));
    EXPECT_EQ(result.rows, (Banner + Rows{"Reading DIRLST.BBS File...", ""}));
    EXPECT_TRUE(isReport(result.report, static_cast<int>(error))) << result.report;
    EXPECT_EQ(result.discarded, kept);
    EXPECT_FALSE(result.newListLeft);
    EXPECT_EQ(drive.readText("RA/DIR.LST"), old);
  }
}

// 100,000 file areas are read and written a block at a time: a return to a call per line or
// record shows as hundreds of thousands of calls.
TEST_F(AreaGenTest, CallsStayFewForAHundredThousandAreas) {
  std::string list;
  std::string expected;
  for (int n = 0; n < 100000; ++n) {
    const std::string number = std::to_string(n);
    list += "Area " + number + "\r\nFiles of area " + number + "\r\nC:\\FILES\\" + number + "\r\n";
    expected += record("Area " + number, "Files of area " + number, "C:\\FILES\\" + number);
  }
  drive.write("RA/DIRLST.BBS", list + "END\r\n");
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows, writtenScreen());
  EXPECT_TRUE(drive.readText("RA/DIR.LST") == expected);
  EXPECT_LE(calls.size(), 400U);
}

// A disk that fills in the middle of a record: the new list held the records that fitted and the
// part of the next one that fitted, and the run ends with the report before "DIR.LST Written.".
// The good DIR.LST of the run before stays byte for byte.
TEST_F(AreaGenTest, FullDiskLeavesTheOldListWhole) {
  std::string list;
  std::string all;
  for (int n = 0; n < 20; ++n) {
    const std::string number = std::to_string(n);
    list += number + "\r\n\r\n\r\n";
    all += record(number, "", "");
  }
  drive.write("RA/DIRLST.BBS", list + "END\r\n");
  ASSERT_EQ(run().exitCode, 0);
  const Bytes good = drive.read("RA/DIR.LST");
  drive.write("RA/DIRLST.BBS", "NEW\r\n\r\n\r\n" + list + "END\r\n");
  ListRun result;
  {
    const SizeLimit limit(1000);
    result = run();
  }
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(result.rows, (Banner + Rows{"Reading DIRLST.BBS File...", ""}));
  EXPECT_TRUE(isReport(result.report, 101)) << result.report;
  EXPECT_EQ(result.discarded, (record("NEW", "", "") + all).substr(0, 1000));
  EXPECT_FALSE(result.newListLeft);
  EXPECT_EQ(drive.read("RA/DIR.LST"), good);
  // DLPATH.LST is the first run's: the second ended before it.
  EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"DIR.LST", "DIRLST.BBS", "DLPATH.LST"}));
}

// A new list that a killed run left behind is removed by the next run, which writes its own.
TEST_F(AreaGenTest, NewListOfAKilledRunGoes) {
  drive.write("RA/DIRLST.BBS", "X\r\nY\r\nZ\r\nEND\r\n");
  drive.write("RA/DIR.LST", record("OLD", "LIST", "GONE"));
  drive.write("RA/DIR.NEW", std::string(150, '?'));
  const ListRun result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.rows, writtenScreen());
  EXPECT_EQ(drive.readText("RA/DIR.LST"), record("X", "Y", "Z"));
  EXPECT_FALSE(result.newListLeft);
}

}  // namespace
}  // namespace tandem::listgen
