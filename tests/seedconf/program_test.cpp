// SEEDCONF run as a sysop runs it: the real program on a temporary drive named by TANDEM_DRIVE,
// answered by a script through a pipe, or typed on a terminal (tmux at 80 x 25).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "old_files.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"
#include "support/tmux.h"

namespace tandem::seedconf {
namespace {

using testing::Bytes;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;
using testing::TmuxSession;

Bytes golden(const std::string& name) {
  std::ifstream file(std::string(TANDEM_TEST_DATA) + "/seedconf/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), {});
}

std::string fill(int cells) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    text += "\xE2\x96\x91";  // the light shade, as a terminal shows code 176
  }
  return text;
}

const std::string NotFound = "* * * CONFIG.RA Not Found!  Please Read the Documentation! * * *";

// What a set-up run says on standard error of the files it wrote, a line each, FSEC and UPSEC
// among them where the drive had none.
std::string wroteLines(const TempDrive& drive, bool securityFiles) {
  std::string lines = "seedconf: wrote \\PRODOOR\\PCBOARD.DAT for a board without a network (" +
                      drive.path("PRODOOR/PCBOARD.DAT") + ")\n";
  if (securityFiles) {
    for (const std::string name : {"FSEC", "UPSEC"}) {
      lines += "seedconf: wrote \\PRODOOR\\" + name + " (" + drive.path("PRODOOR/" + name) + ")\n";
    }
  }
  lines += "seedconf: wrote \\PRODOOR\\CNAMES (" + drive.path("PRODOOR/CNAMES") + ")\n";
  return lines;
}

const std::string FormLeft =
    "seedconf: the form was left before its last answer: no file was written\n";

// A terminal's rows as one text, the lines that wrapped joined again, and a line end after each
// line that did not fill its row of columns, as the lines of standard error were written.
std::string textOf(const std::vector<std::string>& rows, std::size_t columns = 80) {
  std::string text;
  for (const std::string& row : rows) {
    if (!row.empty()) {
      text += row;
      text += row.size() < columns ? "\n" : "";
    }
  }
  return text;
}

class SeedconfProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  ProgramResult run(const std::string& input,
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
    ProgramOptions options;
    options.environment = std::move(environment);
    options.input = input;
    // Standard output alone in output: the line that names a host file goes to standard error.
    options.separateErrors = true;
    return testing::runOnDrive(drive, "seedconf", options);
  }
  void expectGoldenFiles() {
    EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
    EXPECT_EQ(drive.read("PRODOOR/CNAMES"), golden("CNAMES"));
    EXPECT_EQ(drive.read("PRODOOR/FSEC"), golden("FSEC"));
    EXPECT_EQ(drive.read("PRODOOR/UPSEC"), golden("UPSEC"));
  }

  TempDrive drive;
};

