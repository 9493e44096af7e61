// The files ProDoor needs besides the door file, and what it makes of USERS, against boards laid
// out with the programs' own writers: the whole board of one node checks with its one note, and
// each board below with the lines of what it lacks.
#include "tandem/check/prodoor_files_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/fields.h"
#include "support/faulty_file_system.h"
#include "support/ra_records.h"
#include "tandem/board/node_folders.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// USERS of the whole board with record's totals at 115, 208 and 216 as these bytes.
Bytes usersWithTotals(std::size_t record, const std::array<double, 3>& totals, bool ieee) {
  // Records count from 1 and record n starts at (n - 1) * UsersRecordSize, so record 2 starts one
  // record size into the file. The names below make three records: record must be 1 to 3, as 0
  // would wrap the unsigned subtraction and copy from outside the vector.
  Bytes users = testing::usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE"});
  // FieldWriter works on an array of exactly one record, so the record is copied out, patched and
  // copied back. The fields not patched keep what usersFile wrote.
  RecordBytes<UsersRecordSize> bytes{};
  std::copy_n(users.begin() + static_cast<std::ptrdiff_t>((record - 1) * UsersRecordSize),
              UsersRecordSize, bytes.begin());
  FieldWriter<UsersRecordSize> w(bytes);
  // Both branches write the same numbers at the same offsets; only the encoding differs. That lets
  // a case show that the check tells the two apart by the bytes alone.
  if (ieee) {
    w.f64le<115>(totals[0]);
    w.f64le<208>(totals[1]);
    w.f64le<216>(totals[2]);
  } else {
    // MBF is the form ProDoor itself stores. The case that uses it writes -1024, 430080 (420 times
    // 1024) and 5120 and expects no note, not even for the total below zero.
    w.mbf64<115>(totals[0]);
    w.mbf64<208>(totals[1]);
    w.mbf64<216>(totals[2]);
  }
  // bytes is a copy, so without this the patched totals would never reach the returned file.
  std::copy(bytes.begin(), bytes.end(),
            users.begin() + static_cast<std::ptrdiff_t>((record - 1) * UsersRecordSize));
  return users;
}

// USERS of these names, and an index that finds each of them.
void writeUsers(const TempDrive& drive, const std::vector<std::string>& names) {
  // The order of names is the order of records: the first name becomes record 1, the one that the
  // check compares with the sysop.
  drive.write("PRODOOR/USERS", testing::usersFile(names));
  // A file is written for each of the 26 letters, with no entries where no name starts with it.
  // This replaces the indexes of the whole board, whose record numbers would belong to the earlier
  // USERS.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::vector<std::pair<std::int16_t, std::string>> entries;
    for (std::size_t r = 0; r < names.size(); ++r) {
      // toupper is undefined for a negative char, hence the cast. An empty name reads as a NUL
      // here, matches no letter and gets no entry.
      if (std::toupper(static_cast<unsigned char>(names[r][0])) == letter) {
        // Index entries hold record numbers from 1. For ANN ARCHER, SAMPLE USER, SAM SPADE,
        // PCBNDX.A gets record 1, and PCBNDX.S gets records 2 and 3 in that order.
        entries.emplace_back(static_cast<std::int16_t>(r + 1), upper(names[r]));
      }
    }
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, testing::indexFile(entries));
  }
}

// A text file of the whole board with file line n (from 1) reading value.
std::string withLine(const Bytes& file, std::size_t n, const std::string& value) {
  std::string text = testing::textOf(file);
  std::size_t at = 0;
  for (std::size_t line = 1; line < n; ++line) {
    // The 2 steps over the CR LF. The file must have at least n lines that end with one, as a
    // search that finds nothing would give an offset that means no line.
    at = text.find("\r\n", at) + 2;
  }
  // Only the text before the CR LF is replaced, so a value of another length moves bytes but no
  // line numbers.
  text.replace(at, text.find("\r\n", at) - at, value);
  return text;
}

