// HANDOFF run as a batch file runs it: the real program on a temporary drive named by
// TANDEM_DRIVE, standard output redirected.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "common/users_record.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"
#include "support/tmux.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;

// Checks the built program from outside: exit code, console text, standard error and the files it
// leaves behind. HandoffProgramTest lays out a drive with an empty PRODOOR and two RemoteAccess
// records, and a test spoils or swaps one of these before it calls run(). HandoffGoldenTest builds
// on that with doorCall(), which notes the clock around a run, and expectGolden(), which uses
// those notes to even out log stamps before it compares the drive with stored files. The door
// calls of a scenario share one drive, so their order matters. The banner ends in a blank line,
// and the expected text that follows is appended straight to it.
const std::string Banner =
    "             TANDEM/286 - The Link Between RemoteAccess And ProDoor\r\n"
    "             Version 1.00 - May 19, 1990 - by the TANDEM developers\r\n"
    "                    Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n";

class HandoffProgramTest : public ::testing::Test {
 protected:
  // PRODOOR is made by name because nothing is written into it here. It starts empty, so the first
  // run of a test meets a board that has no USERS, CALLER or index file yet.
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  // Standard output alone in output: the line that names a host file goes to standard error.
  ProgramResult run() {
    ProgramOptions options;
    options.separateErrors = true;
    return testing::runOnDrive(drive, "handoff", options);
  }
  // GoogleTest builds a new fixture object for each test, so files that one test removes or makes
  // read-only cannot reach another. Runs within one test do share the drive.
  TempDrive drive;
};

TEST_F(HandoffProgramTest, RedirectedRunHoldsTheProgramsLinesAlone) {
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // With a start position of 0, rfind can match at index 0 or not at all, which makes this a test
  // of the prefix.
  EXPECT_EQ(result.output.rfind(Banner + "Processing EXITINFO.BBS... CONFIG.RA...\r\n", 0), 0U)
      << result.output;
  // An escape byte would mean that screen control sequences had reached a redirected file.
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
  // The text between the CONFIG.RA line and this one is left open here; the golden tests compare
  // the console output as a whole.
  EXPECT_NE(result.output.find("\r\nDone.\r\n\r\n"), std::string::npos) << result.output;
}

TEST_F(HandoffProgramTest, MissingFilesEndWithTheirExitCodes) {
  // CONFIG.RA goes first and stays away for the rest of the test, so the later runs show that
  // EXITINFO.BBS is dealt with before it: with both files gone the exit code is 10 and not 20.
  drive.remove("RA/CONFIG.RA");
  ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 20);
  // Comparing the whole output, and not a part of it, proves that the run stops at this message
  // and starts no later step.
  EXPECT_EQ(result.output,
            Banner +
                "Processing EXITINFO.BBS... CONFIG.RA...\r\n\r\n"
                "       * * * CONFIG.RA is Missing!  Please Read the Documentation! * * *\r\n");
  EXPECT_EQ(result.errors, "handoff: CONFIG.RA is " + drive.path("RA/CONFIG.RA") +
                               ": No such file or directory\n");
  drive.remove("RA/EXITINFO.BBS");
  result = run();
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.output,
            Banner +
                "Processing EXITINFO.BBS... \r\n"
                "      * * * EXITINFO.BBS is Missing!  Please Read the Documentation! * * *\r\n");
  EXPECT_EQ(result.errors, "handoff: EXITINFO.BBS is " + drive.path("RA/EXITINFO.BBS") +
                               ": No such file or directory\n");
  // A file that is there but cannot be written is told as such: a record file is opened for
  // reading and writing even where it is only read.
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
  drive.setReadOnly("RA/EXITINFO.BBS");
  result = run();
  // The exit code is the same 10 as for a missing file. The line on standard error is what tells
  // the two cases apart.
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.errors, "handoff: EXITINFO.BBS is " + drive.path("RA/EXITINFO.BBS") +
                               ": opened for reading and writing, as every record file is: the "
                               "file is read-only\n");
}

