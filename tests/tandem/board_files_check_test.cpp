// The board's files as files of the host: new index files a rebuild left, a board file that is
// another under a second name, and the files and folders that the board's owner cannot write,
// each line with what mends it.
#include "tandem/check/board_files_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::TempDrive;
namespace fs = std::filesystem;

// A user and group the host has no names for, so the lines carry their numbers.
constexpr uid_t BoardUser = 4242;
constexpr gid_t BoardGroup = 4243;

// The lines of tandem check's findings of these codes.
std::vector<std::string> linesOf(const TempDrive& drive, const std::vector<std::string>& codes,
                                 const CheckOptions& options = {}) {
  dos::HostFileSystem files = drive.fileSystem();
  const BoardReport report = examineBoard(files, options, dos::BoardLock::Outcome::Held);
  EXPECT_FALSE(report.unreadable);
  std::vector<std::string> lines;
  for (const Finding& finding : report.findings) {
    if (std::find(codes.begin(), codes.end(), finding.code) != codes.end()) {
      lines.push_back(finding.text);
    }
  }
  return lines;
}

TEST(BoardFilesCheckTest, LeftoverNewIndexFilesAreNamedWithTheRebuildThatRemovesThem) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  EXPECT_EQ(linesOf(drive, {"index-new-left"}), std::vector<std::string>{});
  drive.write("PRODOOR/NEWNDX.C", testing::Bytes{});
  drive.write("PRODOOR/newndx.z", testing::Bytes(27, 'x'));
  ASSERT_EQ(::symlink("/nowhere", drive.path("PRODOOR/NEWNDX.Q").c_str()), 0);
  const std::string what =
      ": a new index file that a rebuild left unfinished: run tandem reindex, which removes it "
      "and writes every index file afresh";
  EXPECT_EQ(linesOf(drive, {"index-new-left"}),
            (std::vector<std::string>{"\\PRODOOR\\NEWNDX.C" + what, "\\PRODOOR\\NEWNDX.Q" + what,
                                      "\\PRODOOR\\NEWNDX.Z" + what}));
}

// A node's PCBOARD.SYS that is USERS, an index file or the node's PCBOARD.DAT, by a link or a
// second hard link: the door call of that node is refused, and the check says so.
TEST(BoardFilesCheckTest, NodePcboardSysThatIsAnotherBoardFileIsNamed) {
  for (const char* target : {"PRODOOR/USERS", "PRODOOR/PCBNDX.S", "NODE1/PCBOARD.DAT"}) {
    for (const bool hard : {false, true}) {
      SCOPED_TRACE(std::string(target) + (hard ? " by a second name" : " by a link"));
      TempDrive drive;
      testing::writeWholeBoard(drive);
      drive.makeDirectory("NODE1");
      drive.write("NODE1/PCBOARD.DAT", testing::setupFiles(1).pcboardDat);
      const std::string from = drive.path(target);
      const std::string to = drive.path("NODE1/PCBOARD.SYS");
      ASSERT_EQ(hard ? ::link(from.c_str(), to.c_str()) : ::symlink(from.c_str(), to.c_str()), 0);
      std::string other = "\\" + std::string(target);
      std::replace(other.begin(), other.end(), '/', '\\');
      EXPECT_EQ(linesOf(drive, {"board-file-other-name"}),
                std::vector<std::string>{
                    "\\NODE1\\PCBOARD.SYS: is the same file as " + other +
                    " under another name (a link, or a second hard link): every run that writes "
                    "it is refused; remove it, and the program that writes it makes it afresh"});
    }
  }
}