// Starts from the set-up file each time and not from the drive, so a case that needs two changed
// lines cannot get them with two calls.
std::string pcboardDatWith(std::size_t n, const std::string& value) {
  return withLine(testing::setupFiles().pcboardDat, n, value);
}

// The first lines of a text file, each with its CR LF.
std::string firstLines(const std::string& text, std::size_t lines) {
  std::size_t at = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    at = text.find("\r\n", at) + 2;
  }
  return text.substr(0, at);
}

// One case: damage changes a whole board, lines is the full text of the findings in their order,
// and problems is what the whole check then counts.
struct Lacking {
  const char* name;
  std::function<void(const TempDrive&)> damage;
  std::vector<std::string> lines;
  // Notes do not count here, so a case with only notes leaves this at 0. It can also be more than
  // lines suggests, since the whole check finds problems that checkProdoorFiles does not report.
  std::size_t problems = 0;
};

// GoogleTest finds this through the namespace of Lacking and prints the case's name when a test
// fails. Without it, it would print the raw bytes of the struct.
void PrintTo(const Lacking& lacking, std::ostream* out) {
  *out << lacking.name;
}

// Holds no state of its own: each case lays out its own drive, so cases do not depend on their
// order.
class ProdoorFilesCheckTest : public ::testing::TestWithParam<Lacking> {};

// Each case is judged twice on the same damaged board: by checkProdoorFiles alone, for the exact
// texts, and by examineBoard, for the count of problems.
TEST_P(ProdoorFilesCheckTest, WhatTheBoardLacksIsNamed) {
  TempDrive drive;
  // The board has to be whole before the damage, as the cases remove and overwrite files that this
  // writes.
  testing::writeWholeBoard(drive);
  GetParam().damage(drive);
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> lines;
  for (const Finding& finding : checkProdoorFiles(files, {"\\PRODOOR\\"})) {
    lines.push_back(finding.text);
  }
  // Compares the whole list, so a finding too many, one too few or a change of order fails the
  // case.
  EXPECT_EQ(lines, GetParam().lines);
  // Through the whole check: the notes are no problems.
  dos::CapturedOutput output;
  // The console is there because the lock needs one; what it prints is captured and not compared.
  dos::Console console(output);
  dos::BoardLock lock(files, console);
  const BoardReport report =
      examineBoard(files, CheckOptions{}, lock.acquire("\\PRODOOR\\USERS", false));
  EXPECT_EQ(report.problems(), GetParam().problems);
}

// The notes of a download folder and of an area's file list that are not on the drive.
std::string downloadFolderNote(const std::string& folder, const std::string& list, int line) {
  // The texts are built here, apart from the code under test, so a change of wording there must be
  // made here as well.
  return folder + ": note: not a folder on the drive: the download folder of " + list + " line " +
         std::to_string(line) +
         ", where ProDoor looks for the files callers download; make it, or take the line out";
}
std::string includeNote(const std::string& list, int line) {
  // list is printed as it comes: the case with a bare @ passes two quote marks, as there is no
  // path to name.
  return list +
         ": note: not a file on the drive: the list of download folders that the @ line "
         "of \\PRODOOR\\MAIN\\DLPATH.LST line " +
         std::to_string(line) + " takes in; make it, or take the line out";
}
std::string fileListNote(const std::string& file, int area, const std::string& dirLst) {
  // The area's name is worked out from its number: area 2 reads "\FILES\AREA2". The callers must
  // therefore use areas whose names follow that pattern.
  return file + ": note: not a file on the drive: the file list of area " + std::to_string(area) +
         " (\"\\FILES\\AREA" + std::to_string(area) + "\") of " + dirLst +
         ", which ProDoor shows the area's callers; make it (an empty file lists no file), or "
         "take the area out of the DIRLST.BBS beside it and run areagen";
}

const std::string RecordOneNote =
    "\\PRODOOR\\USERS record 1: note: holds \"ANN ARCHER\", not the sysop \"SAMPLE USER\" of "
    "PCBOARD.DAT line 2: ProDoor gives record 1 the sysop's rights, the mail to SYSOP among them; "
    "on a new board make the first door call yourself";
