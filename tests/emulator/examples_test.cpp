// The examples that wire TANDEM into a board, run as a sysop installs them: the DOSBox door
// script around real DOSBox sessions, dosemu2's door batch and host script, and the daily
// event's systemd units and cron line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>

#include "common/pcboard_sys.h"
#include "dosbox.h"
#include "seedconf/node_golden.h"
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

// A stand-in for dosemu2's UNIX command: it appends its command line (the words after its name)
// to C:\OUT\UNIX.TXT and ends with the errorlevel given. Open the file for writing, or create
// it; go to its end; write the command tail (its length at 80h, its text from 81h) and CR LF;
// close; end.
std::string unixStandIn(int errorlevel) {
  std::string code = {'\xB8', '\x01',
                      '\x3D', '\xBA',
                      '\x40', '\x01',
                      '\xCD', '\x21',  // open C:\OUT\UNIX.TXT
                      '\x73', '\x09',  // there: go on
                      '\xB4', '\x3C',
                      '\x31', '\xC9',
                      '\xBA', '\x40',
                      '\x01', '\xCD',
                      '\x21',          // else create it
                      '\x89', '\xC3',  // BX = the handle
                      '\xB8', '\x02',
                      '\x42', '\x31',
                      '\xC9', '\x31',
                      '\xD2', '\xCD',
                      '\x21',  // to its end
                      '\xB4', '\x40',
                      '\x8A', '\x0E',
                      '\x80', '\x00',
                      '\x30', '\xED',
                      '\xBA', '\x81',
                      '\x00', '\xCD',
                      '\x21',  // the command tail
                      '\xB4', '\x40',
                      '\xB9', '\x02',
                      '\x00', '\xBA',
                      '\x3E', '\x01',
                      '\xCD', '\x21',  // CR LF
                      '\xB4', '\x3E',
                      '\xCD', '\x21',  // close
                      '\xB8', static_cast<char>(errorlevel),
                      '\x4C', '\xCD',
                      '\x21',  // end
                      '\x0D', '\x0A'};
  code += std::string("C:\\OUT\\UNIX.TXT", 15) + std::string(1, '\0');
  return code;
}

// A stand-in for ProDoor, started as PRODOOR <config file> <system folder>: it notes its start
// in PD.TXT in the system folder, keeps a copy of the PCBOARD.SYS it finds there as SEEN.SYS,
// and leaves the $DOOR.BAT that ProDoor 3.44 leaves. At its first start that is a transfer's,
// which starts ProDoor again (and, chained, goes on into the $DOOR.BAT that start leaves, as
// ProDoor's own sample batch goes on into $DOOR); at its second, the one of a log-off: "C:",
// "cd C:\PRODOOR", "if exist event.bat event", "%1".
std::vector<std::string> standInProDoor(bool chained) {
  std::vector<std::string> lines = {"@echo off",
                                    "echo start %1 %2>>%2PD.TXT",
                                    "copy %2PCBOARD.SYS %2SEEN.SYS >NUL",
                                    "if exist %2XFERDONE.TXT goto logoff",
                                    "echo done>%2XFERDONE.TXT",
                                    "echo C:>%2$DOOR.BAT",
                                    "echo cd C:\\PRODOOR>>%2$DOOR.BAT",
                                    "echo CALL C:\\PRODOOR\\XFER.BAT %2>>%2$DOOR.BAT",
                                    "echo CALL PRODOOR %1 %2>>%2$DOOR.BAT"};
  if (chained) {
    lines.emplace_back("echo %2$DOOR %%1>>%2$DOOR.BAT");
  }
  for (const char* line :
       {"goto end", ":logoff", "echo C:>%2$DOOR.BAT", "echo cd C:\\PRODOOR>>%2$DOOR.BAT",
        "echo if exist event.bat event>>%2$DOOR.BAT", "echo %%1>>%2$DOOR.BAT", ":end"}) {
    lines.emplace_back(line);
  }
  return lines;
}
// The transfer a transfer's $DOOR.BAT runs, noted in the system folder's PD.TXT.
const std::vector<std::string> StandInTransfer = {"@echo off", "echo transfer>>%1PD.TXT"};

// What the stand-in notes in PD.TXT for a call with one transfer: two starts and the transfer.
std::string transferThenLogOff(const std::string& systemFolder) {
  const std::string start = "start PROD.CNF " + systemFolder + "\r\n";
  return start + "transfer\r\n" + start;
}

