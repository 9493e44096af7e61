// DLPATH.LST, which AREAGEN writes beside DIR.LST: each area's folder once, in the form ProDoor
// reads, after every line the sysop put there; what cannot be listed is told on standard error,
// and the screen is the screen of a run without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "listgen/areagen.h"
#include "support/fault_sweep.h"

namespace tandem::listgen {
namespace {

using testing::Bytes;
using testing::TempDrive;
using testing::TestMachine;

const std::vector<std::string> WrittenRows = {
    "AREAGEN - Makes a DIR.LST File for ProDoor File Areas",
    "Version 1.00, May 19, 1990 - by the TANDEM developers",
    "Copyright (C) 2026 The TANDEM developers",
    "",
    "Reading DIRLST.BBS File...",
    "",
    "DIR.LST Written.",
    "",
};

Bytes golden(const std::string& name) {
  std::ifstream in(std::string(TANDEM_TEST_DATA) + "/listgen/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// A DIRLST.BBS of one area per folder line, each with a list file and a name of its own.
std::string areasWithFolders(const std::vector<std::string>& folders) {
  std::string list;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    list += "C:\\PRODOOR\\MAIN\\DIR" + std::to_string(i + 1) + "\r\n" + folders[i] + "\r\nArea " +
            std::to_string(i + 1) + "\r\n";
  }
  return list + "END\r\n";
}

// What one in-process run left: its exit code, its screen rows, its console and its notices.
struct AreaRun {
  int exitCode = -1;
  std::vector<std::string> rows;
  std::string report;
  std::vector<std::string> notices;
};

AreaRun runAreaGen(const TempDrive& drive) {
  TestMachine machine(drive);
  dos::VirtualScreen screen;
  AreaGen areagen(machine.files, screen);
  AreaRun run;
  run.exitCode = machine.run([&] { areagen.run(); });
  for (int row = 1; row <= dos::Screen::Rows && row < screen.row(); ++row) {
    run.rows.push_back(screen.text(row));
  }
  run.report = machine.text();
  run.notices = areagen.notices;
  return run;
}

TEST(DlpathLstTest, GoldenListGivesItsFoldersOnce) {
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
  const AreaRun run = runAreaGen(drive);
  ASSERT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(run.rows, WrittenRows);
  EXPECT_EQ(drive.read("RA/DIR.LST"), golden("DIR.LST"));
  EXPECT_EQ(drive.read("RA/DLPATH.LST"), golden("DLPATH.LST"));
  EXPECT_TRUE(run.notices.empty());
}

// The folder lines of DIRLST.BBS and the DLPATH.LST they give, with what standard error is told.
struct Folders {
  const char* name;
  std::vector<std::string> lines;  // the second line of each area
  std::string dlpath;
  std::vector<std::string> notices;
};

void PrintTo(const Folders& folders, std::ostream* out) {
  *out << folders.name;
}

class DlpathFoldersTest : public ::testing::TestWithParam<Folders> {};

TEST_P(DlpathFoldersTest, EachFolderOnceInTheFormProDoorReads) {
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", areasWithFolders(GetParam().lines));
  const AreaRun run = runAreaGen(drive);
  ASSERT_EQ(run.exitCode, 0) << run.report;
  // The screen says nothing of it.
  EXPECT_EQ(run.rows, WrittenRows);
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(drive.readText("RA/DLPATH.LST"), GetParam().dlpath);
  EXPECT_EQ(run.notices, GetParam().notices);
  // A second run finds every folder listed and leaves the file as it is.
  const auto written = std::filesystem::last_write_time(drive.path("RA/DLPATH.LST"));
  std::filesystem::last_write_time(drive.path("RA/DLPATH.LST"), written - std::chrono::hours(1));
  const AreaRun again = runAreaGen(drive);
  ASSERT_EQ(again.exitCode, 0) << again.report;
  EXPECT_EQ(drive.readText("RA/DLPATH.LST"), GetParam().dlpath);
  EXPECT_EQ(std::filesystem::last_write_time(drive.path("RA/DLPATH.LST")),
            written - std::chrono::hours(1));
}

const std::string Thirty = "C:\\FILES\\ABCDEFGHIJKLMNOPQRST\\";  // 30 characters

INSTANTIATE_TEST_SUITE_P(
    Lists, DlpathFoldersTest,
    ::testing::Values(
        Folders{
            "OneFolderForManyAreas",
            {"C:\\FILES\\UTILS\\", "c:\\files\\utils\\", "C:\\FILES\\UTILS", "C:\\FILES\\UTILS  "},
            "C:\\FILES\\UTILS\\\r\n",
            {}},
        Folders{"ClosingBackslashAddedAndPaddingDropped",
                {"\\FILES\\GAMES", "D:\\PICS   ", "\\"},
                "\\FILES\\GAMES\\\r\nD:\\PICS\\\r\n\\\r\n",
                {}},
        Folders{"AreaWithoutAFolderIsLeftOut", {"", "   ", "C:\\UP\\"}, "C:\\UP\\\r\n", {}},
        Folders{"DriveAloneTakesNoBackslash", {"E:"}, "E:\r\n", {}},
        Folders{"SpaceInsideAFolderIsPartOfIt", {"C:\\MY FILES"}, "C:\\MY FILES\\\r\n", {}},
        // Only the letters A to Z have a case: @ and `, [ and { are characters of their own.
        Folders{"SignsBesideTheLettersAreNoLetters",
                {"C:\\A@", "C:\\A`", "C:\\A[", "C:\\A{", "C:\\Az", "C:\\AZ"},
                "C:\\A@\\\r\nC:\\A`\\\r\nC:\\A[\\\r\nC:\\A{\\\r\nC:\\Az\\\r\n",
                {}},
        // Two folders whose names share a hash, each met again: once straight after, once when
        // two more folders (of other hashes in the same slots of the last lines) came between.
        Folders{"FoldersOfOneHashStayTwo",
                {"C:\\F2817", "C:\\F15490", "c:\\f15490\\", "C:\\G1342", "C:\\G1704", "c:\\f2817",
                 "C:\\F15490"},
                "C:\\F2817\\\r\nC:\\F15490\\\r\nC:\\G1342\\\r\nC:\\G1704\\\r\n",
                {}},
        Folders{"ThirtyCharactersFit", {Thirty}, Thirty + "\r\n", {}},
        Folders{"LongerIsToldAndLeftOut",
                {Thirty.substr(0, 29) + "X", "C:\\UP\\", Thirty + "MORE\\", std::string(300, 'L')},
                "C:\\UP\\\r\n",
                {"DIRLST.BBS area 1: the folder \"C:\\FILES\\ABCDEFGHIJKLMNOPQRSTX\" is 31 "
                 "characters with its closing backslash, and ProDoor reads 30 of a line of "
                 "DLPATH.LST; it is left out: move the area to a folder of a shorter path",
                 "DIRLST.BBS area 3: the folder \"C:\\FILES\\ABCDEFGHIJKLMNOPQRST\\MORE\\\" is 35 "
                 "characters with its closing backslash, and ProDoor reads 30 of a line of "
                 "DLPATH.LST; it is left out: move the area to a folder of a shorter path",
                 "DIRLST.BBS area 4: the folder \"" + std::string(255, 'L') +
                     "\" is 256 characters with its closing backslash, and ProDoor reads 30 of a "
                     "line of DLPATH.LST; it is left out: move the area to a folder of a shorter "
                     "path"}},
        Folders{"ControlCharacterIsToldAndLeftOut",
                {"C:\\A\x1A\\", "C:\\B\tC\\", "C:\\UP\\"},
                "C:\\UP\\\r\n",
                // Shown as the PC shows them: Ctrl-Z an arrow, a tab a circle.
                {"DIRLST.BBS area 1: the folder \"C:\\A\u2192\\\" holds a control character; it "
                 "is left out of DLPATH.LST",
                 "DIRLST.BBS area 2: the folder \"C:\\B\u25CBC\\\" holds a control character; it "
                 "is left out of DLPATH.LST"}},
        Folders{"SameLongFolderIsToldOnce",
                {Thirty + "X", Thirty + "x"},
                "",
                {"DIRLST.BBS area 1: the folder \"" + Thirty +
                 "X\" is 32 characters with its closing backslash, and ProDoor reads 30 of a line "
                 "of DLPATH.LST; it is left out: move the area to a folder of a shorter path"}}),
    [](const auto& param) { return std::string(param.param.name); });

// The sysop's own lines stay as they are, in their order, and only the folders that none of them
// names are added after them.
TEST(DlpathLstTest, SysopsLinesAreKeptAndTheMissingFoldersAdded) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"own lines first",
       "C:\\CDROM\\DISC1\\\r\n@C:\\PRODOOR\\MORE.LST\r\n\r\nc:\\files\\utils\r\n",
       "C:\\CDROM\\DISC1\\\r\n@C:\\PRODOOR\\MORE.LST\r\n\r\nc:\\files\\utils\r\n"
       "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"a last line without its line end", "C:\\CDROM\\",
       "C:\\CDROM\\\r\n" + std::string("C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\"
                                       "UTILS\\\r\nC:\\FILES\\COMMS\\\r\n")},
      // ProDoor's text ends at a Ctrl-Z: a folder after it would never be seen.
      {"a Ctrl-Z", "C:\\CDROM\\\r\n\x1A\r\nC:\\FILES\\UTILS\\\r\n",
       "C:\\CDROM\\\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"a Ctrl-Z after a line", "C:\\CDROM\\\x1A",
       "C:\\CDROM\\\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      // The list as an earlier run left it, cut short or followed by lines of the sysop's.
      {"the first folders in order", "C:\\FILES\\UPLOADS\\\r\n",
       "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"in order, then a line of the sysop's", "C:\\FILES\\UPLOADS\\\r\nC:\\CDROM\\\r\n",
       "C:\\FILES\\UPLOADS\\\r\nC:\\CDROM\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"in order, then a later folder", "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\COMMS\\\r\n",
       "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\COMMS\\\r\nC:\\FILES\\UTILS\\\r\n"},
      // A line longer than ProDoor's run-time reads is kept whole; its folder is what ProDoor
      // reads of it, the first 255 characters, and a Ctrl-Z past them ends the text all the same.
      {"a line longer than ProDoor reads", std::string(300, 'L') + "\r\n",
       std::string(300, 'L') +
           "\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"a folder padded past what ProDoor reads",
       "C:\\FILES\\UTILS\\" + std::string(600, ' ') + "x\r\n",
       "C:\\FILES\\UTILS\\" + std::string(600, ' ') +
           "x\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"a Ctrl-Z past what ProDoor reads of a line",
       std::string(280, 'L') + "\x1A" + "\r\nC:\\FILES\\UTILS\\\r\n",
       std::string(280, 'L') +
           "\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      // The sysop's spelling of a folder is the folder: padding and a missing backslash too.
      {"the sysop's own spelling", "c:\\files\\utils   \r\nC:\\FILES\\COMMS\r\n\r\n",
       "c:\\files\\utils   \r\nC:\\FILES\\COMMS\r\n\r\nC:\\FILES\\UPLOADS\\\r\n"},
      {"every folder there already, with a Ctrl-Z",
       "C:\\FILES\\COMMS\r\nC:\\FILES\\UTILS\r\nC:\\FILES\\UPLOADS\r\n\x1A",
       "C:\\FILES\\COMMS\r\nC:\\FILES\\UTILS\r\nC:\\FILES\\UPLOADS\r\n\x1A"},
      // Lists of the size of the areas' folder lines, which are read through before anything
      // else: the same folders in another order or spelling, and one folder in place of another.
      {"the folders in another order",
       "C:\\FILES\\UTILS\\\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\COMMS\\\r\n",
       "C:\\FILES\\UTILS\\\r\nC:\\FILES\\UPLOADS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"the folders in another spelling",
       "c:\\files\\uploads\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n",
       "c:\\files\\uploads\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"},
      {"one folder in place of another",
       "C:\\FILES\\UPLOADX\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n",
       "C:\\FILES\\UPLOADX\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n"
       "C:\\FILES\\UPLOADS\\\r\n"},
      {"the folders, the last without its line end, and two more bytes",
       "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\xy",
       "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\xy\r\n"
       "C:\\FILES\\COMMS\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
    drive.write("RA/dlpath.lst", c.before);
    const AreaRun run = runAreaGen(drive);
    ASSERT_EQ(run.exitCode, 0) << run.report;
    EXPECT_EQ(run.rows, WrittenRows);
    EXPECT_EQ(drive.readText("RA/dlpath.lst"), c.after);
    // Under its one name: DOS never sees two.
    EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"DIR.LST", "DIRLST.BBS", "dlpath.lst"}));
  }
}

