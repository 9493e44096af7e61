// The real tandem program, as a sysop runs it: its command line and exit codes, and a rebuilt
// index that the real HANDOFF then uses for door calls exactly as the index it built itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/dos/files/host_file_system.h"
#include "common/pcboard_sys.h"
#include "common/remote_access.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::ProgramResult;
using testing::TempDrive;

ProgramResult tandem(const TempDrive& drive, std::vector<std::string> arguments,
                     const std::string& lockTimeout = "2") {
  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", lockTimeout}};
  options.arguments = std::move(arguments);
  return testing::runProgramBinary(testing::programPath("tandem"), options);
}

TEST(TandemProgramTest, HelpVersionAndTheCommandLine) {
  TempDrive drive;
  const ProgramResult help = tandem(drive, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word :
       {"show", "check", "reindex", "nodes", "TANDEM_DRIVE", "TANDEM_LOCK_TIMEOUT"}) {
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
  }
  const ProgramResult showHelp = tandem(drive, {"show", "--help"});
  EXPECT_EQ(showHelp.exitCode, 0);
  for (const char* word : {"--as KIND ", "--record N ", "--json", "FILE"}) {
    EXPECT_NE(showHelp.output.find(word), std::string::npos) << word;
  }
  // The option's value is one number, as the manual shows it, and no range of numbers.
  EXPECT_EQ(showHelp.output.find("N:N"), std::string::npos) << showHelp.output;
  for (const char* command : {"check", "reindex"}) {
    EXPECT_EQ(tandem(drive, {command, "--help"}).exitCode, 0) << command;
  }
  const ProgramResult checkHelp = tandem(drive, {"check", "--help"});
  for (const char* word : {"FOLDER", "--json", "TANDEM_PCBOARD_SYS", "PCBOARD.DAT", "CNAMES"}) {
    EXPECT_NE(checkHelp.output.find(word), std::string::npos) << word;
  }
  const ProgramResult version = tandem(drive, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(std::regex_match(version.output,
                               std::regex("tandem \\(TANDEM\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.output;

  const std::vector<std::vector<std::string>> wrong = {
      {}, {"mend"}, {"show"}, {"show", "--record", "0", "USERS"}, {"check", "--extra"}};
  for (const auto& arguments : wrong) {
    const ProgramResult result = tandem(drive, arguments);
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_FALSE(result.output.empty());
  }
}

TEST(TandemProgramTest, ShowPrintsJsonForScriptsAndTwoForADamagedFile) {
  TempDrive drive;
  drive.write("users", testing::usersFile({"SAMPLE USER", "ANN ARCHER"}));
  const ProgramResult json = tandem(drive, {"show", "--json", "--record", "2", "users"});
  ASSERT_EQ(json.exitCode, 0) << json.output;
  const nlohmann::json file = nlohmann::json::parse(json.output);
  ASSERT_EQ(file["records"].size(), 1u);
  EXPECT_EQ(file["records"][0]["record"], 2);
  EXPECT_EQ(file["records"][0]["Name"], "ANN ARCHER               ");

  Bytes torn = drive.read("users");
  torn.resize(torn.size() - 1);
  drive.write("USERS.BAK", torn);
  const ProgramResult damaged = tandem(drive, {"show", "--as", "USERS", "USERS.BAK"});
  EXPECT_EQ(damaged.exitCode, 2);
  EXPECT_NE(damaged.output.find("USERS.BAK: ends at offset 799, 399 bytes into record 2"),
            std::string::npos)
      << damaged.output;
  EXPECT_EQ(drive.read("USERS.BAK"), torn);  // show never writes
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// show run with its address space limited to kilobytes (ulimit -v), as the shell would run it.
ProgramResult showLimited(const TempDrive& drive, std::size_t kilobytes,
                          const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {
      "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
      testing::programPath("tandem"), "show"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.arguments = command;
  return testing::runProgramBinary("/bin/sh", options);
}

// A USERS of the most records a board has takes no more memory to show than one of ten: the
// file is never held whole. The limit is the room the ten-record file needs, found by doubling,
// and 64 MB more; holding the large file's decoded records takes several hundred.
TEST(TandemProgramTest, ShowTakesTheSameMemoryForAFileOfAnySize) {
  if (AddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
  }
  TempDrive drive;
  Bytes record(400, ' ');
  Bytes large;
  for (std::size_t r = 0; r < 32767; ++r) {
    const std::string number = std::to_string(r);
    std::copy(number.begin(), number.end(), record.begin());
    large.insert(large.end(), record.begin(), record.end());
  }
  drive.write("USERS", large);
  drive.write("SMALL", Bytes(large.begin(), large.begin() + 4000));

  std::size_t baseline = 8192;
  while (showLimited(drive, baseline, {"--as", "USERS", "SMALL"}).exitCode != 0) {
    ASSERT_LT(baseline, 1024u * 1024u) << "the ten-record file cannot be shown at all";
    baseline *= 2;
  }
  const std::size_t limit = baseline + std::size_t{64} * 1024;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"USERS"}, {"--json", "USERS"}, {"--record", "32767", "USERS"}}) {
    const ProgramResult shown = showLimited(drive, limit, arguments);
    EXPECT_EQ(shown.exitCode, 0) << arguments.front() << "\n" << shown.output.substr(0, 400);
    EXPECT_NE(shown.output.find("32766"), std::string::npos) << arguments.front();
  }
}

// A pipe cannot be read twice; what comes through one shows as the same file would.
TEST(TandemProgramTest, ShowReadsAFileThroughAPipe) {
  TempDrive drive;
  const Bytes users = testing::usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE"});
  drive.write("USERS", users);
  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.input = testing::textOf(users);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"show", "--as", "USERS"}, {"show", "--json", "--as", "USERS"}}) {
    options.arguments = arguments;
    options.arguments.push_back("/dev/stdin");
    const ProgramResult piped = testing::runProgramBinary(testing::programPath("tandem"), options);
    std::vector<std::string> named = arguments;
    named.push_back("USERS");
    const ProgramResult file = tandem(drive, named);
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_EQ(std::regex_replace(piped.output, std::regex("/dev/stdin"), "USERS"), file.output);
  }
}