// Starts with a space because each case puts the record number and the quoted name in front of it.
const std::string IeeeNote =
    " holds transfer totals as IEEE doubles of KB, as handoff before this release wrote them: "
    "ProDoor reads them as about 0 and stores its own count over them at the caller's next "
    "transfer";

// The lambda at the end turns each name into part of the test's name, so names must be unique and
// hold only letters, digits and underscores. A new case needs the note of DLPATH.LST in its lines
// unless its damage takes that note away.
INSTANTIATE_TEST_SUITE_P(
    Boards, ProdoorFilesCheckTest,
    ::testing::Values(
        Lacking{"WholeBoard", [](const TempDrive&) {}, {testing::DlpathNote}},
        Lacking{"FsecAndUpsecMissing",
                [](const TempDrive& d) {
                  // Neither file's finding is a note, so the whole check counts two problems.
                  d.remove("PRODOOR/FSEC");
                  d.remove("PRODOOR/UPSEC");
                },
                {"\\PRODOOR\\FSEC: missing: ProDoor ends the session at every download (\"Can't "
                 "open\"); run seedconf, which writes it",
                 "\\PRODOOR\\UPSEC: missing: ProDoor ends the session at every upload (\"Can't "
                 "open\"); run seedconf, which writes it",
                 testing::DlpathNote},
                2},
        Lacking{"FsecAFolderAndUpsecInLowerCase",
                [](const TempDrive& d) {
                  // A folder of that name does not pass for the file, and its text leaves out the
                  // advice to run seedconf.
                  d.remove("PRODOOR/FSEC");
                  d.makeDirectory("PRODOOR/FSEC");
                  d.remove("PRODOOR/UPSEC");
                  // The lower-case name draws no finding: names match whatever their case. So FSEC
                  // remains the one problem.
                  d.write("PRODOOR/upsec", ",*.*,0,\r\n");
                },
                {"\\PRODOOR\\FSEC: is no file: ProDoor ends the session at every download "
                 "(\"Can't open\")",
                 testing::DlpathNote},
                1},
        Lacking{"PcbtextAndTheDownloadLogMissing",
                [](const TempDrive& d) {
                  // Both files are ones ProDoor can do without in part, so they are notes and the
                  // count of problems stays 0.
                  d.remove("PRODOOR/PCBTEXT");
                  d.remove("PRODOOR/DOWNLOAD.TXT");
                },
                {"\\PRODOOR\\PCBTEXT: note: missing: ProDoor's W command needs it, unless "
                 "PCBOARD.DAT line 75 is \"-1\"; copy PCBoard 14's PCBTEXT here",
                 "\\PRODOOR\\DOWNLOAD.TXT: note: missing: ProDoor logs downloads only into a file "
                 "that is there; make it an empty file to have them logged",
                 testing::DlpathNote}},
        Lacking{"PcbtextNotNeededWithLine75On",
                [](const TempDrive& d) {
                  // The file is removed as well as the line set: only the "-1" can then account
                  // for the missing note.
                  d.remove("PRODOOR/PCBTEXT");
                  d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(75, "-1"));
                },
                {testing::DlpathNote}},
        // The last line the check reads of PCBOARD.DAT is line 75, which may end the file.
        Lacking{"PcboardDatCutAfterLine75",
                [](const TempDrive& d) {
                  // PCBTEXT is gone, so a "-1" that was not read from the last line would show as
                  // a PCBTEXT note. The one problem comes from the whole check, not from this one.
                  d.remove("PRODOOR/PCBTEXT");
                  d.write("PRODOOR/PCBOARD.DAT", firstLines(pcboardDatWith(75, "-1"), 75));
                },
                {testing::DlpathNote},
                1},
        // Without a PCBOARD.DAT, \PRODOOR's CNAMES is the one looked at, and no sysop is known.
        Lacking{"PcboardDatMissing",
                [](const TempDrive& d) {
                  d.remove("PRODOOR/PCBOARD.DAT");
                  writeUsers(d, {"ANN ARCHER", "SAMPLE USER", "SAM SPADE"});
                },
                {testing::DlpathNote},
                1},
        Lacking{
            "AnotherCnames",
            [](const TempDrive& d) {
              d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(31, "\\PRODOOR\\MAIN\\CNAMES2"));
              d.write("PRODOOR/MAIN/CNAMES2",
                      withLine(testing::setupFiles().cnames, 16, "UPLOADS\\"));
              d.remove("PRODOOR/CNAMES");
            },
            // Paths of its lines are ProDoor's from the folder of the CNAMES: the area's
            // download folder and file lists are sought there too.
            {std::string("\\PRODOOR\\MAIN\\UPLOADS: note: not a folder on the drive: the upload "
                         "folder of \\PRODOOR\\MAIN\\CNAMES2 line 16, where ProDoor puts "
                         "uploads; make it"),
             testing::DlpathNote,
             downloadFolderNote("\\PRODOOR\\MAIN\\FILES", "\\PRODOOR\\MAIN\\DLPATH.LST", 1),
             fileListNote("\\PRODOOR\\MAIN\\AREA 1", 1, "\\PRODOOR\\MAIN\\DIR.LST"),
             fileListNote("\\PRODOOR\\MAIN\\AREA 2", 2, "\\PRODOOR\\MAIN\\DIR.LST")}},
        Lacking{"CnamesCutAfterLine19",
                [](const TempDrive& d) {
                  d.remove("PRODOOR/MAIN/UP/PRIVATE");
                  d.write("PRODOOR/CNAMES",
                          firstLines(testing::textOf(testing::setupFiles().cnames), 19));
                },
                {"\\PRODOOR\\MAIN\\UP\\PRIVATE: note: not a folder on the drive: the private "
                 "upload folder of \\PRODOOR\\CNAMES line 19, where ProDoor puts uploads; make it"},
                1},
        // Cut after DIR.LST's line, CNAMES still names the areas' file lists.
        Lacking{"CnamesCutAfterLine31",
                [](const TempDrive& d) {
                  // The cut falls between two things the check reads: the file list of area 2 is
                  // still missed, while the note of DLPATH.LST is gone.
                  d.remove("PRODOOR/AREA 2");
                  d.write("PRODOOR/CNAMES",
                          firstLines(testing::textOf(testing::setupFiles().cnames), 31));
                },
                {fileListNote("\\PRODOOR\\AREA 2", 2, "\\PRODOOR\\MAIN\\DIR.LST")},
                1},
        Lacking{"PcbtextInTheFolderOfLine27",
                [](const TempDrive& d) {
                  d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(27, "\\PRODOOR\\MAIN\\"));
                },
                {"\\PRODOOR\\MAIN\\PCBTEXT: note: missing: ProDoor's W command needs it, unless "
                 "PCBOARD.DAT line 75 is \"-1\"; copy PCBoard 14's PCBTEXT here",
                 testing::DlpathNote}},
        Lacking{"UploadFoldersMissing",
                [](const TempDrive& d) {
                  // The inner folder goes first so that UP is empty when it is removed. The file
                  // then written as UP shows that a file of the right name is no folder.
                  d.remove("PRODOOR/MAIN/UP/PRIVATE");
                  d.remove("PRODOOR/MAIN/UP");
                  d.write("PRODOOR/MAIN/UP", "a file");
                },
                {"\\PRODOOR\\MAIN\\UP: note: not a folder on the drive: the upload folder of "
                 "\\PRODOOR\\CNAMES line 16, where ProDoor puts uploads; make it",
                 "\\PRODOOR\\MAIN\\UP\\PRIVATE: note: not a folder on the drive: the private "
                 "upload folder of \\PRODOOR\\CNAMES line 19, where ProDoor puts uploads; make it",
                 testing::DlpathNote}},
        Lacking{"DlpathLstMissing",
                [](const TempDrive& d) { d.remove("PRODOOR/MAIN/DLPATH.LST"); },
                {"\\PRODOOR\\MAIN\\DLPATH.LST: missing: ProDoor finds no file to download; run "
                 "areagen in \\PRODOOR\\MAIN"},
                1},
        Lacking{"DlpathLstEmpty",
                [](const TempDrive& d) { d.write("PRODOOR/MAIN/DLPATH.LST", ""); },
                {}},
        // What the areas point ProDoor at, as for the upload folders: notes, each with its line.
        Lacking{"DownloadFolderAndFileListNotThere",
                [](const TempDrive& d) {
                  // One folder is missing outright, and AREA 2 turns from a file into a folder,
                  // which does not count as a file list.
                  d.remove("PRODOOR/FILES");
                  d.remove("PRODOOR/AREA 2");
                  d.makeDirectory("PRODOOR/AREA 2");
                },
                {testing::DlpathNote,
                 downloadFolderNote("\\PRODOOR\\FILES", "\\PRODOOR\\MAIN\\DLPATH.LST", 1),
                 fileListNote("\\PRODOOR\\AREA 2", 2, "\\PRODOOR\\MAIN\\DIR.LST")}},
        // A list that an @ line takes in is looked at as the list itself; blank lines, a drive
        // letter and a closing backslash are ProDoor's way of writing a folder.
        Lacking{"DlpathIncludes",
                [](const TempDrive& d) {
                  d.write("PRODOOR/MAIN/DLPATH.LST",
                          "Files\\\r\n\r\n@MORE.LST\r\n@C:\\GONE.LST\r\n@MORE.LST\r\n");
                  // MORE.LST lies in \PRODOOR, beside CNAMES, and not beside DLPATH.LST: the @
                  // line's path starts from there. Its second line names the folder that is there,
                  // in other letters, and draws no note.
                  d.write("PRODOOR/MORE.LST", "C:\\CDROM\\  \r\nc:\\prodoor\\files\r\n");
                },
                {testing::DlpathNote, downloadFolderNote("\\CDROM", "\\PRODOOR\\MORE.LST", 1),
                 "\\GONE.LST: note: not a file on the drive: the list of download folders that the "
                 "@ line of \\PRODOOR\\MAIN\\DLPATH.LST line 4 takes in; make it, or take the line "
                 "out"}},
        // A list of many areas on a drive not all there: ten of them, folders and lists of
        // folders alike, and where the check stopped.
        Lacking{"ManyDownloadFoldersNotThere",
                [](const TempDrive& d) {
                  std::string list = "Files\\\r\n@\r\n";
                  for (int n = 1; n <= 12; ++n) {
                    // Odd numbers are folders and even ones are lists to take in, so both kinds
                    // must share one count. GONEn stands on line n + 2.
                    list += (n % 2 == 0 ? "@GONE" + std::to_string(n) + ".LST"
                                        : "\\GONE" + std::to_string(n) + "\\") +
                            "\r\n";
                  }
                  d.write("PRODOOR/MAIN/DLPATH.LST", list);
                },
                [] {
                  std::vector<std::string> lines{testing::DlpathNote, includeNote("\"\"", 2)};
                  for (int n = 1; n <= 9; ++n) {
                    const std::string gone = "\\GONE" + std::to_string(n);
                    lines.push_back(n % 2 == 0 ? includeNote("\\PRODOOR" + gone + ".LST", n + 2)
                                               : downloadFolderNote(
                                                     gone, "\\PRODOOR\\MAIN\\DLPATH.LST", n + 2));
                  }
                  lines.push_back(
                      "\\PRODOOR\\MAIN\\DLPATH.LST: note: the check looked no further "
                      "than line 11 after 10 folders that are not on the drive");
                  return lines;
                }()},
        Lacking{
            "ManyFileListsNotThere",
            [](const TempDrive& d) { d.write("PRODOOR/MAIN/DIR.LST", testing::dirLstFile(14)); },
            [] {
              std::vector<std::string> lines{testing::DlpathNote};
              // Areas 1 to 3 have their lists on the whole board, so of 14 areas 11 are missed.
              // The first ten are 4 to 13, and area 14 is not reached.
              for (int area = 4; area <= 13; ++area) {
                lines.push_back(fileListNote("\\PRODOOR\\AREA " + std::to_string(area), area,
                                             "\\PRODOOR\\MAIN\\DIR.LST"));
              }
              lines.push_back(
                  "\\PRODOOR\\MAIN\\DIR.LST: note: the check looked no further "
                  "than area 13 after 10 file lists that are not on the drive");
              return lines;
            }(),
            1},
        Lacking{"ConfinfoOlderThanCnames",
                [](const TempDrive& d) {
                  d.write("PRODOOR/CONFINFO", "ProDoor's cache");
                  // The file was written after CNAMES, so its time has to be set back to make it
                  // the older one.
                  testing::setAge(d, "PRODOOR/CONFINFO", std::chrono::minutes(5));
                },
                {testing::DlpathNote,
                 "\\PRODOOR\\CONFINFO: note: older than \\PRODOOR\\CNAMES: ProDoor reads CNAMES "
                 "only while CONFINFO is missing, so it goes on with the conferences of the CNAMES "
                 "before; delete CONFINFO (seedconf does when it writes CNAMES), and the one a "
                 "CONFINFO setting of ProDoor's names"}},
        Lacking{"ConfinfoAsOldAsCnames",
                [](const TempDrive& d) {
                  d.write("PRODOOR/CONFINFO", "ProDoor's cache");
                  // The time is copied, as two writes would seldom get the same one. Equal times
                  // draw no note: CONFINFO has to be strictly older.
                  std::filesystem::last_write_time(
                      d.path("PRODOOR/CONFINFO"),
                      std::filesystem::last_write_time(d.path("PRODOOR/CNAMES")));
                },
                {testing::DlpathNote}},
        Lacking{"ConfinfoNewerThanCnames",
                [](const TempDrive& d) {
                  // Here CNAMES is set back instead, which leaves a clear gap however coarse the
                  // drive's file times are.
                  testing::setAge(d, "PRODOOR/CNAMES", std::chrono::minutes(5));
                  d.write("PRODOOR/CONFINFO", "ProDoor's cache");
                },
                {testing::DlpathNote}},
        Lacking{"StrangerAsRecordOne",
                [](const TempDrive& d) {
                  // The index is rewritten along with USERS, so the order of the records is the
                  // only thing wrong.
                  writeUsers(d, {"ANN ARCHER", "SAMPLE USER", "SAM SPADE"});
                },
                {testing::DlpathNote, RecordOneNote}},
        Lacking{"StrangerAloneInUsers",
                [](const TempDrive& d) { writeUsers(d, {"ANN ARCHER"}); },
                {testing::DlpathNote, RecordOneNote}},
        // A CONFIG.RA shorter than its record tells no sysop.
        Lacking{
            "ConfigRaCutShort",
            [](const TempDrive& d) {
              // SAM SYSOP is the sysop that the full CONFIG.RA names. With the file cut short that
              // name is not taken, and record 1 is held against PCBOARD.DAT alone.
              writeUsers(d, {"SAM SYSOP", "SAMPLE USER", "SAM SPADE"});
              Bytes config = testing::configRaBytes(testing::sampleConfig());
              config.resize(1400);
              d.write("RA/CONFIG.RA", config);
            },
            {testing::DlpathNote,
             "\\PRODOOR\\USERS record 1: note: holds \"SAM SYSOP\", not the sysop \"SAMPLE "
             "USER\" of PCBOARD.DAT line 2: ProDoor gives record 1 the sysop's rights, the mail "
             "to SYSOP among them; on a new board make the first door call yourself"},
            // Which is of no size HANDOFF can read, a problem of the whole check's.
            1},
        Lacking{"SysopOfConfigRaAsRecordOne",
                [](const TempDrive& d) {
                  // The same USERS as with the short CONFIG.RA, now without a note: the sysop
                  // named in CONFIG.RA may hold record 1 even though PCBOARD.DAT names another.
                  writeUsers(d, {"SAM SYSOP", "SAMPLE USER", "SAM SPADE"});
                  d.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
                },
                {testing::DlpathNote}},
        Lacking{
            "IeeeTotalsOfAnEarlierRelease",
            [](const TempDrive& d) {
              // A total of 0 beside the others does not hide the note, and 0.5 shows that a
              // fraction of a KB is recognised too.
              d.write("PRODOOR/USERS", usersWithTotals(2, {0.5, 420, 0}, true));
            },
            {testing::DlpathNote, "\\PRODOOR\\USERS record 2: note: \"ANN ARCHER\"" + IeeeNote}},
        Lacking{
            "IeeeUploadsOfRecordOne",
            [](const TempDrive& d) {
              // A single total, the last of the three, is enough for the note.
              d.write("PRODOOR/USERS", usersWithTotals(1, {0, 0, 3}, true));
            },
            {testing::DlpathNote, "\\PRODOOR\\USERS record 1: note: \"SAMPLE USER\"" + IeeeNote}},
        Lacking{"IeeeDayTotalBelowZero",
                [](const TempDrive&
                       d) { d.write("PRODOOR/USERS", usersWithTotals(3, {-1, 0, 0}, true)); },
                {testing::DlpathNote,
                 "\\PRODOOR\\USERS record 3: note: \"SAM SPADE\"" + IeeeNote +
                     "; the day's total below zero stops ProDoor at the caller's sign-on until "
                     "midnite resets it"}},
        Lacking{
            "MbfTotalsAsProDoorWritesThem",
            [](const TempDrive&
                   d) { d.write("PRODOOR/USERS", usersWithTotals(2, {-1024, 430080, 5120}, false)); },
            {testing::DlpathNote}}),
    [](const auto& param) { return std::string(param.param.name); });