// A RemoteAccess for the node whose folder is given: it ends with the door's errorlevel 50 on
// its first run and with 0 after that, when it notes in AGAIN.TXT that the caller came back.
std::vector<std::string> standInRemoteAccess(const std::string& folder) {
  const std::string called = "C:\\" + folder + "\\CALLED.TXT";
  return {"@echo off",
          "if exist " + called + " goto again",
          "echo first>" + called,
          "C:\\" + folder + "\\EXIT50.COM",
          "goto end",
          ":again",
          "echo again>>C:\\" + folder + "\\AGAIN.TXT",
          "C:\\" + folder + "\\EXIT0.COM",
          ":end"};
}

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
  // DOSBox's own lines stay out of what the door call says.
  EXPECT_EQ(result.output.find("DOSBox version"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("CONFIG:"), std::string::npos) << result.output;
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

// ProDoor's $DOOR.BAT is run until the caller logs off: a transfer's starts ProDoor again, the
// log-off's leads back to RemoteAccess, which the caller then leaves; nothing of it stays.
TEST_F(DoorScriptTest, DoorFilesRunUntilTheCallerIsBackAtRemoteAccess) {
  TANDEM_NEED_DOSBOX();
  for (const bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "chained" : "returning");
    drive.remove("RA/CALLED.TXT");
    drive.remove("OUT/RA.TXT");
    drive.remove("PRODOOR/PD.TXT");
    drive.remove("PRODOOR/XFERDONE.TXT");
    drive.write("PRODOOR/PRODOOR.BAT", dosText(standInProDoor(chained)));
    drive.write("PRODOOR/XFER.BAT", dosText(StandInTransfer));
    const HostRun result = doorCall();
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(drive.readText("PRODOOR/PD.TXT"), transferThenLogOff("C:\\PRODOOR\\"));
    EXPECT_EQ(drive.read("PRODOOR/SEEN.SYS"), drive.read("PRODOOR/PCBOARD.SYS"));
    EXPECT_EQ(drive.readText("OUT/RA.TXT"), "again\r\n");
    for (const char* left : {"$DOOR.BAT", "$DOORRUN.BAT", "$RABACK.BAT"}) {
      EXPECT_FALSE(drive.exists(std::string("PRODOOR/") + left)) << left;
    }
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
  // The node goes into DOS command lines too: only a node number, whose folders are there.
  for (const std::string& node : {std::string("0"), std::string("02"), std::string("256"),
                                  std::string("1000"), std::string("2x"), std::string("3")}) {
    auto environment = headlessEnvironment(home.path());
    environment.emplace_back("TANDEM_DRIVE", safe);
    environment.emplace_back("PATH", bin.path() + ":/usr/bin:/bin");
    environment.emplace_back("TANDEM_NODE", node);
    const HostRun result = runWithDeadline({"sh", example("dosbox/door-call.sh")},
                                           drive.currentDirectory(), environment, 60);
    EXPECT_EQ(result.exitCode, 2) << node << "\n" << result.output;
    EXPECT_NE(result.output.find(node == "3" ? "no system folder" : "the node must be a number"),
              std::string::npos)
        << node << "\n"
        << result.output;
    EXPECT_FALSE(fs::exists(mark)) << node;
  }
}

// A word that is neither a node number nor a file of DOSBox settings is a node mistyped: the
// script ends with 2 before DOSBox starts, which would otherwise start with its own defaults and
// write them into the home of the board's user. A stand-in DOSBox leaves a mark if it is ever
// run, so this runs where DOSBox is not installed too.
TEST_F(DoorScriptTest, WordThatIsNoNodeNorSettingsIsRefused) {
  TempFolder bin;
  const std::string mark = bin.path() + "/dosbox-ran";
  writeFile(bin.path() + "/dosbox", "#!/bin/sh\n: > '" + mark + "'\n", true);
  drive.write("RA/MY.CONF", "[sdl]\n");
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"two"}, {"2x"}, {"NO.CONF"}, {"2", "NO.CONF"}, {"MY.CONF", "more"}}) {
    std::vector<std::string> argv = {"sh", example("dosbox/door-call.sh")};
    argv.insert(argv.end(), words.begin(), words.end());
    auto environment = headlessEnvironment(home.path());
    environment.emplace_back("TANDEM_DRIVE", drive.root());
    environment.emplace_back("PATH", bin.path() + ":/usr/bin:/bin");
    const HostRun result = runWithDeadline(argv, drive.path("RA"), environment, 60);
    const std::string said = words.size() == 1 ? words[0] +
                                                     " is neither a node number from 1 to 255 "
                                                     "nor a file of DOSBox settings"
                                               : words.back() + " is no file of DOSBox settings";
    EXPECT_EQ(result.exitCode, 2) << words.back() << "\n" << result.output;
    EXPECT_NE(result.output.find("door-call.sh: " + said), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(mark)) << words.back();
  }
  // Asked what it takes, it says so, settings among them, and starts nothing.
  auto environment = headlessEnvironment(home.path());
  environment.emplace_back("PATH", bin.path() + ":/usr/bin:/bin");
  const HostRun help = runWithDeadline({"sh", example("dosbox/door-call.sh"), "--help"},
                                       drive.path("RA"), environment, 60);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("Usage: door-call.sh [NODE] [DOSBOX-CONFIG]", 0), 0U) << help.output;
  for (const char* setting : {"TANDEM_DRIVE", "TANDEM_NODE", "TANDEM_DOSBOX_LOG"}) {
    EXPECT_NE(help.output.find(setting), std::string::npos) << setting;
  }
  EXPECT_EQ(help.output.find("# "), std::string::npos) << help.output;
  EXPECT_FALSE(fs::exists(mark));
}

