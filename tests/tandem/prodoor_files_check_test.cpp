// The files ProDoor needs besides the door file, and what it makes of USERS, against boards laid
// out with the programs' own writers: the whole board of one node checks with its one note, and
// each board below with the lines of what it lacks.
#include "tandem/check/prodoor_files_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/fields.h"
#include "support/ra_records.h"
#include "tandem/board/node_folders.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// USERS of the whole board with record's totals at 115, 208 and 216 as these bytes.
Bytes usersWithTotals(std::size_t record, const std::array<double, 3>& totals, bool ieee) {
  Bytes users = testing::usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE"});
  RecordBytes<UsersRecordSize> bytes{};
  std::copy_n(users.begin() + static_cast<std::ptrdiff_t>((record - 1) * UsersRecordSize),
              UsersRecordSize, bytes.begin());
  FieldWriter<UsersRecordSize> w(bytes);
  if (ieee) {
    w.f64le<115>(totals[0]);
    w.f64le<208>(totals[1]);
    w.f64le<216>(totals[2]);
  } else {
    w.mbf64<115>(totals[0]);
    w.mbf64<208>(totals[1]);
    w.mbf64<216>(totals[2]);
  }
  std::copy(bytes.begin(), bytes.end(),
            users.begin() + static_cast<std::ptrdiff_t>((record - 1) * UsersRecordSize));
  return users;
}

// USERS of these names, and an index that finds each of them.
void writeUsers(const TempDrive& drive, const std::vector<std::string>& names) {
  drive.write("PRODOOR/USERS", testing::usersFile(names));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::vector<std::pair<std::int16_t, std::string>> entries;
    for (std::size_t r = 0; r < names.size(); ++r) {
      if (std::toupper(static_cast<unsigned char>(names[r][0])) == letter) {
        entries.emplace_back(static_cast<std::int16_t>(r + 1), upper(names[r]));
      }
    }
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, testing::indexFile(entries));
  }
}

// PCBOARD.DAT of the whole board with file line n reading value.
std::string pcboardDatWith(std::size_t n, const std::string& value) {
  std::string text = testing::textOf(testing::setupFiles().pcboardDat);
  std::size_t at = 0;
  for (std::size_t line = 1; line < n; ++line) {
    at = text.find("\r\n", at) + 2;
  }
  text.replace(at, text.find("\r\n", at) - at, value);
  return text;
}

struct Lacking {
  const char* name;
  std::function<void(const TempDrive&)> damage;
  std::vector<std::string> lines;
  std::size_t problems = 0;
};

void PrintTo(const Lacking& lacking, std::ostream* out) {
  *out << lacking.name;
}

class ProdoorFilesCheckTest : public ::testing::TestWithParam<Lacking> {};

TEST_P(ProdoorFilesCheckTest, WhatTheBoardLacksIsNamed) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  GetParam().damage(drive);
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> lines;
  for (const Finding& finding : checkProdoorFiles(files, {"\\PRODOOR\\"})) {
    lines.push_back(finding.text);
  }
  EXPECT_EQ(lines, GetParam().lines);
  // Through the whole check: the notes are no problems.
  dos::CapturedOutput output;
  dos::Console console(output);
  dos::BoardLock lock(files, console);
  const BoardReport report =
      examineBoard(files, CheckOptions{}, lock.acquire("\\PRODOOR\\USERS", false));
  EXPECT_EQ(report.problems(), GetParam().problems);
}

const std::string RecordOneNote =
    "\\PRODOOR\\USERS record 1: note: holds \"ANN ARCHER\", not the sysop \"SAMPLE USER\" of "
    "PCBOARD.DAT line 2: ProDoor gives record 1 the sysop's rights, the mail to SYSOP among them; "
    "on a new board make the first door call yourself";
const std::string IeeeNote =
    " holds transfer totals as IEEE doubles of KB, as handoff before this release wrote them: "
    "ProDoor reads them as about 0 and stores its own count over them at the caller's next "
    "transfer";