// Files that several nodes' PCBOARD.DAT name alike are named once, and a file that one node's
// alone names is looked at too.
TEST(ProdoorFilesCheckTest, FileEveryNodeNamesIsNamedOnce) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  // Each node gets a folder and a PCBOARD.DAT of its own, while the files these name in \PRODOOR
  // are shared.
  for (const int node : {1, 2}) {
    const std::string folder = "NODE" + std::to_string(node);
    drive.makeDirectory(folder);
    const Bytes dat = testing::setupFiles(node).pcboardDat;
    drive.write(folder + "/PCBOARD.DAT",
                node == 1 ? testing::textOf(dat) : withLine(dat, 34, "UPSEC"));
  }
  // Both nodes name this file, and so they do the CNAMES that the stale CONFINFO belongs to; each
  // must still give one finding.
  drive.remove("PRODOOR/FSEC");
  drive.write("PRODOOR/CONFINFO", "ProDoor's cache");
  testing::setAge(drive, "PRODOOR/CONFINFO", std::chrono::minutes(5));
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> lines;
  std::vector<std::string> codes;
  for (const Finding& finding : checkProdoorFiles(files, {"\\NODE1\\", "\\NODE2\\"})) {
    lines.push_back(finding.text);
    codes.push_back(finding.code);
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "\\PRODOOR\\FSEC: missing: ProDoor ends the session at every download "
                "(\"Can't open\"); run seedconf, which writes it",
                "\\NODE2\\UPSEC: missing: ProDoor ends the session at every upload "
                "(\"Can't open\"); run seedconf, which writes it",
                testing::DlpathNote,
                "\\PRODOOR\\CONFINFO: note: older than \\PRODOOR\\CNAMES: ProDoor reads "
                "CNAMES only while CONFINFO is missing, so it goes on with the conferences of "
                "the CNAMES before; delete CONFINFO (seedconf does when it writes CNAMES), and "
                "the one a CONFINFO setting of ProDoor's names"}));
  // Codes stand in the order of the texts above, so the two lists together tie each code to its
  // finding.
  EXPECT_EQ(codes, (std::vector<std::string>{"fsec-missing", "upsec-missing", "dlpath-work-folders",
                                             "confinfo-stale"}));
}