// Output that cannot be written ends show with the run-time error report, whether the write
// that fails is the first of a large file or the last of a small one.
TEST(TandemProgramTest, ShowEndsWithTheReportOfTheFailedWrite) {
  if (::access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  TempDrive drive;
  drive.write("USERS", Bytes(std::size_t{400} * 1000, 'A'));
  drive.write("PCBOARD.SYS", Bytes(128, ' '));
  const struct {
    testing::StandardOutput output;
    int code;
  } consoles[] = {{testing::StandardOutput::FullDevice, 101},
                  {testing::StandardOutput::ClosedPipe, 162}};
  for (const auto& console : consoles) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"show", "USERS"},
                                                      {"show", "--json", "USERS"},
                                                      {"show", "PCBOARD.SYS"},
                                                      {"show", "--json", "PCBOARD.SYS", "USERS"}}) {
      testing::ProgramOptions options;
      options.workingDirectory = drive.root();
      options.arguments = arguments;
      options.standardOutput = console.output;
      const ProgramResult shown =
          testing::runProgramBinary(testing::programPath("tandem"), options);
      EXPECT_EQ(shown.exitCode, console.code) << arguments.back() << "\n" << shown.output;
      EXPECT_TRUE(std::regex_match(shown.output,
                                   std::regex("Runtime error " + std::to_string(console.code) +
                                              " at [0-9A-F]{4}:[0-9A-F]{4}\r?\n")))
          << shown.output;
    }
  }
}

TEST(TandemProgramTest, CheckExitCodes) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  const ProgramResult clean = tandem(drive, {"check"});
  EXPECT_EQ(clean.exitCode, 0);
  // A note is no problem.
  EXPECT_EQ(clean.output, testing::DlpathNote +
                              "\n3 USERS records, 3 index entries, 1 node: no problems found\n");

  drive.remove("PRODOOR/PCBNDX.A");
  const ProgramResult problem = tandem(drive, {"check"});
  EXPECT_EQ(problem.exitCode, 1);
  EXPECT_EQ(problem.output,
            "\\PRODOOR\\PCBNDX.A: missing: run tandem reindex\n"
            "\\PRODOOR\\USERS record 2: \"ANN ARCHER\" has no entry in PCBNDX.A: run tandem "
            "reindex\n" +
                testing::DlpathNote +
                "\n3 USERS records, 2 index entries, 1 node: 2 problems found\n");

  // Before the first caller the rest of the board is checked all the same, and the code says
  // whether anything is wrong there.
  const std::string noCaller =
      "\\PRODOOR\\USERS: note: missing, no caller yet: the first door call creates it and "
      "writes the index afresh\n";
  drive.remove("PRODOOR/USERS");
  const ProgramResult beforeCaller = tandem(drive, {"check"});
  EXPECT_EQ(beforeCaller.exitCode, 0);
  EXPECT_EQ(beforeCaller.output, noCaller + testing::DlpathNote +
                                     "\n0 USERS records, 0 index entries, 1 node: no problems "
                                     "found\n");
  drive.remove("PRODOOR/MAIN/BLT.LST");
  const ProgramResult listMissing = tandem(drive, {"check"});
  EXPECT_EQ(listMissing.exitCode, 1);
  EXPECT_EQ(listMissing.output,
            noCaller +
                "\\PRODOOR\\MAIN\\BLT.LST: missing: run newsgen in "
                "\\PRODOOR\\MAIN\n" +
                testing::DlpathNote +
                "\n0 USERS records, 0 index entries, 1 node: 1 problem found\n");

  drive.makeDirectory("PRODOOR/USERS");
  const ProgramResult unreadable = tandem(drive, {"check"});
  EXPECT_EQ(unreadable.exitCode, 2);
  EXPECT_EQ(unreadable.output, "\\PRODOOR\\USERS: cannot be read (access denied)\n");
}