// Run as root or not, the check names each file and folder of the board that the board's owner
// cannot write, with the command that mends it; a file the owner may write through its group, and
// the owner's own read-only file (the DOS attribute, named where it stops a run), are no finding.
TEST(BoardFilesCheckTest, FilesTheBoardsOwnerCannotWriteAreNamedWithTheirMend) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a board of another user's is laid out by root";
  }
  TempDrive drive;
  testing::writeWholeBoard(drive);
  drive.makeDirectory("NODE1");
  drive.write("NODE1/PCBOARD.SYS", testing::Bytes(128, ' '));
  drive.write("NODE1/PCBOARD.DAT", testing::setupFiles(1).pcboardDat);
  // A board of root's is root's to write, whatever its modes.
  EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}), std::vector<std::string>{});

  for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), BoardUser, BoardGroup), 0);
  }
  EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}), std::vector<std::string>{});
  // Left behind by runs as root before the programs kept the board's owner.
  for (const char* rootsNow : {"PRODOOR/PCBNDX.A", "NODE1/PCBOARD.SYS", "PRODOOR/MAIN"}) {
    ASSERT_EQ(::chown(drive.path(rootsNow).c_str(), 0, 0), 0);
  }
  ASSERT_EQ(::chmod(drive.path("PRODOOR/MAIN").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(drive.path("NODE1").c_str(), 0555), 0);
  // Root's, but the owner's group may write it.
  ASSERT_EQ(::chown(drive.path("PRODOOR/PCBNDX.B").c_str(), 0, BoardGroup), 0);
  ASSERT_EQ(::chmod(drive.path("PRODOOR/PCBNDX.B").c_str(), 0664), 0);
  // The owner's, read-only.
  ASSERT_EQ(::chmod(drive.path("PRODOOR/PCBNDX.C").c_str(), 0444), 0);
  const std::string start = ": the board's owner 4242 (who owns \\PRODOOR\\USERS) cannot ";
  const std::string end = ", so the runs as 4242 that write it fail: run ";
  EXPECT_EQ(
      linesOf(drive, {"owner-cannot-write"}, CheckOptions{{"NODE1"}, std::nullopt, false}),
      (std::vector<std::string>{"\\PRODOOR\\PCBNDX.A" + start + "write it" + end +
                                    "chown 4242:4243 '" + drive.path("PRODOOR/PCBNDX.A") + "'",
                                "\\PRODOOR\\MAIN" + start + "make files in it" + end +
                                    "chown 4242:4243 '" + drive.path("PRODOOR/MAIN") + "'",
                                "\\NODE1" + start + "make files in it" + end + "chmod u+rwx '" +
                                    drive.path("NODE1") + "'",
                                "\\NODE1\\PCBOARD.SYS" + start + "write it" + end +
                                    "chown 4242:4243 '" + drive.path("NODE1/PCBOARD.SYS") + "'"}));
  ASSERT_EQ(::chmod(drive.path("NODE1").c_str(), 0755), 0);

  // Without USERS, the owner of \PRODOOR is the board's.
  fs::remove(drive.path("PRODOOR/USERS"));
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> lines;
  for (const Finding& finding : checkBoardFiles(files, {})) {
    lines.push_back(finding.text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\\PRODOOR\\PCBNDX.A: the board's owner 4242 (who owns \\PRODOOR) cannot "
                       "write it, so the runs as 4242 that write it fail: run chown 4242:4243 '" +
                           drive.path("PRODOOR/PCBNDX.A") + "'",
                       "\\PRODOOR\\MAIN: the board's owner 4242 (who owns \\PRODOOR) cannot "
                       "make files in it, so the runs as 4242 that write it fail: run chown "
                       "4242:4243 '" +
                           drive.path("PRODOOR/MAIN") + "'"}));
}