// DOSBox keeps files of its own (its settings and key map in ~/.dosbox, screen captures in its
// working folder) and says a dozen lines each session. Run from the drive by a user whose home
// is the drive, as an earlier README made the board's user, DOSBox still writes nothing on the
// drive, and a folder made for it is gone afterwards; its lines reach standard error and the
// system log only when it fails, and TANDEM_DOSBOX_LOG when that names a file. A stand-in
// DOSBox does what DOSBox does there, so this runs where DOSBox is not installed too.
TEST_F(DoorScriptTest, DosBoxKeepsItsFilesAndItsLinesOffTheDrive) {
  struct Case {
    const char* name;
    bool homeOnDrive;
    int dosboxExit;
    bool logFile;
  };
  const std::string chatter = "DOSBox version 0.74-3\nALSA lib seq_hw.c:466: open /dev/snd/seq";
  for (const Case& c :
       {Case{"home on the drive", true, 0, false}, Case{"home elsewhere", false, 0, false},
        Case{"lines kept in a file", true, 0, true}, Case{"DOSBox fails", true, 3, false}}) {
    SCOPED_TRACE(c.name);
    TempFolder bin;
    TempFolder ownHome;
    TempFolder scratch;  // TMPDIR, and where the log and the journal go
    const std::string journal = scratch.path() + "/journal";
    const std::string log = scratch.path() + "/dosbox.log";
    fs::create_directory(scratch.path() + "/tmp");
    writeFile(bin.path() + "/dosbox",
              "#!/bin/sh\nmkdir -p \"$HOME/.dosbox\" && : > \"$HOME/.dosbox/dosbox-0.74-3.conf\"\n"
              "mkdir -p capture && : > capture/dosbox_000.png\n"
              "echo 'DOSBox version 0.74-3'\necho 'ALSA lib seq_hw.c:466: open /dev/snd/seq' >&2\n"
              "exit " +
                  std::to_string(c.dosboxExit) + "\n",
              true);
    writeFile(bin.path() + "/logger", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + journal + "'\n",
              true);
    for (const char* tool : {"dirname", "rm", "rmdir", "mktemp", "sleep", "cat", "mkdir"}) {
      fs::create_symlink(fs::path("/usr/bin") / tool, fs::path(bin.path()) / tool);
    }
    auto environment = headlessEnvironment(c.homeOnDrive ? drive.root() : ownHome.path());
    environment.emplace_back("TANDEM_DRIVE", drive.root());
    environment.emplace_back("PATH", bin.path());
    environment.emplace_back("TMPDIR", scratch.path() + "/tmp");
    if (c.logFile) {
      environment.emplace_back("TANDEM_DOSBOX_LOG", log);
    }
    const auto before = drive.snapshot();
    const HostRun result = runWithDeadline({"/bin/sh", example("dosbox/door-call.sh")},
                                           drive.path("RA"), environment, 60);
    EXPECT_EQ(result.exitCode, c.dosboxExit) << result.output;
    EXPECT_EQ(drive.snapshot(), before);
    EXPECT_TRUE(fs::is_empty(scratch.path() + "/tmp"));
    EXPECT_EQ(fs::exists(ownHome.path() + "/.dosbox"), !c.homeOnDrive);
    const std::string logged = fs::exists(journal) ? readFile(journal) : "";
    if (c.dosboxExit == 0) {
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(logged, "");
    } else {
      EXPECT_NE(result.output.find("DOSBox version 0.74-3\n"), std::string::npos) << result.output;
      EXPECT_NE(result.output.find("ALSA lib"), std::string::npos) << result.output;
      EXPECT_NE(result.output.find("door-call.sh: dosbox ended with exit code 3"),
                std::string::npos)
          << result.output;
      EXPECT_NE(logged.find("-- DOSBox version 0.74-3\n"), std::string::npos) << logged;
    }
    EXPECT_EQ(fs::exists(log) ? readFile(log) : "", c.logFile ? chatter + "\n" : "");
  }
}