// tandem nodes as the door scripts run it: on the drive of TANDEM_DRIVE alone, the node to clear
// a node number, and either lines or JSON.
TEST(TandemProgramTest, NodesCommandLine) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  const ProgramResult help = tandem(drive, {"nodes", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"--clear", "--json", "USERNET.XXX", "TANDEM_PCBOARD_SYS"}) {
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
  }
  const ProgramResult listed = tandem(drive, {"nodes"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.output,
            "\\PRODOOR\\USERNET.DAT: not there yet; ProDoor makes it at its first start on a "
            "network, seedconf with TANDEM_NODE at set-up\n"
            "node 1: not in the file; ProDoor folder \\PRODOOR set up\n");
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"nodes", "--clear", "0"},
                                             {"nodes", "--clear", "256"},
                                             {"nodes", "--clear", "02"},
                                             {"nodes", "--clear"},
                                             {"nodes", "--clear", "2", "--json"}}) {
    const ProgramResult result = tandem(drive, wrong);
    EXPECT_EQ(result.exitCode, 2) << wrong.back() << result.output;
  }
  // A node folder below the root is found where TANDEM_PCBOARD_SYS puts it.
  drive.makeDirectory("BBS");
  drive.makeDirectory("BBS/NODE2");
  drive.write("BBS/NODE2/PCBOARD.DAT", testing::setupFiles(2).pcboardDat);
  testing::ProgramOptions nested;
  nested.workingDirectory = drive.root();
  nested.environment = {{"TANDEM_DRIVE", drive.root()},
                        {"TANDEM_PCBOARD_SYS", "\\BBS\\NODE2\\PCBOARD.SYS"}};
  nested.arguments = {"nodes"};
  const ProgramResult found = testing::runProgramBinary(testing::programPath("tandem"), nested);
  EXPECT_NE(found.output.find("node 2: not in the file; ProDoor folder \\BBS\\NODE2 set up\n"),
            std::string::npos)
      << found.output;

  testing::ProgramOptions noDrive;
  noDrive.arguments = {"nodes", "--clear", "2"};
  noDrive.unset = {"TANDEM_DRIVE"};
  const ProgramResult refused = testing::runProgramBinary(testing::programPath("tandem"), noDrive);
  EXPECT_EQ(refused.exitCode, 78) << refused.output;
}

// A command line that is wrong is told in words of the sysop's own input: the word that is no
// command, and a record number that is none.
TEST(TandemProgramTest, WrongCommandLineSaysWhatIsWrong) {
  TempDrive drive;
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{},
       "tandem: name a command:\n"
       "  tandem show FILE...        decode a board file and print its fields, or its lines\n"
       "  tandem check [FOLDER...]   examine the board as ProDoor will find it\n"
       "  tandem reindex             rebuild PCBNDX.A to PCBNDX.Z from USERS\n"
       "  tandem users               list the users (users delete, users pack change them)\n"
       "  tandem nodes               show who is on which node (nodes --clear N)\n"
       "Run tandem --help, or tandem COMMAND --help, for more.\n"},
      {{"frob"},
       "tandem: frob is no command; the commands are show, check, reindex, users and nodes\n"
       "Run with --help for more information.\n"},
      {{"frob", "check"},
       "tandem: frob is no command; the commands are show, check, reindex, users and nodes\n"
       "Run with --help for more information.\n"},
      {{"show", "--record", "0", "x"},
       "--record: records are numbered from 1: 0 is no record number\n"
       "Run with --help for more information.\n"},
      {{"show", "--record", "-3", "x"},
       "--record: records are numbered from 1: -3 is no record number\n"
       "Run with --help for more information.\n"},
      {{"show", "--record", "two", "x"},
       "--record: records are numbered from 1: two is no record number\n"
       "Run with --help for more information.\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = tandem(drive, c.arguments);
    EXPECT_EQ(result.exitCode, 2) << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(result.output, c.said);
  }
}

// A folder that is not there is a path not found for show as for check, and a file missing from a
// folder that is there a file not found for both.
TEST(TandemProgramTest, ShowAndCheckNameAMissingFileAlike) {
  TempDrive drive;
  const ProgramResult check = tandem(drive, {"check"});
  // The host path the check tried, as every program names it, and what is wrong with the drive.
  EXPECT_EQ(check.output, "\\PRODOOR\\USERS: cannot be read (path not found): it is " +
                              drive.path("PRODOOR/USERS") + ", and TANDEM_DRIVE, " + drive.root() +
                              ", holds no folder PRODOOR: it must name the host folder that "
                              "stands for the root of the DOS drive (the folder the emulator "
                              "mounts as C:)\n");
  const ProgramResult show = tandem(drive, {"show", drive.path("PRODOOR/USERS")});
  EXPECT_EQ(show.output,
            "tandem show: " + drive.path("PRODOOR/USERS") + ": cannot be read (path not found)\n");
  drive.makeDirectory("PRODOOR");
  EXPECT_EQ(
      tandem(drive, {"check"}).output.rfind("\\PRODOOR\\USERS: note: missing, no caller yet", 0),
      0u);
  EXPECT_EQ(tandem(drive, {"show", drive.path("PRODOOR/USERS")}).output,
            "tandem show: " + drive.path("PRODOOR/USERS") + ": cannot be read (file not found)\n");
}

