// AREAGEN and NEWSGEN run as a sysop runs them: the real programs in the current directory of a
// temporary drive, standard output redirected (the plain screen), and AREAGEN once on a terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "list_fixture.h"
#include "plain_banners.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"
#include "support/tmux.h"

namespace tandem::listgen {
namespace {

using testing::Bytes;
using testing::ProgramResult;
using testing::TempDrive;

Bytes golden(const std::string& name) {
  std::ifstream in(std::string(TANDEM_TEST_DATA) + "/listgen/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

class ListProgramTest : public ::testing::Test {
 protected:
  // Standard output alone in output: the line that names a host file goes to standard error.
  ProgramResult run(const std::string& program) {
    testing::ProgramOptions options;
    options.separateErrors = true;
    return testing::runOnDrive(drive, program, options);
  }
  TempDrive drive;
};

TEST_F(ListProgramTest, AreaGenWritesDirLst) {
  drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
  const ProgramResult result = run("areagen");
  EXPECT_EQ(result.exitCode, 0);
  // The plain screen leaves out the empty rows at its bottom.
  EXPECT_EQ(result.output,
            AreaGenBanner + "Reading DIRLST.BBS File...\r\n\r\nDIR.LST Written.\r\n");
  EXPECT_EQ(drive.read("RA/DIR.LST"), golden("DIR.LST"));
  EXPECT_EQ(drive.read("RA/DLPATH.LST"), golden("DLPATH.LST"));
  EXPECT_EQ(result.errors, "");
}

// A folder too long for DLPATH.LST is named on standard error; the screen is as without it.
TEST_F(ListProgramTest, AreaGenNamesAFolderTooLongForDlpathLst) {
  drive.write("RA/DIRLST.BBS",
              "C:\\PRODOOR\\MAIN\\DIR1\r\nC:\\FILES\\A-RATHER-LONG-FOLDER-NAME\r\nLong\r\n"
              "C:\\PRODOOR\\MAIN\\DIR2\r\nC:\\FILES\\UP\r\nUploads\r\nEND\r\n");
  const ProgramResult result = run("areagen");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            AreaGenBanner + "Reading DIRLST.BBS File...\r\n\r\nDIR.LST Written.\r\n");
  EXPECT_EQ(result.errors,
            "areagen: DIRLST.BBS area 1: the folder \"C:\\FILES\\A-RATHER-LONG-FOLDER-NAME\" is 35 "
            "characters with its closing backslash, and ProDoor reads 30 of a line of DLPATH.LST; "
            "it is left out: move the area to a folder of a shorter path\n");
  EXPECT_EQ(drive.readText("RA/DLPATH.LST"), "C:\\FILES\\UP\\\r\n");
}

TEST_F(ListProgramTest, AreaGenWithoutListEndsWithTwo) {
  const ProgramResult result = run("areagen");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.output,
            AreaGenBanner + "DIRLST.BBS is missing.  Please read the Documentation.\r\n");
  EXPECT_EQ(result.errors, "areagen: DIRLST.BBS is " + drive.path("RA/DIRLST.BBS") +
                               ": No such file or directory\n");
  EXPECT_EQ(drive.list("RA"), std::vector<std::string>{});
}

TEST_F(ListProgramTest, AreaGenListThatCannotBeOpenedEndsWithTheReport) {
  drive.makeDirectory("RA/dirlst.bbs");
  drive.write("RA/DIR.LST", golden("DIR.LST"));
  const ProgramResult result = run("areagen");
  EXPECT_EQ(result.exitCode, 104);
  const std::string screen = AreaGenBanner + "Reading DIRLST.BBS File...\r\n";
  ASSERT_EQ(result.output.rfind(screen, 0), 0U) << result.output;
  EXPECT_TRUE(std::regex_match(result.output.substr(screen.size()),
                               std::regex("Runtime error 104 at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << result.output;
  // The list left unopened is the cause, and its host name is the one found for DIRLST.BBS.
  EXPECT_EQ(result.errors,
            "areagen: DIRLST.BBS is " + drive.path("RA/dirlst.bbs") + ": Is a directory\n");
  EXPECT_EQ(drive.read("RA/DIR.LST"), golden("DIR.LST"));
  EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"DIR.LST", "dirlst.bbs"}));
}

TEST_F(ListProgramTest, NewsGenWritesBltLst) {
  drive.write("RA/BLTLST.BBS", golden("BLTLST.BBS"));
  const ProgramResult result = run("newsgen");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, NewsGenBanner +
                               "Reading BLTLST.BBS File...\r\n"
                               "Processing Completed Without Errors.\r\n");
  EXPECT_EQ(drive.read("RA/BLT.LST"), golden("BLT.LST"));
}

TEST_F(ListProgramTest, NewsGenWithoutListEndsWithZero) {
  ProgramResult result = run("newsgen");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            NewsGenBanner + "BLTLST.BBS is missing.  Please read the documentation.\r\n");
  EXPECT_EQ(result.errors, "newsgen: BLTLST.BBS is " + drive.path("RA/BLTLST.BBS") +
                               ": No such file or directory\n");
  EXPECT_FALSE(drive.exists("RA/BLT.LST"));
}