// What goes wrong is told on standard error and in the system log with the node: the script's
// own lines and HANDOFF's standard error, through logger, else systemd-cat, else nowhere more. A
// stand-in DOSBox asks for the door at once, so this runs where DOSBox is not installed too.
TEST_F(DoorScriptTest, FailuresGoToTheSystemLogWithTheNode) {
  drive.makeDirectory("RA2");
  drive.makeDirectory("NODE2");
  drive.write("NODE2/PCBOARD.DAT", pcboardDatOfNode("2"));
  drive.write("RA2/EXITINFO.BBS", exitInfoBytes(sampleCaller()));
  struct Case {
    const char* name;
    bool logger;
    bool systemdCat;
  };
  for (const Case& c : {Case{"logger", true, true}, Case{"systemd-cat", false, true},
                        Case{"neither", false, false}}) {
    SCOPED_TRACE(c.name);
    TempFolder bin;
    const std::string journal = bin.path() + "/journal";
    writeFile(
        bin.path() + "/dosbox",
        "#!/bin/sh\ncase \"$*\" in *RANODE*) : > '" + drive.path("RA2/PRODOOR.REQ") + "' ;; esac\n",
        true);
    if (c.logger) {
      writeFile(bin.path() + "/logger",
                "#!/bin/sh\nprintf 'logger %s\\n' \"$*\" >> '" + journal + "'\n", true);
    }
    if (c.systemdCat) {
      writeFile(
          bin.path() + "/systemd-cat",
          "#!/bin/sh\nprintf 'systemd-cat %s: %s\\n' \"$*\" \"$(cat)\" >> '" + journal + "'\n",
          true);
    }
    // Only what the script runs, so that the host's own logger is not found.
    for (const char* tool : {"dirname", "rm", "sleep", "cat"}) {
      fs::create_symlink(fs::path("/usr/bin") / tool, fs::path(bin.path()) / tool);
    }
    fs::create_symlink(programPath("handoff"), fs::path(bin.path()) / "handoff");
    auto environment = headlessEnvironment(home.path());
    environment.emplace_back("TANDEM_DRIVE", drive.root());
    environment.emplace_back("PATH", bin.path());
    const HostRun result = runWithDeadline({"/bin/sh", example("dosbox/door-call.sh"), "2"},
                                           drive.currentDirectory(), environment, 60);
    EXPECT_EQ(result.exitCode, 20) << result.output;
    const std::string handoffLine =
        "handoff: CONFIG.RA is " + drive.path("RA2/CONFIG.RA") + ": No such file or directory";
    const std::string scriptLine =
        "door-call.sh: handoff ended with exit code 20; ProDoor is not started";
    EXPECT_NE(result.output.find(handoffLine + "\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(scriptLine + "\n"), std::string::npos) << result.output;
    const std::string logged = fs::exists(journal) ? readFile(journal) : "";
    if (c.logger) {
      EXPECT_EQ(logged, "logger -t tandem -p user.err -- node 2: " + handoffLine +
                            "\nlogger -t tandem -p user.err -- node 2: " + scriptLine + "\n");
    } else if (c.systemdCat) {
      EXPECT_EQ(logged, "systemd-cat -t tandem -p err: node 2: " + handoffLine +
                            "\nsystemd-cat -t tandem -p err: node 2: " + scriptLine + "\n");
    } else {
      EXPECT_EQ(logged, "");
    }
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

// On node 2 the host script serves the node's folders, and once ProDoor is done it marks the node
// as having no caller; its failures go to the system log with the node.
TEST(DosemuDoorTest, HostScriptServesANodeOfTheBoard) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.makeDirectory("NODE2");
  drive.write("NODE2/PCBOARD.DAT", pcboardDatOfNode("2"));
  drive.makeDirectory("RA2");
  drive.write("RA2/EXITINFO.BBS", exitInfoBytes(sampleCaller()));
  drive.write("RA2/CONFIG.RA", configRaBytes(sampleConfig()));
  Bytes online(1050, 0);
  const std::uint8_t header[] = {0x91, 0x00, 0x0A, 0x00, 0x68, 0x00};
  std::copy(std::begin(header), std::end(header), online.begin());
  online[114] = 'A';
  drive.write("PRODOOR/USERNET.XXX", online);
  TempFolder elsewhere;
  TempFolder bin;
  const std::string journal = bin.path() + "/journal";
  writeFile(bin.path() + "/logger", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + journal + "'\n",
            true);
  const char* path = std::getenv("PATH");
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), example("dosemu2/prodoor-handoff"));
    return runWithDeadline(
        arguments, elsewhere.path(),
        {{"TANDEM_DRIVE", drive.root()},
         {"PATH", bin.path() + ":" + fs::path(programPath("handoff")).parent_path().string() + ":" +
                      (path != nullptr ? path : "/usr/bin:/bin")}},
        60);
  };
  const HostRun handoff = run({"2"});
  EXPECT_EQ(handoff.exitCode, 0) << handoff.output;
  EXPECT_TRUE(drive.exists("NODE2/PCBOARD.SYS"));
  EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.SYS"));
  EXPECT_NE(drive.readText("PRODOOR/CALLER2").find("Sample User Entered"), std::string::npos);
  const HostRun ended = run({"--ended", "2"});
  EXPECT_EQ(ended.exitCode, 0) << ended.output;
  Bytes cleared = online;
  cleared[114] = ' ';
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), cleared);
  EXPECT_FALSE(fs::exists(journal));

  drive.remove("RA2/CONFIG.RA");
  const HostRun failed = run({"2"});
  EXPECT_EQ(failed.exitCode, 20) << failed.output;
  EXPECT_EQ(readFile(journal),
            "-t tandem -p user.err -- node 2: handoff: CONFIG.RA is " +
                drive.path("RA2/CONFIG.RA") +
                ": No such file or directory\n"
                "-t tandem -p user.err -- node 2: prodoor-handoff: handoff ended with exit code "
                "20; ProDoor is not started\n");
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{"02"}, {"256"}, {"3"}, {"--ended", "x"}}) {
    EXPECT_EQ(run(wrong).exitCode, 2) << wrong.back();
  }
}

TEST(DosemuDoorTest, BatchStartsProDoorOnlyAfterHandoff) {
  TANDEM_NEED_DOSBOX();
  for (const int handoffExit : {0, 1, 20, 255}) {
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.makeDirectory("OUT");
    drive.makeDirectory("BIN");
    drive.write("PRODOOR/DOORPD.BAT", readFile(example("dosemu2/DOORPD.BAT")));
    drive.write("BIN/UNIX.COM", unixStandIn(handoffExit));
    drive.write("PRODOOR/PRODOOR.COM", MakesProDoorMark);
    const HostRun result = runDosBox(
        drive.root(),
        {"SET PATH=Z:\\;C:\\BIN", "CALL C:\\PRODOOR\\DOORPD.BAT", "cd > C:\\OUT\\CD.TXT"});
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(drive.exists("OUT/PD.TXT"), handoffExit == 0) << handoffExit;
    // The host is told when ProDoor is done, and only then.
    EXPECT_EQ(drive.readText("OUT/UNIX.TXT"),
              handoffExit == 0 ? " prodoor-handoff\r\n prodoor-handoff --ended\r\n"
                               : " prodoor-handoff\r\n")
        << handoffExit;
    // The batch hands the caller back to RemoteAccess's folder either way.
    EXPECT_EQ(drive.readText("OUT/CD.TXT"), "C:\\RA\r\n") << handoffExit;
  }
}

// The door batch of each emulator on node 2: ProDoor started with its configuration file and the
// node's system folder, and every $DOOR.BAT it leaves run in turn until the one of its log-off
// leads back; a transfer's $DOOR.BAT starts ProDoor again, and may go on into the next one.
struct DoorBatch {
  const char* name;
  const char* example;  // the batch file, which goes to \PRODOOR
  std::string call;     // how it is called for node 2
  std::string endsIn;   // the folder the caller is left in
  bool chained;
};

void PrintTo(const DoorBatch& batch, std::ostream* out) {
  *out << batch.name;
}

class DoorBatchTest : public ::testing::TestWithParam<DoorBatch> {};

