// The settings file that stands in for a setting the environment does not hold: where each install
// finds its own, how its lines read, and what TANDEM_DRIVE's refusal says of it.
#include "common/dos/run/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/dos/run/program.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

TEST(SettingsFileTest, EachInstallReadsTheFileBelowItsOwnPrefix) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/bin/handoff", "/etc/tandem/tandem.env"},
      {"/bin/handoff", "/etc/tandem/tandem.env"},
      {"/usr/local/bin/handoff", "/usr/local/etc/tandem/tandem.env"},
      {"/opt/tandem/bin/tandem", "/opt/tandem/etc/tandem/tandem.env"},
      {"/home/bbs/build/bin/midnite", "/home/bbs/build/etc/tandem/tandem.env"},
      // Where the program cannot tell where it is, the system's file.
      {"", "/etc/tandem/tandem.env"},
  };
  for (const auto& [program, file] : cases) {
    EXPECT_EQ(settingsFileFor(program), file) << program;
  }
}

TEST(SettingsFileTest, LinesReadAsTheDailyEventsServiceReadsThem) {
  struct Case {
    const char* text;
    Values values;
  };
  const std::vector<Case> cases = {
      {"# the drive\nTANDEM_DRIVE=/bbs\n", {{"TANDEM_DRIVE", "/bbs"}}},
      {"TANDEM_DRIVE=/bbs\r\nTANDEM_LOCK_TIMEOUT=30\r\n",
       {{"TANDEM_DRIVE", "/bbs"}, {"TANDEM_LOCK_TIMEOUT", "30"}}},
      {"  TANDEM_DRIVE = /bbs  \n; a comment\n\n", {{"TANDEM_DRIVE", "/bbs"}}},
      {"TANDEM_DRIVE=\"/my board\"\nTANDEM_PCBOARD_SYS='\\NODE2\\PCBOARD.SYS'\n",
       {{"TANDEM_DRIVE", "/my board"}, {"TANDEM_PCBOARD_SYS", "\\NODE2\\PCBOARD.SYS"}}},
      {"TANDEM_SYSOP_PASSWORD=\"a\\\"b\\\\c\" after\n", {{"TANDEM_SYSOP_PASSWORD", "a\"b\\c"}}},
      {"TANDEM_DRIVE=\"/unclosed\n", {{"TANDEM_DRIVE", "\"/unclosed"}}},
      // The quote a backslash takes is no closing one.
      {"TANDEM_DRIVE=\"a\\\"\n", {{"TANDEM_DRIVE", "\"a\\\""}}},
      {"TANDEM_NODE=\n", {{"TANDEM_NODE", ""}}},
      {"TANDEM_DRIVE=/old\nTANDEM_DRIVE=/new\n", {{"TANDEM_DRIVE", "/new"}}},
      {"no equals sign\n1TANDEM=/x\nTAN DEM=/x\n=/x\nTANDEM_DRIVE=/bbs",
       {{"TANDEM_DRIVE", "/bbs"}}},
      // A name is letters, digits and _, not beginning with a digit, as a variable's is.
      {"AZaz09_=1\n_9=2\n0A=x\n9A=x\nA@=x\nA[=x\nA`=x\nA{=x\nA/=x\nA:=x\n",
       {{"AZaz09_", "1"}, {"_9", "2"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseSettings(c.text), c.values) << c.text;
  }
}

TEST(SettingsFileTest, FileThatCannotBeReadIsToldWithWhy) {
  testing::TempDrive folder;
  folder.write("tandem.env", "TANDEM_DRIVE=/bbs\n");
  SettingsFile file = readSettingsFile(folder.path("tandem.env"));
  EXPECT_TRUE(file.present);
  EXPECT_EQ(file.unreadable, std::nullopt);
  EXPECT_EQ(file.values, (Values{{"TANDEM_DRIVE", "/bbs"}}));

  for (const char* missing : {"none.env", "tandem.env/below"}) {
    file = readSettingsFile(folder.path(missing));
    EXPECT_FALSE(file.present) << missing;
    EXPECT_EQ(file.unreadable, std::nullopt) << missing;
  }
  // As large as a settings file may be, it is read whole.
  folder.write("full.env", std::string(64 * 1024 - 10, '#') + "\nTANDEM=1\n");
  file = readSettingsFile(folder.path("full.env"));
  EXPECT_TRUE(file.present);
  EXPECT_EQ(file.values, (Values{{"TANDEM", "1"}}));

  folder.makeDirectory("folder.env");
  ASSERT_EQ(::mkfifo(folder.path("pipe.env").c_str(), 0644), 0);
  folder.write("large.env", std::string(64 * 1024 + 1, '#'));
  ASSERT_EQ(::symlink("loop.env", folder.path("loop.env").c_str()), 0);
  for (const auto& [name, why] : std::vector<std::pair<std::string, std::string>>{
           {"folder.env", "it is no plain file"},
           {"pipe.env", "it is no plain file"},
           {"large.env", "it holds 65537 bytes, more than 65536 that a settings file may hold"},
           {"loop.env", "Too many levels of symbolic links"}}) {
    file = readSettingsFile(folder.path(name));
    EXPECT_FALSE(file.present) << name;
    EXPECT_EQ(file.unreadable, why) << name;
    EXPECT_TRUE(file.values.empty());
  }
}

// TANDEM_DRIVE's refusal names the settings file where the sysop must look: the file it came
// from, or where it was looked for and not found.
TEST(SettingsFileTest, DriveRefusalNamesTheSettingsFile) {
  const std::string want =
      "; it must name the host folder that stands for the root of the DOS drive (the folder the "
      "emulator mounts as C:)";
  SettingsFile none{"/etc/tandem/tandem.env", false, std::nullopt, {}};
  SettingsFile badDrive{"/etc/tandem/tandem.env", true, std::nullopt, {{"TANDEM_DRIVE", "/bbs/x"}}};
  SettingsFile emptyDrive{"/etc/tandem/tandem.env", true, std::nullopt, {{"TANDEM_DRIVE", ""}}};
  SettingsFile goodDrive{"/etc/tandem/tandem.env", true, std::nullopt, {{"TANDEM_DRIVE", "/"}}};
  SettingsFile unreadable{"/etc/tandem/tandem.env", false, "Permission denied", {}};
  struct Case {
    std::optional<std::string> environment;
    const SettingsFile* file;
    std::optional<std::string> said;
  };
  const std::vector<Case> cases = {
      {std::nullopt, &none,
       "TANDEM_DRIVE is not set, neither in the environment nor in /etc/tandem/tandem.env" + want},
      {std::nullopt, &unreadable,
       "TANDEM_DRIVE is not set in the environment, and /etc/tandem/tandem.env cannot be read "
       "(Permission denied)" +
           want},
      {std::nullopt, &badDrive,
       "TANDEM_DRIVE is /bbs/x (from /etc/tandem/tandem.env), which is not a folder" + want},
      {std::nullopt, &emptyDrive, "TANDEM_DRIVE is empty in /etc/tandem/tandem.env" + want},
      {std::nullopt, &goodDrive, std::nullopt},
      // The environment comes first, also when it holds the setting empty.
      {std::string(), &goodDrive,
       "TANDEM_DRIVE is empty in the environment, which comes before /etc/tandem/tandem.env" +
           want},
      {std::string("/no/such"), &goodDrive,
       "TANDEM_DRIVE is /no/such, which is not a folder" + want},
      {std::string("/tmp"), &badDrive, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.value_or("(unset)") + " with " + c.file->path);
    EXPECT_EQ(driveProblem(c.environment, c.file), c.said);
  }
}

}  // namespace
}  // namespace tandem::dos