// Built again with its folders as they were, as the run before left DLPATH.LST: the list is
// read once, through, and left as it is; nothing new is made. One byte more or one less, and
// it is read as a list of the sysop's.
TEST(DlpathLstTest, ListOfTheFoldersAsMetIsReadOnceAndLeftAlone) {
  using Op = testing::FaultyFileSystem::Op;
  const std::string asMet = "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\nC:\\FILES\\COMMS\\\r\n";
  for (const std::string& before : {asMet, asMet + "\r\n", asMet.substr(0, asMet.size() - 1)}) {
    SCOPED_TRACE(::testing::PrintToString(before));
    TempDrive drive;
    drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
    drive.write("RA/DLPATH.LST", before);
    TestMachine machine(drive);
    dos::VirtualScreen screen;
    AreaGen areagen(machine.files, screen);
    ASSERT_EQ(machine.run([&] { areagen.run(); }), 0) << machine.text();
    int opens = 0;
    for (const auto& call : machine.files.calls()) {
      opens += call.op == Op::Open && call.path == DlpathLstName;
      EXPECT_NE(call.path, NewDlpathLstName) << static_cast<int>(call.op);
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(drive.readText("RA/DLPATH.LST"), before);
  }
  // A list that its look-up finds and its open does not is one not there: written anew.
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
  drive.write("RA/DLPATH.LST", asMet);
  TestMachine machine(drive);
  machine.files.failOn(Op::Open, std::string(DlpathLstName), dos::DosError::FileNotFound);
  dos::VirtualScreen screen;
  AreaGen areagen(machine.files, screen);
  ASSERT_EQ(machine.run([&] { areagen.run(); }), 0) << machine.text();
  const auto& calls = machine.files.calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const auto& call) {
    return (call.op == Op::Create || call.op == Op::CreateNew) && call.path == NewDlpathLstName;
  }));
  EXPECT_EQ(drive.readText("RA/DLPATH.LST"), asMet);
}

