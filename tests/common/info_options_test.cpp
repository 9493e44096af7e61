// --help, -h and --version of every program, run as a person would type them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/run/settings.h"
#include "common/version.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::testing {
namespace {

namespace fs = std::filesystem;

Bytes readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file and folder under root with its bytes and write bit, to tell that nothing changed.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    const bool writable =
        (entry.status().permissions() & fs::perms::owner_write) != fs::perms::none;
    std::string value = writable ? "w:" : "r:";
    if (entry.is_regular_file()) {
      const Bytes bytes = readHostFile(entry.path().string());
      value.append(bytes.begin(), bytes.end());
    } else {
      value += "<dir>";
    }
    entries[name] = value;
  }
  return entries;
}

// A drive on which each program, had it run, would have changed something.
void layOutBoard(const TempDrive& drive) {
  drive.write("RA/EXITINFO.BBS", readHostFile(TANDEM_SAMPLE_DRIVE "/RA/EXITINFO.BBS"));
  drive.write("RA/CONFIG.RA", readHostFile(TANDEM_SAMPLE_DRIVE "/RA/CONFIG.RA"));
  drive.write("RA/DIRLST.BBS", "DIR\r\nPATH\r\nArea\r\nEND\r\n");
  drive.write("RA/BLTLST.BBS", "Bulletin\r\nEND\r\n");
  drive.makeDirectory("PRODOOR");
  Bytes users(400, ' ');
  users[115] = 1;  // a daily download total that MIDNITE would zero
  drive.write("PRODOOR/USERS", users);
}

struct Program {
  std::string name;
  std::vector<std::string> settings;
  std::vector<std::string> exitCodes;
};

const std::vector<Program>& programs() {
  static const std::vector<Program> All = {
      {"handoff",
       {"TANDEM_DRIVE", "TANDEM_PCBOARD_SYS", "TANDEM_LOCK_TIMEOUT", "TANDEM_NODE", "TANDEM_RA"},
       {"0", "10", "20", "33", "40", "41", "78", "255"}},
      {"seedconf",
       {"TANDEM_DRIVE", "TANDEM_SYSOP_PASSWORD", "TANDEM_NODE", "TANDEM_PCBOARD_SYS", "TANDEM_RA"},
       {"0", "10", "40", "41", "78", "255"}},
      {"midnite", {"TANDEM_DRIVE", "TANDEM_LOCK_TIMEOUT"}, {"0", "33", "50", "78", "255"}},
      {"areagen", {"TANDEM_DRIVE"}, {"0", "2", "60", "78", "255"}},
      {"newsgen", {"TANDEM_DRIVE"}, {"0", "60", "78", "255"}},
  };
  return All;
}

TEST(InfoOptionsTest, EveryProgramAnswersAndTouchesNoFile) {
  for (const Program& program : programs()) {
    const std::string version = program.name + " (TANDEM) " + std::string(ProjectVersion) + "\n";
    for (const std::string option : {"--help", "-h", "--version"}) {
      SCOPED_TRACE(program.name + " " + option);
      TempDrive drive;
      layOutBoard(drive);
      const auto before = snapshot(drive.root());
      ProgramOptions options;
      options.arguments = {option};
      options.input = "My BBS\n25\n1\n";  // answers SEEDCONF would take, had it run
      const ProgramResult result = runOnDrive(drive, program.name, options);
      EXPECT_EQ(result.exitCode, 0);
      if (option == "--version") {
        EXPECT_EQ(result.output, version);
      } else {
        EXPECT_EQ(result.output.rfind("Usage: " + program.name + " ", 0), 0U) << result.output;
      }
      EXPECT_EQ(snapshot(drive.root()), before);
    }
  }
}

TEST(InfoOptionsTest, HelpNamesEverySettingAndExitCode) {
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    TempDrive drive;
    ProgramOptions options;
    options.arguments = {"--help"};
    const std::string help = runOnDrive(drive, program.name, options).output;
    for (const std::string& setting : program.settings) {
      EXPECT_NE(help.find(setting), std::string::npos) << setting;
    }
    for (const std::string& code : program.exitCodes) {
      EXPECT_NE(help.find("\n  " + code + " "), std::string::npos) << code;
    }
    EXPECT_NE(help.find(program.name + "(1)"), std::string::npos);
    // Plain lines that fit a terminal.
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LT(end - start, 80U) << help.substr(start, end - start);
    }
    EXPECT_EQ(help.find('\r'), std::string::npos);
  }
}