TEST_P(DoorBatchTest, RunsProDoorsDoorFilesUntilTheCallerLogsOff) {
  TANDEM_NEED_DOSBOX();
  const DoorBatch& batch = GetParam();
  TempDrive drive;
  drive.makeDirectory("RA2");
  drive.makeDirectory("NODE2");
  drive.makeDirectory("OUT");
  drive.makeDirectory("BIN");
  drive.makeDirectory("PRODOOR");
  drive.write("NODE2/PCBOARD.SYS", std::string(128, 'p'));
  const std::string name = fs::path(batch.example).filename().string();
  drive.write("PRODOOR/" + name, readFile(example(batch.example)));
  drive.write("PRODOOR/PRODOOR.BAT", dosText(standInProDoor(batch.chained)));
  drive.write("PRODOOR/XFER.BAT", dosText(StandInTransfer));
  drive.write("BIN/UNIX.COM", unixStandIn(0));
  const HostRun result =
      runDosBox(drive.root(), {"SET PATH=Z:\\;C:\\BIN", batch.call, "cd > C:\\OUT\\CD.TXT"});
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(drive.readText("NODE2/PD.TXT"), transferThenLogOff("C:\\NODE2\\"));
  EXPECT_EQ(drive.readText("NODE2/SEEN.SYS"), std::string(128, 'p'));
  EXPECT_EQ(drive.readText("OUT/CD.TXT"), batch.endsIn + "\r\n");
  for (const char* left : {"$DOOR.BAT", "$DOORRUN.BAT", "$RABACK.BAT"}) {
    EXPECT_FALSE(drive.exists(std::string("NODE2/") + left)) << left;
  }
  if (name == "DOORPD.BAT") {
    EXPECT_EQ(drive.readText("OUT/UNIX.TXT"),
              " prodoor-handoff 2\r\n prodoor-handoff --ended 2\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, DoorBatchTest,
    ::testing::Values(DoorBatch{"DosBoxTransferReturns", "dosbox/PDNODE.BAT",
                                "CALL C:\\PRODOOR\\PDNODE.BAT C:\\NODE2\\", "C:\\PRODOOR", false},
                      DoorBatch{"DosBoxTransferGoesOn", "dosbox/PDNODE.BAT",
                                "CALL C:\\PRODOOR\\PDNODE.BAT C:\\NODE2\\", "C:\\PRODOOR", true},
                      DoorBatch{"DosemuTransferReturns", "dosemu2/DOORPD.BAT",
                                "CALL C:\\PRODOOR\\DOORPD.BAT 2", "C:\\RA2", false},
                      DoorBatch{"DosemuTransferGoesOn", "dosemu2/DOORPD.BAT",
                                "CALL C:\\PRODOOR\\DOORPD.BAT 2", "C:\\RA2", true}),
    [](const ::testing::TestParamInfo<DoorBatch>& param) { return std::string(param.param.name); });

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

// The part of the README under heading, up to the next heading of its level or above (a line
// in a fenced block is no heading).
std::string readmeSection(const std::string& readme, const std::string& heading) {
  const std::size_t level = heading.find(' ');
  std::istringstream lines(readme);
  std::string section;
  bool in = false;
  bool fenced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("```") != std::string::npos) {
      fenced = !fenced;
    } else if (!fenced && line.rfind('#', 0) == 0) {
      const std::size_t hashes = line.find_first_not_of('#');
      if (in && hashes <= level) {
        break;
      }
      in = in || line == heading;
    }
    if (in) {
      section += line + "\n";
    }
  }
  EXPECT_FALSE(section.empty()) << heading;
  return section;
}

// The fenced blocks of a text, each with its lines' ends, the indent of a list's block removed.
std::vector<std::string> fencedBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream lines(text);
  std::optional<std::string> block;
  std::size_t indent = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto fence = line.find("```");
    if (fence != std::string::npos) {
      if (block) {
        blocks.push_back(*block);
        block.reset();
      } else {
        block.emplace();
        indent = fence;
      }
    } else if (block) {
      *block += line.substr(std::min(indent, line.find_first_not_of(' '))) + "\n";
    }
  }
  return blocks;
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
  const std::string cron = readFile(examples() + "/daily-event/tandem-midnite");
  EXPECT_NE(cron.find("\n0 0 * * * bbs test -x " + prefix() + "/bin/midnite && " + prefix() +
                      "/bin/midnite\n"),
            std::string::npos)
      << cron;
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

// The README's trial door call, run as a sysop would paste it, on a trial drive of its own, from
// RemoteAccess 1.x's sample files and again from 2.x's: each door call goes through, the check of
// the board finds nothing wrong, and both write the same PCBOARD.SYS and USERS.
TEST_F(InstalledExamplesTest, ReadmeTrialDoorCallGoesThrough) {
  const std::string readme = readFile(doc() + "/README.md");
  const auto start = readme.find("```\ntrial=");
  ASSERT_NE(start, std::string::npos);
  const auto end = readme.find("```\n", start + 4);
  ASSERT_NE(end, std::string::npos);
  const std::string block = readme.substr(start + 4, end - start - 4);
  ASSERT_NE(block.find(" ra=\"$ex\"\n"), std::string::npos) << block;
  const TempFolder trial;
  const std::string section = readmeSection(readme, "### A trial door call");
  EXPECT_EQ(section.find("nothing wrong"), std::string::npos) << section;
  std::vector<std::string> layouts;
  for (const std::string set : {"\"$ex\"", "\"$ex/ra2\""}) {
    SCOPED_TRACE(set);
    std::string commands = block;
    replaceAll(commands, " ra=\"$ex\"\n", " ra=" + set + "\n");
    const std::string drive = trial.path() + "/drive" + std::to_string(layouts.size());
    replaceAll(commands, "/tmp/tandem-trial", drive);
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
    EXPECT_NE(result.output.find(set == "\"$ex\"" ? "RemoteAccess 1.x's files"
                                                  : "RemoteAccess 2.x's files: EXITINFO.BBS, "
                                                    "CONFIG.RA and MODEM.RA"),
              std::string::npos)
        << result.output;
    // What the README says of the check is what it prints: each of its notes is named there.
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
      if (const auto note = line.find(": note: "); note != std::string::npos) {
        EXPECT_NE(section.find("`" + line.substr(0, note) + "`"), std::string::npos)
            << "the README's trial does not name the note " << line;
      }
    }
    layouts.push_back(readFile(drive + "/PRODOOR/PCBOARD.SYS") +
                      readFile(drive + "/PRODOOR/USERS"));
  }
  ASSERT_EQ(layouts.size(), 2U);
  EXPECT_EQ(layouts[0], layouts[1]);
}

