#include "common/dos/run/program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/dos/files/host_failure.h"
#include "common/dos/run/break.h"
#include "common/dos/run/error.h"
#include "common/dos/screen/console.h"

namespace tandem::dos {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clearBreak();
    setBreakEcho(nullptr);
  }
  CapturedOutput output;
  Console console{output};
};

TEST_F(ProgramTest, BodyThatReturnsEndsWithZero) {
  EXPECT_EQ(runProgram(console, [&] { console.writeLine("hello"); }), 0);
  EXPECT_EQ(output.text(), "hello\r\n");
}

TEST_F(ProgramTest, OwnExitCodeEndsWithoutReport) {
  EXPECT_EQ(runProgram(console,
                       [&] {
                         console.writeLine("bye");
                         endProgram(20);
                       }),
            20);
  EXPECT_EQ(output.text(), "bye\r\n");
}

TEST_F(ProgramTest, RuntimeErrorReportFollowsTheConsoleOnItsOpenLine) {
  const int code = runProgram(console, [&] {
    console.write("Processing EXITINFO.BBS... ");
    must(Status(DosError::ReadPastEnd));
  });
  EXPECT_EQ(code, 100);
  EXPECT_TRUE(std::regex_match(output.text(),
                               std::regex("Processing EXITINFO\\.BBS\\.\\.\\. Runtime error 100 at "
                                          "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << output.text();
}

TEST_F(ProgramTest, ExitCodeIsTheLowByteOfTheErrorNumber) {
  EXPECT_EQ(runProgram(console, [] { runtimeError(162); }), 162);
  EXPECT_EQ(runProgram(console, [] { runtimeError(0x105); }), 5);
  EXPECT_EQ(runProgram(console, [] { runtimeError(DosError::AccessDenied); }), 5);
}

TEST_F(ProgramTest, ReportAddressNamesTheFailingCallAndIsStable) {
  const auto first = errorAddress(CallSite::current());
  const auto second = errorAddress(CallSite::current());
  EXPECT_EQ(first.segment, second.segment);
  EXPECT_EQ(second.offset, first.offset + 1);
  // Only the base name counts, so the folder a build was made in never moves an address.
  for (const char* file : {"handoff.cpp", "/usr/src/tandem/handoff/handoff.cpp",
                           "../../handoff/handoff.cpp", "C:\\TANDEM\\handoff.cpp"}) {
    SCOPED_TRACE(file);
    const auto address = errorAddress(CallSite{file, 42});
    EXPECT_EQ(address.segment, 0xB164);
    EXPECT_EQ(address.offset, 42);
  }
  EXPECT_EQ(runtimeErrorReport(2, ErrorAddress{0x1A2B, 0x00FF}),
            "Runtime error 2 at 1A2B:00FF\r\n");

  // The report of a must() names the line of that call.
  runProgram(console, [] { must(Status(DosError::FileNotFound)); });
  const unsigned line = CallSite::current().line - 1;
  char expected[8];
  std::snprintf(expected, sizeof expected, ":%04X\r\n", line);
  EXPECT_NE(output.text().find(expected), std::string::npos) << output.text();
}

TEST_F(ProgramTest, BreakEndsWithTwoHundredFiftyFiveAndNoReport) {
  const int code = runProgram(console, [&] {
    console.writeLine("one");
    std::raise(SIGINT);  // runProgram has put the break handler in place
    console.writeLine("two");
  });
  EXPECT_EQ(code, BreakExitCode);
  EXPECT_EQ(output.text(), "one\r\n");
}

TEST_F(ProgramTest, BreakEchoRunsOnceBeforeTheEnd) {
  int echoes = 0;
  const int code = runProgram(console, [&] {
    setBreakEcho([&] {
      ++echoes;
      console.write("^C\r\n");  // may write: the flag is down while the echo runs
    });
    requestBreak();
    checkBreak();
  });
  EXPECT_EQ(code, BreakExitCode);
  EXPECT_EQ(echoes, 1);
  EXPECT_EQ(output.text(), "^C\r\n");
}

// A console whose every write fails, as a full disk under redirected output does.
class FailingOutput final : public ConsoleSink {
 public:
  Status write(std::string_view) override { return DosError::DiskWriteError; }
  [[nodiscard]] bool isTerminal() const override { return false; }
};

TEST_F(ProgramTest, FailedConsoleWriteIsARuntimeError) {
  FailingOutput failing;
  Console broken(failing);
  EXPECT_EQ(runProgram(broken, [&] { broken.writeLine("lost"); }), 101);
}

// The line that names the host file: after the report of the failure noted, or after the
// program's own message that told of it, and only after finish has drawn the screen's last
// output, on the same stream here so that the order shows.
TEST_F(ProgramTest, HostFileOfTheEndIsToldAfterTheScreenIsFinished) {
  const std::string line = "tandemtest: \\PRODOOR\\USERS is /bbs/PRODOOR/USERS: No such file";
  auto noteMissing = [] {
    host_failure::note(DosError::FileNotFound, "\\PRODOOR\\USERS", "/bbs/PRODOOR/USERS",
                       "No such file");
  };
  struct Case {
    std::string name;
    std::function<void()> body;
    int code;
    bool told;
  };
  const std::vector<Case> cases = {
      {"report of that failure", [&] { noteMissing(), must(Status(DosError::FileNotFound)); }, 2,
       true},
      {"report of another failure", [&] { noteMissing(), runtimeError(101); }, 101, false},
      {"unopened file used", [&] { noteMissing(), runtimeError(DosError::FileNotOpenForInput); },
       104, true},
      {"own message told of it", [&] { noteMissing(), host_failure::tell(), endProgram(10); }, 10,
       true},
      {"own exit, nothing told", [&] { noteMissing(), endProgram(40); }, 40, false},
      {"failure handled, run done", [&] { noteMissing(); }, 0, false},
      {"told, then Ctrl-Break",
       [&] { noteMissing(), host_failure::tell(), requestBreak(), checkBreak(); }, BreakExitCode,
       false},
  };
  for (const Case& c : cases) {
    output.clear();
    clearBreak();
    const int code = runProgram("tandemtest", output, console, c.body,
                                [&] { console.write("[screen finished]"); });
    EXPECT_EQ(code, c.code) << c.name;
    const std::string text = output.text();
    const auto finished = text.find("[screen finished]");
    ASSERT_NE(finished, std::string::npos) << c.name;
    const auto at = text.find(line + "\n");
    EXPECT_EQ(at != std::string::npos, c.told) << c.name << "\n" << text;
    if (at != std::string::npos) {
      EXPECT_GT(at, finished) << c.name;
      EXPECT_EQ(text.substr(at), line + "\n") << c.name;
    }
  }
  // A run starts with nothing noted from the one before.
  output.clear();
  EXPECT_EQ(runProgram("tandemtest", output, console, [] { runtimeError(2); }), 2);
  EXPECT_EQ(output.text().find("tandemtest:"), std::string::npos) << output.text();
}

// Why a run ends where no file call says it (a setting refused, the board lock not had): said in
// the place of the host file's line, once, with no control character, and never after Ctrl-Break.
TEST_F(ProgramTest, WhySaidBeforeTheEndTakesThePlaceOfTheHostFileLine) {
  const auto noteMissing = [] {
    host_failure::note(DosError::FileNotFound, "\\PRODOOR\\USERS", "/bbs/PRODOOR/USERS",
                       "No such file");
    host_failure::tell();
  };
  struct Case {
    std::string name;
    std::function<void()> body;
    int code;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"own exit", [] { sayWhyAtEnd("TANDEM_NODE is 0"), endProgram(41); }, 41,
       "tandemtest: TANDEM_NODE is 0\n"},
      {"report", [] { sayWhyAtEnd("the lock stayed taken"), runtimeError(33); }, 33,
       "tandemtest: the lock stayed taken\n"},
      {"over a host file told", [&] { noteMissing(), sayWhyAtEnd("why"), endProgram(10); }, 10,
       "tandemtest: why\n"},
      {"the latest said", [] { sayWhyAtEnd("first"), sayWhyAtEnd("last"), endProgram(41); }, 41,
       "tandemtest: last\n"},
      {"a control character", [] { sayWhyAtEnd("A\x1b[2J\nB"), endProgram(41); }, 41,
       "tandemtest: A?[2J?B\n"},
      {"then Ctrl-Break", [] { sayWhyAtEnd("why"), requestBreak(), checkBreak(); }, BreakExitCode,
       ""},
      {"said in the run before", [] { endProgram(41); }, 41, ""},
  };
  for (const Case& c : cases) {
    CapturedOutput errors;
    clearBreak();
    EXPECT_EQ(runProgram("tandemtest", errors, console, c.body), c.code) << c.name;
    EXPECT_EQ(errors.text(), c.errors) << c.name;
  }
  // Said by a run without a place for it, it is not left for the next run.
  EXPECT_EQ(runProgram(console, [] { sayWhyAtEnd("lost"), endProgram(41); }), 41);
  CapturedOutput errors;
  EXPECT_EQ(runProgram("tandemtest", errors, console, [] { endProgram(41); }), 41);
  EXPECT_EQ(errors.text(), "");
}

// A control character in a noted path cannot break the line or reach the terminal as such.
TEST_F(ProgramTest, HostFileLineHoldsNoControlCharacters) {
  const int code = runProgram("tandemtest", output, console, [] {
    host_failure::note(DosError::FileNotFound, "\\NODE\x1b[2J\\PCBOARD.SYS",
                       "/bbs/NODE\x1b[2J/PCBOARD.SYS", "No such file or directory");
    must(Status(DosError::FileNotFound));
  });
  EXPECT_EQ(code, 2);
  EXPECT_NE(output.text().find("tandemtest: \\NODE?[2J\\PCBOARD.SYS is /bbs/NODE?[2J/PCBOARD.SYS: "
                               "No such file or directory\n"),
            std::string::npos)
      << output.text();
}

// TANDEM_DRIVE must name a folder; the line names the setting and what it must be.
TEST_F(ProgramTest, DriveThatIsNoFolderIsRefused) {
  const std::string want =
      "; it must name the host folder that stands for the root of the DOS drive (the folder the "
      "emulator mounts as C:)";
  EXPECT_EQ(driveProblem(std::nullopt), "TANDEM_DRIVE is not set" + want);
  EXPECT_EQ(driveProblem(std::string()), "TANDEM_DRIVE is not set" + want);
  EXPECT_EQ(driveProblem(std::string("/no/such/folder")),
            "TANDEM_DRIVE is /no/such/folder, which is not a folder" + want);
  EXPECT_EQ(driveProblem(std::string("/dev/null")),
            "TANDEM_DRIVE is /dev/null, which is not a folder" + want);
  // A line end in the value cannot start a line of its own.
  EXPECT_EQ(driveProblem(std::string("/x\n\x1b[2J")),
            "TANDEM_DRIVE is /x??[2J, which is not a folder" + want);
  EXPECT_EQ(driveProblem(std::string("/")), std::nullopt);
  EXPECT_EQ(driveProblem(std::string("/tmp/")), std::nullopt);
}

TEST_F(ProgramTest, SettingsComeFromTheEnvironment) {
  ::setenv("TANDEM_TEST_SETTING", "value", 1);
  EXPECT_EQ(setting("TANDEM_TEST_SETTING"), "value");
  ::unsetenv("TANDEM_TEST_SETTING");
  EXPECT_EQ(setting("TANDEM_TEST_SETTING"), std::nullopt);
}

}  // namespace
}  // namespace tandem::dos