// Each exit code of --help is in the program's manual page, under EXIT STATUS, and those of its
// own (not 78 and 255, which the README gives for every program) in its row of the README's
// table of the programs, so that a batch file's author finds every code wherever they look.
TEST(InfoOptionsTest, ManualPageAndReadmeNameEveryExitCode) {
  const auto text = [](const std::string& path) {
    const Bytes bytes = readHostFile(path);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string readme = text(std::string(TANDEM_SOURCE_DIR) + "/README.md");
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    const std::string page = text(std::string(TANDEM_SOURCE_DIR) + "/man/" + program.name + ".1");
    const auto status = page.find("\n.Sh EXIT STATUS\n");
    ASSERT_NE(status, std::string::npos);
    const std::string section = page.substr(status, page.find("\n.Sh ", status + 1) - status);
    const auto row = readme.find("\n| `" + program.name + "` |");
    ASSERT_NE(row, std::string::npos);
    const std::string line = readme.substr(row + 1, readme.find('\n', row + 1) - row - 1);
    const std::string codes = line.substr(line.rfind('|', line.size() - 2));
    for (const std::string& code : program.exitCodes) {
      EXPECT_NE(section.find("\n.It " + code + "\n"), std::string::npos) << code;
      if (code != "78" && code != "255") {
        EXPECT_TRUE(codes.find("| " + code + " ") != std::string::npos ||
                    codes.find("; " + code + " ") != std::string::npos)
            << code << " in " << codes;
      }
    }
  }
}

// Without TANDEM_DRIVE a program would work on the host's root: asked what it is, it must not
// even look there. Run in an empty folder, any start on the real work shows as another exit
// code or other text (no EXITINFO.BBS, no USERS) instead of touching the host.
TEST(InfoOptionsTest, AnswersWithoutADriveSetting) {
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    TempDrive empty;
    const auto before = snapshot(empty.root());
    ProgramOptions options;
    options.workingDirectory = empty.currentDirectory();
    options.unset = {"TANDEM_DRIVE"};
    options.arguments = {"--version"};
    const ProgramResult result = runProgramBinary(programPath(program.name), options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, program.name + " (TANDEM) " + std::string(ProjectVersion) + "\n");
    EXPECT_EQ(snapshot(empty.root()), before);
  }
}

// Each program's run on the drive, with the arguments that make it one.
std::vector<std::pair<std::string, std::vector<std::string>>> driveRuns() {
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  for (const Program& program : programs()) {
    runs.push_back({program.name, {}});
  }
  runs.push_back({"tandem", {"check"}});
  runs.push_back({"tandem", {"reindex"}});
  return runs;
}

// A drive setting that is missing or names no folder is refused before anything is touched: one
// line on standard error naming the setting and what it must be, exit code 78, and the board,
// the current folder and the host's root as they were. Unset, the drive would be the host's root,
// where SEEDCONF would make \PRODOOR.
TEST(DriveSettingTest, UnusableDriveIsRefusedBeforeAnythingIsTouched) {
  TempDrive board;
  layOutBoard(board);
  const std::string notAFolder = board.path("RA/CONFIG.RA");
  struct Setting {
    std::string name;
    std::optional<std::string> value;
    std::string said;
  };
  const std::string want =
      "; it must name the host folder that stands for the root of the DOS drive (the folder the "
      "emulator mounts as C:)\n";
  const std::vector<Setting> settings = {
      {"unset", std::nullopt, ""},
      {"empty", std::string(), ""},
      {"missing", board.path("NOSUCH"),
       "TANDEM_DRIVE is " + board.path("NOSUCH") + ", which is not a folder" + want},
      {"a file", notAFolder, "TANDEM_DRIVE is " + notAFolder + ", which is not a folder" + want},
  };
  const bool rootHadProdoor = fs::exists("/PRODOOR");
  const auto before = snapshot(board.root());
  for (const auto& [program, arguments] : driveRuns()) {
    // The settings file of the build, where none is: the line says it was looked for there.
    const std::string file = dos::settingsFileFor(fs::canonical(programPath(program)).string());
    for (Setting setting : settings) {
      if (setting.name == "unset") {
        setting.said = "TANDEM_DRIVE is not set, neither in the environment nor in " + file + want;
      } else if (setting.name == "empty") {
        setting.said =
            "TANDEM_DRIVE is empty in the environment, which comes before " + file + want;
      }
      SCOPED_TRACE(program + " " + (arguments.empty() ? "" : arguments[0]) + ", " + setting.name);
      ProgramOptions options;
      options.workingDirectory = board.currentDirectory();
      options.arguments = arguments;
      options.separateErrors = true;
      options.input = "My BBS\n25\n1\n";
      if (setting.value) {
        options.environment = {{"TANDEM_DRIVE", *setting.value}};
      } else {
        options.unset = {"TANDEM_DRIVE"};
      }
      const ProgramResult result = runProgramBinary(programPath(program), options);
      EXPECT_EQ(result.exitCode, 78);
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(result.errors, program + ": " + setting.said);
      EXPECT_EQ(snapshot(board.root()), before);
      EXPECT_EQ(fs::exists("/PRODOOR"), rootHadProdoor);
    }
  }
}