// printf 'My BBS\n25\n1\n' | seedconf
TEST_F(SeedconfProgramTest, ScriptedAnswersWriteBothFiles) {
  for (const std::string input : {"My BBS\n25\n1\n", "My BBS\r\n25\r\n1\r\n"}) {
    keepOldFiles(drive);
    const ProgramResult result = run(input);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    expectGoldenFiles();
    // The form, as plain lines.
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
    EXPECT_NE(result.output.find("\r\n  BBS Name: My BBS" + fill(29) + "\r\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Max Message Lines: 25         Printer Port Num (0,1,2,3): 1\r\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("GLOWTREAD"), std::string::npos);
  }
}

TEST_F(SeedconfProgramTest, PasswordSettingGoesIntoPcboardDatOnly) {
  const ProgramResult result = run("My BBS\n25\n1\n", {{"TANDEM_SYSOP_PASSWORD", "Quokka-77"}});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string expected = testing::textOf(golden("PCBOARD.DAT"));
  expected.replace(expected.find("GLOWTREAD"), 9, "Quokka-77");
  EXPECT_EQ(drive.readText("PRODOOR/PCBOARD.DAT"), expected);
  EXPECT_EQ(result.output.find("Quokka"), std::string::npos);
}

// A script that runs out before the last answer ends the run as Ctrl-Break does.
TEST_F(SeedconfProgramTest, ScriptThatEndsEarlyLeavesBothFilesAsTheyWere) {
  for (const std::string input : {"My BBS\n25\n", ""}) {
    keepOldFiles(drive);
    const ProgramResult result = run(input);
    EXPECT_EQ(result.exitCode, 255) << result.output;
    EXPECT_NE(result.output.find("^C"), std::string::npos) << result.output;
    expectOldFiles(drive);
    EXPECT_EQ(result.errors, FormLeft);
  }
}

// ProDoor's copy of the old CNAMES goes, and standard error says so; standard output holds the
// form as without it.
TEST_F(SeedconfProgramTest, RemovedConfinfoIsToldOnStandardError) {
  keepOldFiles(drive);
  const ProgramResult plain = run("My BBS\n25\n1\n");
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  // Each file written, with the host file it is: FSEC and UPSEC only where they were missing.
  EXPECT_EQ(plain.errors, wroteLines(drive, true));
  drive.write("PRODOOR/CONFINFO", "cache");
  const ProgramResult result = run("My BBS\n25\n1\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  expectGoldenFiles();
  EXPECT_FALSE(drive.exists("PRODOOR/CONFINFO"));
  EXPECT_EQ(result.output, plain.output);
  EXPECT_EQ(result.errors, wroteLines(drive, false) +
                               "seedconf: removed \\PRODOOR\\CONFINFO, ProDoor's copy of the old "
                               "CNAMES, so that ProDoor reads the new one when it next starts\n");
}

// RemoteAccess 2.x's CONFIG.RA and MODEM.RA of the same board, in the system folder TANDEM_RA
// names, give the same files byte for byte; without MODEM.RA, standard error says the port is
// none once the form is done.
TEST_F(SeedconfProgramTest, SecondLayoutGivesTheSameFiles) {
  drive.remove("RA/CONFIG.RA");
  drive.makeDirectory("RASYS");
  drive.write("RASYS/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  drive.write("RASYS/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
  const ProgramResult result = run("My BBS\n25\n1\n", {{"TANDEM_RA", "C:\\RASYS"}});
  ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, wroteLines(drive, true));
  expectGoldenFiles();

  drive.remove("RASYS/MODEM.RA");
  const ProgramResult noPort = run("My BBS\n25\n1\n", {{"TANDEM_RA", "C:\\RASYS"}});
  ASSERT_EQ(noPort.exitCode, 0) << noPort.output;
  EXPECT_EQ(noPort.output, result.output);
  EXPECT_EQ(noPort.errors,
            wroteLines(drive, false) +
                "seedconf: no MODEM.RA in the current folder or in \\RASYS (TANDEM_RA): CONFIG.RA "
                "is RemoteAccess 2.x's, which keeps the COM port and its speed in MODEM.RA, so "
                "PCBOARD.DAT names no port (NONE, at speed 0); put RemoteAccess's MODEM.RA beside "
                "the node's EXITINFO.BBS or in its system folder\n");
  std::string expected = testing::textOf(golden("PCBOARD.DAT"));
  const std::string port = "\r\nCOM1:\r\n9600\r\n";
  expected.replace(expected.find(port), port.size(), "\r\nNONE\r\n0\r\n");
  EXPECT_EQ(drive.readText("PRODOOR/PCBOARD.DAT"), expected);
}

// A TANDEM_RA that names no folder from the drive's root is refused before anything is touched.
TEST_F(SeedconfProgramTest, RemoteAccessFolderOfNoRootIsRefused) {
  const ProgramResult result = run("My BBS\n25\n1\n", {{"TANDEM_RA", "RA"}});
  EXPECT_EQ(result.exitCode, 41);
  EXPECT_EQ(result.output,
            "TANDEM_RA must name a folder from the drive's root, as C:\\RA does.\r\n");
  EXPECT_EQ(result.errors,
            "seedconf: TANDEM_RA is RA, which names no folder from the drive's root: it must be a "
            "DOS path such as C:\\RA or \\RA, as RemoteAccess's own RA setting is; nothing was "
            "touched\n");
  EXPECT_FALSE(drive.exists("PRODOOR"));
}

TEST_F(SeedconfProgramTest, MissingConfigRaEndsWithTen) {
  drive.remove("RA/CONFIG.RA");
  const ProgramResult result = run("My BBS\n25\n1\n");
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.output, NotFound + "\r\n");
  EXPECT_EQ(result.errors, "seedconf: CONFIG.RA is " + drive.path("RA/CONFIG.RA") +
                               ": No such file or directory\n");
  EXPECT_TRUE(drive.exists("PRODOOR/MAIN"));
  EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.DAT"));
}

// On a terminal: the rows as tmux shows them (0-based), the cursor, and the terminal's modes noted
// by stty before and after the run, which must be the same.
class SeedconfTerminalTest : public SeedconfProgramTest {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
    SeedconfProgramTest::SetUp();
  }
  std::unique_ptr<TmuxSession> start(const std::string& command, testing::TerminalSize size = {}) {
    const std::string modes = drive.root() + "/modes";
    return std::make_unique<TmuxSession>(
        "stty -g > " + modes + ".before; " + command + "; status=$?; stty -g > " + modes +
            ".after; (exit $status)",
        drive.currentDirectory(),
        std::vector<std::pair<std::string, std::string>>{{"TANDEM_DRIVE", drive.root()}}, size);
  }
  [[nodiscard]] std::string seedconf() const { return testing::programPath("seedconf"); }
  // Types the three answers of the golden files, each when its field has the cursor.
  static void answerForm(TmuxSession& session) {
    session.sendText("My BBS");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForCursor(23, 5));
    session.sendText("25");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitForCursor(62, 5));
    session.sendText("1");
    session.sendKeys({"Enter"});
  }
  void expectTerminalGivenBack() {
    const std::string before = drive.readText("modes.before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(drive.readText("modes.after"), before);
  }
};

