// The whole board as ProDoor finds it, against boards laid out with the programs' own writers: a
// board set up right in each way a sysop may lay out its nodes, and one board per finding, each
// with its line.
#include "tandem/check/setup_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "board_fixture.h"
#include "common/pcboard_sys.h"
#include "support/faulty_file_system.h"
#include "tandem/board/board.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// The board examined as tandem check examines it: under the board lock, which the drive is then
// asked for once more.
BoardReport reportOn(dos::FileSystem& files, const CheckOptions& options = {}) {
  // The lock's own messages go into a buffer that nobody reads, so these tests see only the
  // report.
  dos::CapturedOutput output;
  dos::Console console(output);
  // The lock is a local object and lives until the function returns, so examineBoard runs while
  // the board is still locked. Its outcome is handed on because the report tells from it whether
  // the drive keeps locks.
  dos::BoardLock lock(files, console);
  const dos::BoardLock::Outcome locked = lock.acquire("\\PRODOOR\\USERS", false);
  return examineBoard(files, options, locked);
}

// Gives the findings' texts in the order the report holds them, so a comparison checks their order
// as well. The expectation on unreadable is not fatal: a report that fails it still yields its
// lines, and the test then shows those too.
std::vector<std::string> linesOf(const BoardReport& report) {
  EXPECT_FALSE(report.unreadable);
  std::vector<std::string> lines;
  for (const Finding& finding : report.findings) {
    lines.push_back(finding.text);
  }
  return lines;
}

// PCBOARD.DAT's lines, to change one and put them back with their CR LF.
std::vector<std::string> linesOfFile(const Bytes& bytes) {
  // Expects each line to end in CR LF, the last one included, because the loop steps two bytes
  // past the pair it has just found. No empty line follows the last pair: the loop stops once the
  // position reaches the end of the text.
  std::vector<std::string> lines;
  const std::string text = testing::textOf(bytes);
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find("\r\n", at);
    // The second argument of substr is a length, so the CR LF stays out of the line. With
    // "A\r\nB\r\n" the first round takes 1 byte at 0 and moves to 3, and the second takes "B" and
    // moves to 6, the end.
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Puts the line end after the last line as well, which makes this the exact inverse of linesOfFile
// with the default end. An end of "\n" gives the same lines as a Unix editor would save them.
std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += end;
  }
  return text;
}

// PCBOARD.DAT of a plain set-up (or of a node) with file line n (counted from the header as 1)
// reading value.
std::string pcboardDatWith(std::size_t n, const std::string& value,
                           std::optional<int> node = std::nullopt) {
  // Starts from the lines the set-up itself writes, so the changed line is the one thing that can
  // raise a finding. Without a node the text is that of a board with no network, with one it is
  // that node's own.
  std::vector<std::string> lines = linesOfFile(testing::setupFiles(node).pcboardDat);
  lines.at(n - 1) = value;
  return joined(lines);
}

// A node folder as HANDOFF and SEEDCONF leave it: PCBOARD.SYS, and PCBOARD.DAT when given.
void layOutNode(const TempDrive& drive, const std::string& folder,
                std::optional<std::string> pcboardDat) {
  drive.makeDirectory(folder);
  // A record of 128 blanks stands for a node that has no caller. It names no node number, and the
  // clean boards show that it raises no finding beside any of the nodes they lay out.
  drive.write(folder + "/PCBOARD.SYS", Bytes(128, ' '));
  // Without a text no PCBOARD.DAT is written, but one that is already there stays. When a text is
  // given it replaces the old one, which is how \PRODOOR itself is turned into a node.
  if (pcboardDat) {
    drive.write(folder + "/PCBOARD.DAT", *pcboardDat);
  }
}

std::string nodeDat(int node) {
  return testing::textOf(testing::setupFiles(node).pcboardDat);
}

// Two nodes in folders of their own, as SEEDCONF and HANDOFF set them up with TANDEM_NODE and
// TANDEM_PCBOARD_SYS; \PRODOOR keeps the PCBOARD.DAT of the board before it grew nodes.
void twoNodes(const TempDrive& drive) {
  // Needs testing::writeWholeBoard to have run before it, for both files point to the users,
  // conferences and lists in \PRODOOR. That folder's plain PCBOARD.DAT stays, yet the check does
  // not count \PRODOOR as a node, since it has no PCBOARD.SYS and runs no network.
  layOutNode(drive, "NODE1", nodeDat(1));
  layOutNode(drive, "NODE2", nodeDat(2));
}

// PCBOARD.SYS as a door call leaves it for a caller, with offset 111 holding nodeByte.
Bytes callersPcboardSys(std::uint8_t nodeByte) {
  PcbSys sys;
  sys.FullName = "ANN ARCHER";
  sys.FirstName = "ANN";
  sys.RecordNumber = 2;
  // The byte is stored as a raw number, so 1 and '1' differ: 1 means node 1, while '1' is the
  // character a handoff without TANDEM_NODE leaves and means no node. Tests pass one or the other
  // on purpose.
  sys.NodeNumber = static_cast<char>(nodeByte);
  Bytes bytes(PcbSysRecordSize);
  // A span of fixed extent takes the size on trust, so the vector must be made with exactly
  // PcbSysRecordSize bytes before its data is handed over.
  encodePcbSys(sys, std::span<std::uint8_t, PcbSysRecordSize>(bytes.data(), PcbSysRecordSize));
  return bytes;
}

// Options as if the sysop had named these node folders to tandem check. The spellings are passed
// on untouched, so a test can hand in lower case, forward slashes or no path at all.
CheckOptions named(std::vector<std::string> folders) {
  CheckOptions options;
  options.nodeFolders = std::move(folders);
  return options;
}

// Options as if TANDEM_PCBOARD_SYS held this path. It names the PCBOARD.SYS file and not its
// folder, and the check takes the folder from it.
CheckOptions withSetting(std::string pcboardSys) {
  CheckOptions options;
  options.pcboardSys = std::move(pcboardSys);
  return options;
}

// One case of a board that must check clean. The lay-out runs on top of a whole board that is
// already written, so it has to add or replace only what makes its case special.
struct Board {
  // Becomes part of the test's name in GoogleTest, so it may hold only letters, digits and
  // underscores and must be unique within its instantiation.
  const char* name;
  std::function<void(const TempDrive&)> layOut;
  CheckOptions options = {};
  // The node folders the report must give, in its order and in its upper-case spelling. The
  // default fits a board that runs ProDoor in \PRODOOR alone.
  std::vector<std::string> nodes = {"\\PRODOOR"};
};

// GoogleTest finds this by argument-dependent lookup and so prints the case's name in its
// messages. It must stay in the namespace of Board, or the lookup misses it and the object's raw
// bytes are printed instead.
void PrintTo(const Board& board, std::ostream* out) {
  *out << board.name;
}

// Holds no state: a case's data comes from its parameter, and each run writes its board to a drive
// of its own. Two tables below feed the same test.
class CleanBoardTest : public ::testing::TestWithParam<Board> {};

// Checks more than the absence of problems: the nodes found, the lock and the number of users must
// be right too, so a check that skipped the board could not pass.
TEST_P(CleanBoardTest, ChecksClean) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  // Comes after the whole board is written, because most lay-outs replace or remove files of it.
  GetParam().layOut(drive);
  dos::HostFileSystem files = drive.fileSystem();
  const BoardReport report = reportOn(files, GetParam().options);
  // A note, which is no problem: every board whose DLPATH.LST lists a folder gets it.
  EXPECT_EQ(linesOf(report), std::vector<std::string>{testing::DlpathNote});
  // The one expected line is a note, and notes are left out of this count, so a clean board has 0
  // problems although its list of findings is not empty.
  EXPECT_EQ(report.problems(), 0U);
  EXPECT_EQ(report.nodes, GetParam().nodes);
  EXPECT_TRUE(report.locksKept);
  EXPECT_EQ(report.usersRecords, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CleanBoardTest,
    ::testing::Values(Board{"OneNodeBeforeItsFirstCall", [](const TempDrive&) {}},
                      Board{"OneNodeAfterACall",
                            [](const TempDrive& d) {
                              // A blank record beside the plain PCBOARD.DAT: \PRODOOR now has both
                              // files but is still the one node, and the blanks at offset 111 are
                              // not held against its set-up.
                              d.write("PRODOOR/PCBOARD.SYS", Bytes(128, ' '));
                            }},
                      Board{"TwoNodesInFoldersOfTheirOwn", twoNodes, {}, {"\\NODE1", "\\NODE2"}},
                      Board{"NodeOneInProdoorAndNodeTwoBeside",
                            [](const TempDrive& d) {
                              // Replaces the plain PCBOARD.DAT in \PRODOOR with that of node 1. If
                              // the plain one stayed, \PRODOOR would run without a network while
                              // node 2 runs beside it.
                              layOutNode(d, "PRODOOR", nodeDat(1));
                              // The folder is made in lower case on the host, and the report must
                              // still call it \NODE2, the way DOS would show it.
                              layOutNode(d, "node2", nodeDat(2));
                            },
                            {},
                            {"\\PRODOOR", "\\NODE2"}},
                      Board{"NodesNamedDeeperDown",
                            [](const TempDrive& d) {
                              // These folders lie one level below the root, so they are named in
                              // the options. The names come in mixed spellings and in the order 7,
                              // 3; the report gives them as DOS paths and in sorted order, with
                              // \BBS\NODE3 first.
                              layOutNode(d, "BBS/NODE7", nodeDat(7));
                              layOutNode(d, "BBS/NODE3", nodeDat(3));
                            },
                            named({"\\bbs\\node7", "BBS/NODE3/"}),
                            {"\\BBS\\NODE3", "\\BBS\\NODE7"}},
                      Board{"NodeOfTheSettingBeforeItsFirstCall",
                            [](const TempDrive& d) {
                              layOutNode(d, "NODE1", nodeDat(1));
                              // This folder gets a PCBOARD.DAT and no PCBOARD.SYS, as before the
                              // node's first door call. The setting names a file that does not
                              // exist yet, and that alone must not be a finding, since its folder
                              // is there.
                              d.makeDirectory("BBS/NODE2");
                              d.write("BBS/NODE2/PCBOARD.DAT", nodeDat(2));
                            },
                            withSetting("\\BBS\\NODE2\\PCBOARD.SYS"),
                            {"\\BBS\\NODE2", "\\NODE1"}},
                      Board{"PathsWithADriveLetterAndInLowerCase",
                            [](const TempDrive& d) {
                              std::vector<std::string> lines =
                                  linesOfFile(testing::setupFiles().pcboardDat);
                              lines[28] = "c:\\prodoor\\users";
                              lines[29] = "C:\\PRODOOR\\MAIN\\..\\CALLER";
                              lines[30] = "\\prodoor\\.\\cnames  ";
                              lines[27] = "\\";
                              d.write("PRODOOR/PCBOARD.DAT", joined(lines));
                            }}),
    [](const auto& param) { return std::string(param.param.name); });

