// TANDEM's files as a real DOS sees them: DOSBox mounts a test drive as C:, and DOS commands list
// and read what the programs wrote, or write the lists that the programs then read.
#include "dosbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::testing {
namespace {

Bytes golden(const std::string& name) {
  std::ifstream in(std::string(TANDEM_TEST_DATA) + "/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The DOS commands that write text, line by line, into file as ECHO does (each line ending with
// CR LF). The redirection follows the text directly: a space before it would be written too.
std::vector<std::string> echoInto(const std::string& file, const std::string& text) {
  std::vector<std::string> commands;
  for (const std::string& line : dosLines(text)) {
    EXPECT_EQ(line.find_first_of("<>|%"), std::string::npos) << "ECHO cannot write " << line;
    std::string command = line.empty() ? "echo." : "echo " + line;
    command += ">>" + file;
    commands.push_back(command);
  }
  return commands;
}

class DosBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/EXITINFO.BBS", exitInfoBytes(sampleCaller()));
    drive.write("RA/CONFIG.RA", configRaBytes(sampleConfig()));
    // DOS leaves what it shows here, away from the folders under test.
    drive.makeDirectory("OUT");
  }

  ProgramResult run(const std::string& program, ProgramOptions options = {}) {
    ProgramResult result = runOnDrive(drive, program, std::move(options));
    EXPECT_EQ(result.exitCode, 0) << program << ":\n" << result.output;
    return result;
  }
  void seedconf() {
    ProgramOptions options;
    options.environment = {{"TANDEM_SYSOP_PASSWORD", "GLOWTREAD"}};
    options.input = "My BBS\n25\n1\n";
    run("seedconf", options);
  }

  void dos(const std::vector<std::string>& commands) {
    const HostRun result = runDosBox(drive.root(), commands);
    ASSERT_FALSE(result.timedOut) << "DOSBox did not end:\n" << result.output;
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }

  TempDrive drive;
};

TEST_F(DosBoxTest, DosListsAndReadsTheFilesOfADoorCall) {
  TANDEM_NEED_DOSBOX();
  seedconf();
  run("handoff");
  // A second caller of another initial, so that two index files hold a record.
  ExitInfo second = sampleCaller();
  second.UserName = "Another Caller";
  drive.write("RA/EXITINFO.BBS", exitInfoBytes(second));
  run("handoff");

  dos({"dir \\PRODOOR > C:\\OUT\\DIR.TXT", "type \\PRODOOR\\PCBOARD.DAT > C:\\OUT\\PCBDAT.TXT",
       "type \\PRODOOR\\CNAMES > C:\\OUT\\CNAMES.TXT", "type \\PRODOOR\\FSEC > C:\\OUT\\FSEC.TXT",
       "type \\PRODOOR\\UPSEC > C:\\OUT\\UPSEC.TXT"});

  const std::vector<DirEntry> shown = parseDirListing(drive.readText("OUT/DIR.TXT"));
  std::map<std::string, DirEntry> byName;
  for (const DirEntry& entry : shown) {
    EXPECT_TRUE(byName.emplace(entry.name, entry).second) << "DOS shows twice: " << entry.name;
  }
  // DOS shows every file of the host folder, under its own name and with its own size.
  std::vector<std::string> expected = {"CALLER",      "CNAMES",      "FSEC",  "MAIN",
                                       "PCBOARD.DAT", "PCBOARD.SYS", "UPSEC", "USERS"};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    expected.push_back(std::string("PCBNDX.") + letter);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names;
  for (const auto& [name, entry] : byName) {
    names.push_back(name);
  }
  EXPECT_EQ(names, expected) << drive.readText("OUT/DIR.TXT");
  std::vector<std::string> hostNames;
  for (const std::string& name : drive.list("PRODOOR")) {
    hostNames.push_back(upper(name));
  }
  EXPECT_EQ(hostNames, expected);
  for (const auto& [name, entry] : byName) {
    EXPECT_EQ(entry.directory, name == "MAIN") << name;
    if (!entry.directory) {
      EXPECT_EQ(entry.size, drive.read("PRODOOR/" + name).size()) << name;
    }
  }

  EXPECT_EQ(byName["PCBOARD.SYS"].size, 128U);
  EXPECT_EQ(byName["USERS"].size, 2U * 400U);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const DirEntry& index = byName[std::string("PCBNDX.") + letter];
    EXPECT_EQ(index.size % 27, 0U) << letter;
    EXPECT_EQ(index.size, letter == 'A' || letter == 'S' ? 27U : 0U) << letter;
  }