// The lists a sysop spoils on Linux: an area added by sed -i (its lines end with LF alone, among
// CR LF lines, so DOS reads them and the END line as one line), a list written with cat > (LF
// alone throughout) and a bulletin line too long. Each run keeps the old lists and ends with 60,
// the screen as ever; standard error names the lines that hold an LF and says what is wrong in
// one line. The command it gives mends the file, and the next run writes the list.
TEST_F(ListProgramTest, DamagedListsKeepTheOldListsAndSayWhy) {
  const std::string areaWarning =
      "areagen: warning: DIRLST.BBS line 10 holds an LF, \"C:\\PRODOOR\\MAIN\\DIR4\" LF "
      "\"C:\\FILES\\\": on DOS a line ends with CR LF, so the lines an editor on Linux saved with "
      "LF alone are read as one; mend the file's line ends with ";
  struct Case {
    std::string name;
    std::string program;
    std::string list;  // the source, spoiled
    std::string screen;
    std::vector<std::string> errors;  // each line up to its mend command, or whole
    bool mendable;
    std::size_t mendedEntries;  // what the list gives once mended
  };
  const std::string sampleAreas =
      "C:\\PRODOOR\\MAIN\\DIR1\r\nC:\\FILES\\\r\nMain Board\r\n"
      "C:\\PRODOOR\\MAIN\\DIR2\r\nC:\\FILES\\UP\\\r\nUploads\r\n"
      "C:\\PRODOOR\\MAIN\\DIR3\r\nC:\\FILES\\\r\nUtilities\r\n";
  const std::vector<Case> cases = {
      {"area added by sed -i",
       "areagen",
       sampleAreas + "C:\\PRODOOR\\MAIN\\DIR4\nC:\\FILES\\\nArea 4\nEND\r\n",
       AreaGenBanner + "Reading DIRLST.BBS File...\r\n\r\n"
                       "DIRLST.BBS has no END line; the list ends at the end of the file.\r\n"
                       "DIR.LST Written.\r\n",
       {areaWarning,
        "areagen: DIRLST.BBS is damaged: it has no END line that DOS can see: line 10 holds an "
        "LF. DIR.LST is left as it was; mend its line ends with "},
       true,
       4},
      {"areas written by cat >",
       "areagen",
       "C:\\FILES\\LIST\nC:\\FILES\\\nAll files\nEND\n",
       AreaGenBanner +
           "Reading DIRLST.BBS File...\r\n\r\n"
           "DIRLST.BBS has no END line; its lines must end with CR LF, not LF alone.\r\n"
           "DIR.LST Written.\r\n",
       {"areagen: warning: DIRLST.BBS line 1 holds an LF, \"C:\\FILES\\LIST\" LF \"C:\\FILES\\\" "
        "LF \"All fi\": on DOS a line ends with CR LF, so the lines an editor on Linux saved with "
        "LF "
        "alone are read as one; mend the file's line ends with ",
        "areagen: DIRLST.BBS is damaged: its lines end with LF alone, as an editor on Linux saves "
        "them, so DOS reads it as one line and finds no END line. DIR.LST is left as it was; mend "
        "its line ends with "},
       true,
       1},
      {"bulletins written by cat >",
       "newsgen",
       "HELLO\nNEWS\nRULES\nEND\n",
       NewsGenBanner +
           "Reading BLTLST.BBS File...\r\n"
           "BLTLST.BBS has no END line; its lines must end with CR LF, not LF alone.\r\n"
           "Processing Completed Without Errors.\r\n",
       {"newsgen: warning: BLTLST.BBS line 1 holds an LF, \"HELLO\" LF \"NEWS\" LF \"RULES\" LF "
        "\"END\" LF \"\": on DOS a line ends with CR LF, so the lines an editor on Linux saved "
        "with LF alone are read as one; mend the file's line ends with ",
        "newsgen: BLTLST.BBS is damaged: its lines end with LF alone, as an editor on Linux saves "
        "them, so DOS reads it as one line and finds no END line. BLT.LST is left as it was; mend "
        "its line ends with "},
       true,
       3},
      {"bulletin line too long",
       "newsgen",
       "ONE\r\n" + std::string(31, 'x') + "\r\nTHREE\r\n",
       NewsGenBanner + "Reading BLTLST.BBS File...\r\n"
                       "BLTLST.BBS has no END line; the list ends at the end of the file.\r\n"
                       "Error in Processing, Please Read the Documentation!\r\n",
       {"newsgen: BLTLST.BBS is damaged: line 2 is 31 characters, where a bulletin line has room "
        "for 30, and it has no END line, so it may have been cut short. BLT.LST is left as it "
        "was; shorten the line, end the list with a line END and run newsgen again\n"},
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool areas = c.program == "areagen";
    const std::string source = areas ? "RA/DIRLST.BBS" : "RA/BLTLST.BBS";
    drive.write("RA/DIR.LST", golden("DIR.LST"));
    drive.write("RA/DLPATH.LST", golden("DLPATH.LST"));
    drive.write("RA/BLT.LST", golden("BLT.LST"));
    drive.write(source, c.list);
    const auto before = drive.list("RA");
    ProgramResult result = run(c.program);
    EXPECT_EQ(result.exitCode, 60);
    EXPECT_EQ(result.output, c.screen);
    EXPECT_EQ(drive.read("RA/DIR.LST"), golden("DIR.LST"));
    EXPECT_EQ(drive.read("RA/DLPATH.LST"), golden("DLPATH.LST"));
    EXPECT_EQ(drive.read("RA/BLT.LST"), golden("BLT.LST"));
    EXPECT_EQ(drive.list("RA"), before);
    // Each line as given, up to its command, which names the list's host path.
    const std::string mend =
        "sed -i 's/\\r*$/\\r/' '" + drive.path(source) + "' and run " + c.program + " again\n";
    std::string errors;
    for (const std::string& line : c.errors) {
      errors += c.mendable ? line + mend : line;
    }
    EXPECT_EQ(result.errors, errors);
    if (!c.mendable) {
      continue;
    }
    // The command as given, pasted into a shell.
    const auto at = result.errors.rfind("sed -i ");
    ASSERT_NE(at, std::string::npos);
    const std::string command = result.errors.substr(at, result.errors.find(" and run ", at) - at);
    testing::ProgramOptions shell;
    shell.arguments = {"-c", command};
    ASSERT_EQ(testing::runProgramBinary("/bin/sh", shell).exitCode, 0) << command;
    result = run(c.program);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    EXPECT_EQ(result.errors, "");
    if (areas) {
      EXPECT_EQ(drive.read("RA/DIR.LST").size(), c.mendedEntries * 96);
    } else {
      EXPECT_EQ(drive.readText("RA/BLT.LST"), "HELLO" + std::string(25, ' ') + "NEWS" +
                                                  std::string(26, ' ') + "RULES" +
                                                  std::string(25, ' '));
      EXPECT_EQ(c.mendedEntries, 3U);
    }
  }
}

// A line that holds an LF in a list with its END line is copied as ever: the list is written,
// the run ends with 0, and standard error names the line.
TEST_F(ListProgramTest, LineWithAnLfIsCopiedAndNamed) {
  drive.write("RA/BLTLST.BBS", "ONE\nTWO\r\nEND\r\n");
  const ProgramResult result = run("newsgen");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(drive.readText("RA/BLT.LST"), "ONE\nTWO" + std::string(23, ' '));
  EXPECT_EQ(
      result.errors,
      "newsgen: warning: BLTLST.BBS line 1 holds an LF, \"ONE\" LF \"TWO\": on DOS a line ends "
      "with CR LF, so the lines an editor on Linux saved with LF alone are read as one; mend "
      "the file's line ends with sed -i 's/\\r*$/\\r/' '" +
          drive.path("RA/BLTLST.BBS") + "' and run newsgen again\n");
}

// The disk fills at 4096 bytes while each program writes a list longer than that: the run ends
// with the report for a full disk and names the new list it could not finish, and the good list
// of the run before stays byte for byte, with no new list left beside it.
TEST_F(ListProgramTest, FullDiskKeepsTheGoodLists) {
  std::string areas;
  std::string bulletins;
  for (int n = 0; n < 200; ++n) {
    areas += "Area " + std::to_string(n) + "\r\nFiles\r\n\\FILES\\" + std::to_string(n) + "\r\n";
    bulletins += "Bulletin " + std::to_string(n) + "\r\n";
  }
  drive.write("RA/DIRLST.BBS", areas + "END\r\n");
  drive.write("RA/BLTLST.BBS", bulletins + "END\r\n");
  ASSERT_EQ(run("areagen").exitCode, 0);
  ASSERT_EQ(run("newsgen").exitCode, 0);
  const Bytes dirLst = drive.read("RA/DIR.LST");
  const Bytes bltLst = drive.read("RA/BLT.LST");
  const Bytes dlpathLst = drive.read("RA/DLPATH.LST");
  ASSERT_GT(dirLst.size(), 4096U);
  ASSERT_GT(bltLst.size(), 4096U);
  drive.write("RA/DIRLST.BBS", "New area\r\nFiles\r\n\\NEW\r\n" + areas + "END\r\n");
  drive.write("RA/BLTLST.BBS", "New bulletin\r\n" + bulletins + "END\r\n");
  for (const auto& [program, newList] :
       {std::pair{"areagen", "DIR.NEW"}, std::pair{"newsgen", "BLT.NEW"}}) {
    SCOPED_TRACE(program);
    ProgramResult result;
    {
      const SizeLimit limit(4096);
      result = run(program);
    }
    EXPECT_EQ(result.exitCode, 101);
    EXPECT_TRUE(std::regex_search(result.output,
                                  std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
        << result.output;
    EXPECT_EQ(result.errors, std::string(program) + ": " + newList + " is " +
                                 drive.path(std::string("RA/") + newList) +
                                 ": writing: File too large\n");
    EXPECT_EQ(drive.read("RA/DIR.LST"), dirLst);
    EXPECT_EQ(drive.read("RA/BLT.LST"), bltLst);
    // DLPATH.LST is the good run's, as it was.
    EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"BLT.LST", "BLTLST.BBS", "DIR.LST",
                                                          "DIRLST.BBS", "DLPATH.LST"}));
    EXPECT_EQ(drive.read("RA/DLPATH.LST"), dlpathLst);
  }
}