// The README's commands that make a board's folders and files by hand, pasted into a root
// shell as the README gives them, on a board whose files belong to another user: what they make
// belongs to the board's owner, whom ProDoor and the programs run as, and not to root.
class ReadmeAsTheOwnerTest : public InstalledExamplesTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists("/usr/sbin/runuser")) {
      GTEST_SKIP() << "not root, or no runuser: the commands cannot run as another user";
    }
    InstalledExamplesTest::SetUp();
  }
  // Runs the commands with the board's drive for /bbs and the user nobody for bbs, answers on
  // standard input, and gives the run.
  testing::ProgramResult runAsPasted(std::string commands, const TempDrive& drive,
                                     const std::string& input = {}) {
    replaceAll(commands, "/bbs", drive.root());
    replaceAll(commands, "-u bbs ", "-u nobody ");
    const char* path = std::getenv("PATH");
    testing::ProgramOptions options;
    options.arguments = {"-e", "-c", commands};
    options.workingDirectory = drive.root();
    options.input = input;
    options.environment = {
        {"PATH", prefix() + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")}};
    return testing::runProgramBinary("/bin/sh", options);
  }
  static void giveToNobody(const TempDrive& drive) {
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
      EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    EXPECT_EQ(::chown(drive.root().c_str(), 65534, 65534), 0);
  }
  static std::vector<std::string> notNobodys(const TempDrive& drive) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) == 0 && info.st_uid != 65534) {
        found.push_back(fs::relative(entry.path(), drive.root()).string());
      }
    }
    return found;
  }
};

// Before the board's first call: the upload folders and the download log.
TEST_F(ReadmeAsTheOwnerTest, FirstCallStepsLeaveTheOwnersFiles) {
  const std::string section =
      readmeSection(readFile(doc() + "/README.md"), "### The board's first door call");
  const std::vector<std::string> blocks = fencedBlocks(section);
  ASSERT_EQ(blocks.size(), 1U) << section;
  TempDrive drive;
  drive.makeDirectory("PRODOOR/MAIN");
  giveToNobody(drive);
  const testing::ProgramResult result = runAsPasted(blocks[0], drive);
  EXPECT_EQ(result.exitCode, 0) << blocks[0] << "\n" << result.output;
  for (const char* made : {"PRODOOR/MAIN/UP", "PRODOOR/MAIN/UP/PRIVATE", "PRODOOR/DOWNLOAD.TXT"}) {
    EXPECT_TRUE(drive.exists(made)) << made;
  }
  EXPECT_EQ(notNobodys(drive), std::vector<std::string>{});
}

// The README's board of four nodes, set up as it says: the node folders and the copies of
// RemoteAccess's CONFIG.RA (which HANDOFF and SEEDCONF read in each node's directory), then
// SEEDCONF once per node, answered as a sysop answers it. The check then finds the four nodes and
// nothing wrong with them (the lists are made later, as the README goes on), and every file is
// the board owner's.
TEST_F(ReadmeAsTheOwnerTest, FourNodeSetUpGoesThrough) {
  const std::string section =
      readmeSection(readFile(doc() + "/README.md"), "## A board of several nodes");
  const std::vector<std::string> blocks = fencedBlocks(section);
  ASSERT_GE(blocks.size(), 2U) << section;
  ASSERT_NE(blocks[0].find("CONFIG.RA"), std::string::npos) << blocks[0];
  ASSERT_NE(blocks[1].find("seedconf"), std::string::npos) << blocks[1];
  TempDrive drive;
  drive.write("RA/CONFIG.RA", configRaBytes(sampleConfig()));
  giveToNobody(drive);
  TempFolder answers;
  writeFile(answers.path() + "/answers", "My BBS\n25\n1\n");
  std::string setUp = blocks[1];
  replaceAll(setUp, "seedconf)", "seedconf < '" + answers.path() + "/answers')");
  const testing::ProgramResult made = runAsPasted(blocks[0] + setUp, drive);
  EXPECT_EQ(made.exitCode, 0) << blocks[0] << setUp << "\n" << made.output;
  for (int node = 1; node <= 4; ++node) {
    const std::string n = std::to_string(node);
    EXPECT_EQ(drive.read("RA" + n + "/CONFIG.RA"), drive.read("RA/CONFIG.RA")) << n;
    EXPECT_TRUE(drive.exists("NODE" + n + "/PCBOARD.DAT")) << n;
  }
  EXPECT_EQ(notNobodys(drive), std::vector<std::string>{});
  const testing::ProgramResult check = runAsPasted("TANDEM_DRIVE=/bbs tandem check || :", drive);
  EXPECT_NE(check.output.find(", 4 nodes: "), std::string::npos) << check.output;
  std::istringstream findings(check.output);
  for (std::string line; std::getline(findings, line);) {
    // Each node's RemoteAccess folder is named with the version of its files, and for no more.
    if (line.find(": note: RemoteAccess 1.x's files: CONFIG.RA") != std::string::npos) {
      continue;
    }
    EXPECT_EQ(line.find("\\NODE"), std::string::npos) << line;
    EXPECT_EQ(line.find("\\RA"), std::string::npos) << line;
  }
}