  // TYPE reads both set-up files to their end as the CR LF text files they are.
  const std::vector<std::string> datLines = dosLines(drive.readText("OUT/PCBDAT.TXT"));
  EXPECT_EQ(datLines, dosLines(textOf(golden("seedconf/data/PCBOARD.DAT"))));
  EXPECT_EQ(datLines.size(), 150U);
  EXPECT_EQ(datLines.front(), "*** PCBoard Version 14.0 data file ***");
  EXPECT_EQ(dosLines(drive.readText("OUT/CNAMES.TXT")),
            dosLines(textOf(golden("seedconf/data/CNAMES"))));
  EXPECT_EQ(dosLines(drive.readText("OUT/FSEC.TXT")),
            dosLines(textOf(golden("seedconf/data/FSEC"))));
  EXPECT_EQ(dosLines(drive.readText("OUT/UPSEC.TXT")),
            dosLines(textOf(golden("seedconf/data/UPSEC"))));
  for (const auto& file : {"OUT/PCBDAT.TXT", "OUT/CNAMES.TXT", "OUT/FSEC.TXT", "OUT/UPSEC.TXT"}) {
    const std::string text = drive.readText(file);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << file;
    for (const std::string& line : dosLines(text)) {
      EXPECT_EQ(line.find_first_of("\r\n\x1a"), std::string::npos) << file << ": " << line;
    }
  }
}

TEST_F(DosBoxTest, ListsWrittenByDosBuildTheProDoorLists) {
  TANDEM_NEED_DOSBOX();
  std::vector<std::string> commands = {"cd \\RA"};
  for (const auto& [file, source] : {std::pair{"DIRLST.BBS", "listgen/data/DIRLST.BBS"},
                                     std::pair{"BLTLST.BBS", "listgen/data/BLTLST.BBS"}}) {
    const std::vector<std::string> echoes = echoInto(file, textOf(golden(source)));
    commands.insert(commands.end(), echoes.begin(), echoes.end());
  }
  dos(commands);
  // ECHO gave every line its CR LF.
  EXPECT_EQ(drive.read("RA/DIRLST.BBS"), golden("listgen/data/DIRLST.BBS"));
  EXPECT_EQ(drive.read("RA/BLTLST.BBS"), golden("listgen/data/BLTLST.BBS"));

  EXPECT_EQ(run("areagen").output.find("no END line"), std::string::npos);
  EXPECT_EQ(run("newsgen").output.find("no END line"), std::string::npos);
  EXPECT_EQ(drive.read("RA/DIR.LST"), golden("listgen/data/DIR.LST"));
  EXPECT_EQ(drive.read("RA/BLT.LST"), golden("listgen/data/BLT.LST"));
  EXPECT_EQ(drive.read("RA/DLPATH.LST"), golden("listgen/data/DLPATH.LST"));
}

// A file that DOS made (or a Unix tool, in lower case) is rewritten under its one name, so that
// DOS never sees two files of that name.
TEST_F(DosBoxTest, FilesThatDosMadeAreRewrittenUnderTheirOneName) {
  TANDEM_NEED_DOSBOX();
  drive.write("RA/DIRLST.BBS", golden("listgen/data/DIRLST.BBS"));
  drive.write("RA/BLTLST.BBS", golden("listgen/data/BLTLST.BBS"));
  dos({"md \\PRODOOR", "echo stale>\\PRODOOR\\PCBOARD.SYS", "echo stale>\\PRODOOR\\PCBOARD.DAT",
       "echo stale>\\RA\\DIR.LST", "echo stale>\\RA\\BLT.LST",
       "echo C:\\CDROM\\>\\RA\\DLPATH.LST"});
  // A Unix tool's lower-case name stands for the same DOS file too.
  drive.write("PRODOOR/cnames", "stale\r\n");
  ASSERT_EQ(drive.list("PRODOOR"),
            (std::vector<std::string>{"PCBOARD.DAT", "PCBOARD.SYS", "cnames"}));

  seedconf();
  run("handoff");
  run("areagen");
  run("newsgen");

  struct Rewritten {
    std::string folder;
    std::string name;  // as the host holds it
    std::size_t size;
  };
  const std::vector<Rewritten> files = {
      {"PRODOOR", "PCBOARD.SYS", 128},
      {"PRODOOR", "PCBOARD.DAT", golden("seedconf/data/PCBOARD.DAT").size()},
      {"PRODOOR", "cnames", golden("seedconf/data/CNAMES").size()},
      {"RA", "DIR.LST", golden("listgen/data/DIR.LST").size()},
      {"RA", "BLT.LST", golden("listgen/data/BLT.LST").size()},
      // The sysop's line that DOS wrote, and the areas' folders after it.
      {"RA", "DLPATH.LST", 11 + golden("listgen/data/DLPATH.LST").size()},
  };
  dos({"dir \\PRODOOR > C:\\OUT\\PRODOOR.TXT", "dir \\RA > C:\\OUT\\RA.TXT"});
  for (const Rewritten& file : files) {
    int hostCopies = 0;
    for (const std::string& name : drive.list(file.folder)) {
      hostCopies += upper(name) == upper(file.name) ? 1 : 0;
    }
    EXPECT_EQ(hostCopies, 1) << file.name;
    EXPECT_EQ(drive.read(file.folder + "/" + file.name).size(), file.size) << file.name;
    int dosCopies = 0;
    for (const DirEntry& entry : parseDirListing(drive.readText("OUT/" + file.folder + ".TXT"))) {
      if (entry.name == upper(file.name)) {
        ++dosCopies;
        EXPECT_EQ(entry.size, file.size) << file.name;
      }
    }
    EXPECT_EQ(dosCopies, 1) << file.name;
  }
}

}  // namespace
}  // namespace tandem::testing