// Every file that the programs or ProDoor write is looked at, each node's log among them: one
// left as root's is named alone, with its mend.
TEST(BoardFilesCheckTest, EachFileTheRunsWriteIsLookedAt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a board of another user's is laid out by root";
  }
  const char* const written[] = {
      "PRODOOR/CALLER",       "PRODOOR/CALLER2",      "PRODOOR/CALLER99",
      "PRODOOR/CNAMES",       "PRODOOR/PCBOARD.DAT",  "PRODOOR/PCBNDX.Z",
      "PRODOOR/MAIN/DIR.LST", "PRODOOR/MAIN/BLT.LST", "NODE1/PCBOARD.DAT"};
  TempDrive drive;
  testing::writeWholeBoard(drive);
  drive.makeDirectory("NODE1");
  drive.write("NODE1/PCBOARD.SYS", testing::Bytes(128, ' '));
  drive.write("NODE1/PCBOARD.DAT", testing::setupFiles(1).pcboardDat);
  for (const char* log : {"PRODOOR/CALLER", "PRODOOR/CALLER2", "PRODOOR/CALLER99"}) {
    drive.write(log, "");
  }
  for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), BoardUser, BoardGroup), 0);
  }
  for (const char* file : written) {
    SCOPED_TRACE(file);
    std::string dosPath = "\\" + std::string(file);
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    ASSERT_EQ(::chown(drive.path(file).c_str(), 0, 0), 0);
    EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}, CheckOptions{{"NODE1"}, std::nullopt, false}),
              std::vector<std::string>{dosPath +
                                       ": the board's owner 4242 (who owns \\PRODOOR\\USERS) "
                                       "cannot write it, so the runs as 4242 that write it fail: "
                                       "run chown 4242:4243 '" +
                                       drive.path(file) + "'"});
    ASSERT_EQ(::chown(drive.path(file).c_str(), BoardUser, BoardGroup), 0);
  }

  // Where no PCBOARD.DAT names one, the conferences are those of \PRODOOR\CNAMES.
  fs::remove(drive.path("PRODOOR/PCBOARD.DAT"));
  fs::remove_all(drive.path("NODE1"));
  ASSERT_EQ(::chown(drive.path("PRODOOR/MAIN/UP").c_str(), 0, 0), 0);
  EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}),
            std::vector<std::string>{"\\PRODOOR\\MAIN\\UP: the board's owner 4242 (who owns "
                                     "\\PRODOOR\\USERS) cannot make files in it, so the runs as "
                                     "4242 that write it fail: run chown 4242:4243 '" +
                                     drive.path("PRODOOR/MAIN/UP") + "'"});
}