// The README starts the door script as the board's owner, wherever it runs it.
TEST_F(InstalledExamplesTest, ReadmeRunsTheDoorScriptAsTheBoardsOwner) {
  const std::string readme = readFile(doc() + "/README.md");
  int runs = 0;
  for (const std::string& block : fencedBlocks(readme)) {
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("door-call.sh\"") != std::string::npos ||
          line.find("door-call.sh ") != std::string::npos) {
        ++runs;
        EXPECT_EQ(line.rfind("runuser -u bbs -- ", 0), 0U) << line;
      }
    }
  }
  EXPECT_GT(runs, 0);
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

// Two nodes of the README's layout call at once through the installed door script, each with its
// own caller: each node's ProDoor finds its own caller's PCBOARD.SYS, each caller is in the
// node's own caller log, and each node shows no caller once its ProDoor is done.
TEST_F(InstalledExamplesTest, DoorScriptServesTwoNodesAtOnce) {
  TANDEM_NEED_DOSBOX();
  TempDrive drive;
  const std::vector<std::string> callers = {"Ann Archer", "Sample User"};
  for (int node = 1; node <= 2; ++node) {
    const std::string ra = "RA" + std::to_string(node);
    drive.makeDirectory(ra);
    ExitInfo caller = sampleCaller();
    caller.UserName = callers[static_cast<std::size_t>(node - 1)];
    drive.write(ra + "/EXITINFO.BBS", exitInfoBytes(caller));
    drive.write(ra + "/CONFIG.RA", configRaBytes(sampleConfig()));
    drive.write(ra + "/RANODE.BAT", readFile(examples() + "/dosbox/RANODE.BAT"));
    drive.write(ra + "/EXIT50.COM", ExitWith50);
    drive.write(ra + "/EXIT0.COM", ExitWith0);
    drive.write(ra + "/RA.BAT", dosText(standInRemoteAccess(ra)));
    drive.makeDirectory("NODE" + std::to_string(node));
    drive.write("NODE" + std::to_string(node) + "/PCBOARD.DAT",
                pcboardDatOfNode(std::to_string(node)));
  }
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/PDNODE.BAT", readFile(examples() + "/dosbox/PDNODE.BAT"));
  drive.write("PRODOOR/PRODOOR.BAT", dosText(standInProDoor(false)));
  drive.write("PRODOOR/XFER.BAT", dosText(StandInTransfer));
  // Both nodes still show the callers of the day before, as ProDoor leaves them.
  Bytes online(1050, 0);
  const std::uint8_t header[] = {0x91, 0x00, 0x0A, 0x00, 0x68, 0x00};
  std::copy(std::begin(header), std::end(header), online.begin());
  for (const std::size_t record : {10, 114, 218}) {
    online[record] = 'A';
    const std::string ghost = "GHOST CALLER";
    std::copy(ghost.begin(), ghost.end(), online.begin() + static_cast<std::ptrdiff_t>(record + 4));
  }
  drive.write("PRODOOR/USERNET.XXX", online);

  const std::string script = examples() + "/dosbox/door-call.sh";
  TempFolder home;
  auto environment = headlessEnvironment(home.path());
  environment.emplace_back("TANDEM_DRIVE", drive.root());
  const char* path = std::getenv("PATH");
  environment.emplace_back("PATH", prefix() + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin"));
  // Both calls start together; each one's output and exit code go to files of its own.
  const std::string bothAtOnce =
      "\"$0\" 1 > \"$1/out1\" 2>&1 & one=$!; \"$0\" 2 > \"$1/out2\" 2>&1 & two=$!; "
      "wait $one; echo $? > \"$1/rc1\"; wait $two; echo $? > \"$1/rc2\"";
  const HostRun result = runWithDeadline({"sh", "-c", bothAtOnce, script, home.path()},
                                         drive.root(), environment, 110);
  ASSERT_FALSE(result.timedOut) << result.output;
  for (int node = 1; node <= 2; ++node) {
    const std::string n = std::to_string(node);
    SCOPED_TRACE("node " + n);
    EXPECT_EQ(readFile(home.path() + "/rc" + n), "0\n") << readFile(home.path() + "/out" + n);
    const std::string folder = "NODE" + n;
    EXPECT_EQ(drive.readText(folder + "/PD.TXT"), transferThenLogOff("C:\\" + folder + "\\"));
    const Bytes seen = drive.read(folder + "/SEEN.SYS");
    ASSERT_EQ(seen.size(), PcbSysRecordSize);
    const PcbSys sys =
        decodePcbSys(std::span<const std::uint8_t, PcbSysRecordSize>(seen.data(), seen.size()));
    std::string name = callers[static_cast<std::size_t>(node - 1)];
    for (char& c : name) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(sys.FullName.substr(0, name.size()), name);
    const std::string log = drive.readText("PRODOOR/CALLER" + n);
    EXPECT_NE(log.find(callers[static_cast<std::size_t>(node - 1)] + " Entered"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(callers[static_cast<std::size_t>(2 - node)]), std::string::npos) << log;
    EXPECT_EQ(drive.readText("RA" + n + "/AGAIN.TXT"), "again\r\n");
  }
  EXPECT_FALSE(drive.exists("PRODOOR/CALLER"));
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 800U);
  // Nodes 1 and 2 show no caller now; node 3 and every other byte are as they were.
  Bytes expected = online;
  for (const std::size_t record : {10, 114}) {
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(record), 104, 0);
    expected[record] = ' ';
  }
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), expected);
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