// The node files as door calls leave them, \PRODOOR as node 1 before any call, and lists that
// stand without their sources or as old as them.
std::string sourceOf(const std::string& list) {
  // Knows two lists, DIR.LST and BLT.LST. Anything that is not DIR.LST is taken for BLT.LST, so a
  // third list would need a case of its own here.
  return list == "DIR.LST" ? "DIRLST.BBS" : "BLTLST.BBS";
}

// A second table for CleanBoardTest, kept as an array and handed over with ValuesIn. Its boards
// turn on details of single files, where the table above turns on how the node folders are laid
// out.
const Board NodeFileBoards[] = {
    {"ProdoorAndNodeTwoBeforeCalls",
     [](const TempDrive& d) {
       // With a network in its PCBOARD.DAT, \PRODOOR counts as a node even without a PCBOARD.SYS.
       // Node 2 is found the same way, by its PCBOARD.DAT alone, so neither folder needs a first
       // call to be seen.
       d.write("PRODOOR/PCBOARD.DAT", nodeDat(1));
       d.makeDirectory("NODE2");
       d.write("NODE2/PCBOARD.DAT", nodeDat(2));
     },
     {},
     {"\\PRODOOR", "\\NODE2"}},
    {"NodesWithCallers",
     [](const TempDrive& d) {
       twoNodes(d);
       d.write("NODE1/PCBOARD.SYS", callersPcboardSys(1));
       d.write("NODE2/PCBOARD.SYS", callersPcboardSys(2));
     },
     {},
     {"\\NODE1", "\\NODE2"}},
    {"OneNodeWithACaller",
     [](const TempDrive& d) { d.write("PRODOOR/PCBOARD.SYS", callersPcboardSys('1')); }},
    {"ListsWithoutTheirSources",
     [](const TempDrive& d) {
       // With no source beside it a list has nothing to be compared with, neither records nor age,
       // so both lists pass as they stand.
       d.remove("PRODOOR/MAIN/DIRLST.BBS");
       d.remove("PRODOOR/MAIN/BLTLST.BBS");
       // A folder of the source's name is no source either. The file has to be removed first,
       // because the name can be taken only once.
       d.makeDirectory("PRODOOR/MAIN/BLTLST.BBS");
     }},
    {"ListsAsOldAsTheirSources",
     [](const TempDrive& d) {
       for (const std::string list : {"DIR.LST", "BLT.LST"}) {
         // Gives each list the very time of its source. Only a list that is strictly older is a
         // finding, so a tie passes, as happens when both files are written within one tick of the
         // clock.
         std::filesystem::last_write_time(
             d.path("PRODOOR/MAIN/" + list),
             std::filesystem::last_write_time(d.path("PRODOOR/MAIN/" + sourceOf(list))));
       }
     }},
};

// Runs the same test body as the Boards instantiation. Its own prefix, NodeFiles, keeps the names
// of the two tables apart.
INSTANTIATE_TEST_SUITE_P(NodeFiles, CleanBoardTest, ::testing::ValuesIn(NodeFileBoards),
                         [](const auto& param) { return std::string(param.param.name); });

// One case of a board with something wrong. The damage is done to a whole board that is otherwise
// in order, so whatever the report says beyond the expected lines is a finding raised in error.
struct Fault {
  const char* name;
  std::function<void(const TempDrive&)> damage;
  // The complete list of expected lines in the report's order, without the note on DLPATH.LST. An
  // empty list says that the damage must raise no finding at all.
  std::vector<std::string> lines;
  CheckOptions options = {};
};

// Serves the same end as the printer of Board: a failing case is shown by its name.
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.name;
}

// Stateless like CleanBoardTest. The fault under test, the options and the expected lines all
// travel in the parameter.
class SetupFindingTest : public ::testing::TestWithParam<Fault> {};

TEST_P(SetupFindingTest, EachFindingIsNamedOnItsLine) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  GetParam().damage(drive);
  dos::HostFileSystem files = drive.fileSystem();
  // Without the note of DLPATH.LST, which the clean boards show and the board of each finding
  // may or may not reach.
  std::vector<std::string> lines = linesOf(reportOn(files, GetParam().options));
  // Takes the note out wherever it stands and does nothing when it is not there, so the cases need
  // not say whether their board gets as far as DLPATH.LST.
  std::erase(lines, testing::DlpathNote);
  EXPECT_EQ(lines, GetParam().lines);
}