INSTANTIATE_TEST_SUITE_P(
    Boards, ProdoorFilesCheckTest,
    ::testing::Values(
        Lacking{"WholeBoard", [](const TempDrive&) {}, {testing::DlpathNote}},
        Lacking{"FsecAndUpsecMissing",
                [](const TempDrive& d) {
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
                  d.remove("PRODOOR/FSEC");
                  d.makeDirectory("PRODOOR/FSEC");
                  d.remove("PRODOOR/UPSEC");
                  d.write("PRODOOR/upsec", ",*.*,0,\r\n");
                },
                {"\\PRODOOR\\FSEC: is no file: ProDoor ends the session at every download "
                 "(\"Can't open\")",
                 testing::DlpathNote},
                1},
        Lacking{"PcbtextAndTheDownloadLogMissing",
                [](const TempDrive& d) {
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
                  d.remove("PRODOOR/PCBTEXT");
                  d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(75, "-1"));
                },
                {testing::DlpathNote}},
        Lacking{"PcbtextInTheFolderOfLine27",
                [](const TempDrive& d) {
                  d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(27, "\\PRODOOR\\MAIN\\"));
                },
                {"\\PRODOOR\\MAIN\\PCBTEXT: note: missing: ProDoor's W command needs it, unless "
                 "PCBOARD.DAT line 75 is \"-1\"; copy PCBoard 14's PCBTEXT here",
                 testing::DlpathNote}},
        Lacking{"UploadFoldersMissing",
                [](const TempDrive& d) {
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
        Lacking{"ConfinfoOlderThanCnames",
                [](const TempDrive& d) {
                  d.write("PRODOOR/CONFINFO", "ProDoor's cache");
                  testing::setAge(d, "PRODOOR/CONFINFO", std::chrono::minutes(5));
                },
                {testing::DlpathNote,
                 "\\PRODOOR\\CONFINFO: note: older than \\PRODOOR\\CNAMES: ProDoor reads CNAMES "
                 "only while CONFINFO is missing, so it goes on with the conferences of the CNAMES "
                 "before; delete CONFINFO (seedconf does when it writes CNAMES), and the one a "
                 "CONFINFO setting of ProDoor's names"}},
        Lacking{"ConfinfoNewerThanCnames",
                [](const TempDrive& d) {
                  testing::setAge(d, "PRODOOR/CNAMES", std::chrono::minutes(5));
                  d.write("PRODOOR/CONFINFO", "ProDoor's cache");
                },
                {testing::DlpathNote}},
        Lacking{"StrangerAsRecordOne",
                [](const TempDrive& d) {
                  writeUsers(d, {"ANN ARCHER", "SAMPLE USER", "SAM SPADE"});
                },
                {testing::DlpathNote, RecordOneNote}},
        Lacking{"SysopOfConfigRaAsRecordOne",
                [](const TempDrive& d) {
                  writeUsers(d, {"SAM SYSOP", "SAMPLE USER", "SAM SPADE"});
                  d.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
                },
                {testing::DlpathNote}},
        Lacking{
            "IeeeTotalsOfAnEarlierRelease",
            [](const TempDrive& d) {
              d.write("PRODOOR/USERS", usersWithTotals(2, {5, 420, 0}, true));
            },
            {testing::DlpathNote, "\\PRODOOR\\USERS record 2: note: \"ANN ARCHER\"" + IeeeNote}},
        Lacking{"IeeeDayTotalBelowZero",
                [](const TempDrive& d) {
                  d.write("PRODOOR/USERS", usersWithTotals(3, {-1, 0, 0}, true));
                },
                {testing::DlpathNote,
                 "\\PRODOOR\\USERS record 3: note: \"SAM SPADE\"" + IeeeNote +
                     "; the day's total below zero stops ProDoor at the caller's sign-on until "
                     "midnite resets it"}},
        Lacking{"MbfTotalsAsProDoorWritesThem",
                [](const TempDrive& d) {
                  d.write("PRODOOR/USERS", usersWithTotals(2, {-1024, 430080, 5120}, false));
                },
                {testing::DlpathNote}}),
    [](const auto& param) { return std::string(param.param.name); });

// Files that several nodes' PCBOARD.DAT name alike are named once.
TEST(ProdoorFilesCheckTest, FileEveryNodeNamesIsNamedOnce) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  for (const int node : {1, 2}) {
    const std::string folder = "NODE" + std::to_string(node);
    drive.makeDirectory(folder);
    drive.write(folder + "/PCBOARD.DAT", testing::setupFiles(node).pcboardDat);
  }
  drive.remove("PRODOOR/FSEC");
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> lines;
  for (const Finding& finding : checkProdoorFiles(files, {"\\NODE1\\", "\\NODE2\\"})) {
    lines.push_back(finding.text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\\PRODOOR\\FSEC: missing: ProDoor ends the session at every download "
                       "(\"Can't open\"); run seedconf, which writes it",
                       testing::DlpathNote}));
}

}  // namespace
}  // namespace tandem::tool