TEST_F(HandoffProgramTest, ShortExitInfoEndsWithTheReadErrorReport) {
  auto bytes = testing::exitInfoBytes(testing::sampleCaller());
  // One byte less than the 476 of a record, the longest file that is still too short.
  bytes.resize(475);
  drive.write("RA/EXITINFO.BBS", bytes);
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 100);
  // This has to be an ASSERT: substr below throws when the output is shorter than the banner.
  ASSERT_EQ(result.output.rfind(Banner, 0), 0U) << result.output;
  // regex_match must cover all the remaining text, so nothing may follow the report. The address
  // is matched by its shape of four and four hexadecimal digits, not by its value.
  EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()),
                               std::regex("Processing EXITINFO\\.BBS\\.\\.\\. Runtime error 100 at "
                                          "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << result.output;
  EXPECT_EQ(result.errors, "handoff: EXITINFO.BBS is " + drive.path("RA/EXITINFO.BBS") +
                               ": fewer than the 476 bytes of a record are left in the file\n");
  // The address is the same on every run.
  EXPECT_EQ(run().output, result.output);
}

using testing::annArcher;

// Binary mode keeps CR LF pairs and bytes above 7Fh as they are. A function that returns a value
// cannot use ASSERT, so a missing file is reported here and then yields an empty result, which
// goes on into the caller's comparison.
Bytes readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stamps a log entry may carry: the host clock read before and after the run, date and time
// each from either reading, as the program reads them separately.
struct Stamps {
  std::set<std::string> caller;  // "MM-DD-YYYY (HH:MM)"
  std::set<std::string> raLog;   // "HH:MM on MM/DD/YYYY"
};

std::tm hostNow() {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills this local object, so the reading before a run is not overwritten by the one
  // after it, as could happen with the shared buffer of localtime.
  std::tm fields{};
  ::localtime_r(&now, &fields);
  return fields;
}

Stamps stampsBetween(const std::tm& before, const std::tm& after) {
  Stamps stamps;
  // Pairs each date with each time. With readings of 23:59 on the 7th and 00:00 on the 8th, four
  // stamps result, among them the 7th with 00:00, which a program gets when midnight falls between
  // its two reads. Within a single minute the four are equal and the set keeps one. A run is
  // expected to cross no more than one minute boundary, since minutes between the readings are not
  // added.
  for (const std::tm* date : {&before, &after}) {
    for (const std::tm* time : {&before, &after}) {
      char caller[64];
      char raLog[64];
      std::snprintf(caller, sizeof caller, "%02d-%02d-%d (%02d:%02d)", date->tm_mon + 1,
                    date->tm_mday, date->tm_year + 1900, time->tm_hour, time->tm_min);
      std::snprintf(raLog, sizeof raLog, "%02d:%02d on %02d/%02d/%d", time->tm_hour, time->tm_min,
                    date->tm_mon + 1, date->tm_mday, date->tm_year + 1900);
      stamps.caller.insert(caller);
      stamps.raLog.insert(raLog);
    }
  }
  return stamps;
}

// The golden logs carry the stamp of the example entry. Each entry that this test's runs wrote,
// in order, is given that stamp when it holds one its run may have written; any other stays and
// so fails the comparison.
std::string normalizeStamps(const std::string& log, const std::regex& pattern,
                            const std::vector<std::set<std::string>>& runs,
                            const std::string& golden) {
  std::string out;
  std::size_t entry = 0;
  auto from = log.cbegin();
  // The default-constructed end is the past-the-last iterator. The regex iterators refer to the
  // log and the pattern, so both must outlive the loop.
  for (std::sregex_iterator match(log.begin(), log.end(), pattern), end; match != end; ++match) {
    out.append(from, (*match)[0].first);
    const std::string stamp = match->str();
    // The conditional is evaluated before +=, so one of the two stamps is appended. The size check
    // comes first because a log with more stamps than runs would index past the vector; such a
    // stamp is kept as it is.
    out += entry < runs.size() && runs[entry].count(stamp) != 0 ? golden : stamp;
    from = (*match)[0].second;
    ++entry;
  }
  out.append(from, log.cend());
  return out;
}

// Whole door calls of the real program, one after another on one drive, each compared with the
// golden files of what the drive and the console must then hold.
class HandoffGoldenTest : public HandoffProgramTest {
 protected:
  // Adds one set of stamps to each list per run, so that position n in a list belongs to the nth
  // entry of the log. A plain run() in a golden test would write an entry without a set and shift
  // the later ones.
  ProgramResult doorCall() {
    const std::tm before = hostNow();
    ProgramResult result = run();
    const std::tm after = hostNow();
    const Stamps stamps = stampsBetween(before, after);
    callerStamps_.push_back(stamps.caller);
    raLogStamps_.push_back(stamps.raLog);
    return result;
  }