// A DOS path is read on the board's drive, which TANDEM_DRIVE must name as it must for check;
// a host path needs no drive.
TEST(TandemProgramTest, ShowReadsADosPathOnTheDrive) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", testing::Bytes(400, ' '));
  const ProgramResult onDrive = tandem(drive, {"show", "\\prodoor\\users"});
  EXPECT_EQ(onDrive.exitCode, 0) << onDrive.output;
  EXPECT_EQ(onDrive.output.rfind("\\prodoor\\users: USERS, 1 record of 400 bytes\n", 0), 0U)
      << onDrive.output;

  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.unset = {"TANDEM_DRIVE"};
  options.separateErrors = true;
  options.arguments = {"show", drive.path("PRODOOR/USERS"), "C:\\PRODOOR\\USERS"};
  const ProgramResult noDrive = testing::runProgramBinary(testing::programPath("tandem"), options);
  EXPECT_EQ(noDrive.exitCode, 78);
  EXPECT_EQ(noDrive.output, "");
  EXPECT_NE(noDrive.errors.find("tandem: TANDEM_DRIVE is not set"), std::string::npos)
      << noDrive.errors;
  options.arguments = {"show", drive.path("PRODOOR/USERS")};
  EXPECT_EQ(testing::runProgramBinary(testing::programPath("tandem"), options).exitCode, 0);
}

// A board of two nodes set up as the README sets one up, by the real programs: SEEDCONF once per
// node with TANDEM_NODE, the sysop's own door call first and a caller's on the other node, the
// lists built where CNAMES names them. The files ProDoor needs beside them are there as the
// programs write them; what only the sysop can add, the check notes until it is there. Then it
// checks clean; what the sysop then gets wrong, the check names.
TEST(TandemProgramTest, TwoNodesSetUpBySeedconfAndHandoffCheckClean) {
  TempDrive drive;
  const auto onNode = [&](const std::string& program, int node, const std::string& input = {},
                          int nodeSetting = 0) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.path("RA" + std::to_string(node));
    options.input = input;
    options.environment = {
        {"TANDEM_DRIVE", drive.root()},
        {"TANDEM_NODE", std::to_string(nodeSetting == 0 ? node : nodeSetting)},
        {"TANDEM_PCBOARD_SYS", "\\NODE" + std::to_string(node) + "\\PCBOARD.SYS"}};
    return testing::runProgramBinary(testing::programPath(program), options);
  };
  // Record 1 is the sysop's to ProDoor: the sysop of CONFIG.RA makes the first call.
  const std::vector<std::string> callers = {"", testing::sampleConfig().SysopName.str(),
                                            "Bob Brown"};
  for (int node = 1; node <= 2; ++node) {
    const std::string ra = "RA" + std::to_string(node);
    drive.makeDirectory(ra);
    drive.write(ra + "/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = callers[static_cast<std::size_t>(node)];
    drive.write(ra + "/EXITINFO.BBS", testing::exitInfoBytes(caller));
    ASSERT_EQ(onNode("seedconf", node, "My BBS\n25\n1\n").exitCode, 0);
  }
  for (int node = 1; node <= 2; ++node) {
    const ProgramResult door = onNode("handoff", node);
    ASSERT_EQ(door.exitCode, 0) << door.output;
  }
  drive.write("PRODOOR/MAIN/DIRLST.BBS", "Uploads\r\nNew files\r\n\\FILES\\UP\r\nEND\r\n");
  drive.write("PRODOOR/MAIN/BLTLST.BBS", "News\r\nEND\r\n");
  testing::setAge(drive, "PRODOOR/MAIN/DIRLST.BBS", std::chrono::minutes(10));
  testing::setAge(drive, "PRODOOR/MAIN/BLTLST.BBS", std::chrono::minutes(10));
  for (const char* builder : {"areagen", "newsgen"}) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.path("PRODOOR/MAIN");
    options.environment = {{"TANDEM_DRIVE", drive.root()}};
    ASSERT_EQ(testing::runProgramBinary(testing::programPath(builder), options).exitCode, 0);
  }

  // SEEDCONF's security files and AREAGEN's list of download folders, as their pages show them.
  EXPECT_EQ(drive.readText("PRODOOR/FSEC"), ",*.*,0,\r\n");
  const std::string upsec = drive.readText("PRODOOR/UPSEC");
  EXPECT_TRUE(upsec.starts_with(",PRN,999,\r\n,PRN.*,999,\r\n,AUX,999,\r\n")) << upsec;
  EXPECT_TRUE(upsec.ends_with(",LPT3,999,\r\n,LPT3.*,999,\r\n")) << upsec;
  EXPECT_EQ(drive.readText("PRODOOR/MAIN/DLPATH.LST"), "New files\\\r\n");

  // Each node's RemoteAccess files are 1.x's, a note first.
  const std::string raNotes =
      "\\RA1: note: RemoteAccess 1.x's files: EXITINFO.BBS and CONFIG.RA\n"
      "\\RA2: note: RemoteAccess 1.x's files: EXITINFO.BBS and CONFIG.RA\n";
  const ProgramResult notes = tandem(drive, {"check"});
  EXPECT_EQ(notes.exitCode, 0) << notes.output;
  EXPECT_EQ(
      notes.output,
      raNotes +
          "\\PRODOOR\\PCBTEXT: note: missing: ProDoor's W command needs it, unless PCBOARD.DAT "
          "line 75 is \"-1\"; copy PCBoard 14's PCBTEXT here\n"
          "\\PRODOOR\\DOWNLOAD.TXT: note: missing: ProDoor logs downloads only into a file that "
          "is there; make it an empty file to have them logged\n"
          "\\PRODOOR\\MAIN\\UP: note: not a folder on the drive: the upload folder of "
          "\\PRODOOR\\CNAMES line 16, where ProDoor puts uploads; make it\n"
          "\\PRODOOR\\MAIN\\UP\\PRIVATE: note: not a folder on the drive: the private upload "
          "folder of \\PRODOOR\\CNAMES line 19, where ProDoor puts uploads; make it\n" +
          testing::DlpathNote +
          "\n\\PRODOOR\\NEW FILES: note: not a folder on the drive: the download folder of "
          "\\PRODOOR\\MAIN\\DLPATH.LST line 1, where ProDoor looks for the files callers "
          "download; make it, or take the line out\n"
          "\\PRODOOR\\UPLOADS: note: not a file on the drive: the file list of area 1 "
          "(\"\\FILES\\UP\") of \\PRODOOR\\MAIN\\DIR.LST, which ProDoor shows the area's "
          "callers; make it (an empty file lists no file), or take the area out of the "
          "DIRLST.BBS beside it and run areagen\n"
          "2 USERS records, 2 index entries, 2 nodes: no problems found\n");
  testing::writeProdoorsOwnFiles(drive);
  drive.makeDirectory("PRODOOR/NEW FILES");
  drive.write("PRODOOR/UPLOADS", "");
  const ProgramResult clean = tandem(drive, {"check"});
  EXPECT_EQ(clean.exitCode, 0) << clean.output;
  EXPECT_EQ(clean.output, raNotes + testing::DlpathNote +
                              "\n2 USERS records, 2 index entries, 2 nodes: no problems found\n");

  // Node 2 set up again as node 1, and the file areas edited since AREAGEN ran.
  ASSERT_EQ(onNode("seedconf", 2, "My BBS\n25\n1\n", 1).exitCode, 0);
  testing::setAge(drive, "PRODOOR/MAIN/DIRLST.BBS", std::chrono::minutes(-1));
  const ProgramResult found = tandem(drive, {"check"});
  EXPECT_EQ(found.exitCode, 1);
  EXPECT_EQ(
      found.output,
      raNotes +
          "\\NODE2\\PCBOARD.DAT line 91: node 1, as in \\NODE1\\PCBOARD.DAT: two nodes of one "
          "number share one caller log and one who-is-online record\n"
          "\\PRODOOR\\MAIN\\DIR.LST: older than DIRLST.BBS beside it: run areagen in "
          "\\PRODOOR\\MAIN\n"
          "\\NODE2\\PCBOARD.SYS: written for node 2 (offset 111), where \\NODE2\\PCBOARD.DAT "
          "beside it is node 1: the node's handoff and its set-up disagree, and its ProDoor "
          "serves the caller as node 1's; give its handoff TANDEM_NODE=1, or run seedconf "
          "there again with the node it is\n" +
          testing::DlpathNote + "\n2 USERS records, 2 index entries, 2 nodes: 3 problems found\n");
  const ProgramResult json = tandem(drive, {"check", "--json", "NODE1", "\\node2"});
  EXPECT_EQ(json.exitCode, 1);
  const nlohmann::json report = nlohmann::json::parse(json.output);
  EXPECT_EQ(report["problems"], 3);
  EXPECT_EQ(report["nodes"], nlohmann::json({"\\NODE1", "\\NODE2"}));
  EXPECT_EQ(report["findings"][0]["code"], "ra-version");
  EXPECT_EQ(report["findings"][1]["code"], "ra-version");
  EXPECT_EQ(report["findings"][2]["code"], "node-duplicate");
  EXPECT_EQ(report["findings"][3]["code"], "list-stale");
  EXPECT_EQ(report["findings"][4]["code"], "pcboard-sys-node");
}