// Short folders: one of one letter, the root, and an empty line of the sysop's, which is no
// folder of an area's.
TEST(DlpathLstTest, ShortestFoldersAreTheirOwn) {
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", areasWithFolders({"X", "\\", "Y\\"}));
  drive.write("RA/DLPATH.LST", "\r\nX\r\nY\r\n");
  const AreaRun run = runAreaGen(drive);
  ASSERT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(drive.readText("RA/DLPATH.LST"), "\r\nX\r\nY\r\n\\\r\n");
}

// The sysop's many lines and the areas' many folders, past the first size of the table that
// finds each folder once: no folder is lost or listed twice.
TEST(DlpathLstTest, ManyFoldersOfBothAreEachListedOnce) {
  for (const std::size_t own : {15U, 16U, 17U, 40U}) {
    SCOPED_TRACE(own);
    TempDrive drive;
    std::vector<std::string> folders;
    std::string before;
    std::string after;
    for (std::size_t i = 0; i < own; ++i) {
      before += "D:\\OWN" + std::to_string(i) + "\\\r\n";
    }
    after = before;
    for (std::size_t i = 0; i < 40; ++i) {
      // Every other area in a folder of the sysop's list, in its own spelling.
      const bool sysops = i % 2 == 0 && i < own;
      folders.push_back(sysops ? "d:\\own" + std::to_string(i) : "C:\\AREA" + std::to_string(i));
      if (!sysops) {
        after += "C:\\AREA" + std::to_string(i) + "\\\r\n";
      }
    }
    drive.write("RA/DIRLST.BBS", areasWithFolders(folders));
    drive.write("RA/DLPATH.LST", before);
    const AreaRun run = runAreaGen(drive);
    ASSERT_EQ(run.exitCode, 0) << run.report;
    EXPECT_EQ(drive.readText("RA/DLPATH.LST"), after);
  }
}