// A setting that the environment does not hold comes from the settings file of the program's own
// install, <prefix>/etc/tandem/tandem.env for a program in <prefix>/bin: every program then works
// on the drive the file names without an export. The environment comes first, also when it holds
// a setting empty; a refusal names the file its value came from.
TEST(DriveSettingTest, SettingsTheEnvironmentLacksComeFromTheInstallsSettingsFile) {
  TempDrive prefix;
  prefix.makeDirectory("bin");
  prefix.makeDirectory("etc/tandem");
  const std::string file = prefix.path("etc/tandem/tandem.env");
  for (const Program& program : programs()) {
    fs::copy_file(programPath(program.name), prefix.path("bin/" + program.name));
  }
  fs::copy_file(programPath("tandem"), prefix.path("bin/tandem"));
  struct Case {
    std::string name;
    std::string settings;  // the file's lines
    std::vector<std::pair<std::string, std::string>> environment;
    std::string said;  // after the program's name on standard error; empty: the run goes on
  };
  const std::string want =
      "; it must name the host folder that stands for the root of the DOS drive (the folder the "
      "emulator mounts as C:)\n";
  TempDrive board;
  const std::vector<Case> cases = {
      {"drive from the file", "# the board\nTANDEM_DRIVE=" + board.root() + "\n", {}, ""},
      {"no folder in the file",
       "TANDEM_DRIVE=" + board.path("NOSUCH") + "\n",
       {},
       "TANDEM_DRIVE is " + board.path("NOSUCH") + " (from " + file + "), which is not a folder" +
           want},
      {"the environment first",
       "TANDEM_DRIVE=" + board.path("NOSUCH") + "\n",
       {{"TANDEM_DRIVE", board.root()}},
       ""},
      {"empty in the environment",
       "TANDEM_DRIVE=" + board.root() + "\n",
       {{"TANDEM_DRIVE", ""}},
       "TANDEM_DRIVE is empty in the environment, which comes before " + file + want},
      {"in neither",
       "TANDEM_LOCK_TIMEOUT=30\n",
       {},
       "TANDEM_DRIVE is not set, neither in the environment nor in " + file + want},
  };
  for (const Case& c : cases) {
    prefix.write("etc/tandem/tandem.env", c.settings);
    for (const auto& [program, arguments] : driveRuns()) {
      SCOPED_TRACE(c.name + ": " + program + " " + (arguments.empty() ? "" : arguments[0]));
      layOutBoard(board);
      ProgramOptions options;
      options.workingDirectory = board.currentDirectory();
      options.arguments = arguments;
      options.separateErrors = true;
      options.input = "My BBS\n25\n1\n";
      options.unset = {"TANDEM_DRIVE", "TANDEM_SYSOP_PASSWORD"};
      options.environment = c.environment;
      const ProgramResult result = runProgramBinary(prefix.path("bin/" + program), options);
      if (c.said.empty()) {
        EXPECT_NE(result.exitCode, 78);
        EXPECT_EQ(result.errors.find("TANDEM_DRIVE"), std::string::npos) << result.errors;
      } else {
        EXPECT_EQ(result.exitCode, 78);
        EXPECT_EQ(result.errors, program + ": " + c.said);
      }
    }
  }

  // Any setting: the sysop password SEEDCONF writes on PCBOARD.DAT line 3, unless the
  // environment holds one, where empty is the default's.
  prefix.write("etc/tandem/tandem.env",
               "TANDEM_DRIVE=" + board.root() + "\nTANDEM_SYSOP_PASSWORD='FROM FILE'\n");
  for (const auto& [environment, line] :
       std::vector<std::pair<std::optional<std::string>, std::string>>{
           {std::nullopt, "FROM FILE"}, {"MINE", "MINE"}, {"", "GLOWTREAD"}}) {
    SCOPED_TRACE(environment.value_or("(unset)"));
    ProgramOptions options;
    options.workingDirectory = board.currentDirectory();
    options.input = "My BBS\n25\n1\n";
    options.unset = {"TANDEM_DRIVE", "TANDEM_SYSOP_PASSWORD"};
    if (environment) {
      options.environment = {{"TANDEM_SYSOP_PASSWORD", *environment}};
    }
    ASSERT_EQ(runProgramBinary(prefix.path("bin/seedconf"), options).exitCode, 0);
    const std::string dat = board.readText("PRODOOR/PCBOARD.DAT");
    const auto second = dat.find("\r\n") + 2;
    EXPECT_EQ(dat.substr(dat.find("\r\n", second) + 2, line.size() + 2), line + "\r\n");
  }
}

}  // namespace
}  // namespace tandem::testing