// A board of RemoteAccess 2.x's two nodes, as the README lays one out: CONFIG.RA once, in the
// system folder TANDEM_RA names, and each node's EXITINFO.BBS and MODEM.RA in a folder of its own
// under it; SEEDCONF and HANDOFF run in the node's folder. The check names each folder's version
// and finds nothing wrong; a node's copy of CONFIG.RA that has gone stale is a problem.
TEST(TandemProgramTest, SecondLayoutBoardOfTwoNodesChecksClean) {
  TempDrive drive;
  drive.makeDirectory("RA/NODE1");
  drive.makeDirectory("RA/NODE2");
  drive.write("RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  const std::vector<std::string> callers = {testing::sampleConfig().SysopName.str(), "Bob Brown"};
  for (int node = 1; node <= 2; ++node) {
    const std::string folder = "RA/NODE" + std::to_string(node);
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = callers[static_cast<std::size_t>(node - 1)];
    drive.write(folder + "/EXITINFO.BBS", testing::exitInfoV2Bytes(caller));
    drive.write(folder + "/MODEM.RA",
                testing::modemRaBytes(ModemRa{static_cast<std::uint8_t>(node), 19200}));
    for (const char* program : {"seedconf", "handoff"}) {
      testing::ProgramOptions options;
      options.workingDirectory = drive.path(folder);
      options.input = "My BBS\n25\n1\n";
      options.separateErrors = true;
      options.environment = {
          {"TANDEM_DRIVE", drive.root()},
          {"TANDEM_NODE", std::to_string(node)},
          {"TANDEM_PCBOARD_SYS", "\\NODE" + std::to_string(node) + "\\PCBOARD.SYS"},
          {"TANDEM_RA", "C:\\RA"}};
      const ProgramResult run = testing::runProgramBinary(testing::programPath(program), options);
      ASSERT_EQ(run.exitCode, 0) << program << run.output << run.errors;
      // SEEDCONF's lines of the files it wrote alone.
      std::string errors = run.errors;
      for (auto at = errors.find("seedconf: wrote "); at != std::string::npos;
           at = errors.find("seedconf: wrote ")) {
        errors.erase(at, errors.find('\n', at) + 1 - at);
      }
      EXPECT_EQ(errors, "") << program;
    }
    const Bytes sys = drive.read("NODE" + std::to_string(node) + "/PCBOARD.SYS");
    EXPECT_EQ(sys[125], '0' + node);
  }
  EXPECT_NE(drive.readText("NODE2/PCBOARD.DAT").find("\r\nCOM2:\r\n19200\r\n"), std::string::npos);
  drive.write("PRODOOR/MAIN/DIRLST.BBS", "Uploads\r\nNew files\r\n\\FILES\\UP\r\nEND\r\n");
  drive.write("PRODOOR/MAIN/BLTLST.BBS", "News\r\nEND\r\n");
  for (const char* builder : {"areagen", "newsgen"}) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.path("PRODOOR/MAIN");
    options.environment = {{"TANDEM_DRIVE", drive.root()}};
    ASSERT_EQ(testing::runProgramBinary(testing::programPath(builder), options).exitCode, 0);
  }
  testing::writeProdoorsOwnFiles(drive);

  const auto check = [&](bool setting) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.root();
    options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", "2"}};
    if (setting) {
      options.environment.emplace_back("TANDEM_RA", "C:\\RA");
    }
    options.arguments = {"check"};
    return testing::runProgramBinary(testing::programPath("tandem"), options);
  };
  const std::string nodeNote =
      ": note: RemoteAccess 2.x's files: EXITINFO.BBS, CONFIG.RA of \\RA (TANDEM_RA) and "
      "MODEM.RA\n";
  const ProgramResult clean = check(true);
  EXPECT_EQ(clean.exitCode, 0) << clean.output;
  const std::vector<std::string> lines = {"\\RA: note: RemoteAccess 2.x's files: CONFIG.RA\n",
                                          "\\RA\\NODE1" + nodeNote, "\\RA\\NODE2" + nodeNote,
                                          "2 nodes: no problems found\n"};
  for (const std::string& line : lines) {
    EXPECT_NE(clean.output.find(line), std::string::npos) << line << clean.output;
  }
  // Without the setting the nodes' folders are not looked for.
  EXPECT_EQ(check(false).output.find("NODE1:"), std::string::npos);

  ConfigRa old = testing::sampleConfig();
  old.SysopName = "Old Sysop";
  drive.write("RA/NODE2/CONFIG.RA", testing::configRaV2Bytes(old));
  const ProgramResult stale = check(true);
  EXPECT_EQ(stale.exitCode, 1) << stale.output;
  EXPECT_NE(stale.output.find("\\RA\\NODE2\\CONFIG.RA: differs from \\RA\\CONFIG.RA, the "
                              "system folder's (TANDEM_RA): a door call in \\RA\\NODE2 reads "
                              "this copy"),
            std::string::npos)
      << stale.output;
}