// Thousands of folders, each met again far from where it was first, in another spelling, and a
// sysop's list naming some of them in an order of its own: each folder is listed once, the
// sysop's lines first as they were.
TEST(DlpathLstTest, FoldersMetAgainFarApartAreListedOnce) {
  struct Case {
    const char* what;
    std::size_t own;  // the sysop's lines, every third folder from the last down
  };
  for (const Case c : {Case{"no list yet", 0}, Case{"a list of the sysop's", 900}}) {
    SCOPED_TRACE(c.what);
    constexpr std::size_t count = 3000;
    const auto name = [](std::size_t i) { return "C:\\AREA" + std::to_string(i); };
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < count; ++i) {
      folders.push_back(name(i));
    }
    for (std::size_t i = count; i-- > 0;) {
      std::string again = name(i);
      std::transform(again.begin(), again.end(), again.begin(),
                     [](char ch) { return static_cast<char>(std::tolower(ch)); });
      folders.push_back(i % 2 == 0 ? again + "\\" : again);
    }
    std::string before;
    std::set<std::size_t> theirs;
    for (std::size_t k = 0; k < c.own; ++k) {
      const std::size_t i = count - 1 - 3 * k;
      theirs.insert(i);
      before += name(i) + "  \r\n";
    }
    std::string after = before;
    for (std::size_t i = 0; i < count; ++i) {
      if (theirs.count(i) == 0) {
        after += name(i) + "\\\r\n";
      }
    }
    TempDrive drive;
    drive.write("RA/DIRLST.BBS", areasWithFolders(folders));
    if (c.own != 0) {
      drive.write("RA/DLPATH.LST", before);
    }
    const AreaRun run = runAreaGen(drive);
    ASSERT_EQ(run.exitCode, 0) << run.report;
    EXPECT_TRUE(drive.readText("RA/DLPATH.LST") == after);
    EXPECT_TRUE(run.notices.empty());
  }
}