const std::string TitleRow = std::string(29, ' ') + "ProDoor Information";
const std::string NameRow =
    std::string(10, ' ') + "SEEDCONF - Makes PCBOARD.DAT File for Prodoor/RemoteAccess";
const std::string VersionRow =
    std::string(6, ' ') + "Version 1.00 - May 19, 1990 - by the TANDEM developers";

TEST_F(SeedconfTerminalTest, SysopTypesTheAnswers) {
  keepOldFiles(drive);
  auto session = start(seedconf());
  ASSERT_TRUE(session->waitForCursor(12, 3)) << session->screen()[3];
  auto screen = session->screen();
  EXPECT_EQ(screen[0], TitleRow);
  EXPECT_EQ(screen[3], "  BBS Name: " + fill(35));
  EXPECT_EQ(screen[5], "");
  EXPECT_EQ(screen[21], NameRow);
  EXPECT_EQ(screen[22], VersionRow);

  session->sendText("My BBSX");
  ASSERT_TRUE(session->waitForCursor(19, 3));
  // The Left arrow is an extended key: its scan code 75 goes in as "K".
  session->sendKeys({"Left"});
  ASSERT_TRUE(session->waitForCursor(20, 3));
  EXPECT_EQ(session->screen()[3], "  BBS Name: My BBSXK" + fill(27));
  session->sendKeys({"BSpace", "BSpace"});
  ASSERT_TRUE(session->waitForCursor(18, 3));
  EXPECT_EQ(session->screen()[3], "  BBS Name: My BBS" + fill(29));
  session->sendKeys({"Enter"});

  ASSERT_TRUE(session->waitForCursor(23, 5));
  EXPECT_EQ(session->screen()[5], "    Max Message Lines: " + fill(2));
  session->sendText("25");
  session->sendKeys({"Enter"});
  ASSERT_TRUE(session->waitForCursor(62, 5));
  EXPECT_EQ(session->screen()[5],
            "    Max Message Lines: 25         Printer Port Num (0,1,2,3): " + fill(1));
  EXPECT_EQ(session->screen()[3], "  BBS Name: My BBS" + fill(29));
  session->sendText("1");
  session->sendKeys({"Enter"});

  ASSERT_EQ(session->waitForExit(), 0);
  expectGoldenFiles();
  // The screen is left cleared, and then the lines of what was written stand at its top.
  EXPECT_EQ(textOf(session->screen()), wroteLines(drive, true));
  EXPECT_EQ(session->cursor().first, 0);
  expectTerminalGivenBack();
}