// A board set up by the real SEEDCONF and AREAGEN, its first door call the sysop's, and then set
// up again after the sysop edited FSEC, UPSEC and DLPATH.LST: the edits stay, and ProDoor's copy
// of the old CNAMES goes, which SEEDCONF says; a CONFINFO older than CNAMES is noted.
TEST(TandemProgramTest, SecondSetUpKeepsTheSysopsEditsAndProDoorsCopyOfCnamesGoes) {
  TempDrive drive;
  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  ExitInfo sysop = testing::sampleCaller();
  sysop.UserName = testing::sampleConfig().SysopName.str();
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(sysop));
  drive.makeDirectory("PRODOOR/MAIN");
  drive.write("PRODOOR/MAIN/DIRLST.BBS",
              "DIR1\r\n\\FILES\\UP\r\nUploads\r\nDIR2\r\n\\FILES\\UTILS\r\nUtilities\r\nEND\r\n");
  drive.write("PRODOOR/MAIN/BLTLST.BBS", "News\r\nEND\r\n");
  const auto setUp = [&] {
    testing::ProgramOptions options;
    options.workingDirectory = drive.path("RA");
    options.environment = {{"TANDEM_DRIVE", drive.root()}};
    options.input = "My BBS\n25\n1\n";
    options.separateErrors = true;
    const ProgramResult seedconf =
        testing::runProgramBinary(testing::programPath("seedconf"), options);
    EXPECT_EQ(seedconf.exitCode, 0) << seedconf.output;
    options.workingDirectory = drive.path("PRODOOR/MAIN");
    options.input.clear();
    for (const char* builder : {"areagen", "newsgen"}) {
      const ProgramResult built = testing::runProgramBinary(testing::programPath(builder), options);
      EXPECT_EQ(built.exitCode, 0) << built.output;
      EXPECT_EQ(built.errors, "");
    }
    return seedconf.errors;
  };
  // What SEEDCONF wrote, a line each: the sysop's own FSEC and UPSEC are never written over.
  const auto wrote = [&](const std::vector<std::string>& files) {
    std::string lines;
    for (const std::string& file : files) {
      lines += "seedconf: wrote \\PRODOOR\\" + file +
               (file == "PCBOARD.DAT" ? " for a board without a network" : "") + " (" +
               drive.path("PRODOOR/" + file) + ")\n";
    }
    return lines;
  };
  EXPECT_EQ(setUp(), wrote({"PCBOARD.DAT", "FSEC", "UPSEC", "CNAMES"}));
  ASSERT_EQ(testing::runOnDrive(drive, "handoff").exitCode, 0);
  testing::writeProdoorsOwnFiles(drive);
  for (const char* folder : {"FILES/UP", "FILES/UTILS", "FILES/GAMES", "CDROM"}) {
    drive.makeDirectory(folder);
  }
  for (const char* list : {"PRODOOR/DIR1", "PRODOOR/DIR2", "PRODOOR/DIR3"}) {
    drive.write(list, "");
  }
  EXPECT_EQ(drive.readText("PRODOOR/MAIN/DLPATH.LST"), "\\FILES\\UP\\\r\n\\FILES\\UTILS\\\r\n");
  const ProgramResult first = tandem(drive, {"check"}, "2");
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(first.output, "\\RA: note: RemoteAccess 1.x's files: EXITINFO.BBS and CONFIG.RA\n" +
                              testing::DlpathNote +
                              "\n1 USERS records, 1 index entries, 1 node: no problems found\n");

  // ProDoor's first start makes its copy of CNAMES; the sysop edits the security files and adds a
  // folder of a CD-ROM to the download folders.
  drive.write("PRODOOR/CONFINFO", "ProDoor's copy");
  const std::string fsec = "\\FILES\\ADULT\\,*.*,50,\r\n,*.*,0,\r\n";
  const std::string upsec = ",*.EXE,255,\r\n" + drive.readText("PRODOOR/UPSEC");
  drive.write("PRODOOR/FSEC", fsec);
  drive.write("PRODOOR/UPSEC", upsec);
  drive.write("PRODOOR/MAIN/DLPATH.LST",
              "E:\\CDROM\\\r\n" + drive.readText("PRODOOR/MAIN/DLPATH.LST"));
  drive.write("PRODOOR/MAIN/DIRLST.BBS",
              "DIR1\r\n\\FILES\\UP\r\nUploads\r\nDIR3\r\n\\FILES\\GAMES\\\r\nGames\r\nEND\r\n");
  EXPECT_EQ(setUp(), wrote({"PCBOARD.DAT", "CNAMES"}) +
                         "seedconf: removed \\PRODOOR\\CONFINFO, ProDoor's copy of the old CNAMES, "
                         "so that ProDoor reads the new one when it next starts\n");
  EXPECT_FALSE(drive.exists("PRODOOR/CONFINFO"));
  EXPECT_EQ(drive.readText("PRODOOR/FSEC"), fsec);
  EXPECT_EQ(drive.readText("PRODOOR/UPSEC"), upsec);
  // The area taken out keeps its line: AREAGEN cannot tell it from the sysop's.
  EXPECT_EQ(drive.readText("PRODOOR/MAIN/DLPATH.LST"),
            "E:\\CDROM\\\r\n\\FILES\\UP\\\r\n\\FILES\\UTILS\\\r\n\\FILES\\GAMES\\\r\n");

  // ProDoor made its copy again, and then the sysop edited CNAMES by hand.
  drive.write("PRODOOR/CONFINFO", "ProDoor's copy");
  testing::setAge(drive, "PRODOOR/CONFINFO", std::chrono::minutes(2));
  const ProgramResult stale = tandem(drive, {"check", "--json"}, "2");
  EXPECT_EQ(stale.exitCode, 0) << stale.output;
  const nlohmann::json report = nlohmann::json::parse(stale.output);
  EXPECT_EQ(report["findings"].back()["code"], "confinfo-stale");
  EXPECT_EQ(report["findings"].back()["note"], true);
}

