// The check of RemoteAccess's files against boards of each layout RemoteAccess keeps them in: one
// node of 1.x, nodes of 1.x each with a copy of CONFIG.RA, and 2.x's system folder with a folder
// per node.
#include "tandem/check/remote_access_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ra_records.h"
#include "support/temp_drive.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// Both files come from the same samples, so two nodes laid out by this function hold byte-for-byte
// equal CONFIG.RA files. A difference the check reports between them is then one the case itself
// wrote afterwards.
void firstLayout(const TempDrive& d, const std::string& folder) {
  d.makeDirectory(folder);
  d.write(folder + "/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
  d.write(folder + "/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
}

// 2.x's system folder RA2 with CONFIG.RA and MODEM.RA, and nodes in folders under it, node 1
// with a MODEM.RA of its own.
void secondLayout(const TempDrive& d) {
  // Nothing makes RA2 on its own: makeDirectory has to create the missing parent too, because the
  // writes into RA2 below follow straight on.
  d.makeDirectory("RA2/NODE1");
  d.makeDirectory("RA2/NODE2");
  d.write("RA2/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  d.write("RA2/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
  d.write("RA2/NODE1/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
  // A port and speed of the node's own. The expected lines tell only whose MODEM.RA a node uses,
  // and none compares two of them, as a node may well have its own.
  d.write("RA2/NODE1/MODEM.RA", testing::modemRaBytes(ModemRa{2, 19200}));
  // NODE2 gets neither a CONFIG.RA nor a MODEM.RA, so both have to be found in \RA2 through the
  // setting. NODE1 lacks only the CONFIG.RA, which makes the two nodes' notes differ.
  d.write("RA2/NODE2/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
}

// One case of the suite: layOut fills an empty drive, the check runs with setting, and its
// findings must match lines and problems.
struct RaBoard {
  const char* name;
  std::function<void(const TempDrive&)> layOut;
  // The value of TANDEM_RA handed to the check, with nullopt for a variable that is not set. The
  // cases spell it with and without a drive letter and a trailing backslash: "C:\RA2\" and "\RA2"
  // must both come out as \RA2 in the lines.
  std::optional<std::string> setting;
  // The text of every finding, notes included, compared whole and in order. A change of wording,
  // or of the order in which folders are visited, therefore fails the case.
  std::vector<std::string> lines;
  // How many of the lines are problems and not notes. The default of 0 serves the boards that
  // bring notes only; StaleCopyOfTheSystemFoldersConfig, for one, expects four lines of which one
  // is a problem.
  std::size_t problems = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RaBoard. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RaBoard& board, std::ostream* out) {
  *out << board.name;
}

class RemoteAccessCheckTest : public ::testing::TestWithParam<RaBoard> {};

// Texts and severity are checked apart: a finding that keeps its words but turns from a note into
// a problem, or back, passes the first comparison and fails the second.
TEST_P(RemoteAccessCheckTest, EachFolderIsNamedWithItsVersionAndItsProblems) {
  TempDrive drive;
  GetParam().layOut(drive);
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> lines;
  std::size_t problems = 0;
  for (const Finding& finding : checkRemoteAccess(files, GetParam().setting)) {
    lines.push_back(finding.text);
    // The count rests on the note flag and not on the word "note:" in the text, so the two can be
    // held against each other.
    problems += finding.note ? 0 : 1;
  }
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(problems, GetParam().problems);
}

// The end of a line: a case puts the folder in front, as in "\RA1" + FirstNote.
const std::string FirstNote = ": note: RemoteAccess 1.x's files: EXITINFO.BBS and CONFIG.RA";
// Whole lines for secondLayout, in the order the check gives them: system folder, NODE1, NODE2. A
// file in the node's own folder is named bare; one taken from the system folder carries "of \RA2
// (TANDEM_RA)".
const std::string SecondNotes[] = {
    "\\RA2: note: RemoteAccess 2.x's files: CONFIG.RA and MODEM.RA",
    "\\RA2\\NODE1: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA of \\RA2 (TANDEM_RA) "
    "and MODEM.RA",
    "\\RA2\\NODE2: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA of \\RA2 (TANDEM_RA) "
    "and MODEM.RA of \\RA2 (TANDEM_RA)"};
// Follows the names of the two files where copies are compared with the first one found, not with
// a system folder's. Where a 1.x file is among them, the case adds the sentence on COM ports and
// the finding is a note.
const std::string DiffersFromTheFirst =
    ": each node reads the CONFIG.RA of its own folder, and RemoteAccess 2.x keeps one for all "
    "nodes in its system folder: set TANDEM_RA to that folder and remove the copies";

// Each board's name becomes part of a test name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Boards, RemoteAccessCheckTest,
    ::testing::Values(
        RaBoard{"NoRemoteAccessFiles", [](const TempDrive&) {}, std::nullopt, {}},
        RaBoard{"OneNodeOfTheFirstLayout",
                [](const TempDrive& d) { firstLayout(d, "RA"); },
                std::nullopt,
                {"\\RA" + FirstNote}},
        RaBoard{"NodesOfTheFirstLayoutWithTheirOwnPorts",
                [](const TempDrive& d) {
                  firstLayout(d, "RA1");
                  firstLayout(d, "RA2");
                  // Read by nobody beside 1.x's CONFIG.RA.
                  d.write("RA1/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
                  ConfigRa config = testing::sampleConfig();
                  // The port is the only change, and it must not be the sample's own: with equal
                  // copies the third line would not come. Because 1.x keeps the port in this file,
                  // the difference is a note and problems stays 0.
                  config.ComPort = 2;
                  d.write("RA2/CONFIG.RA", testing::configRaBytes(config));
                },
                std::nullopt,
                {"\\RA1" + FirstNote, "\\RA2" + FirstNote,
                 "\\RA2\\CONFIG.RA: note: differs from \\RA1\\CONFIG.RA" + DiffersFromTheFirst +
                     " (RemoteAccess 1.x keeps a node's COM port in it, so copies may differ on "
                     "purpose)"}},
        RaBoard{"SystemFolderOfTheSecondLayout",
                secondLayout,
                "C:\\RA2\\",
                {SecondNotes[0], SecondNotes[1], SecondNotes[2]}},
        // Without TANDEM_RA the nodes under the system folder are not looked for.
        RaBoard{"SystemFolderWithoutTheSetting", secondLayout, std::nullopt, {SecondNotes[0]}},
        RaBoard{"StaleCopyOfTheSystemFoldersConfig",
                [](const TempDrive& d) {
                  secondLayout(d);
                  ConfigRa config = testing::sampleConfig();
                  config.SysopName = "Old Sysop";
                  // This copy differs from the system folder's in the sysop's name alone, which is
                  // enough for the one problem of this case.
                  d.write("RA2/NODE2/CONFIG.RA", testing::configRaV2Bytes(config));
                  // An equal copy brings no finding of its own. It shows only in NODE1's note,
                  // where CONFIG.RA loses its "of \RA2 (TANDEM_RA)".
                  d.write("RA2/NODE1/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
                },
                "\\RA2",
                {SecondNotes[0],
                 "\\RA2\\NODE1: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA and "
                 "MODEM.RA",
                 "\\RA2\\NODE2: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA and "
                 "MODEM.RA of \\RA2 (TANDEM_RA)",
                 "\\RA2\\NODE2\\CONFIG.RA: differs from \\RA2\\CONFIG.RA, the system folder's "
                 "(TANDEM_RA): a door call in \\RA2\\NODE2 reads this copy; remove it, so that "
                 "the node reads the system folder's, or copy that one over it"},
                1},
        RaBoard{"CopiesOfTheSecondLayoutThatDiffer",
                [](const TempDrive& d) {
                  for (const char* node : {"RA1", "RA2"}) {
                    d.makeDirectory(node);
                    d.write(std::string(node) + "/EXITINFO.BBS",
                            testing::exitInfoV2Bytes(testing::sampleCaller()));
                    d.write(std::string(node) + "/MODEM.RA",
                            testing::modemRaBytes(testing::sampleModem()));
                  }
                  ConfigRa config = testing::sampleConfig();
                  d.write("RA1/CONFIG.RA", testing::configRaV2Bytes(config));
                  // Changed after RA1's copy is written, so only RA2's has it. Both files are
                  // 2.x's, which keeps the port in MODEM.RA, so no port can excuse the difference
                  // and it counts as a problem.
                  config.PageEnd.at(6) = "23:00";
                  d.write("RA2/CONFIG.RA", testing::configRaV2Bytes(config));
                },
                std::nullopt,
                {"\\RA1: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA and MODEM.RA",
                 "\\RA2: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA and MODEM.RA",
                 "\\RA2\\CONFIG.RA: differs from \\RA1\\CONFIG.RA" + DiffersFromTheFirst},
                1},
        RaBoard{"SizesOfNoLayout",
                [](const TempDrive& d) {
                  d.makeDirectory("RA");
                  // Each size misses the known ones: 2400 is above 2363, 5000 lies between 3186
                  // and 6331, and 1000 is below 1287. With no file recognised, the folder gets no
                  // note of its version, only the three problems.
                  d.write("RA/EXITINFO.BBS", Bytes(2400, 0));
                  d.write("RA/CONFIG.RA", Bytes(5000, 0));
                  d.write("RA/MODEM.RA", Bytes(1000, 0));
                },
                std::nullopt,
                {"\\RA\\EXITINFO.BBS: 2400 bytes, a size of no EXITINFO.BBS known here: "
                 "RemoteAccess 1.x (and QuickBBS) writes 476 to 2362 bytes, 2.00 to 2.5x 2363; "
                 "2.60 and later changed the file, and their layout is not known here: handoff "
                 "refuses it (exit code 10)",
                 "\\RA\\CONFIG.RA: 5000 bytes, a size of no CONFIG.RA known here: RemoteAccess "
                 "1.x's is 3186 bytes, 2.00 to 2.5x's 6331; 2.60 and later changed the file, and "
                 "their layout is not known here: handoff refuses it (exit code 20), and "
                 "seedconf (exit code 10)",
                 "\\RA\\MODEM.RA: 1000 bytes, a size of no MODEM.RA known here: RemoteAccess "
                 "2.x's is 1287 bytes: handoff and seedconf do not read it, and write no port"},
                3},
        RaBoard{"ShortExitInfoAndMixedVersions",
                [](const TempDrive& d) {
                  d.makeDirectory("RA");
                  // Below 476 bytes the file is reported as too short, yet still counted as 1.x's
                  // in the note on mixed versions. That mixture is itself only a note, which
                  // leaves one problem.
                  d.write("RA/EXITINFO.BBS", Bytes(100, 0));
                  d.write("RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
                  d.write("RA/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
                },
                std::nullopt,
                {"\\RA\\EXITINFO.BBS: 100 bytes, fewer than the 476 of RemoteAccess 1.x's record: "
                 "a door call here ends with Runtime error 100",
                 "\\RA: note: RemoteAccess files of two versions: EXITINFO.BBS of RemoteAccess "
                 "1.x, CONFIG.RA of RemoteAccess 2.x and MODEM.RA of RemoteAccess 2.x"},
                1},
        RaBoard{"DoorCallFolderWithoutConfigOrModem",
                [](const TempDrive& d) {
                  d.makeDirectory("RA1");
                  // With no CONFIG.RA the door call ends before a port matters, so RA1 is expected
                  // to bring one problem and no second one for its missing MODEM.RA.
                  d.write("RA1/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
                  d.makeDirectory("RA2");
                  d.write("RA2/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
                  d.write("RA2/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
                },
                std::nullopt,
                {"\\RA1: EXITINFO.BBS, and no CONFIG.RA here: a door call here ends with exit "
                 "code 20",
                 "\\RA1: note: RemoteAccess 2.x's files: EXITINFO.BBS",
                 "\\RA2: CONFIG.RA is RemoteAccess 2.x's, which keeps the COM port in MODEM.RA, "
                 "and no MODEM.RA is here: a door call here writes PCBOARD.SYS with no port",
                 "\\RA2: note: RemoteAccess 2.x's files: EXITINFO.BBS and CONFIG.RA"},
                2},
        RaBoard{"SystemFolderWithoutConfig",
                [](const TempDrive& d) {
                  d.makeDirectory("RA1");
                  d.write("RA1/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
                  // The empty folder gets no line of its own, but the problem names it as the
                  // second place searched.
                  d.makeDirectory("RASYS");
                },
                "\\RASYS",
                {"\\RA1: EXITINFO.BBS, and no CONFIG.RA here or in \\RASYS (TANDEM_RA): a door "
                 "call here ends with exit code 20",
                 "\\RA1: note: RemoteAccess 1.x's files: EXITINFO.BBS"},
                1},
        // A system folder below the root is found through the setting alone.
        RaBoard{"SystemFolderBelowTheRoot",
                [](const TempDrive& d) {
                  d.makeDirectory("BBS/RA/NODE1");
                  // The system folder has no MODEM.RA, and that is no problem here: it holds no
                  // EXITINFO.BBS, and NODE1, which does, has a MODEM.RA of its own.
                  d.write("BBS/RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
                  d.write("BBS/RA/NODE1/EXITINFO.BBS",
                          testing::exitInfoV2Bytes(testing::sampleCaller()));
                  d.write("BBS/RA/NODE1/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
                },
                "C:\\BBS\\RA",
                {"\\BBS\\RA: note: RemoteAccess 2.x's files: CONFIG.RA",
                 "\\BBS\\RA\\NODE1: note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA of "
                 "\\BBS\\RA (TANDEM_RA) and MODEM.RA"}},
        // A copy of a size no layout has is named for its size alone, and copies of two versions
        // differ as 1.x's may: a note. A system folder without a CONFIG.RA of its own compares
        // the copies with the first.
        RaBoard{"CopiesOfNoLayoutAndOfTwoVersions",
                [](const TempDrive& d) {
                  firstLayout(d, "RA1");
                  d.makeDirectory("RA2");
                  // Without an EXITINFO.BBS no door call starts here, so the missing MODEM.RA goes
                  // unreported, unlike in DoorCallFolderWithoutConfigOrModem.
                  d.write("RA2/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
                  d.makeDirectory("RA3");
                  d.write("RA3/CONFIG.RA", Bytes(5000, 0));
                  // The folder has to exist, or the check would report that TANDEM_RA names no
                  // such folder, as in the last case.
                  d.makeDirectory("RASYS");
                },
                "\\RASYS",
                {"\\RA1" + FirstNote, "\\RA2: note: RemoteAccess 2.x's files: CONFIG.RA",
                 "\\RA3\\CONFIG.RA: 5000 bytes, a size of no CONFIG.RA known here: RemoteAccess "
                 "1.x's is 3186 bytes, 2.00 to 2.5x's 6331; 2.60 and later changed the file, and "
                 "their layout is not known here: handoff refuses it (exit code 20), and seedconf "
                 "(exit code 10)",
                 "\\RA2\\CONFIG.RA: note: differs from \\RA1\\CONFIG.RA" + DiffersFromTheFirst +
                     " (RemoteAccess 1.x keeps a node's COM port in it, so copies may differ on "
                     "purpose)"},
                1},
        RaBoard{"SettingOfNoFolder",
                [](const TempDrive& d) { firstLayout(d, "RA"); },
                "RA",
                {"TANDEM_RA: is RA, which names no folder from the drive's root: handoff and "
                 "seedconf refuse to run (exit code 41); give it a DOS path such as C:\\RA",
                 "\\RA" + FirstNote},
                1},
        RaBoard{"SettingOfAFolderNotThere",
                [](const TempDrive& d) { firstLayout(d, "RA"); },
                "C:\\BBS\\RA",
                {"\\BBS\\RA: no such folder, which TANDEM_RA names: door calls and the set-up find "
                 "no CONFIG.RA or MODEM.RA there",
                 "\\RA" + FirstNote},
                1}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::tool
