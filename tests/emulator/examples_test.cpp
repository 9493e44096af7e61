// The examples that wire TANDEM into a board, run as a sysop installs them: the DOSBox door
// script around real DOSBox sessions, dosemu2's door batch and host script, and the daily
// event's systemd units and cron line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "dosbox.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::testing {
namespace {

namespace fs = std::filesystem;

std::string example(const std::string& name) {
  return std::string(TANDEM_EXAMPLES) + "/" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const std::string& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable) {
    ::chmod(path.c_str(), 0755);
  }
}

std::string dosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// Two tiny DOS programs that end at once with errorlevel 50 and 0 (MOV AX,4C32h / 4C00h; INT 21h).
const std::string ExitWith50 = "\xB8\x32\x4C\xCD\x21";
const std::string ExitWith0 = std::string("\xB8\x00\x4C\xCD\x21", 5);

// A stand-in for ProDoor that returns as a program does: it creates C:\OUT\PD.TXT and ends with
// errorlevel 0 (MOV AH,3Ch; XOR CX,CX; MOV DX,name; INT 21h; MOV AX,4C00h; INT 21h; name).
const std::string MakesProDoorMark =
    std::string("\xB4\x3C\x31\xC9\xBA\x0E\x01\xCD\x21\xB8\x00\x4C\xCD\x21", 14) +
    std::string("C:\\OUT\\PD.TXT", 13) + std::string(1, '\0');

// A board with the door script's DOS batches in place, and stand-ins for RemoteAccess and ProDoor:
// RemoteAccess ends with the door's errorlevel 50 on its first run and with 0 after that, and
// ProDoor lists the PCBOARD.SYS it finds.
class DoorScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/EXITINFO.BBS", exitInfoBytes(sampleCaller()));
    drive.write("RA/CONFIG.RA", configRaBytes(sampleConfig()));
    drive.makeDirectory("PRODOOR");
    drive.makeDirectory("OUT");
    drive.write("RA/RANODE.BAT", readFile(example("dosbox/RANODE.BAT")));
    drive.write("PRODOOR/PDNODE.BAT", readFile(example("dosbox/PDNODE.BAT")));
    drive.write("RA/EXIT50.COM", ExitWith50);
    drive.write("RA/EXIT0.COM", ExitWith0);
    drive.write("RA/RA.BAT",
                dosText({"@echo off", "if exist C:\\RA\\CALLED.TXT goto again",
                         "echo first>C:\\RA\\CALLED.TXT", "C:\\RA\\EXIT50.COM", "goto end",
                         ":again", "echo again>>C:\\OUT\\RA.TXT", "C:\\RA\\EXIT0.COM", ":end"}));
    drive.write("PRODOOR/PRODOOR.BAT", dosText({"@echo off", "dir PCBOARD.SYS > C:\\OUT\\PD.TXT"}));
  }

  HostRun doorCall(const std::string& tandemDrive, const std::string& path) {
    auto environment = headlessEnvironment(home.path());
    environment.emplace_back("TANDEM_DRIVE", tandemDrive);
    environment.emplace_back("PATH", path);
    return runWithDeadline({"sh", example("dosbox/door-call.sh")}, drive.currentDirectory(),
                           environment, 60);
  }
  HostRun doorCall() {
    const char* path = std::getenv("PATH");
    return doorCall(drive.root(), fs::path(programPath("handoff")).parent_path().string() + ":" +
                                      (path != nullptr ? path : "/usr/bin:/bin"));
  }

  TempDrive drive;
  TempFolder home;
};

TEST_F(DoorScriptTest, HandoffRunsBetweenRemoteAccessAndProDoor) {
  TANDEM_NEED_DOSBOX();
  const HostRun result = doorCall();
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // ProDoor found the PCBOARD.SYS that HANDOFF wrote for this caller.
  const std::vector<DirEntry> seen = parseDirListing(drive.readText("OUT/PD.TXT"));
  EXPECT_EQ(seen, (std::vector<DirEntry>{{"PCBOARD.SYS", false, 128}}))
      << drive.readText("OUT/PD.TXT");
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 400U);
  // The caller went back to RemoteAccess once, which then ended without the door.
  EXPECT_EQ(drive.readText("OUT/RA.TXT"), "again\r\n");
  EXPECT_FALSE(drive.exists("RA/PRODOOR.REQ"));
}