// The installed cron file goes into /etc/cron.d as it is named, where cron runs only names of
// letters, digits, - and _ (run-parts' rule): one with a dot would never run.
TEST_F(InstalledExamplesTest, CronFileHasANameCronRuns) {
  const std::string runParts = "/bin/run-parts";
  if (!fs::exists(runParts)) {
    GTEST_SKIP() << "run-parts is not installed (debianutils); the name is not checked";
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(examples() + "/daily-event")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1U);
  TempFolder etc;
  fs::create_directory(etc.path() + "/cron.d");
  const fs::path copied = fs::path(etc.path()) / "cron.d" / files[0].filename();
  fs::copy_file(files[0], copied);
  const HostRun listed =
      runWithDeadline({runParts, "--list", etc.path() + "/cron.d"}, etc.path(), {}, 60);
  EXPECT_EQ(listed.output, copied.string() + "\n");
  const std::string readme = readFile(doc() + "/README.md");
  EXPECT_NE(readme.find("cp " + files[0].string() + " /etc/cron.d/\n"), std::string::npos);
}

// The cron line as cron runs it, with its settings and as a shell command: it resets the board's
// totals while the package is installed, and once it is removed it runs nothing and says
// nothing (cron would mail a line a night), as Debian's own cron files do.
TEST_F(InstalledExamplesTest, CronLineRunsNothingOnceThePackageIsGone) {
  const std::string cron = readFile(examples() + "/daily-event/tandem-midnite");
  std::smatch job;
  ASSERT_TRUE(std::regex_search(cron, job, std::regex("\n0 0 \\* \\* \\* bbs ([^\n]*)\n"))) << cron;
  const std::string command = job[1].str();
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed" : "removed");
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    Bytes users(400, ' ');
    std::fill_n(users.begin() + 115, 8, 0);
    users[122] = 0x8D;  // a day's total of 4096 bytes, as ProDoor's MBF double
    drive.write("PRODOOR/USERS", users);
    if (!installed) {
      fs::rename(prefix() + "/bin/midnite", prefix() + "/bin/midnite.gone");
    }
    const HostRun result =
        runWithDeadline({"/bin/sh", "-c", command}, "/", {{"TANDEM_DRIVE", drive.root()}}, 60);
    if (!installed) {
      fs::rename(prefix() + "/bin/midnite.gone", prefix() + "/bin/midnite");
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.output;
      Bytes reset = users;
      reset[122] = 0;
      EXPECT_EQ(drive.read("PRODOOR/USERS"), reset);
    }
  }
}

// The package declares what its examples run, as Debian's policy has it: DOSBox, which the door
// script needs on nearly every board, as a recommendation; cron, for the daily event where
// systemd is not the init, and dos2unix as suggestions. None of them is a dependency.
TEST(PackageTest, DeclaresWhatTheExamplesRun) {
  const fs::path cpack = fs::path(TANDEM_CMAKE).parent_path() / "cpack";
  if (!fs::exists("/usr/bin/dpkg-deb") || !fs::exists(cpack) ||
      !fs::exists(std::string(TANDEM_BUILD_DIR) + "/CPackConfig.cmake")) {
    GTEST_SKIP() << "cpack or dpkg-deb is not there; the package is not made";
  }
  TempFolder out;
  const HostRun made =
      runWithDeadline({cpack.string(), "-G", "DEB", "-B", out.path()}, TANDEM_BUILD_DIR, {}, 120);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(out.path())) {
    if (entry.path().extension() == ".deb") {
      deb = entry.path().string();
    }
  }
  ASSERT_FALSE(deb.empty()) << made.output;
  const auto field = [&](const std::string& name) {
    return runWithDeadline({"dpkg-deb", "-f", deb, name}, out.path(), {}, 60).output;
  };
  EXPECT_EQ(field("Recommends"), "dosbox\n");
  EXPECT_EQ(field("Suggests"), "cron | cron-daemon, dos2unix\n");
  // What a build links (its sanitizers, say) is all it depends on: the examples' tools are none.
  for (const char* tool : {"dosbox", "cron", "dos2unix"}) {
    EXPECT_EQ(field("Depends").find(tool), std::string::npos) << field("Depends");
  }
}

// The cron line does what the timer does: the same program, the same drive as the environment
// file, once a day at midnight.
TEST(DailyEventTest, CronLineMatchesTheTimer) {
  const std::string cron = readFile(example("daily-event/tandem-midnite"));
  const std::string env = readFile(example("daily-event/tandem.env"));
  std::smatch drive;
  ASSERT_TRUE(std::regex_search(env, drive, std::regex("\nTANDEM_DRIVE=(/[^\n]*)\n")));
  EXPECT_NE(cron.find("\nTANDEM_DRIVE=" + drive[1].str() + "\n"), std::string::npos) << cron;
  EXPECT_TRUE(std::regex_search(
      cron, std::regex("\n0 0 \\* \\* \\* [a-z]+ test -x /usr/local/bin/midnite && "
                       "/usr/local/bin/midnite\n")))
      << cron;
  EXPECT_NE(readFile(example("daily-event/tandem-midnite.timer")).find("OnCalendar=*-*-* 00:00:00"),
            std::string::npos);
}

}  // namespace
}  // namespace tandem::testing