// What a sysop sees on a terminal: the banner at the top left and the messages in order. The
// lines stand at the left margin, so a terminal smaller than 80 x 25 shows them as well.
TEST_F(ListProgramTest, OnATerminalOfAnySize) {
  if (!testing::TmuxSession::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  drive.write("RA/DIRLST.BBS", golden("DIRLST.BBS"));
  drive.write("RA/BLTLST.BBS", golden("BLTLST.BBS"));
  struct Case {
    const char* program;
    std::vector<std::string> shown;
    const char* list;
  };
  const std::vector<Case> cases = {
      {"areagen",
       {"AREAGEN - Makes a DIR.LST File for ProDoor File Areas",
        "Version 1.00, May 19, 1990 - by the TANDEM developers",
        "Copyright (C) 2026 The TANDEM developers", "", "Reading DIRLST.BBS File...", "",
        "DIR.LST Written."},
       "DIR.LST"},
      {"newsgen",
       {"NEWSGEN - Makes a BLT.LST File for ProDoor Bulletins",
        "Version 1.00 - May 10, 1990 - by the TANDEM developers",
        "Copyright (C) 2026 The TANDEM developers", "", "Reading BLTLST.BBS File...",
        "Processing Completed Without Errors."},
       "BLT.LST"},
  };
  for (const Case& c : cases) {
    for (const testing::TerminalSize size : {testing::TerminalSize{80, 25}, {60, 20}}) {
      SCOPED_TRACE(std::string(c.program) + " at " + std::to_string(size.columns) + " x " +
                   std::to_string(size.rows));
      drive.remove(std::string("RA/") + c.list);
      testing::TmuxSession session(testing::programPath(c.program), drive.currentDirectory(),
                                   {{"TANDEM_DRIVE", drive.root()}}, size);
      ASSERT_EQ(session.waitForExit(), 0);
      std::vector<std::string> expected = c.shown;
      expected.resize(static_cast<std::size_t>(size.rows));
      EXPECT_EQ(session.screen(), expected);
      EXPECT_EQ(drive.read(std::string("RA/") + c.list), golden(c.list));
    }
  }
}

// On a terminal the line that names the host file comes once the screen is finished: below the
// program's last message, never over the screen it drew.
TEST_F(ListProgramTest, HostFileLineFollowsTheFinishedScreen) {
  if (!testing::TmuxSession::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  struct Case {
    const char* program;
    int exitCode;
    std::string message;
    const char* list;
  };
  for (const Case& c :
       {Case{"areagen", 2, "DIRLST.BBS is missing.  Please read the Documentation.", "DIRLST.BBS"},
        Case{"newsgen", 0, "BLTLST.BBS is missing.  Please read the documentation.",
             "BLTLST.BBS"}}) {
    SCOPED_TRACE(c.program);
    testing::TmuxSession session(testing::programPath(c.program), drive.currentDirectory(),
                                 {{"TANDEM_DRIVE", drive.root()}});
    ASSERT_EQ(session.waitForExit(), c.exitCode);
    const std::vector<std::string> rows = session.screen();
    ASSERT_GE(rows.size(), 8U);
    EXPECT_EQ(rows[4], c.message);
    // The line may be wider than the terminal and run on to the next row.
    const std::string line = std::string(c.program) + ": " + c.list + " is " +
                             drive.path(std::string("RA/") + c.list) +
                             ": No such file or directory";
    const std::size_t from = c.program == std::string("newsgen") ? 6 : 5;
    std::string shown;
    for (std::size_t row = from; row < rows.size() && !rows[row].empty(); ++row) {
      shown += rows[row];
    }
    EXPECT_EQ(shown, line);
  }
}

// On a terminal what AREAGEN has to say of DLPATH.LST comes once the screen is finished, below
// its last message.
TEST_F(ListProgramTest, DlpathLstNoticeFollowsTheFinishedScreen) {
  if (!testing::TmuxSession::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  drive.write("RA/DIRLST.BBS", "C:\\PRODOOR\\MAIN\\DIR1\r\nC:\\FILES\\A\x1a\\\r\nArea\r\nEND\r\n");
  testing::TmuxSession session(testing::programPath("areagen"), drive.currentDirectory(),
                               {{"TANDEM_DRIVE", drive.root()}});
  ASSERT_EQ(session.waitForExit(), 0);
  const std::vector<std::string> rows = session.screen();
  ASSERT_GE(rows.size(), 10U);
  EXPECT_EQ(rows[6], "DIR.LST Written.");
  std::string shown;
  for (std::size_t row = 8; row < rows.size() && !rows[row].empty(); ++row) {
    shown += rows[row];
  }
  // The Ctrl-Z is shown as the PC shows it, an arrow, not sent to the terminal.
  EXPECT_EQ(shown,
            "areagen: DIRLST.BBS area 1: the folder \"C:\\FILES\\A\u2192\\\" holds a control "
            "character; it is left out of DLPATH.LST");
}

// The sample drive's lists, where ProDoor finds what they build (CNAMES names
// \PRODOOR\MAIN\DIR.LST and BLT.LST): the lists the README's sample command builds.
TEST_F(ListProgramTest, SampleListsBuildInProdoorMain) {
  drive.makeDirectory("PRODOOR/MAIN");
  for (const char* list : {"DIRLST.BBS", "BLTLST.BBS"}) {
    std::ifstream in(std::string(TANDEM_SAMPLE_DRIVE) + "/PRODOOR/MAIN/" + list, std::ios::binary);
    ASSERT_TRUE(in) << list;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // CR LF line ends throughout, the END line last.
    EXPECT_TRUE(text.ends_with("\r\nEND\r\n")) << list;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      EXPECT_EQ(text[at - 1], '\r') << list << " at " << at;
    }
    drive.write(std::string("PRODOOR/MAIN/") + list, text);
  }
  auto pad = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  for (const char* program : {"areagen", "newsgen"}) {
    testing::ProgramOptions options;
    options.workingDirectory = drive.path("PRODOOR/MAIN");
    options.environment = {{"TANDEM_DRIVE", drive.root()}};
    const ProgramResult result = testing::runProgramBinary(testing::programPath(program), options);
    EXPECT_EQ(result.exitCode, 0) << program << "\n" << result.output;
    EXPECT_EQ(result.output.find("no END line"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Error in Processing"), std::string::npos) << result.output;
  }
  EXPECT_EQ(drive.readText("PRODOOR/MAIN/DIR.LST"),
            pad("C:\\PRODOOR\\MAIN\\DIR1", 30) + pad("C:\\FILES\\UPLOADS\\", 30) +
                pad("New Uploads", 35) + "\x01" + pad("C:\\PRODOOR\\MAIN\\DIR2", 30) +
                pad("C:\\FILES\\UTILS\\", 30) + pad("DOS Utilities and Tools", 35) + "\x01");
  EXPECT_EQ(drive.readText("PRODOOR/MAIN/BLT.LST"),
            pad("C:\\PRODOOR\\MAIN\\BULLET1", 30) + pad("C:\\PRODOOR\\MAIN\\BULLET2", 30));
  // CNAMES names \PRODOOR\MAIN\DLPATH.LST, ProDoor's list of download folders.
  EXPECT_EQ(drive.readText("PRODOOR/MAIN/DLPATH.LST"),
            "C:\\FILES\\UPLOADS\\\r\nC:\\FILES\\UTILS\\\r\n");
}

}  // namespace
}  // namespace tandem::listgen