// What ProDoor and the programs write besides, wherever the board's files put it, as a root shell
// following the first-call steps would leave it: each named alone with its mend, a file or a
// folder. A download folder, which ProDoor only reads, is no finding however it is owned.
TEST(BoardFilesCheckTest, WhatTheBoardsFilesNameElsewhereIsLookedAt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a board of another user's is laid out by root";
  }
  TempDrive drive;
  testing::writeWholeBoard(drive);
  drive.makeDirectory("NODE1");
  drive.write("NODE1/PCBOARD.SYS", testing::Bytes(128, ' '));
  std::string dat = testing::textOf(testing::setupFiles(1).pcboardDat);
  const auto setLine = [](std::string& text, std::size_t n, const std::string& value) {
    std::size_t at = 0;
    for (std::size_t line = 1; line < n; ++line) {
      at = text.find("\r\n", at) + 2;
    }
    text.replace(at, text.find("\r\n", at) - at, value);
  };
  setLine(dat, 30, "\\LOGS\\CALLER");
  setLine(dat, 41, "\\NET\\USERNET.DAT");
  setLine(dat, 46, "C:\\LOGS\\DOWNLOAD.TXT");
  // The node's conferences of its own, with an upload folder of their own.
  setLine(dat, 31, "\\PRODOOR\\MAIN\\CNAMES2");
  drive.write("NODE1/PCBOARD.DAT", dat);
  std::string cnames2 = testing::textOf(testing::setupFiles().cnames);
  setLine(cnames2, 16, "\\UPNODE1\\");
  drive.write("PRODOOR/MAIN/CNAMES2", cnames2);
  std::string cnames = testing::textOf(testing::setupFiles().cnames);
  setLine(cnames, 19, "\\UPLOADS\\");
  setLine(cnames, 10, "\\MSGS\\MAIN");
  setLine(cnames, 25, "\\LISTS\\BLT.LST");
  setLine(cnames, 31, "\\LISTS\\DIR.LST");
  drive.write("PRODOOR/CNAMES", cnames);
  for (const char* folder :
       {"LOGS", "NET", "UPLOADS", "PRODOOR/PLAY1", "MSGS", "LISTS", "UPNODE1"}) {
    drive.makeDirectory(folder);
  }
  for (const char* file :
       {"LOGS/CALLER1", "LOGS/DOWNLOAD.TXT", "NET/USERNET.XXX", "PRODOOR/EXTUSER",
        "PRODOOR/CONFINFO", "PRODOOR/USERS.BAK", "NODE1/$DOOR.BAT", "PRODOOR/MAIN/DIR50",
        "PRODOOR/MAIN/DIR99", "MSGS/MAIN", "LISTS/BLT.LST", "LISTS/DIR.LST"}) {
    drive.write(file, "");
  }
  for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), BoardUser, BoardGroup), 0);
  }
  // ProDoor reads the download folders of DLPATH.LST alone: the sysop may keep them read-only.
  ASSERT_EQ(::chown(drive.path("PRODOOR/FILES").c_str(), 0, 0), 0);
  const CheckOptions node{{"NODE1"}, std::nullopt, false};
  EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}, node), std::vector<std::string>{});

  const std::vector<std::pair<const char*, bool>> written = {
      {"LOGS/CALLER1", false},
      {"LOGS", true},
      {"LOGS/DOWNLOAD.TXT", false},
      {"NET/USERNET.XXX", false},
      {"NET", true},
      {"UPLOADS", true},
      {"PRODOOR/MAIN/UP", true},
      {"PRODOOR/MAIN/DIR50", false},
      {"PRODOOR/MAIN/DIR99", false},
      {"PRODOOR/MAIN/DLPATH.LST", false},
      {"PRODOOR/DOWNLOAD.TXT", false},
      {"PRODOOR/EXTUSER", false},
      {"PRODOOR/CONFINFO", false},
      {"PRODOOR/USERS.BAK", false},
      {"NODE1/$DOOR.BAT", false},
      {"PRODOOR/PLAY1", true},
      {"MSGS/MAIN", false},
      {"LISTS", true},
      {"LISTS/BLT.LST", false},
      {"LISTS/DIR.LST", false},
      {"UPNODE1", true},
  };
  for (const auto& [file, folder] : written) {
    SCOPED_TRACE(file);
    std::string dosPath = "\\" + std::string(file);
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    ASSERT_EQ(::chown(drive.path(file).c_str(), 0, 0), 0);
    EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}, node),
              std::vector<std::string>{dosPath +
                                       ": the board's owner 4242 (who owns \\PRODOOR\\USERS) "
                                       "cannot " +
                                       (folder ? "make files in it" : "write it") +
                                       ", so the runs as 4242 that write it fail: run chown "
                                       "4242:4243 '" +
                                       drive.path(file) + "'"});
    ASSERT_EQ(::chown(drive.path(file).c_str(), BoardUser, BoardGroup), 0);
  }

  // Where no PCBOARD.DAT names one, the conferences are those of \PRODOOR\CNAMES.
  fs::remove(drive.path("PRODOOR/PCBOARD.DAT"));
  fs::remove_all(drive.path("NODE1"));
  ASSERT_EQ(::chown(drive.path("PRODOOR/MAIN/UP").c_str(), 0, 0), 0);
  EXPECT_EQ(linesOf(drive, {"owner-cannot-write"}),
            std::vector<std::string>{"\\PRODOOR\\MAIN\\UP: the board's owner 4242 (who owns "
                                     "\\PRODOOR\\USERS) cannot make files in it, so the runs as "
                                     "4242 that write it fail: run chown 4242:4243 '" +
                                     drive.path("PRODOOR/MAIN/UP") + "'"});
}

}  // namespace
}  // namespace tandem::tool