// Takes the bytes by value, so the caller's own stay as they are, and lengthens the copy with
// blanks. An extra that is no multiple of the record's length leaves a torn record at the end.
Bytes withTail(Bytes bytes, std::size_t extra) {
  bytes.resize(bytes.size() + extra, ' ');
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SetupFindingTest,
    ::testing::Values(
        Fault{"PcboardDatMissing",
              [](const TempDrive& d) { d.remove("PRODOOR/PCBOARD.DAT"); },
              {"\\PRODOOR\\PCBOARD.DAT: missing: run seedconf"}},
        Fault{"PcboardDatIsAFolder",
              [](const TempDrive& d) {
                // The file must go before a folder can take its name. Opening a folder as a file
                // fails with access denied, so the line differs from that of a PCBOARD.DAT which
                // is not there.
                d.remove("PRODOOR/PCBOARD.DAT");
                d.makeDirectory("PRODOOR/PCBOARD.DAT");
              },
              {"\\PRODOOR\\PCBOARD.DAT: cannot be read (access denied)"}},
        Fault{"HeaderOfAnotherVersion",
              [](const TempDrive& d) {
                d.write("PRODOOR/PCBOARD.DAT",
                        pcboardDatWith(1, "*** PCBoard Version 15.0 data file ***"));
              },
              {"\\PRODOOR\\PCBOARD.DAT line 1: reads \"*** PCBoard Version 15.0 data file ***\", "
               "not \"*** PCBoard Version 14.0 data file ***\""}},
        Fault{"PcboardDatTorn",
              [](const TempDrive& d) {
                Bytes bytes = testing::setupFiles().pcboardDat;
                const std::string text = testing::textOf(bytes);
                std::size_t at = 0;
                for (int line = 0; line < 93; ++line) {
                  at = text.find("\r\n", at) + 2;
                }
                bytes.resize(at + 3);  // 93 lines and "My " of the board's name
                d.write("PRODOOR/PCBOARD.DAT", bytes);
              },
              {"\\PRODOOR\\PCBOARD.DAT: has 94 lines, not 150: ProDoor finds each setting by its "
               "line number"}},
        Fault{"PcboardDatEndedByCtrlZ",
              [](const TempDrive& d) {
                d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(96, "\x1a.ZIP"));
              },
              {"\\PRODOOR\\PCBOARD.DAT: has 95 lines, not 150: ProDoor finds each setting by its "
               "line number"}},
        Fault{"PcboardDatWithUnixLineEnds",
              [](const TempDrive& d) {
                // Without a single CR the whole file reads as one line, so the count is 1. The
                // finding then gives the line ends as the cause instead of advising on lines that
                // were never lost.
                d.write("PRODOOR/PCBOARD.DAT",
                        joined(linesOfFile(testing::setupFiles().pcboardDat), "\n"));
              },
              {"\\PRODOOR\\PCBOARD.DAT: has 1 line, not 150: its lines end with LF alone, where "
               "DOS needs CR LF"}},
        Fault{"FolderNotOnTheDrive",
              [](const TempDrive& d) {
                // The folder is misspelled and does not exist. The finding quotes the value as the
                // file holds it, with its closing backslash.
                d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(28, "\\PRODUR\\"));
              },
              {"\\PRODOOR\\PCBOARD.DAT line 28: \"\\PRODUR\\\" is not a folder on the drive"}},
        Fault{"AnotherBoardsUsers",
              [](const TempDrive& d) {
                d.makeDirectory("OLDBBS");
                // The other users file really exists and holds a user, so the finding can only
                // come from its being another file than this board's, not from a path that leads
                // nowhere.
                d.write("OLDBBS/USERS", testing::usersFile({"ANN ARCHER"}));
                d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(29, "\\OLDBBS\\USERS"));
              },
              {"\\PRODOOR\\PCBOARD.DAT line 29: names \"\\OLDBBS\\USERS\", not this board's "
               "\\PRODOOR\\USERS: ProDoor here would not see the users handoff writes"}},
        Fault{"CallerLogInNoFolder",
              [](const TempDrive& d) {
                // The log file itself need not exist, since ProDoor writes it, but its folder
                // must. \LOGS is never made here, and that is what the line says.
                d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(30, "\\LOGS\\CALLER"));
              },
              {"\\PRODOOR\\PCBOARD.DAT line 30: the folder of \"\\LOGS\\CALLER\", where ProDoor "
               "writes its caller log, is not on the drive"}},
        Fault{"CallerLogIsAFolder",
              [](const TempDrive& d) { d.makeDirectory("PRODOOR/CALLER"); },
              {"\\PRODOOR\\PCBOARD.DAT line 30: \\PRODOOR\\CALLER, where ProDoor writes its "
               "caller log, is a folder"}},
        Fault{"NodesCallerLogIsAFolder",
              [](const TempDrive& d) {
                twoNodes(d);
                d.makeDirectory("PRODOOR/CALLER2");
              },
              {"\\NODE2\\PCBOARD.DAT line 30: \\PRODOOR\\CALLER2, where ProDoor writes its "
               "caller log, is a folder"}},
        Fault{"CnamesNotOnTheDrive",
              [](const TempDrive& d) { d.remove("PRODOOR/CNAMES"); },
              {"\\PRODOOR\\PCBOARD.DAT line 31: \"\\PRODOOR\\CNAMES\" is not on the drive: run "
               "seedconf"}},
        Fault{"CnamesOfTwoConferences",
              [](const TempDrive& d) {
                const Bytes one = testing::setupFiles().cnames;
                Bytes two = one;
                // Appends from the separate copy, because a vector may not insert a range of its
                // own elements. The result is twice 33 lines, the 66 the finding speaks of.
                two.insert(two.end(), one.begin(), one.end());
                d.write("PRODOOR/CNAMES", two);
              },
              {"\\PRODOOR\\CNAMES: has 66 lines, not 33: ProDoor finds each path by its line "
               "number"}},
        Fault{"DirLstMissing",
              [](const TempDrive& d) { d.remove("PRODOOR/MAIN/DIR.LST"); },
              {"\\PRODOOR\\MAIN\\DIR.LST: missing: run areagen in \\PRODOOR\\MAIN"}},
        Fault{"DirLstIsAFolder",
              [](const TempDrive& d) {
                d.remove("PRODOOR/MAIN/DIR.LST");
                // A folder in the list's place gets a line of its own. It is neither called
                // missing nor met with the advice to run areagen.
                d.makeDirectory("PRODOOR/MAIN/DIR.LST");
              },
              {"\\PRODOOR\\MAIN\\DIR.LST: is a folder, where ProDoor reads a list"}},
        Fault{"ListsAndPcboardDatThatArePipes",
              [](const TempDrive& d) {
                for (const char* file :
                     {"PRODOOR/MAIN/DIR.LST", "PRODOOR/MAIN/BLT.LST", "PRODOOR/PCBOARD.DAT"}) {
                  d.remove(file);
                  // A plain open of a pipe for reading waits until someone writes to it, so a
                  // check that opened these like files would hang here and not just fail. The
                  // assertion leaves only this lambda, which is why the lambda has to return void.
                  ASSERT_EQ(::mkfifo(d.path(file).c_str(), 0666), 0);
                }
              },
              {"\\PRODOOR\\PCBOARD.DAT: cannot be read (access denied)",
               "\\PRODOOR\\MAIN\\BLT.LST: is no file, where ProDoor reads a list",
               "\\PRODOOR\\MAIN\\DIR.LST: is no file, where ProDoor reads a list"}},
        Fault{"DirLstTorn",
              [](const TempDrive& d) {
                // Two whole records are 192 bytes, and 40 more make 232. So the file ends 40 bytes
                // into record 3, although the two areas it should hold are intact.
                d.write("PRODOOR/MAIN/DIR.LST", withTail(testing::dirLstFile(2), 40));
              },
              {"\\PRODOOR\\MAIN\\DIR.LST: a torn last record: the file ends 40 bytes into record "
               "3 of 96: run areagen in \\PRODOOR\\MAIN"}},
        Fault{"DirLstRecordsNotClosed",
              [](const TempDrive& d) {
                Bytes bytes = testing::dirLstFile(3);
                // Records are 96 bytes, so index 2 * 96 - 1 = 191 is the last byte of record 2,
                // and 3 * 96 - 1 = 287 that of record 3. Neither is 01h now. One line covers both:
                // it names the first and counts 2 in all.
                bytes[2 * 96 - 1] = ' ';
                bytes[3 * 96 - 1] = 0;
                d.write("PRODOOR/MAIN/DIR.LST", bytes);
              },
              {"\\PRODOOR\\MAIN\\DIR.LST record 2: does not end with the byte 01h that closes "
               "every record (2 records in all): run areagen in \\PRODOOR\\MAIN"}},
        Fault{"DirLstOlderThanItsList",
              [](const TempDrive& d) {
                // Only the time changes. The records still match DIRLST.BBS, so the finding rests
                // on age alone.
                testing::setAge(d, "PRODOOR/MAIN/DIR.LST", std::chrono::minutes(120));
              },
              {"\\PRODOOR\\MAIN\\DIR.LST: older than DIRLST.BBS beside it: run areagen in "
               "\\PRODOOR\\MAIN"}},
        Fault{"DirListBbsSavedWithLineFeeds",
              [](const TempDrive& d) {
                // No CR anywhere, so the END at the bottom is no line of its own. The line ends
                // are still the single finding: the list is not also said to lack its END line,
                // nor DIR.LST to be older than it.
                d.write("PRODOOR/MAIN/DIRLST.BBS",
                        "Area 1\nFiles\n\\FILES\\AREA1\nArea 2\nFiles\n\\FILES\\AREA2\nEND\n");
              },
              {"\\PRODOOR\\MAIN\\DIRLST.BBS line 1: ends with LF alone, where DOS needs CR LF: "
               "AREAGEN reads it and the lines after it as one line; mend the line ends (sed -i "
               "'s/\\r*$/\\r/' 'DIRLST.BBS' in that folder) and run areagen in \\PRODOOR\\MAIN"}},
        Fault{"DirListBbsWithoutEndLine",
              [](const TempDrive& d) {
                // AREAGEN leaves DIR.LST as it was, which is then neither held against the list
                // nor called older than it.
                d.write("PRODOOR/MAIN/DIRLST.BBS", "Area 1\r\nFiles\r\n\\FILES\\AREA1\r\n");
                testing::setAge(d, "PRODOOR/MAIN/DIR.LST", std::chrono::minutes(120));
              },
              {"\\PRODOOR\\MAIN\\DIRLST.BBS: has no END line, so AREAGEN takes the list for one "
               "cut short and leaves DIR.LST as it was: end the list with a line END and run "
               "areagen in \\PRODOOR\\MAIN"}},
        Fault{"DirListBbsLinesTooLongForTheirFields",
              [](const TempDrive& d) {
                // Cut to their fields, the lines give the records DIR.LST holds.
                d.write("PRODOOR/MAIN/DIRLST.BBS", "Area 1\r\nFiles" + std::string(36, ' ') +
                                                       "\r\n\\FILES\\AREA1\r\nArea 2\r\nFiles\r\n"
                                                       "\\FILES\\AREA2" +
                                                       std::string(30, ' ') + "\r\nEND\r\n");
                testing::setAge(d, "PRODOOR/MAIN/DIRLST.BBS", std::chrono::minutes(60));
              },
              {"\\PRODOOR\\MAIN\\DIRLST.BBS line 2: 41 characters, where an area's second line "
               "(its download folder) has room for 30: AREAGEN keeps the first 30 (1 more line is "
               "too long); shorten it and run areagen in \\PRODOOR\\MAIN"}},
        Fault{"DirListBbsLinesAtAndPastTheirFields",
              [](const TempDrive& d) {
                // Lines of the field's width are whole; one character more is too long.
                const std::vector<std::string> lines = {
                    std::string(30, 'A'), std::string(30, 'B'), std::string(35, 'C'),
                    std::string(31, 'D'), std::string(31, 'E'), std::string(36, 'F')};
                std::string list;
                Bytes records;
                for (std::size_t area = 0; area < 2; ++area) {
                  DirLstRecord record;
                  record.FirstLine = lines[area * 3];
                  record.SecondLine = lines[area * 3 + 1];
                  record.ThirdLine = lines[area * 3 + 2];
                  // The lines are given to the encoder uncut, also where they are one character
                  // too long. The records it makes must equal what the check works out from the
                  // list, or a second finding would turn up.
                  const auto bytes = encodeDirLstRecord(record);
                  records.insert(records.end(), bytes.begin(), bytes.end());
                  for (std::size_t line = 0; line < 3; ++line) {
                    list += lines[area * 3 + line] + "\r\n";
                  }
                }
                d.write("PRODOOR/MAIN/DIRLST.BBS", list + "END\r\n");
                // The list was written just now, so it is made an hour older; otherwise its age
                // against DIR.LST could add a finding that is not the subject here.
                testing::setAge(d, "PRODOOR/MAIN/DIRLST.BBS", std::chrono::minutes(60));
                d.write("PRODOOR/MAIN/DIR.LST", records);
                // An area's first line names its file list, and a name without a folder is made to
                // exist in \PRODOOR. The second file carries only the first 30 of its 31
                // characters, the part that fits in the record.
                d.write("PRODOOR/" + lines[0], "");
                d.write("PRODOOR/" + lines[3].substr(0, 30), "");
              },
              {"\\PRODOOR\\MAIN\\DIRLST.BBS line 4: 31 characters, where an area's first line "
               "(its file list) has room for 30: AREAGEN keeps the first 30 (2 more lines are too "
               "long); shorten it and run areagen in \\PRODOOR\\MAIN"}},
        Fault{"BltListBbsLineOf255",
              [](const TempDrive& d) {
                // At 255 characters the length can still be told exactly, so the finding gives it.
                // The line of 30 after it just fits its entry, so no further line is counted as
                // too long.
                d.write("PRODOOR/MAIN/BLTLST.BBS", "Bulletin 1\r\n" + std::string(255, 'B') +
                                                       "\r\n" + std::string(30, 'C') +
                                                       "\r\nEND\r\n");
                testing::setAge(d, "PRODOOR/MAIN/BLTLST.BBS", std::chrono::minutes(60));
              },
              {"\\PRODOOR\\MAIN\\BLTLST.BBS line 2: 255 characters, where a bulletin line has "
               "room for 30: NEWSGEN leaves BLT.LST as it was while a line is too long; shorten it "
               "and run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltListBbsLineOver255",
              [](const TempDrive& d) {
                // A line is kept only up to 255 characters, so its true length of 300 is not known
                // to the check, which says "more than 255" instead.
                d.write("PRODOOR/MAIN/BLTLST.BBS",
                        "Bulletin 1\r\n" + std::string(300, 'B') + "\r\nEND\r\n");
                testing::setAge(d, "PRODOOR/MAIN/BLTLST.BBS", std::chrono::minutes(60));
              },
              {"\\PRODOOR\\MAIN\\BLTLST.BBS line 2: more than 255 characters, where a bulletin "
               "line has room for 30: NEWSGEN leaves BLT.LST as it was while a line is too long; "
               "shorten it and run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltListBbsWithLineFeedsAfterALongLine",
              [](const TempDrive& d) {
                // The first LF lies past what is read of the one long line.
                d.write("PRODOOR/MAIN/BLTLST.BBS", std::string(300, 'B') + "\nEND\n");
              },
              {"\\PRODOOR\\MAIN\\BLTLST.BBS line 1: ends with LF alone, where DOS needs CR LF: "
               "NEWSGEN reads it and the lines after it as one line; mend the line ends (sed -i "
               "'s/\\r*$/\\r/' 'BLTLST.BBS' in that folder) and run newsgen in \\PRODOOR\\MAIN",
               "\\PRODOOR\\MAIN\\BLTLST.BBS line 1: more than 255 characters, where a bulletin "
               "line has room for 30: NEWSGEN leaves BLT.LST as it was while a line is too long; "
               "shorten it and run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"DirLstOfMoreAreasThanItsList",
              [](const TempDrive& d) { d.write("PRODOOR/MAIN/DIR.LST", testing::dirLstFile(3)); },
              {"\\PRODOOR\\MAIN\\DIR.LST: holds 3 records, where DIRLST.BBS beside it gives 2 "
               "records: run areagen in \\PRODOOR\\MAIN"}},
        Fault{"BltListBbsLineTooLong",
              [](const TempDrive& d) {
                d.write("PRODOOR/MAIN/BLTLST.BBS",
                        "Bulletin 1\r\n" + std::string(31, 'B') + "\r\nBulletin 3\r\nEND\r\n");
                // Setting the source's time back leaves the long line as the only thing to report,
                // so BLT.LST is not called older as well.
                testing::setAge(d, "PRODOOR/MAIN/BLTLST.BBS", std::chrono::minutes(60));
              },
              {"\\PRODOOR\\MAIN\\BLTLST.BBS line 2: 31 characters, where a bulletin line has "
               "room for 30: NEWSGEN leaves BLT.LST as it was while a line is too long; shorten it "
               "and run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltListBbsWithLineFeedsFromItsSecondLine",
              [](const TempDrive& d) {
                d.write("PRODOOR/MAIN/BLTLST.BBS", "Bulletin 1\r\nBulletin 2\nEND\n");
              },
              {"\\PRODOOR\\MAIN\\BLTLST.BBS line 2: ends with LF alone, where DOS needs CR LF: "
               "NEWSGEN reads it and the lines after it as one line; mend the line ends (sed -i "
               "'s/\\r*$/\\r/' 'BLTLST.BBS' in that folder) and run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltLstEntryOfAnotherBulletin",
              [](const TempDrive& d) {
                Bytes list = testing::bltLstFile(1);
                list[9] = '9';
                d.write("PRODOOR/MAIN/BLT.LST", list);
              },
              {"\\PRODOOR\\MAIN\\BLT.LST entry 1: differs from what BLTLST.BBS beside it gives "
               "(its line 1): run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltLstTorn",
              [](const TempDrive& d) {
                // One entry is 30 bytes and the file now 31, so it ends 1 byte into entry 2. The
                // finding words this in the singular, "1 byte".
                d.write("PRODOOR/MAIN/BLT.LST", withTail(testing::bltLstFile(1), 1));
              },
              {"\\PRODOOR\\MAIN\\BLT.LST: a torn last entry: the file ends 1 byte into entry 2 "
               "of 30: run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltLstMissingAndItsListNewer",
              [](const TempDrive& d) { d.remove("PRODOOR/MAIN/BLT.LST"); },
              {"\\PRODOOR\\MAIN\\BLT.LST: missing: run newsgen in \\PRODOOR\\MAIN"}},
        Fault{"BltLstOlderThanItsList",
              [](const TempDrive& d) {
                // The entries still match their source, so it takes the age alone to raise this
                // line.
                testing::setAge(d, "PRODOOR/MAIN/BLT.LST", std::chrono::minutes(61));
              },
              {"\\PRODOOR\\MAIN\\BLT.LST: older than BLTLST.BBS beside it: run newsgen in "
               "\\PRODOOR\\MAIN"}},
        Fault{"NodeFolderWithoutPcboardDat",
              [](const TempDrive& d) {
                layOutNode(d, "NODE1", nodeDat(1));
                // The PCBOARD.SYS in this folder makes it a node all the same. So its PCBOARD.DAT
                // is asked for there, and the advice gives the setting that puts it into \NODE2
                // and not into \PRODOOR.
                layOutNode(d, "NODE2", std::nullopt);
              },
              {"\\NODE2\\PCBOARD.DAT: missing: ProDoor started in \\NODE2 finds no "
               "configuration; run seedconf with TANDEM_NODE and "
               "TANDEM_PCBOARD_SYS=\\NODE2\\PCBOARD.SYS"}},
        Fault{"NodeNamingAnotherBoardsUsers",
              [](const TempDrive& d) {
                layOutNode(d, "NODE1", nodeDat(1));
                layOutNode(d, "NODE2", pcboardDatWith(29, "\\NODE2\\USERS", 2));
                d.write("NODE2/USERS", testing::usersFile({"ANN ARCHER"}));
              },
              {"\\NODE2\\PCBOARD.DAT line 29: names \"\\NODE2\\USERS\", not this board's "
               "\\PRODOOR\\USERS: ProDoor here would not see the users handoff writes"}},
        Fault{"TwoNodesWithoutTheNetworkFlag",
              [](const TempDrive& d) {
                // The text of a board with a single node, used for both folders. Each of the two
                // files gets its own line, since each must have the network turned on, and no
                // further line complains about their numbers.
                const std::string plain = testing::textOf(testing::setupFiles().pcboardDat);
                layOutNode(d, "NODE1", plain);
                layOutNode(d, "NODE2", plain);
              },
              {"\\NODE1\\PCBOARD.DAT line 90: running a network is off, but the board has 2 "
               "nodes: their ProDoors would share one caller log and one who-is-online record",
               "\\NODE2\\PCBOARD.DAT line 90: running a network is off, but the board has 2 "
               "nodes: their ProDoors would share one caller log and one who-is-online record"}},
        Fault{"TwoNodesOfOneNumber",
              [](const TempDrive& d) {
                layOutNode(d, "NODE1", nodeDat(1));
                // The first of the two folders keeps the number unchallenged. The finding stands
                // on the second and points back to the first, so one clash gives one line.
                layOutNode(d, "NODE2", nodeDat(1));
              },
              {"\\NODE2\\PCBOARD.DAT line 91: node 1, as in \\NODE1\\PCBOARD.DAT: two nodes of "
               "one number share one caller log and one who-is-online record"}},
        Fault{"TwoNodesOfOneNumberBeforeTheFirstCaller",
              [](const TempDrive& d) {
                // With no users file there is only a note, and the check must go on from there to
                // the nodes and still find their clash.
                d.remove("PRODOOR/USERS");
                layOutNode(d, "NODE1", nodeDat(1));
                layOutNode(d, "NODE2", nodeDat(1));
              },
              {"\\PRODOOR\\USERS: note: missing, no caller yet: the first door call creates it "
               "and writes the index afresh",
               "\\NODE2\\PCBOARD.DAT line 91: node 1, as in \\NODE1\\PCBOARD.DAT: two nodes of "
               "one number share one caller log and one who-is-online record"}},
        Fault{"PcboardSysOfAnotherNode",
              [](const TempDrive& d) {
                twoNodes(d);
                d.write("NODE2/PCBOARD.SYS", callersPcboardSys(1));
              },
              {"\\NODE2\\PCBOARD.SYS: written for node 1 (offset 111), where "
               "\\NODE2\\PCBOARD.DAT beside it is node 2: the node's handoff and its set-up "
               "disagree, and its ProDoor serves the caller as node 2's; give its handoff "
               "TANDEM_NODE=2, or run seedconf there again with the node it is"}},
        Fault{"PcboardSysOfNoNodeOnANode",
              [](const TempDrive& d) {
                twoNodes(d);
                // The character '1' looks like node 1 but is not the number 1, so the check must
                // not accept it as agreement, nor read it as node 49, its value as a byte.
                d.write("NODE1/PCBOARD.SYS", callersPcboardSys('1'));
              },
              {"\\NODE1\\PCBOARD.SYS: written for no node (offset 111 holds \"1\", as handoff "
               "without TANDEM_NODE writes it), where \\NODE1\\PCBOARD.DAT beside it is node 1: "
               "the node's handoff and its set-up disagree, and its ProDoor serves the caller as "
               "node 1's; give its handoff TANDEM_NODE=1, or run seedconf there again with the "
               "node it is"}},
        Fault{"PcboardSysOfANodeOnABoardWithoutANetwork",
              [](const TempDrive& d) { d.write("PRODOOR/PCBOARD.SYS", callersPcboardSys(3)); },
              {"\\PRODOOR\\PCBOARD.SYS: written for node 3 (offset 111), where "
               "\\PRODOOR\\PCBOARD.DAT beside it runs no network: the handoff that wrote it and "
               "this folder's set-up disagree; give that node's TANDEM_PCBOARD_SYS its own folder, "
               "or this folder's handoff no TANDEM_NODE"}},
        Fault{"StrayPcboardSysInProdoor",
              [](const TempDrive& d) {
                twoNodes(d);
                // The same record is in order on a board whose one node is \PRODOOR. It is stray
                // only because both nodes have folders of their own, and neither reads a
                // PCBOARD.SYS from here.
                d.write("PRODOOR/PCBOARD.SYS", callersPcboardSys('1'));
              },
              {"\\PRODOOR\\PCBOARD.SYS: stray: a door call handed off here, but the board's "
               "nodes run ProDoor in \\NODE1 and \\NODE2, each reading its own: set "
               "TANDEM_PCBOARD_SYS in every node's door batch file to that node's PCBOARD.SYS "
               "(\\NODE1\\PCBOARD.SYS), then remove this one"}},
        Fault{"StrayPcboardSysBesideThreeNodesOneOfTheSetting",
              [](const TempDrive& d) {
                // Three nodes are all spelled out in the finding, the last joined with "and".
                // Although the setting names \NODE3, the path shown as an example is still that of
                // the first node.
                for (int node = 1; node <= 3; ++node) {
                  layOutNode(d, "NODE" + std::to_string(node), nodeDat(node));
                }
                d.write("PRODOOR/PCBOARD.SYS", callersPcboardSys('1'));
              },
              {"\\PRODOOR\\PCBOARD.SYS: stray: a door call handed off here, but the board's "
               "nodes run ProDoor in \\NODE1, \\NODE2 and \\NODE3, each reading its own: set "
               "TANDEM_PCBOARD_SYS in every node's door batch file to that node's PCBOARD.SYS "
               "(\\NODE1\\PCBOARD.SYS), then remove this one"},
              withSetting("\\NODE3\\PCBOARD.SYS")},
        Fault{"StrayPcboardSysInProdoorWithoutPcboardDat",
              [](const TempDrive& d) {
                // With a fourth node the line grows no further: it names the first two and gives
                // the rest as a number, here 4 - 2 = 2 more.
                for (int node = 1; node <= 4; ++node) {
                  layOutNode(d, "NODE" + std::to_string(node), nodeDat(node));
                }
                // The folder now has no PCBOARD.DAT, and that is no finding, since no node runs
                // ProDoor here. The stray record alone must not turn \PRODOOR into a node.
                d.remove("PRODOOR/PCBOARD.DAT");
                d.write("PRODOOR/PCBOARD.SYS", callersPcboardSys('1'));
              },
              {"\\PRODOOR\\PCBOARD.SYS: stray: a door call handed off here, but the board's "
               "nodes run ProDoor in \\NODE1, \\NODE2 and 2 more, each reading its own: set "
               "TANDEM_PCBOARD_SYS in every node's door batch file to that node's PCBOARD.SYS "
               "(\\NODE1\\PCBOARD.SYS), then remove this one"}},
        Fault{"UsersInTwoSpellings",
              [](const TempDrive& d) {
                // Needs a host file system that tells upper from lower case. There this is a
                // second file beside USERS; elsewhere it would simply overwrite the first.
                d.write("PRODOOR/users", testing::usersFile({"ANN ARCHER"}));
              },
              {"\\PRODOOR\\USERS: 2 names that differ in case alone, USERS and users: DOS sees "
               "one of them, and not always the one the programs here use (USERS); keep the one "
               "that holds the board and remove the other"}},
        Fault{"ListsAndNodeFolderInSeveralSpellings",
              [](const TempDrive& d) {
                twoNodes(d);
                d.makeDirectory("node2");
                d.makeDirectory("Node2");
                // The empty twins raise nothing about their contents: DIR.LST in upper case is the
                // one that is read, and it is in order. The names are listed in byte order,
                // capitals before small letters.
                d.write("PRODOOR/MAIN/dir.lst", Bytes{});
                d.write("PRODOOR/MAIN/Dir.Lst", Bytes{});
                // Two spellings of a folder that is no part of the board. They must give no line,
                // since the check looks only at names the board uses.
                d.makeDirectory("bin");
                d.makeDirectory("BIN");
              },
              {"\\NODE2: 3 names that differ in case alone, NODE2, Node2 and node2: DOS sees one "
               "of them, and not always the one the programs here use (NODE2); keep the one that "
               "holds the board and remove the others",
               "\\PRODOOR\\MAIN\\DIR.LST: 3 names that differ in case alone, DIR.LST, Dir.Lst "
               "and dir.lst: DOS sees one of them, and not always the one the programs here use "
               "(DIR.LST); keep the one that holds the board and remove the others"}},
        Fault{"NodeFilesInTwoSpellingsNoneOfThemUpperCase",
              [](const TempDrive& d) {
                twoNodes(d);
                d.write("NODE2/pcboard.sys", Bytes(128, ' '));
                // CALLER2 is node 2's caller log, and neither spelling here is all upper case. The
                // programs then take the first in byte order, Caller2, as "C" sorts before "c",
                // and the finding has to name that one.
                d.write("PRODOOR/caller2", "");
                d.write("PRODOOR/Caller2", "");
              },
              {"\\PRODOOR\\CALLER2: 2 names that differ in case alone, Caller2 and caller2: DOS "
               "sees one of them, and not always the one the programs here use (Caller2); keep the "
               "one that holds the board and remove the other",
               "\\NODE2\\PCBOARD.SYS: 2 names that differ in case alone, PCBOARD.SYS and "
               "pcboard.sys: DOS sees one of them, and not always the one the programs here use "
               "(PCBOARD.SYS); keep the one that holds the board and remove the other"}},
        Fault{"TwoNodesOfOneCallerLog",
              [](const TempDrive& d) {
                // CALLER and 125 make nine characters, one more than DOS keeps, so node 125 logs
                // to CALLER12 just as node 12 does. CALLER13 is eight characters long and
                // distinct, so node 13 stays out of it.
                layOutNode(d, "NODE12", nodeDat(12));
                layOutNode(d, "NODE125", nodeDat(125));
                layOutNode(d, "NODE13", nodeDat(13));
              },
              {"\\NODE125\\PCBOARD.DAT line 91: node 125 writes its caller log to "
               "\\PRODOOR\\CALLER12, as node 12 of \\NODE12\\PCBOARD.DAT does: DOS keeps eight "
               "characters of a name"}},
        Fault{"NodeNumberOutOfRange",
              [](const TempDrive& d) {
                layOutNode(d, "NODE1", nodeDat(1));
                // 256 is the first number past the range, for the node must fit in the one byte at
                // offset 111 of PCBOARD.SYS.
                layOutNode(d, "NODE2", pcboardDatWith(91, "256", 2));
              },
              {"\\NODE2\\PCBOARD.DAT line 91: reads \"256\", not a node number from 1 to 255"}},
        Fault{"NetworkFlagUnreadable",
              [](const TempDrive& d) { d.write("PRODOOR/PCBOARD.DAT", pcboardDatWith(90, "1")); },
              {"\\PRODOOR\\PCBOARD.DAT line 90: reads \"1\", neither \"-1\" (running a network) "
               "nor \" 0\" (a single node)"}},
        Fault{"SingleNodeRunningANetwork",
              [](const TempDrive& d) { d.write("PRODOOR/PCBOARD.DAT", nodeDat(1)); },
              {"\\PRODOOR\\PCBOARD.DAT line 90: running a network is on, but no other node was "
               "found: name the node folders to tandem check, or run seedconf without "
               "TANDEM_NODE"}},
        Fault{"NamedNodeFolderNotThere",
              [](const TempDrive&) {},
              {"\\NODE9: not a folder on the drive, so no node runs ProDoor there; without names, "
               "the check finds the nodes in \\PRODOOR"},
              named({"node9"})},
        // One board's nodes set up apart: each that differs from most of them on the board's
        // name, the sysop or a shared path is named on its line, with the command that mends it.
        Fault{"NodesDisagreeOnTheBoardsName",
              [](const TempDrive& d) {
                for (const int node : {1, 2, 3}) {
                  // The odd one out is the first node on purpose: the majority decides what the
                  // board's name is, not the order of the folders.
                  layOutNode(d, "NODE" + std::to_string(node),
                             node == 1 ? pcboardDatWith(94, "Renamed BBS", 1) : nodeDat(node));
                }
              },
              {"\\NODE1\\PCBOARD.DAT line 94: the board's name \"Renamed BBS\", where \\NODE2 "
               "and \\NODE3 have \"My BBS\": the nodes of one board must agree on it, or each "
               "node's ProDoor goes by its own; run seedconf for this node again (TANDEM_NODE=1 "
               "TANDEM_PCBOARD_SYS='\\NODE1\\PCBOARD.SYS') with the board's name"}},
        Fault{"NodesDisagreeOnTheSysopAndAPath",
              [](const TempDrive& d) {
                layOutNode(d, "NODE1", nodeDat(1));
                layOutNode(d, "NODE2", pcboardDatWith(2, "Other Sysop", 2));
                // The same file by another spelling is no disagreement.
                layOutNode(d, "NODE3", pcboardDatWith(33, "c:\\prodoor\\fsec", 3));
                // Node 4 gets no PCBOARD.SYS, and it is compared with the others all the same. The
                // new path also leads to a file that does not exist, which adds a note after the
                // two disagreements.
                std::string moved = pcboardDatWith(46, "\\LOGS\\DOWNLOAD.TXT", 4);
                d.makeDirectory("NODE4");
                d.write("NODE4/PCBOARD.DAT", moved);
              },
              {"\\NODE2\\PCBOARD.DAT line 2: the sysop \"Other Sysop\", where \\NODE1, \\NODE3 "
               "and \\NODE4 have \"Sample User\": the nodes of one board must agree on it, or "
               "each node's ProDoor goes by its own; give its CONFIG.RA the sysop's name and run "
               "seedconf for this node again (TANDEM_NODE=2 "
               "TANDEM_PCBOARD_SYS='\\NODE2\\PCBOARD.SYS')",
               "\\NODE4\\PCBOARD.DAT line 46: the path \"\\LOGS\\DOWNLOAD.TXT\", where \\NODE1, "
               "\\NODE2 and \\NODE3 have \"\\PRODOOR\\DOWNLOAD.TXT\": the nodes of one board must "
               "agree on it, or each node's ProDoor goes by its own; run seedconf for this node "
               "again (TANDEM_NODE=4 TANDEM_PCBOARD_SYS='\\NODE4\\PCBOARD.SYS'), or mend the "
               "line",
               "\\LOGS\\DOWNLOAD.TXT: note: missing: ProDoor logs downloads only into a file that "
               "is there; make it an empty file to have them logged"}},
        // Every path of the board's is compared, the first and the last of them too.
        Fault{"NodesDisagreeOnEachSharedPath",
              [](const TempDrive& d) {
                // Line number and moved path, one pair for each of nodes 1 to 4. As a node strays
                // on one line only, the five others outvote it there and a single finding per node
                // remains.
                const std::vector<std::pair<std::size_t, std::string>> moved = {
                    {24, "\\PRODOOR\\MAIN\\"}, {49, "\\PCBML.DAT"}, {50, "\\GROUP"}, {95, "\\VIEW.BAT"}};
                for (int node = 1; node <= 4; ++node) {
                  layOutNode(d, "NODE" + std::to_string(node),
                             pcboardDatWith(moved[node - 1].first, moved[node - 1].second, node));
                }
                // The same paths spelled as DOS takes them too.
                std::vector<std::string> lines = linesOfFile(testing::setupFiles(5).pcboardDat);
                // The spellings of node 5 lead to the same files as those of node 6, so node 5
                // must be counted with the majority and get no line itself.
                lines[49 - 1] = "c:\\prodoor\\pcbml.dat";
                lines[50 - 1] = "\\prodoor\\group";
                lines[95 - 1] = "C:\\PRODOOR\\.\\VIEWZIP.BAT";
                layOutNode(d, "NODE5", joined(lines));
                layOutNode(d, "NODE6", nodeDat(6));
              },
              [] {
                // Node, line, the path it holds and the path of the others, in the order the
                // findings come. The lines are put together here because they differ in these four
                // values alone.
                const std::vector<std::tuple<int, std::size_t, std::string, std::string>> lines = {
                    {1, 24, "\\PRODOOR\\MAIN\\", "\\PRODOOR\\"},
                    {2, 49, "\\PCBML.DAT", "\\PRODOOR\\PCBML.DAT"},
                    {3, 50, "\\GROUP", "\\PRODOOR\\GROUP"},
                    {4, 95, "\\VIEW.BAT", "\\PRODOOR\\VIEWZIP.BAT"}};
                std::vector<std::string> found;
                for (const auto& [node, line, held, board] : lines) {
                  std::string others;
                  for (int other = 1; other <= 6; ++other) {
                    if (other != node) {
                      // Node 6 is never one of the four that stray, so it ends the list each time
                      // and takes the "and". For node 1 this gives "\NODE2, \NODE3, \NODE4, \NODE5
                      // and \NODE6".
                      others += (others.empty() ? "" : other == 6 ? " and " : ", ") +
                                std::string("\\NODE") + std::to_string(other);
                    }
                  }
                  const std::string n = std::to_string(node);
                  found.push_back("\\NODE" + n + "\\PCBOARD.DAT line " + std::to_string(line) +
                                  ": the path \"" + held + "\", where " + others + " have \"" +
                                  board +
                                  "\": the nodes of one board must agree on it, or each node's "
                                  "ProDoor goes by its own; run seedconf for this node again "
                                  "(TANDEM_NODE=" +
                                  n + " TANDEM_PCBOARD_SYS='\\NODE" + n +
                                  "\\PCBOARD.SYS'), or mend the line");
                }
                return found;
              }()},
        // Of two nodes that disagree, the first holds the board's.
        Fault{"TwoNodesDisagree",
              [](const TempDrive& d) {
                layOutNode(d, "NODE1", nodeDat(1));
                // One against one is no majority, so the tie goes to the first folder, and only
                // \NODE2 is told to change.
                layOutNode(d, "NODE2", pcboardDatWith(94, "Other BBS", 2));
              },
              {"\\NODE2\\PCBOARD.DAT line 94: the board's name \"Other BBS\", where \\NODE1 has "
               "\"My BBS\": the nodes of one board must agree on it, or each node's ProDoor goes by "
               "its own; run seedconf for this node again (TANDEM_NODE=2 "
               "TANDEM_PCBOARD_SYS='\\NODE2\\PCBOARD.SYS') with the board's name"}},
        // One node named of several: its network says nothing wrong, and no word advises
        // turning it off.
        Fault{"OneNodeNamedOfSeveral",
              [](const TempDrive& d) {
                // All three nodes exist, but the options name just one. A network with a single
                // named node must not be reported as one that runs for nothing.
                for (const int node : {1, 2, 3}) {
                  layOutNode(d, "NODE" + std::to_string(node), nodeDat(node));
                }
              },
              {},
              named({"NODE2"})},
        // Named among the nodes the check finds: the one name is no board of one node.
        Fault{"NamedNodeFolderBesideOthers",
              [](const TempDrive& d) {
                // One name is a real node and the other is not there. The advice lists all three
                // nodes that a search without names finds, and not just the one that was named.
                for (const int node : {1, 2, 3}) {
                  layOutNode(d, "NODE" + std::to_string(node), nodeDat(node));
                }
              },
              {"\\NODE9: not a folder on the drive, so no node runs ProDoor there; without names, "
               "the check finds the nodes in \\NODE1, \\NODE2 and \\NODE3"},
              named({"NODE2", "\\NODE9"})},
        Fault{"NamedNodeFolderNoPath",
              [](const TempDrive&) {},
              {"\"..\": not a folder on the drive, so no node runs ProDoor there; without names, "
               "the check finds the nodes in \\PRODOOR",
               "\"\": not a folder on the drive, so no node runs ProDoor there; without names, the "
               "check finds the nodes in \\PRODOOR"},
              named({"..", ""})},
        Fault{"SettingInTheCurrentDirectoryNamesNoNode",
              [](const TempDrive& d) { layOutNode(d, "NODE2", nodeDat(2)); },
              {"\\NODE2\\PCBOARD.DAT line 90: running a network is on, but no other node was "
               "found: name the node folders to tandem check, or run seedconf without "
               "TANDEM_NODE"},
              withSetting("PCBOARD.SYS")},
        Fault{"SettingsNodeFolderNotThere",
              [](const TempDrive&) {},
              {"\\NODE2: not a folder on the drive, where TANDEM_PCBOARD_SYS puts PCBOARD.SYS"},
              withSetting("\\NODE2\\PCBOARD.SYS")}),
    [](const auto& param) { return std::string(param.param.name); });

// tandem check on a drive of each kind: its lines, its count and its exit code.
struct DriveCase {
  const char* name;
  // Sets up the wrapped file system before the command runs: whether the drive keeps locks, and
  // what kind of volume it says it is on.
  std::function<void(testing::FaultyFileSystem&)> drive;
  std::string output;
  // 0 when there are no problems, notes not counted, and 1 when there is at least one. The JSON
  // test below covers 2, for a board whose users cannot be read.
  int code;
};

void PrintTo(const DriveCase& driveCase, std::ostream* out) {
  *out << driveCase.name;
}

class DriveCheckTest : public ::testing::TestWithParam<DriveCase> {};

// Runs the whole command and not just the examination, so the lock, the printed lines, the closing
// count and the exit code are checked together.
TEST_P(DriveCheckTest, TheDrivesLocksAreTriedAndItsKindTold) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  dos::HostFileSystem host = drive.fileSystem();
  // Passes the calls on to the real files, so the board itself is in order and what the case sets
  // is the only thing that can change the output. It refers to the host object, which has to
  // outlive it.
  testing::FaultyFileSystem files(host);
  GetParam().drive(files);
  dos::CapturedOutput output;
  dos::Console console(output);
  // The same console serves for the report and for progress, so a message from the board lock
  // lands in the same text, ahead of the findings.
  EXPECT_EQ(checkCommand(files, console, console, CheckOptions{}), GetParam().code);
  EXPECT_EQ(output.text(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DriveCheckTest,
    ::testing::Values(
        DriveCase{
            "LocalWithLocks", [](testing::FaultyFileSystem&) {},
            testing::DlpathNote + "\n3 USERS records, 3 index entries, 1 node: no problems found\n",
            0},
        DriveCase{
            "WithoutLocks", [](testing::FaultyFileSystem& f) { f.withoutLocks(); },
            "This drive keeps no file locks: going on without the board lock.\r\n" +
                testing::DlpathNote +
                "\n\\PRODOOR\\USERS: the drive keeps no file locks: door calls on two nodes at "
                "once can mix up USERS and the index\n"
                "3 USERS records, 3 index entries, 1 node: 1 problem found\n",
            1},
        DriveCase{
            "LocksNotKept", [](testing::FaultyFileSystem& f) { f.withLocksNotKept(); },
            testing::DlpathNote +
                "\n\\PRODOOR\\USERS: the drive granted the board lock a second time while this "
                "check held it: door calls on two nodes at once can mix up USERS and the "
                "index\n"
                "3 USERS records, 3 index entries, 1 node: 1 problem found\n",
            1},
        DriveCase{
            "NetworkFileSystem",
            [](testing::FaultyFileSystem& f) {
              // A network file system by itself is a note, so the count stays at no problems and
              // the code at 0. The type's name is quoted in the line as it is given here.
              f.onVolume(dos::VolumeKind{"nfs", dos::VolumeReach::Network});
            },
            testing::DlpathNote +
                "\n\\PRODOOR: note: the drive is on nfs, a network file system: see \"A board "
                "across hosts\" in the README\n"
                "3 USERS records, 3 index entries, 1 node: no problems found\n",
            0},
        DriveCase{
            "FileSystemInUserSpace",
            [](testing::FaultyFileSystem& f) {
              f.onVolume(dos::VolumeKind{"fuse", dos::VolumeReach::UserSpace});
            },
            testing::DlpathNote +
                "\n\\PRODOOR: note: the drive is on fuse, a file system in user space: see \"A "
                "board across hosts\" in the README\n"
                "3 USERS records, 3 index entries, 1 node: no problems found\n",
            0}),
    [](const auto& param) { return std::string(param.param.name); });

// --json gives the same findings, an object each, and what the board lock says goes aside so
// that standard output stays one JSON document.
// The check closes every file it opens: the lists and their sources, the nodes' files, the
// whole board, with findings and without.
TEST(CheckFilesTest, EveryFileOpenedIsClosed) {
  // Runs the same board twice, because a finding can leave a check early, and a file is easily
  // left open on just such a path.
  for (const bool spoiled : {false, true}) {
    SCOPED_TRACE(spoiled ? "with findings" : "clean");
    TempDrive drive;
    testing::writeWholeBoard(drive);
    twoNodes(drive);
    drive.write("NODE2/PCBOARD.SYS", callersPcboardSys(2));
    if (spoiled) {
      // Three kinds of trouble at once: a record for node 7 beside the set-up of node 1, three
      // records where the source gives two, and a source with bare line feeds.
      drive.write("NODE1/PCBOARD.SYS", callersPcboardSys(7));
      drive.write("PRODOOR/MAIN/DIR.LST", testing::dirLstFile(3));
      drive.write("PRODOOR/MAIN/BLTLST.BBS", "A\nB\nEND\n");
    }
    dos::HostFileSystem host = drive.fileSystem();
    testing::FaultyFileSystem files(host);
    // The board lock is released when reportOn returns, so files it may have opened must show up
    // as closed in the calls counted below.
    const BoardReport report = reportOn(files);
    // Makes sure that the two rounds really differ: the damage must be noticed in the one, and the
    // other must be without a problem.
    EXPECT_EQ(report.problems() != 0, spoiled);
    int opened = 0;
    int closed = 0;
    for (const auto& call : files.calls()) {
      using Op = testing::FaultyFileSystem::Op;
      // The comparison gives a bool, which adds 1 or 0. Creating a file opens it as well, so all
      // three ways of getting a handle count.
      opened += call.op == Op::Open || call.op == Op::Create || call.op == Op::CreateNew;
      closed += call.op == Op::Close;
    }
    // Without a lower bound, a check that opened nothing would pass with 0 equal to 0.
    EXPECT_GT(opened, 40);
    EXPECT_EQ(closed, opened);
  }
}

TEST(CheckJsonTest, SameFindingsAsObjects) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  // Removes one index file. The report still counts 3 index entries, so the loss shows as a
  // finding and not in the count.
  drive.remove("PRODOOR/PCBNDX.Q");
  // One record of 96 bytes and 5 more, so the file ends 5 bytes into record 2. Being torn is the
  // only thing reported of this list, not also that it holds too few areas.
  drive.write("PRODOOR/MAIN/DIR.LST", withTail(testing::dirLstFile(1), 5));
  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem files(host);
  // Both traits are set on one drive: the lack of locks is a problem and the network volume a
  // note, so the document has to show each with its own mark.
  files.withoutLocks();
  files.onVolume(dos::VolumeKind{"cifs", dos::VolumeReach::Network});
  dos::CapturedOutput output;
  dos::Console console(output);
  // Takes what the lock has to say. On the other console it would stand in front of the JSON, and
  // the parse below would fail.
  dos::CapturedOutput aside;
  dos::Console progress(aside);
  CheckOptions options;
  options.json = true;
  EXPECT_EQ(checkCommand(files, console, progress, options), 1);
  EXPECT_EQ(aside.text(), "This drive keeps no file locks: going on without the board lock.\r\n");
  const nlohmann::json json = nlohmann::json::parse(output.text());
  // Objects compare without regard to the order of their keys, but the findings are an array, so
  // their order counts. Of the five, two are notes, which leaves the 3 given under problems.
  const nlohmann::json expected = {
      {"findings",
       {{{"file", "\\PRODOOR\\PCBNDX.Q"},
         {"code", "index-missing"},
         {"text", "\\PRODOOR\\PCBNDX.Q: missing: run tandem reindex"},
         {"note", false}},
        {{"file", "\\PRODOOR\\MAIN\\DIR.LST"},
         {"code", "list-torn"},
         {"text",
          "\\PRODOOR\\MAIN\\DIR.LST: a torn last record: the file ends 5 bytes into record 2 of "
          "96: run areagen in \\PRODOOR\\MAIN"},
         {"note", false}},
        {{"file", "\\PRODOOR\\MAIN\\DLPATH.LST"},
         {"code", "dlpath-work-folders"},
         {"text", testing::DlpathNote},
         {"note", true}},
        {{"file", "\\PRODOOR\\USERS"},
         {"code", "drive-no-locks"},
         {"text",
          "\\PRODOOR\\USERS: the drive keeps no file locks: door calls on two nodes at once can "
          "mix up USERS and the index"},
         {"note", false}},
        {{"file", "\\PRODOOR"},
         {"code", "drive-shared"},
         {"text",
          "\\PRODOOR: note: the drive is on cifs, a network file system: see \"A board across "
          "hosts\" in the README"},
         {"note", true}}}},
      {"problems", 3},
      {"unreadable", false},
      {"usersRecords", 3},
      {"indexEntries", 3},
      {"nodes", {"\\PRODOOR"}},
      {"drive", {{"locks", false}, {"kind", "cifs"}, {"reach", "network"}}}};
  // Prints the whole document when it differs, so the finding at fault can be read from the
  // failure.
  EXPECT_EQ(json, expected) << json.dump(2);

  drive.remove("PRODOOR/USERS");
  // A folder in place of USERS cannot be read as a file. That is worse than a finding: the board
  // cannot be checked, and the code is 2.
  drive.makeDirectory("PRODOOR/USERS");
  // The buffer still holds the first document, and two in a row would not parse as one.
  output.clear();
  EXPECT_EQ(checkCommand(files, console, progress, options), 2);
  const nlohmann::json unreadable = nlohmann::json::parse(output.text());
  EXPECT_EQ(unreadable["unreadable"], true);
  EXPECT_EQ(unreadable["findings"][0]["code"], "users-unreadable");
  EXPECT_EQ(unreadable["findings"][0]["text"], "\\PRODOOR\\USERS: cannot be read (access denied)");
}

// Bytes of any kind in the files the check quotes come out as the PC shows them, so the JSON of
// a board of garbage is still JSON.
TEST(CheckJsonTest, GarbageInTheBoardsFilesStaysValidJson) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  std::string garbage;
  // Every byte value is in the text but two: 13 would end the line and 26 the whole file, so both
  // are replaced by x. The line feed and the zero byte stay in.
  for (int b = 0; b < 256; ++b) {
    garbage += static_cast<char>(b == 13 || b == 26 ? 'x' : b);
  }
  drive.write("PRODOOR/PCBOARD.DAT", garbage + "\r\n" + garbage + "\r\n");
  dos::HostFileSystem files = drive.fileSystem();
  dos::CapturedOutput output;
  dos::Console console(output);
  CheckOptions options;
  options.json = true;
  // Garbage is a problem and not an unreadable board, so the code is 1. The parse below then
  // throws if any byte came out in a form that JSON does not allow.
  EXPECT_EQ(checkCommand(files, console, console, options), 1);
  const nlohmann::json json = nlohmann::json::parse(output.text());
  EXPECT_EQ(json["findings"][0]["code"], "pcboard-dat-header");
  EXPECT_EQ(json["findings"][1]["code"], "pcboard-dat-lines");
}

// An absolute path ignores the base, and a relative one is put behind it or stays relative when
// the base is empty. Results are in upper case, without drive letter, trailing blanks, dots or
// closing backslash, except for the root.
TEST(DrivePathTest, PathsAreFollowedAsDosFollowsThem) {
  const struct {
    const char* path;
    const char* base;
    // Empty means that the path leads nowhere on the drive: it is blank or a bare drive letter,
    // climbs above the root with "..", or holds a forward slash or a colon in a name.
    std::optional<std::string> followed;
  } cases[] = {
      {"\\PRODOOR\\USERS", "\\NODE2\\", "\\PRODOOR\\USERS"},
      {"c:\\prodoor\\users  ", "", "\\PRODOOR\\USERS"},
      {"CALLER", "\\NODE2\\", "\\NODE2\\CALLER"},
      {"CALLER", "", "CALLER"},
      {"\\PRODOOR\\MAIN\\..\\.\\CNAMES", "", "\\PRODOOR\\CNAMES"},
      {"\\PRODOOR\\", "", "\\PRODOOR"},
      {"\\", "", "\\"},
      {"C:", "", std::nullopt},
      {"", "\\", std::nullopt},
      {"\\..\\ETC\\PASSWD", "", std::nullopt},
      {"..\\X", "", std::nullopt},
      {"\\PRODOOR\\A/B", "", std::nullopt},
      {"\\PRO:DOOR", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Compares optional with optional, so a path that should be refused and one that should be
    // followed are tested by the same line.
    EXPECT_EQ(drivePath(c.path, c.base), c.followed) << c.path;
  }
}

// A file of any bytes is read as ProDoor's run-time reads text: whatever its size, only the lines
// asked for are kept, and every one is counted.
TEST(ProdoorTextTest, LinesAreCountedAsProdoorReadsThem) {
  TempDrive drive;
  const struct {
    std::string bytes;
    // All lines of the text, also those not kept. "A\rB\r\n\r\n" gives 3, for a CR alone ends a
    // line and an empty line counts; "A\r\n" and then 1Ah gives 1, as nothing stands before the
    // end mark.
    std::size_t count;
    // At most the two lines asked for below, each cut to 255 characters. The line of 1000 is kept
    // as 255 but still counts as one, and the line after it is read from its proper start.
    std::vector<std::string> kept;
    // True where line feeds stand without any CR. Such a text is one line with the line feeds left
    // in it, as in "A\nB\n".
    bool lineFeedsAlone;
  } cases[] = {
      {"", 0, {}, false},
      {"A\r\nB\r\n", 2, {"A", "B"}, false},
      {"A\r\nB", 2, {"A", "B"}, false},
      {"A\rB\r\n\r\n", 3, {"A", "B"}, false},
      {"A\nB\n", 1, {"A\nB\n"}, true},
      {"A\r\nB\x1a\r\nC\r\n", 2, {"A", "B"}, false},
      {"A\r\n\x1a", 1, {"A"}, false},
      {std::string(1000, 'x') + "\r\nB\r\n", 2, {std::string(255, 'x'), "B"}, false},
  };
  for (const auto& c : cases) {
    // Written to the RA folder and read back as plain TEXT: a name without a folder is looked up
    // in the drive's current directory, which is RA here.
    drive.write("RA/TEXT", c.bytes);
    dos::HostFileSystem files = drive.fileSystem();
    // A new object for each case, so no count or line of the case before can carry over.
    ProdoorText text;
    ASSERT_TRUE(readProdoorText(files, "TEXT", 2, text).ok()) << c.bytes;
    EXPECT_EQ(text.count, c.count) << c.bytes;
    EXPECT_EQ(text.lines, c.kept) << c.bytes;
    EXPECT_EQ(text.lineFeedsAlone, c.lineFeedsAlone) << c.bytes;
  }
  // Binary garbage of a megabyte: counted through, two lines kept.
  std::string garbage(1 << 20, '\0');
  // A fixed pattern, so each run reads the same bytes: i = 0 gives 13, a CR, and i = 1 gives 7932
  // % 251 = 151. As 7919 is no multiple of the prime 251, any 251 bytes in a row hold each value
  // from 0 to 250 once.
  for (std::size_t i = 0; i < garbage.size(); ++i) {
    garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
  }
  drive.write("RA/TEXT", garbage);
  dos::HostFileSystem files = drive.fileSystem();
  ProdoorText text;
  ASSERT_TRUE(readProdoorText(files, "TEXT", 2, text).ok());
  // An upper bound only: what the garbage reads as does not matter, but a large file must not make
  // the reader keep more lines than it was asked for.
  EXPECT_LE(text.lines.size(), 2u);
}

}  // namespace
}  // namespace tandem::tool