// A notice waits for the form to be gone: it stands alone on the cleared screen.
TEST_F(SeedconfTerminalTest, NoticeComesAfterTheForm) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/CONFINFO", "cache");
  auto session = start(seedconf());
  ASSERT_TRUE(session->waitForCursor(12, 3)) << session->screen()[3];
  answerForm(*session);
  ASSERT_EQ(session->waitForExit(), 0);
  expectGoldenFiles();
  std::string shown;
  for (const std::string& row : session->screen()) {
    shown += row;
  }
  EXPECT_EQ(textOf(session->screen()),
            wroteLines(drive, true) +
                "seedconf: removed \\PRODOOR\\CONFINFO, ProDoor's copy of the old CNAMES, so that "
                "ProDoor reads the new one when it next starts\n");
  expectTerminalGivenBack();
}

// On a larger terminal the form stands at the same places, in its top left 80 x 25.
TEST_F(SeedconfTerminalTest, LargerTerminalShowsTheFormAsOnEightyByTwentyFive) {
  auto session = start(seedconf(), {120, 40});
  ASSERT_TRUE(session->waitForCursor(12, 3)) << session->screen()[3];
  std::vector<std::string> expected(40);
  expected[0] = TitleRow;
  expected[3] = "  BBS Name: " + fill(35);
  expected[21] = NameRow;
  expected[22] = VersionRow;
  EXPECT_EQ(session->screen(), expected);
  ASSERT_NO_FATAL_FAILURE(answerForm(*session));
  ASSERT_EQ(session->waitForExit(), 0);
  expectGoldenFiles();
  EXPECT_EQ(textOf(session->screen(), 120), wroteLines(drive, true));
  expectTerminalGivenBack();
}

// A smaller one would wrap and scroll the form: one line says why, and nothing is written.
TEST_F(SeedconfTerminalTest, SmallerTerminalEndsWithFortyBeforeTheForm) {
  struct Case {
    testing::TerminalSize size;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{60, 20}, "This terminal is 60 x 20; SEEDCONF needs at least 80 x 25."},
           {{80, 24}, "This terminal is 80 x 24; SEEDCONF needs at least 80 x 25."},
       }) {
    SCOPED_TRACE(c.message);
    keepOldFiles(drive);
    auto session = start(seedconf(), c.size);
    ASSERT_EQ(session->waitForExit(), 40);
    std::vector<std::string> expected(static_cast<std::size_t>(c.size.rows));
    expected[0] = c.message;
    EXPECT_EQ(session->screen(), expected);
    EXPECT_EQ(session->cursor(), std::pair(0, 1));
    expectOldFiles(drive);
    expectTerminalGivenBack();
  }
}

TEST_F(SeedconfTerminalTest, MissingConfigRaIsToldFirstOnASmallerTerminal) {
  drive.remove("RA/CONFIG.RA");
  auto session = start(seedconf(), {60, 20});
  ASSERT_EQ(session->waitForExit(), 10);
  // The message is longer than the terminal is wide, so the terminal wraps it.
  EXPECT_EQ(session->screen()[0], NotFound.substr(0, 60));
  EXPECT_EQ(session->screen()[1], NotFound.substr(60));
  EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.DAT"));
  expectTerminalGivenBack();
}