// While another run holds the board lock, neither command reads or writes the board: each ends
// with the lock-violation report, the index as it was.
TEST(TandemProgramTest, HeldBoardLockEndsCheckAndReindexWithTheLockReport) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  drive.write("PRODOOR/PCBNDX.S", Bytes{});
  dos::HostFileSystem files = drive.fileSystem();
  dos::Handle lock = -1;
  dos::LockState state = dos::LockState::Busy;
  ASSERT_TRUE(files.tryLock("\\PRODOOR\\USERS", false, lock, state).ok());
  ASSERT_EQ(state, dos::LockState::Locked);
  const std::regex report("Runtime error 33 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  for (const char* command : {"check", "reindex"}) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.root();
    options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", "0"}};
    options.arguments = {command};
    options.separateErrors = true;
    const ProgramResult result = testing::runProgramBinary(testing::programPath("tandem"), options);
    EXPECT_EQ(result.exitCode, 33) << command;
    EXPECT_TRUE(std::regex_search(result.output, report)) << result.output;
    EXPECT_EQ(result.output.find("PCBNDX"), std::string::npos) << result.output;
    // Standard error says why, and how long the run waited.
    EXPECT_EQ(result.errors,
              "tandem: the board lock on \\PRODOOR\\USERS stayed taken by another run for 0 "
              "seconds (TANDEM_LOCK_TIMEOUT): a door call or another run still works on the "
              "board, or hangs; this run changed nothing\n");
  }
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), Bytes{});
  ASSERT_TRUE(files.unlock(lock).ok());
  EXPECT_EQ(tandem(drive, {"reindex"}, "0").exitCode, 0);
  EXPECT_EQ(tandem(drive, {"check"}, "0").exitCode, 0);
}