TEST_F(DoorScriptTest, FailedHandoffKeepsProDoorFromStarting) {
  TANDEM_NEED_DOSBOX();
  drive.remove("RA/CONFIG.RA");
  const HostRun result = doorCall();
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 20) << result.output;
  EXPECT_NE(result.output.find("handoff ended with exit code 20; ProDoor is not started"),
            std::string::npos)
      << result.output;
  EXPECT_FALSE(drive.exists("OUT/PD.TXT"));
}

// A board lock held by another run (exit code 33) is waited out with a few more tries; ProDoor
// starts only once HANDOFF got through, and never after the last try failed.
TEST_F(DoorScriptTest, BusyBoardIsTriedAgainBeforeGivingUp) {
  TANDEM_NEED_DOSBOX();
  struct Case {
    int busyRuns;
    int exitCode;
    int tries;
  };
  for (const Case& c : {Case{2, 0, 3}, Case{100, 33, 4}}) {
    drive.remove("RA/CALLED.TXT");
    drive.remove("OUT/PD.TXT");
    drive.remove("OUT/RA.TXT");
    // A HANDOFF that finds the lock taken busyRuns times, then is the real one.
    TempFolder bin;
    const std::string count = bin.path() + "/tries";
    writeFile(bin.path() + "/handoff",
              "#!/bin/sh\nn=$(($(cat '" + count + "' 2>/dev/null || echo 0) + 1))\necho $n > '" +
                  count + "'\n[ $n -gt " + std::to_string(c.busyRuns) + " ] && exec '" +
                  programPath("handoff") + "'\nexit 33\n",
              true);
    const char* path = std::getenv("PATH");
    const HostRun result =
        doorCall(drive.root(), bin.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(readFile(count), std::to_string(c.tries) + "\n");
    EXPECT_EQ(drive.exists("OUT/PD.TXT"), c.exitCode == 0) << result.output;
    EXPECT_NE(result.output.find("trying again (2 of 4)"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("(5 of 4)"), std::string::npos) << result.output;
  }
}

TEST_F(DoorScriptTest, CallerWhoLeavesWithoutTheDoorEndsTheScript) {
  TANDEM_NEED_DOSBOX();
  drive.write("RA/CALLED.TXT", "first\r\n");
  const HostRun result = doorCall();
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(drive.readText("OUT/RA.TXT"), "again\r\n");
  EXPECT_FALSE(drive.exists("PRODOOR/USERS"));
  EXPECT_FALSE(drive.exists("OUT/PD.TXT"));
}

// A drive that would change the MOUNT command line is refused before DOSBox starts. A stand-in
// DOSBox leaves a mark if it is ever run, so this runs where DOSBox is not installed too.
TEST_F(DoorScriptTest, DriveThatIsNoPlainPathIsRefused) {
  TempFolder bin;
  const std::string mark = bin.path() + "/dosbox-ran";
  writeFile(bin.path() + "/dosbox", "#!/bin/sh\n: > '" + mark + "'\n", true);
  const std::string safe = drive.root();
  for (const std::string& unsafe : {std::string("RA"), safe + "\"/x", safe + " x",
                                    safe + "/$(true)", safe + "\nexit", safe + ";x"}) {
    const HostRun result = doorCall(unsafe, bin.path() + ":/usr/bin:/bin");
    EXPECT_EQ(result.exitCode, 2) << unsafe << "\n" << result.output;
    EXPECT_NE(result.output.find("door-call.sh: TANDEM_DRIVE"), std::string::npos) << unsafe << "\n"
                                                                                   << result.output;
    EXPECT_FALSE(fs::exists(mark)) << unsafe;
  }
}

// dosemu2's side of a door call. dosemu2 itself is not packaged here, so the host script runs as
// dosemu2's UNIX command would start it (elsewhere, without arguments), and the DOS batch runs
// under DOSBox with a stand-in UNIX that ends with the exit code HANDOFF would have.
TEST(DosemuDoorTest, HostScriptRunsHandoffInTheRemoteAccessFolder) {
  struct Case {
    std::string name;
    bool withConfig;
    bool relativeDrive;
    int exitCode;
  };
  for (const Case& c : {Case{"door call", true, false, 0}, Case{"no CONFIG.RA", false, false, 20},
                        Case{"relative drive", true, true, 2}}) {
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.write("RA/EXITINFO.BBS", exitInfoBytes(sampleCaller()));
    if (c.withConfig) {
      drive.write("RA/CONFIG.RA", configRaBytes(sampleConfig()));
    }
    TempFolder elsewhere;
    const char* path = std::getenv("PATH");
    const HostRun result =
        runWithDeadline({example("dosemu2/prodoor-handoff")}, elsewhere.path(),
                        {{"TANDEM_DRIVE", c.relativeDrive ? "bbs" : drive.root()},
                         {"PATH", fs::path(programPath("handoff")).parent_path().string() + ":" +
                                      (path != nullptr ? path : "/usr/bin:/bin")}},
                        60);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.output;
    EXPECT_EQ(drive.exists("PRODOOR/PCBOARD.SYS"), c.exitCode == 0) << c.name;
  }
}

TEST(DosemuDoorTest, BatchStartsProDoorOnlyAfterHandoff) {
  TANDEM_NEED_DOSBOX();
  for (const int handoffExit : {0, 1, 20, 255}) {
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.makeDirectory("OUT");
    drive.write("RA/DOORPD.BAT", readFile(example("dosemu2/DOORPD.BAT")));
    const std::string unixCommand = {'\xB8', static_cast<char>(handoffExit), '\x4C', '\xCD',
                                     '\x21'};
    drive.write("RA/UNIX.COM", unixCommand);
    drive.write("PRODOOR/PRODOOR.COM", MakesProDoorMark);
    const HostRun result =
        runDosBox(drive.root(), {"CALL C:\\RA\\DOORPD.BAT", "cd > C:\\OUT\\CD.TXT"});
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(drive.exists("OUT/PD.TXT"), handoffExit == 0) << handoffExit;
    // The batch hands the caller back to RemoteAccess's folder either way.
    EXPECT_EQ(drive.readText("OUT/CD.TXT"), "C:\\RA\r\n") << handoffExit;
  }
}

std::string systemdAnalyze() {
  for (const char* candidate : {"/usr/bin/systemd-analyze", "/bin/systemd-analyze"}) {
    if (fs::exists(candidate)) {
      return candidate;
    }
  }
  return {};
}

// This build installed into a prefix of its own, as `cmake --install --prefix` installs it.
class InstalledExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const HostRun result = runWithDeadline(
        {TANDEM_CMAKE, "--install", TANDEM_BUILD_DIR, "--prefix", prefix()}, root.path(), {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
  [[nodiscard]] std::string prefix() const { return root.path() + "/opt"; }
  [[nodiscard]] std::string doc() const { return prefix() + "/share/doc/tandem"; }
  [[nodiscard]] std::string examples() const { return doc() + "/examples"; }
  [[nodiscard]] std::string units() const { return prefix() + "/lib/systemd/system"; }
  [[nodiscard]] std::string settings() const { return prefix() + "/etc/tandem/tandem.env"; }

  TempFolder root;
};

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The source README without the parts that only a checkout of the sources can use.
std::string withoutSourcesParts(std::string text) {
  const std::string opening = "<!-- from the sources";
  const std::string closing = "<!-- /from the sources -->\n\n";
  for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
    const auto end = text.find(closing, at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a part from the sources is not closed";
      break;
    }
    text.erase(at, end + closing.size() - at);
  }
  return text;
}

// The daily event's files and the README name the programs, the examples and the settings file
// where this install put them; the units go where systemd looks below the prefix, and the
// settings file below the prefix's own etc, never the host's /etc.
TEST_F(InstalledExamplesTest, NameTheInstallPrefix) {
  const std::string service = readFile(units() + "/tandem-midnite.service");
  EXPECT_NE(service.find("\nExecStart=" + prefix() + "/bin/midnite\n"), std::string::npos)
      << service;
  EXPECT_NE(service.find("\nEnvironmentFile=" + settings() + "\n"), std::string::npos) << service;
  EXPECT_NE(service.find("\nConditionPathExists=" + settings() + "\n"), std::string::npos)
      << service;
  const std::string timer = readFile(units() + "/tandem-midnite.timer");
  const std::string env = readFile(settings());
  for (const std::string setting : {"\nTANDEM_DRIVE=/bbs\n", "\nTANDEM_LOCK_TIMEOUT=30\n"}) {
    EXPECT_NE(env.find(setting), std::string::npos) << setting;
  }
  const std::string cron = readFile(examples() + "/daily-event/tandem-midnite.cron");
  EXPECT_NE(cron.find("\n0 0 * * * bbs " + prefix() + "/bin/midnite\n"), std::string::npos) << cron;
  const std::string readme = readFile(doc() + "/README.md");
  EXPECT_NE(readme.find("\nex=" + examples() + "/dosbox\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(examples() + "/dosbox/door-call.sh"));
  for (const std::string& text : {service, timer, cron, readme}) {
    EXPECT_EQ(text.find("/usr/local/bin/midnite"), std::string::npos);
    EXPECT_EQ(text.find("/usr/local/share/doc/tandem"), std::string::npos);
    EXPECT_EQ(text.find(" /etc/tandem/"), std::string::npos);
    EXPECT_EQ(text.find("=/etc/tandem/"), std::string::npos);
  }
  // The rest of the README is the source's, word for word.
  std::string source = withoutSourcesParts(readFile(std::string(TANDEM_SOURCE_DIR) + "/README.md"));
  replaceAll(source, "/usr/local/bin/midnite", prefix() + "/bin/midnite");
  replaceAll(source, "/usr/local/share/doc/tandem/", doc() + "/");
  replaceAll(source, "/etc/tandem/", prefix() + "/etc/tandem/");
  EXPECT_EQ(readme, source);
}

// The installed README is the sysop's: it keeps what running a board needs and tells of none of
// the commands or folders that only a checkout of the sources has.
TEST_F(InstalledExamplesTest, ReadmeHoldsNoDevelopersCommand) {
  const std::string readme = readFile(doc() + "/README.md");
  for (const std::string word :
       {"tools/install-deps", "tools/mutate", "cmake", "ctest", "--preset", "sample/drive",
        "build/", "build-release", ".ci/", "fuzz/run", "tandem-bench", "DEVELOPING.md", "<!--"}) {
    EXPECT_EQ(readme.find(word), std::string::npos) << word;
  }
  for (const std::string heading :
       {"\n## The programs\n", "\n## Installing\n", "\n## Running them on a board\n",
        "\n### A trial door call\n", "\n## A board of several nodes\n",
        "\n## A board across hosts\n", "\n## The daily event\n", "\n## Under DOSBox\n",
        "\n## Under dosemu2\n", "\n## The sysop's toolbox: `tandem`\n", "\n## Licence\n"}) {
    EXPECT_NE(readme.find(heading), std::string::npos) << heading;
  }
}

// CI runs the two commands that open the source README's first fenced block, one a line.
TEST(ReadmeTest, FirstBlockOpensWithTheCommandsCiRuns) {
  const std::string readme = readFile(std::string(TANDEM_SOURCE_DIR) + "/README.md");
  const auto block = readme.find("\n```\n");
  ASSERT_NE(block, std::string::npos);
  EXPECT_EQ(
      readme.substr(block + 5).rfind("tools/install-deps && cmake --workflow --preset sample\n"
                                     "tools/install-deps && cmake --workflow --preset default\n",
                                     0),
      0U)
      << readme.substr(block, 200);
  const std::string ci = readFile(std::string(TANDEM_SOURCE_DIR) + "/.ci/run");
  for (const std::string command :
       {"\ncmake --workflow --preset sample\n", "\ncmake --workflow --preset default\n"}) {
    EXPECT_NE(ci.find(command), std::string::npos) << command;
  }
}

// The README's trial door call, run as a sysop would paste it, on a trial drive of its own: the
// door call goes through and the check of the board finds nothing wrong.
TEST_F(InstalledExamplesTest, ReadmeTrialDoorCallGoesThrough) {
  const std::string readme = readFile(doc() + "/README.md");
  const auto start = readme.find("```\ntrial=");
  ASSERT_NE(start, std::string::npos);
  const auto end = readme.find("```\n", start + 4);
  ASSERT_NE(end, std::string::npos);
  std::string commands = readme.substr(start + 4, end - start - 4);
  const TempFolder trial;
  replaceAll(commands, "/tmp/tandem-trial", trial.path() + "/drive");
  EXPECT_EQ(commands.find("/tmp/tandem-trial"), std::string::npos) << commands;
  const char* path = std::getenv("PATH");
  const HostRun result = runWithDeadline(
      {"sh", "-e", "-c", commands}, trial.path(),
      {{"PATH", prefix() + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")}}, 60);
  EXPECT_EQ(result.exitCode, 0) << commands << "\n" << result.output;
  EXPECT_NE(result.output.find("PCBOARD.SYS, one record of 128 bytes"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("1 USERS records, 1 index entries, 1 node: no problems found"),
            std::string::npos)
      << result.output;
}

// The copyright file beside the README gives the MIT licence in the words of LICENSE.
TEST_F(InstalledExamplesTest, CopyrightCarriesTheLicence) {
  const std::string copyright = readFile(doc() + "/copyright");
  EXPECT_NE(copyright.find("\nLicense: MIT\n"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("\nCopyright: 2026 the TANDEM authors\n"), std::string::npos);
  const std::string licence = readFile(std::string(TANDEM_SOURCE_DIR) + "/LICENSE");
  EXPECT_NE(licence.find("Copyright (c) 2026 the TANDEM authors\n"), std::string::npos);
  // The copyright file's form of a text: each line one space in, an empty line a lone full stop.
  std::string indented;
  const auto body = licence.find("Permission");
  ASSERT_NE(body, std::string::npos);
  std::istringstream lines(licence.substr(body));
  for (std::string line; std::getline(lines, line);) {
    indented += line.empty() ? " .\n" : " " + line + "\n";
  }
  EXPECT_NE(copyright.find("\nLicense: MIT\n" + indented), std::string::npos) << indented;
}

TEST_F(InstalledExamplesTest, SystemdUnitsVerifyClean) {
  const std::string analyze = systemdAnalyze();
  if (analyze.empty()) {
    GTEST_SKIP() << "systemd is not installed (no systemd-analyze); the units are not verified";
  }
  const HostRun result = runWithDeadline(
      {analyze, "verify", "--man=no", "./tandem-midnite.service", "./tandem-midnite.timer"},
      units(), {}, 60);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "");
  // Nothing is enabled by the install: the sysop enables the timer once the settings name the
  // board.
  EXPECT_FALSE(fs::exists(prefix() + "/lib/systemd/system/timers.target.wants"));
  EXPECT_FALSE(fs::exists(prefix() + "/etc/systemd"));
}

// The cron line does what the timer does: the same program, the same drive as the environment
// file, once a day at midnight.
TEST(DailyEventTest, CronLineMatchesTheTimer) {
  const std::string cron = readFile(example("daily-event/tandem-midnite.cron"));
  const std::string env = readFile(example("daily-event/tandem.env"));
  std::smatch drive;
  ASSERT_TRUE(std::regex_search(env, drive, std::regex("\nTANDEM_DRIVE=(/[^\n]*)\n")));
  EXPECT_NE(cron.find("\nTANDEM_DRIVE=" + drive[1].str() + "\n"), std::string::npos) << cron;
  EXPECT_TRUE(
      std::regex_search(cron, std::regex("\n0 0 \\* \\* \\* [a-z]+ /usr/local/bin/midnite\n")))
      << cron;
  EXPECT_NE(readFile(example("daily-event/tandem-midnite.timer")).find("OnCalendar=*-*-* 00:00:00"),
            std::string::npos);
}

}  // namespace
}  // namespace tandem::testing