TEST_F(SeedconfTerminalTest, CtrlCAtAPromptEndsWith255AndWritesNothing) {
  keepOldFiles(drive);
  auto session = start(seedconf());
  ASSERT_TRUE(session->waitForCursor(12, 3));
  session->sendText("ab");
  ASSERT_TRUE(session->waitForCursor(14, 3));
  session->sendKeys({"C-c"});
  ASSERT_EQ(session->waitForExit(), 255);
  // The form stays as it was left, and below it the line that says nothing was written, where
  // the shell's prompt then comes.
  const std::vector<std::string> screen = session->screen();
  EXPECT_EQ(screen[0], TitleRow);
  EXPECT_EQ(screen[3], "  BBS Name: ab^C" + fill(31));
  EXPECT_EQ(screen[4], "");
  EXPECT_EQ(screen[21], NameRow);
  EXPECT_EQ(screen[22], VersionRow);
  EXPECT_EQ(textOf({screen.begin() + 23, screen.end()}), FormLeft);
  EXPECT_EQ(session->cursor(), std::pair(0, 24));
  expectOldFiles(drive);
  expectTerminalGivenBack();
}

// The screen goes by standard output and the keyboard by standard input, each on its own.
TEST_F(SeedconfTerminalTest, ScriptedAnswersOnATerminalScreen) {
  auto session = start("printf 'My BBS\\n25\\n1\\n' | " + seedconf());
  ASSERT_EQ(session->waitForExit(), 0);
  expectGoldenFiles();
  EXPECT_EQ(textOf(session->screen()), wroteLines(drive, true));
  expectTerminalGivenBack();
}

// The screen written as lines to a file does not care how small the terminal is.
TEST_F(SeedconfTerminalTest, KeysFromTheTerminalWithTheScreenRedirected) {
  for (const testing::TerminalSize size : {testing::TerminalSize{80, 25}, {60, 20}}) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    auto session = start(seedconf() + " > " + drive.root() + "/screen.txt", size);
    // Nothing is drawn on the terminal, so the keys are typed blind once the keyboard is raw.
    ASSERT_TRUE(session->waitForRawInput());
    session->sendKeys({"M", "y", "Space", "B", "B", "S", "Enter", "2", "5", "Enter", "1", "Enter"});
    ASSERT_EQ(session->waitForExit(), 0);
    expectGoldenFiles();
    const std::string shown = drive.readText("screen.txt");
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_NE(shown.find("  BBS Name: My BBS"), std::string::npos) << shown;
    expectTerminalGivenBack();
  }
}

// A terminal that tells no size (0 x 0) is taken as it is: the form is shown.
TEST_F(SeedconfTerminalTest, TerminalOfUnknownSizeShowsTheForm) {
  auto session = start("stty rows 0 cols 0; " + seedconf());
  ASSERT_TRUE(session->waitForCursor(12, 3)) << session->screen()[0];
  EXPECT_EQ(session->screen()[0], TitleRow);
  session->sendKeys({"C-c"});
  ASSERT_EQ(session->waitForExit(), 255);
  expectTerminalGivenBack();
}

TEST_F(SeedconfTerminalTest, RuntimeErrorGivesTheTerminalBack) {
  drive.write("PRODOOR", "a file where the directory should be");
  auto session = start(seedconf());
  ASSERT_TRUE(session->waitForCursor(12, 3));
  ASSERT_NO_FATAL_FAILURE(answerForm(*session));
  ASSERT_EQ(session->waitForExit(), 3);
  EXPECT_EQ(session->screen()[0].rfind("Runtime error 3 at ", 0), 0U) << session->screen()[0];
  expectTerminalGivenBack();
}

}  // namespace
}  // namespace tandem::seedconf