  void expectGolden(const std::string& scenario, const ProgramResult& result) {
    SCOPED_TRACE(scenario);
    const std::string golden = std::string(TANDEM_TEST_DATA) + "/handoff/data/" + scenario;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, testing::textOf(readHostFile(golden + "/console.txt")));

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(golden + "/PRODOOR")) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives names in no specified order, while the comparison below is of
    // ordered vectors.
    std::sort(names.begin(), names.end());
    // Equal lists mean that the run left no extra file, such as a temporary index, and that none
    // is missing. The ASSERT ends the check here, before the loop reads a file that may not exist.
    ASSERT_EQ(drive.list("PRODOOR"), names);
    for (const std::string& name : names) {
      const Bytes expected = readHostFile(golden + "/PRODOOR/" + name);
      // CALLER holds clock stamps and is compared as text after these are evened out. The other
      // files must match byte for byte.
      if (name == "CALLER") {
        EXPECT_EQ(normalizeStamps(drive.readText("PRODOOR/CALLER"), callerStamp_, callerStamps_,
                                  "03-07-1990 (09:05)"),
                  testing::textOf(expected));
      } else {
        EXPECT_EQ(drive.read("PRODOOR/" + name), expected) << name;
      }
    }
    EXPECT_EQ(normalizeStamps(drive.readText("RA/RA.LOG"), raLogStamp_, raLogStamps_,
                              "09:05 on 03/07/1990"),
              testing::textOf(readHostFile(golden + "/RA/RA.LOG")));
  }

 private:
  // The brackets are escaped because they are part of the stamp; the match is the full string that
  // Stamps::caller holds.
  const std::regex callerStamp_{R"(\d\d-\d\d-\d{4} \(\d\d:\d\d\))"};
  const std::regex raLogStamp_{R"(\d\d:\d\d on \d\d/\d\d/\d{4})"};
  std::vector<std::set<std::string>> callerStamps_;
  std::vector<std::set<std::string>> raLogStamps_;
};

TEST_F(HandoffGoldenTest, NewBoardThenReturningCallerThenNewCaller) {
  expectGolden("new-board", doorCall());
  expectGolden("returning-caller", doorCall());
  // Only the caller changes. USERS, the index files and both logs stay as the first two calls left
  // them, and the third golden folder builds on that.
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(annArcher()));
  expectGolden("new-caller", doorCall());
}