// A board that the real HANDOFF built over several door calls.
class RebuiltBoardTest : public ::testing::Test {
 protected:
  const std::vector<std::string> callers = {"Sample User", "ann Archer", "Bob Brown",
                                            "Sam Spade",   "9 Lives",    "Sue Storm"};

  void SetUp() override {
    for (TempDrive* drive : {&board, &twin}) {
      testing::writeWholeBoard(*drive);
      for (const char* users : {"PRODOOR/USERS", "PRODOOR/PCBNDX.A", "PRODOOR/PCBNDX.S"}) {
        drive->remove(users);  // the door calls below make the board's users
      }
      drive->write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
      for (const std::string& name : callers) {
        ASSERT_EQ(call(*drive, name).exitCode, 0);
      }
    }
  }

  static ProgramResult call(const TempDrive& drive, const std::string& name) {
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = name;
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
    return testing::runOnDrive(drive, "handoff");
  }

  static std::int64_t recordNumberIn(const TempDrive& drive) {
    const Bytes bytes = drive.read("PRODOOR/PCBOARD.SYS");
    return decodePcbSys(
               std::span<const std::uint8_t, PcbSysRecordSize>(bytes.data(), PcbSysRecordSize))
        .RecordNumber;
  }

  // The user files a door call reads and writes; the logs carry the clock and are left out.
  static std::vector<Bytes> userFiles(const TempDrive& drive) {
    std::vector<Bytes> files{drive.read("PRODOOR/USERS"), drive.read("PRODOOR/PCBOARD.SYS")};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      files.push_back(drive.read(std::string("PRODOOR/PCBNDX.") + letter));
    }
    return files;
  }

  TempDrive board;
  TempDrive twin;  // the same calls, its index never touched
};

TEST_F(RebuiltBoardTest, RebuiltIndexIsTheOneHandoffWroteAndFindsEveryCaller) {
  // Missing, empty, stale and partly wrong index files.
  board.remove("PRODOOR/PCBNDX.A");
  board.write("PRODOOR/PCBNDX.B", Bytes{});
  board.write("PRODOOR/PCBNDX.S", testing::indexFile({{4, "SAMPLE USER"}, {9, "SAM SPADE"}}));
  board.write("PRODOOR/PCBNDX.X", testing::indexFile({{2, "SUE STORM"}}));

  const ProgramResult reindex = tandem(board, {"reindex"});
  ASSERT_EQ(reindex.exitCode, 0) << reindex.output;
  EXPECT_EQ(reindex.output,
            "Rebuilt \\PRODOOR\\PCBNDX.A to PCBNDX.Z from 6 USERS records: 5 entries\n");
  EXPECT_EQ(userFiles(board), userFiles(twin));
  const ProgramResult check = tandem(board, {"check"});
  EXPECT_EQ(check.exitCode, 0) << check.output;

  // Every caller in USERS comes back as the record that holds the name.
  for (std::size_t i = 0; i < callers.size(); ++i) {
    const ProgramResult door = call(board, callers[i]);
    ASSERT_EQ(door.exitCode, 0) << door.output;
    EXPECT_NE(door.output.find(i == 4 ? "  User Located in USERS File...\r\n"
                                      : "  User Located in Index...\r\n"),
              std::string::npos)
        << callers[i] << "\n"
        << door.output;
    EXPECT_EQ(recordNumberIn(board), static_cast<std::int64_t>(i + 1)) << callers[i];
  }
  EXPECT_EQ(board.read("PRODOOR/USERS").size(), callers.size() * 400);

  // A new caller is added after the reindex just as on the board whose index was never touched.
  for (TempDrive* drive : {&board, &twin}) {
    const ProgramResult door = call(*drive, "Zed Zebra");
    ASSERT_EQ(door.exitCode, 0) << door.output;
    EXPECT_NE(door.output.find("  Adding User to Index...\r\n"), std::string::npos);
    EXPECT_EQ(recordNumberIn(*drive), 7);
  }
  ASSERT_EQ(call(twin, "Sue Storm").exitCode, 0);
  ASSERT_EQ(call(board, "Sue Storm").exitCode, 0);
  EXPECT_EQ(userFiles(board), userFiles(twin));
}

}  // namespace
}  // namespace tandem::tool