// A read-only DLPATH.LST that lists every folder is left alone; one that misses a folder cannot
// take it, and the run ends with the report, the list as it was. A DLPATH.LST that cannot be
// read is never written over unread.
TEST(DlpathLstTest, ListThatCannotBeWrittenOrReadIsKept) {
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
  drive.write("RA/DLPATH.LST", golden("DLPATH.LST"));
  drive.setReadOnly("RA/DLPATH.LST");
  AreaRun run = runAreaGen(drive);
  EXPECT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(drive.read("RA/DLPATH.LST"), golden("DLPATH.LST"));

  drive.setReadOnly("RA/DLPATH.LST", false);
  drive.write("RA/DLPATH.LST", "C:\\CDROM\\\r\n");
  drive.setReadOnly("RA/DLPATH.LST");
  run = runAreaGen(drive);
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.rows, WrittenRows);
  EXPECT_TRUE(testing::endsWithReport(run.report, 5)) << run.report;
  EXPECT_EQ(drive.readText("RA/DLPATH.LST"), "C:\\CDROM\\\r\n");
  EXPECT_FALSE(drive.exists("RA/DLPATH.NEW"));

  drive.setReadOnly("RA/DLPATH.LST", false);
  drive.remove("RA/DLPATH.LST");
  drive.makeDirectory("RA/DLPATH.LST");
  run = runAreaGen(drive);
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_TRUE(testing::endsWithReport(run.report, 5)) << run.report;
  EXPECT_TRUE(std::filesystem::is_directory(drive.path("RA/DLPATH.LST")));
}

// A new list left behind by a killed run is written over and renamed into place.
TEST(DlpathLstTest, LeftoverOfAKilledRunIsWrittenOver) {
  TempDrive drive;
  drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
  drive.write("RA/DLPATH.NEW", "C:\\FILES\\UPL");
  const AreaRun run = runAreaGen(drive);
  ASSERT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(drive.read("RA/DLPATH.LST"), golden("DLPATH.LST"));
  EXPECT_FALSE(drive.exists("RA/DLPATH.NEW"));
}

// Every call of a run over a sysop's DLPATH.LST failing in turn, or killed there: the list holds
// the sysop's lines whole or the whole new list, never part of one, and no new list stays behind
// a run that failed; the next run writes what a clean run writes. A drive that says there is no
// DLPATH.LST is believed, and a list of the areas' folders alone takes the place of the sysop's.
class DlpathSweepTest : public ::testing::TestWithParam<testing::SweptFault> {};

TEST_P(DlpathSweepTest, SysopsListIsWholeOldOrWholeNew) {
  const testing::SweptFault& fault = GetParam();
  const std::string own = "C:\\CDROM\\\r\n@C:\\PRODOOR\\MORE.LST\r\n";
  const auto layOut = [&](const TempDrive& drive) {
    drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
    drive.write("RA/DLPATH.LST", own);
  };
  const std::string whole = own + testing::textOf(golden("DLPATH.LST"));
  const testing::SweptProgram program = [](TestMachine& machine) {
    dos::VirtualScreen screen;
    AreaGen areagen(machine.files, screen);
    return machine.run([&] { areagen.run(); });
  };
  testing::sweepEveryCall(
      fault, layOut, program, 0, [&](const TempDrive& drive, const testing::FaultedRun& run) {
        const bool toldMissing = run.call.op == testing::FaultyFileSystem::Op::Open &&
                                 run.call.path == "DLPATH.LST" &&
                                 fault.error == dos::DosError::FileNotFound;
        const std::string areas = testing::textOf(golden("DLPATH.LST"));
        const std::string now = drive.readText("RA/DLPATH.LST");
        EXPECT_TRUE(now == own || now == whole || (toldMissing && now == areas)) << now;
        if (run.exitCode) {
          EXPECT_FALSE(drive.exists("RA/DLPATH.NEW"));
        }
        TestMachine next(drive);
        ASSERT_EQ(program(next), 0) << next.text();
        EXPECT_EQ(drive.readText("RA/DLPATH.LST"), toldMissing ? areas : whole);
        EXPECT_FALSE(drive.exists("RA/DLPATH.NEW"));
      });
}

INSTANTIATE_TEST_SUITE_P(Faults, DlpathSweepTest, ::testing::ValuesIn(testing::sweptFaults()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::listgen