// RemoteAccess 2.x's files holding the same callers and board give the same golden files and
// console, byte for byte.
TEST_F(HandoffGoldenTest, SecondLayoutFilesGiveTheSameGoldenFiles) {
  drive.write("RA/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
  drive.write("RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  drive.write("RA/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
  expectGolden("new-board", doorCall());
  expectGolden("returning-caller", doorCall());
  drive.write("RA/EXITINFO.BBS", testing::exitInfoV2Bytes(annArcher()));
  expectGolden("new-caller", doorCall());
}

// A new caller as RemoteAccess 2.50 writes EXITINFO.BBS, on a board whose CONFIG.RA and MODEM.RA
// stand in the system folder TANDEM_RA names: the caller's own values reach USERS, never the
// bytes at 1.x's offsets (the organisation, parts of the address).
TEST_F(HandoffProgramTest, SecondLayoutCallerGetsTheirOwnValues) {
  ExitInfo jane = testing::sampleCaller();
  jane.UserName = "Jane Newcaller";
  jane.UserCity = "Perth, WA";
  jane.UserPassword = "Kookaburra";
  jane.DataPhone = "08-9555-0100";
  jane.VoicePhone = "08-9555-0199";
  jane.SecurityLevel = 100;
  jane.TimesCalled = 42;
  jane.DownloadKb = 420;
  Bytes bytes = testing::exitInfoV2Bytes(jane);
  const std::string organisation = "Acme Widgets Pty Ltd";
  bytes[303] = static_cast<std::uint8_t>(organisation.size());
  std::copy(organisation.begin(), organisation.end(), bytes.begin() + 304);
  drive.write("RA/EXITINFO.BBS", bytes);
  drive.remove("RA/CONFIG.RA");
  drive.makeDirectory("RA2SYS");
  drive.write("RA2SYS/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  drive.write("RA2SYS/MODEM.RA", testing::modemRaBytes(ModemRa{2, 19200}));
  ProgramOptions options;
  options.separateErrors = true;
  options.environment = {{"TANDEM_RA", "c:\\ra2sys\\"}};
  const ProgramResult result = testing::runOnDrive(drive, "handoff", options);
  ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  const Bytes users = drive.read("PRODOOR/USERS");
  ASSERT_EQ(users.size(), UsersRecordSize);
  const UsersRecord u =
      decodeUsersRecord(std::span<const std::uint8_t, UsersRecordSize>(users.data(), 400));
  EXPECT_EQ(u.Name, "JANE NEWCALLER           ");
  EXPECT_EQ(u.City, "PERTH, WA               ");
  EXPECT_EQ(u.Password, "Kookaburra  ");
  EXPECT_EQ(u.BusinessPhone, "(08-)555-0100");
  EXPECT_EQ(u.HomePhone, "(08-)555-0199");
  EXPECT_EQ(u.SecurityLevel, 100);
  EXPECT_EQ(u.TimesOn, 42);
  EXPECT_EQ(u.TotalDownloadK, 420.0 * 1024);
  const Bytes sys = drive.read("PRODOOR/PCBOARD.SYS");
  EXPECT_EQ(std::string(sys.begin() + 13, sys.begin() + 18), "19200");
  EXPECT_EQ(sys[125], '2');
}

// Without a MODEM.RA a 2.x board names no port, and standard error says why once the run is done.
TEST_F(HandoffProgramTest, SecondLayoutWithoutModemNamesNoPort) {
  drive.write("RA/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
  drive.write("RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  const ProgramResult result = run();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.errors,
            "handoff: no MODEM.RA in the current folder: CONFIG.RA is RemoteAccess 2.x's, which "
            "keeps the COM port and its speed in MODEM.RA, so PCBOARD.SYS names no port (port 0, "
            "speed 0); put RemoteAccess's MODEM.RA beside the node's EXITINFO.BBS or in its "
            "system folder\n");
  const Bytes sys = drive.read("PRODOOR/PCBOARD.SYS");
  EXPECT_EQ(std::string(sys.begin() + 13, sys.begin() + 18), "0    ");
  EXPECT_EQ(sys[125], '0');
}

// A TANDEM_RA that names no folder from the drive's root is refused before anything is touched,
// as the other settings are; a size no layout has ends with its code and names the file.
TEST_F(HandoffProgramTest, RefusalsNameTheirCause) {
  const std::string control = std::string("\\R") + '\x01' + "A";
  for (const std::string& value : {std::string("RA"), std::string("C:RA"),
                                   std::string("\\RA\\..\\X"), std::string("/bbs/RA"), control}) {
    const auto before = drive.snapshot();
    ProgramOptions options;
    options.separateErrors = true;
    options.environment = {{"TANDEM_RA", value}};
    const ProgramResult result = testing::runOnDrive(drive, "handoff", options);
    EXPECT_EQ(result.exitCode, 41) << value;
    EXPECT_EQ(result.output, Banner +
                                 "TANDEM_RA must name a folder from the drive's root, as C:\\RA "
                                 "does.\r\n");
    std::string shown = value;
    std::replace(shown.begin(), shown.end(), '\x01', '?');
    EXPECT_EQ(result.errors, "handoff: TANDEM_RA is " + shown +
                                 ", which names no folder from the drive's root: it must be a DOS "
                                 "path such as C:\\RA or \\RA, as RemoteAccess's own RA setting "
                                 "is; nothing was touched\n");
    EXPECT_EQ(drive.snapshot(), before);
  }
  Bytes longer = testing::exitInfoV2Bytes(testing::sampleCaller());
  longer.resize(2400, 0);
  drive.write("RA/EXITINFO.BBS", longer);
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.errors, "handoff: EXITINFO.BBS is " + drive.path("RA/EXITINFO.BBS") +
                               ": 2400 bytes, a size of no EXITINFO.BBS known here: "
                               "RemoteAccess 1.x (and QuickBBS) writes 476 to 2362 bytes, 2.00 "
                               "to 2.5x 2363; 2.60 and later changed the file, and their layout "
                               "is not known here\n");
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{});
}

TEST_F(HandoffProgramTest, NoProdoorDirectoryEndsAtTheUsersCheck) {
  drive.remove("PRODOOR");
  const ProgramResult result = run();
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_TRUE(std::regex_search(result.output,
                                std::regex("Verifying Existance of USERS File\\.\\.\\.\r\n"
                                           "Runtime error 3 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
      << result.output;
  EXPECT_EQ(result.errors, "handoff: \\PRODOOR\\USERS is " + drive.path("PRODOOR/USERS") +
                               ": No such file or directory\n");
  // The run must neither make the missing directory nor leave a log entry behind: the drive holds
  // the two records it started with and nothing else.
  EXPECT_EQ(drive.list(""), std::vector<std::string>{"RA"});
  EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"CONFIG.RA", "EXITINFO.BBS"}));
}

TEST_F(HandoffProgramTest, CallerLogThatCannotBeOpenedIsKept) {
  for (const bool directory : {false, true}) {
    // Clears what the previous pass left, so that the second pass can put a directory under the
    // same name.
    drive.remove("PRODOOR/CALLER");
    if (directory) {
      drive.makeDirectory("PRODOOR/CALLER");
    } else {
      drive.write("PRODOOR/CALLER", "earlier entry\r\n");
      drive.setReadOnly("PRODOOR/CALLER");
    }
    const ProgramResult result = run();
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(std::regex_search(
        result.output,
        std::regex(
            "Updating Logs: CALLER\\.\\.\\. Runtime error 5 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
        << result.output;
    EXPECT_EQ(result.errors, "handoff: \\PRODOOR\\CALLER is " + drive.path("PRODOOR/CALLER") +
                                 (directory ? ": Is a directory\n"
                                            : ": opened for reading and writing: the file is "
                                              "read-only\n"));
    if (directory) {
      EXPECT_EQ(drive.list("PRODOOR/CALLER"), std::vector<std::string>{});
    } else {
      EXPECT_EQ(drive.readText("PRODOOR/CALLER"), "earlier entry\r\n");
    }
    // The run ends at CALLER, before RA.LOG has been created.
    EXPECT_FALSE(drive.exists("RA/RA.LOG"));
  }
}

// The drive the README's main job runs on holds the sample caller, as make-sample-drive writes it;
// the RemoteAccess 2.x set beside it holds the same caller and board in 2.x's layout.
TEST(SampleDriveTest, HoldsTheSampleCallerAndBoard) {
  TempDrive shipped;
  const std::string folder = TANDEM_SAMPLE_DRIVE;
  EXPECT_EQ(readHostFile(folder + "/RA/EXITINFO.BBS"),
            testing::exitInfoBytes(testing::sampleCaller(), 0));
  EXPECT_EQ(readHostFile(folder + "/RA/CONFIG.RA"),
            testing::configRaBytes(testing::sampleConfig(), 0));
  const std::string second = TANDEM_SAMPLE_RA2;
  EXPECT_EQ(readHostFile(second + "/EXITINFO.BBS"),
            testing::exitInfoV2Bytes(testing::sampleCaller(), 0));
  EXPECT_EQ(readHostFile(second + "/CONFIG.RA"),
            testing::configRaV2Bytes(testing::sampleConfig(), 0));
  EXPECT_EQ(readHostFile(second + "/MODEM.RA"), testing::modemRaBytes(testing::sampleModem(), 0));
}

// On a terminal the screen is cleared first and the banner stands at the top, centred.
TEST_F(HandoffProgramTest, TerminalRunClearsTheScreen) {
  if (!testing::TmuxSession::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  // The old text is printed without a line end just before the program starts, so it is still on
  // the screen unless the program clears it.
  testing::TmuxSession session("clear; printf 'old text'; " + testing::programPath("handoff"),
                               drive.currentDirectory(), {{"TANDEM_DRIVE", drive.root()}});
  ASSERT_EQ(session.waitForExit(), 0);
  const auto screen = session.screen();
  EXPECT_EQ(screen[0], "             TANDEM/286 - The Link Between RemoteAccess And ProDoor");
  // The banner takes rows 0 to 2 and its blank line row 3, so the first progress line is on row 4.
  EXPECT_EQ(screen[4], "Processing EXITINFO.BBS... CONFIG.RA...");
  for (const auto& row : screen) {
    EXPECT_EQ(row.find("old text"), std::string::npos);
  }
}

}  // namespace
}  // namespace tandem::handoff