// Each finding's code, for a script, and whether it is a note: a board that lacks everything this
// check looks at.
TEST(ProdoorFilesCheckTest, EachFindingHasItsCode) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  for (const char* file :
       {"PRODOOR/FSEC", "PRODOOR/UPSEC", "PRODOOR/PCBTEXT", "PRODOOR/DOWNLOAD.TXT",
        "PRODOOR/MAIN/UP/PRIVATE", "PRODOOR/MAIN/UP", "PRODOOR/MAIN/DLPATH.LST"}) {
    // The order of the list matters: PRIVATE is removed before UP, the folder that holds it.
    drive.remove(file);
  }
  drive.write("PRODOOR/CONFINFO", "ProDoor's cache");
  testing::setAge(drive, "PRODOOR/CONFINFO", std::chrono::minutes(5));
  // Must come before the patch below, since it writes USERS anew and would wipe out the total.
  writeUsers(drive, {"ANN ARCHER", "SAMPLE USER", "SAM SPADE"});
  Bytes users = drive.read("PRODOOR/USERS");
  RecordBytes<UsersRecordSize> record{};
  std::copy_n(users.begin(), UsersRecordSize, record.begin());
  // Only the day's total is written, as an IEEE -1. Record 1 thus gives two findings: not the
  // sysop, and totals in the wrong form.
  FieldWriter<UsersRecordSize>(record).f64le<115>(-1);
  // Record 1 is the start of the file, so no offset is needed.
  std::copy(record.begin(), record.end(), users.begin());
  drive.write("PRODOOR/USERS", users);
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> codes;
  std::vector<bool> notes;
  for (const Finding& finding : checkProdoorFiles(files, {"\\PRODOOR\\"})) {
    codes.push_back(finding.code);
    notes.push_back(finding.note);
  }
  // The upload folder and the private one share a code, which therefore appears twice. With
  // DLPATH.LST gone, the note that a whole board draws is absent.
  EXPECT_EQ(codes, (std::vector<std::string>{
                       "fsec-missing", "upsec-missing", "pcbtext-missing", "download-log-missing",
                       "upload-folder-missing", "upload-folder-missing", "dlpath-missing",
                       "confinfo-stale", "users-not-sysop", "users-ieee-totals"}));
  // The three that are no notes are FSEC, UPSEC and DLPATH.LST, without which downloads or uploads
  // fail; the other seven are notes.
  EXPECT_EQ(notes,
            (std::vector<bool>{false, false, true, true, true, true, false, true, true, true}));
}

// A security file the drive cannot tell of is named with why: ProDoor could not open it either.
TEST(ProdoorFilesCheckTest, SecurityFileTheDriveCannotTellOfIsNamed) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem files(host);
  // Only a look at this one path fails. FSEC is on the drive, so the finding comes from the error
  // and not from a missing file.
  files.failOn(testing::FaultyFileSystem::Op::FileInfo, "\\PRODOOR\\FSEC",
               dos::DosError::DriveNotReady);
  const std::vector<Finding> found = checkProdoorFiles(files, {"\\PRODOOR\\"});
  // Stops the test here if nothing was found, as front() of an empty vector is undefined.
  ASSERT_FALSE(found.empty());
  // FSEC is the first file the check reports on, so its finding is at the front, ahead of the
  // whole board's usual note.
  EXPECT_EQ(found.front().text,
            "\\PRODOOR\\FSEC: cannot be looked at (drive not ready): ProDoor ends the session at "
            "every download (\"Can't open\")");
  EXPECT_FALSE(found.front().note);
}

}  // namespace
}  // namespace tandem::tool
