// Whole set-up runs in-process: the files against golden copies, and every way a run ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>

#include "common/dos/files/host_failure.h"
#include "common/dos/run/break.h"
#include "old_files.h"
#include "seedconf/seedconf.h"
#include "support/ra_records.h"
#include "support/test_machine.h"

namespace tandem::seedconf {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;

Bytes golden(const std::string& name) {
  std::ifstream file(std::string(TANDEM_TEST_DATA) + "/seedconf/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), {});
}

const std::string Answers = "My BBS\r25\r1\r";
const std::string NotFound = "* * * CONFIG.RA Not Found!  Please Read the Documentation! * * *";

class SeedconfRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  void TearDown() override { dos::clearBreak(); }
  int run(const std::string& keys, const std::string& password = "GLOWTREAD",
          std::optional<dos::WindowSize> terminal = std::nullopt) {
    screen = std::make_unique<dos::VirtualScreen>(keys);
    screen->terminal = terminal;
    screen->onReadKey = [&](const dos::VirtualScreen& s) {
      for (int r = 1; r <= dos::Screen::Rows; ++r) {
        shown += s.grid().rowText(r);
      }
    };
    Seedconf seedconf(machine.files, *screen, password);
    const int code = machine.run([&] { seedconf.run(); });
    // As the program ends its run, before and after it finishes the screen.
    seedconf.leaveForm();
    closing = seedconf.closingLines();
    return code;
  }

  testing::TempDrive drive;
  testing::TestMachine machine{drive};
  std::unique_ptr<dos::VirtualScreen> screen;
  std::string shown;                 // every screen the program waited on
  std::vector<std::string> closing;  // the lines for standard error once the screen is finished
};

TEST_F(SeedconfRunTest, WritesBothFilesByteForByteAndAgainTheSame) {
  keepOldFiles(drive);
  ASSERT_EQ(run(Answers), 0) << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
  EXPECT_EQ(drive.read("PRODOOR/CNAMES"), golden("CNAMES"));
  EXPECT_TRUE(drive.exists("PRODOOR/MAIN"));
  EXPECT_EQ(machine.text(), "");
  // Nothing is shown after the form; standard error gets a line per file written, in order.
  for (int r = 1; r <= dos::Screen::Rows; ++r) {
    EXPECT_EQ(screen->text(r), "");
  }
  EXPECT_EQ(closing,
            (std::vector<std::string>{"wrote \\PRODOOR\\PCBOARD.DAT for a board without a network",
                                      "wrote \\PRODOOR\\FSEC", "wrote \\PRODOOR\\UPSEC",
                                      "wrote \\PRODOOR\\CNAMES"}));
  // A second run finds the directories there and writes the same bytes, FSEC and UPSEC left as
  // they are.
  ASSERT_EQ(run(Answers), 0) << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
  EXPECT_EQ(drive.read("PRODOOR/CNAMES"), golden("CNAMES"));
  EXPECT_EQ(closing,
            (std::vector<std::string>{"wrote \\PRODOOR\\PCBOARD.DAT for a board without a network",
                                      "wrote \\PRODOOR\\CNAMES"}));
}

// FSEC and UPSEC where PCBOARD.DAT names them, in the form ProDoor reads: FSEC lets every caller
// download every file, UPSEC refuses uploads under the DOS device names. A second run keeps them.
TEST_F(SeedconfRunTest, WritesFsecAndUpsecWherePcboardDatNamesThem) {
  ASSERT_EQ(run(Answers), 0) << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/FSEC"), golden("FSEC"));
  EXPECT_EQ(drive.read("PRODOOR/UPSEC"), golden("UPSEC"));
  const std::string dat = drive.readText("PRODOOR/PCBOARD.DAT");
  EXPECT_NE(dat.find("\r\n\\PRODOOR\\FSEC\r\n\\PRODOOR\\UPSEC\r\n"), std::string::npos);
  EXPECT_EQ(defaultFsecLines(), std::vector<std::string>{",*.*,0,"});
  const std::vector<std::string> upsec = defaultUpsecLines();
  for (const char* device : {"PRN", "AUX", "CON", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4",
                             "LPT1", "LPT2", "LPT3"}) {
    for (const std::string& wildcard : {std::string(device), std::string(device) + ".*"}) {
      EXPECT_NE(std::find(upsec.begin(), upsec.end(), "," + wildcard + ",999,"), upsec.end())
          << wildcard;
    }
  }
  EXPECT_EQ(upsec.size(), 24U);
  ASSERT_EQ(run(Answers), 0) << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/FSEC"), golden("FSEC"));
  EXPECT_EQ(drive.read("PRODOOR/UPSEC"), golden("UPSEC"));
  EXPECT_EQ(drive.list("PRODOOR"),
            (std::vector<std::string>{"CNAMES", "FSEC", "MAIN", "PCBOARD.DAT", "UPSEC"}));
}

// Whatever stands under the name FSEC or UPSEC is the sysop's, and a set-up leaves it as it is:
// the sysop's own lines, in any letter case, read-only, or a folder. A leftover of a killed run
// under the new name is written over and goes.
TEST_F(SeedconfRunTest, SysopsOwnFsecAndUpsecAreNeverTouched) {
  struct Case {
    const char* what;
    std::function<void(testing::TempDrive&)> layOut;
    std::vector<std::string> listed;  // \PRODOOR after the run
  };
  const std::vector<Case> cases = {
      {"own lines",
       [](testing::TempDrive& d) {
         d.write("PRODOOR/FSEC", "\\FILES\\ADULT\\,*.*,50,\r\n");
         d.write("PRODOOR/UPSEC", ",*.EXE,255,SECRET\r\n");
       },
       {"CNAMES", "FSEC", "MAIN", "PCBOARD.DAT", "UPSEC"}},
      {"lower case and read-only",
       [](testing::TempDrive& d) {
         d.write("PRODOOR/fsec", "\\FILES\\ADULT\\,*.*,50,\r\n");
         d.setReadOnly("PRODOOR/fsec");
         d.write("PRODOOR/Upsec", ",*.EXE,255,SECRET\r\n");
         d.setReadOnly("PRODOOR/Upsec");
       },
       {"CNAMES", "MAIN", "PCBOARD.DAT", "Upsec", "fsec"}},
      {"folders",
       [](testing::TempDrive& d) {
         d.makeDirectory("PRODOOR/FSEC");
         d.makeDirectory("PRODOOR/UPSEC");
       },
       {"CNAMES", "FSEC", "MAIN", "PCBOARD.DAT", "UPSEC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDrive fresh;
    fresh.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    fresh.makeDirectory("PRODOOR");
    c.layOut(fresh);
    std::vector<std::pair<std::string, Bytes>> before;
    for (const std::string& name : fresh.list("PRODOOR")) {
      if (!std::filesystem::is_directory(fresh.path("PRODOOR/" + name))) {
        before.emplace_back(name, fresh.read("PRODOOR/" + name));
      }
    }
    testing::TestMachine own(fresh);
    dos::VirtualScreen keys(Answers);
    Seedconf seedconf(own.files, keys, "GLOWTREAD");
    ASSERT_EQ(own.run([&] { seedconf.run(); }), 0) << own.text();
    EXPECT_EQ(fresh.list("PRODOOR"), c.listed);
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(fresh.read("PRODOOR/" + name), bytes) << name;
    }
    EXPECT_TRUE(seedconf.notices.empty());
  }
  // A killed run's new FSEC is written over, and renamed into place.
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/FSEC.NEW", ",*.*,9");
  ASSERT_EQ(run(Answers), 0) << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/FSEC"), golden("FSEC"));
  EXPECT_FALSE(drive.exists("PRODOOR/FSEC.NEW"));
}

// A run of SEEDCONF's with the form's answers on a drive of its own that holds CONFIG.RA and the
// folder given, laid out first: it ends with 0 and says nothing after the form, and gives what it
// told on standard error, with HOST in the expected notices standing for host.
struct FreshRun {
  std::vector<std::string> notices;
  std::vector<std::string> expected;
};
FreshRun runOnAFreshDrive(testing::TempDrive& fresh, const std::string& folder,
                          const std::function<void(FaultyFileSystem&)>& layOut,
                          std::vector<std::string> expected, const std::string& host) {
  fresh.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  fresh.makeDirectory(folder);
  testing::TestMachine own(fresh);
  layOut(own.files);
  dos::VirtualScreen keys(Answers);
  Seedconf seedconf(own.files, keys, "GLOWTREAD");
  EXPECT_EQ(own.run([&] { seedconf.run(); }), 0) << own.text();
  EXPECT_EQ(own.text(), "");
  for (std::string& notice : expected) {
    if (const auto at = notice.find("HOST"); at != std::string::npos) {
      notice.replace(at, 4, host);
    }
  }
  return FreshRun{seedconf.notices, std::move(expected)};
}

// ProDoor reads CNAMES only while its copy CONFINFO is missing: the run removes it once the new
// CNAMES is written, and says so; one it cannot remove is told, and the run still ends with 0.
TEST_F(SeedconfRunTest, ConfinfoGoesOnceCnamesIsWrittenAndTheRunSaysSo) {
  const std::string removed =
      "removed \\PRODOOR\\CONFINFO, ProDoor's copy of the old CNAMES, so that ProDoor reads the "
      "new one when it next starts";
  struct Case {
    const char* what;
    std::function<void(testing::TempDrive&)> layOut;
    std::vector<std::string> notices;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"none", [](testing::TempDrive&) {}, {}, false},
      {"a file",
       [](testing::TempDrive& d) { d.write("PRODOOR/CONFINFO", "cache"); },
       {removed},
       false},
      {"lower case",
       [](testing::TempDrive& d) { d.write("PRODOOR/confinfo", "cache"); },
       {removed},
       false},
      {"read-only",
       [](testing::TempDrive& d) {
         d.write("PRODOOR/CONFINFO", "cache");
         d.setReadOnly("PRODOOR/CONFINFO");
       },
       {"\\PRODOOR\\CONFINFO, ProDoor's copy of the old CNAMES, could not be removed (HOST: "
        "deleted: the file is read-only); delete it, or ProDoor goes on with the old conferences"},
       true},
      {"a folder",
       [](testing::TempDrive& d) { d.makeDirectory("PRODOOR/CONFINFO"); },
       {"\\PRODOOR\\CONFINFO, ProDoor's copy of the old CNAMES, could not be removed (HOST: Is "
        "a directory); delete it, or ProDoor goes on with the old conferences"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDrive fresh;
    const FreshRun run = runOnAFreshDrive(
        fresh, "PRODOOR", [&](FaultyFileSystem&) { c.layOut(fresh); }, c.notices,
        fresh.path("PRODOOR/CONFINFO"));
    EXPECT_EQ(run.notices, run.expected);
    EXPECT_EQ(fresh.exists("PRODOOR/CONFINFO"), c.kept);
    EXPECT_EQ(fresh.read("PRODOOR/CNAMES"), golden("CNAMES"));
  }
}

// ProDoor moves every upload into the folders CNAMES names and makes neither: without them it
// says the upload was posted, and the file is gone. The run makes each where no folder of its
// name is, in whatever case the drive has it; one it cannot make is told, and both files are
// still written. Nothing is made through a link that leads nowhere.
TEST_F(SeedconfRunTest, UploadFoldersOfCnamesAreMadeWhereMissing) {
  const std::string lost =
      ": ProDoor loses every upload until it is a folder; make it as the board's owner";
  struct Case {
    const char* what;
    std::function<void(testing::TempDrive&, FaultyFileSystem&)> layOut;
    std::vector<std::string> notices;  // HOST stands for the drive's root
    std::vector<std::string> listed;   // \PRODOOR\MAIN after the run, and its UP
  };
  const std::vector<Case> cases = {
      {"none", [](testing::TempDrive&, FaultyFileSystem&) {}, {}, {"UP", "UP/PRIVATE"}},
      {"both there, in lower case",
       [](testing::TempDrive& d, FaultyFileSystem&) {
         d.makeDirectory("PRODOOR/MAIN/up/private");
         d.write("PRODOOR/MAIN/up/private/SECRET.ZIP", "the sysop's");
       },
       {},
       {"up", "up/private", "up/private/SECRET.ZIP (the sysop's)"}},
      {"the public one there",
       [](testing::TempDrive& d, FaultyFileSystem&) { d.makeDirectory("PRODOOR/MAIN/UP"); },
       {},
       {"UP", "UP/PRIVATE"}},
      {"a file in the public one's place",
       [](testing::TempDrive& d, FaultyFileSystem&) { d.write("PRODOOR/MAIN/UP", "a file"); },
       {"\\PRODOOR\\MAIN\\UP, the upload folder of \\PRODOOR\\CNAMES, could not be made (what "
        "stands under its name is no folder)" +
            lost,
        "\\PRODOOR\\MAIN\\UP\\PRIVATE, the private upload folder of \\PRODOOR\\CNAMES, could not "
        "be made (HOST/PRODOOR/MAIN/UP/PRIVATE: Not a directory)" +
            lost},
       {"UP (a file)"}},
      {"a link that leads nowhere in the public one's place",
       [](testing::TempDrive& d, FaultyFileSystem&) {
         std::filesystem::create_symlink(d.path("GONE"), d.path("PRODOOR/MAIN/UP"));
       },
       {"\\PRODOOR\\MAIN\\UP, the upload folder of \\PRODOOR\\CNAMES, could not be made "
        "(HOST/PRODOOR/MAIN/UP: made as a folder: it is there already)" +
            lost,
        "\\PRODOOR\\MAIN\\UP\\PRIVATE, the private upload folder of \\PRODOOR\\CNAMES, could not "
        "be made (HOST/PRODOOR/MAIN/UP/PRIVATE: Not a directory)" +
            lost},
       {"UP (a link)"}},
      {"a write-protected disk",
       [](testing::TempDrive&, FaultyFileSystem& f) {
         f.failOn(FaultyFileSystem::Op::MakeDirectory, "\\PRODOOR\\MAIN\\UP\\PRIVATE",
                  dos::DosError::WriteProtected);
       },
       {"\\PRODOOR\\MAIN\\UP\\PRIVATE, the private upload folder of \\PRODOOR\\CNAMES, could not "
        "be made (DOS error 150)" +
        lost},
       {"UP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDrive fresh;
    const FreshRun run = runOnAFreshDrive(
        fresh, "PRODOOR/MAIN", [&](FaultyFileSystem& files) { c.layOut(fresh, files); }, c.notices,
        fresh.root());
    EXPECT_EQ(run.notices, run.expected);
    std::vector<std::string> listed;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(fresh.path("PRODOOR/MAIN"))) {
      const std::string name =
          std::filesystem::relative(entry.path(), fresh.path("PRODOOR/MAIN")).string();
      // A file of the sysop's keeps its bytes.
      listed.push_back(entry.is_directory() ? name
                       : entry.is_symlink()
                           ? name + " (a link)"
                           : name + " (" + fresh.readText("PRODOOR/MAIN/" + name) + ")");
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(fresh.read("PRODOOR/CNAMES"), golden("CNAMES"));
  }
}

TEST_F(SeedconfRunTest, StepsTouchTheFilesInOrder) {
  ASSERT_EQ(run(Answers), 0);
  std::vector<std::pair<FaultyFileSystem::Op, std::string>> opens;
  for (const auto& call : machine.files.calls()) {
    if (call.op != FaultyFileSystem::Op::Read && call.op != FaultyFileSystem::Op::Write &&
        call.op != FaultyFileSystem::Op::Close) {
      opens.emplace_back(call.op, call.path);
    }
  }
  using Op = FaultyFileSystem::Op;
  EXPECT_EQ(opens, (std::vector<std::pair<Op, std::string>>{
                       {Op::MakeDirectory, "\\PRODOOR"},
                       {Op::MakeDirectory, "\\PRODOOR\\MAIN"},
                       {Op::Open, "CONFIG.RA"},
                       {Op::Size, "CONFIG.RA"},
                       {Op::Create, "\\PRODOOR\\PCBOARD.DAT"},
                       {Op::FileInfo, "\\PRODOOR\\FSEC"},
                       {Op::Remove, "\\PRODOOR\\FSEC.NEW"},
                       {Op::CreateNew, "\\PRODOOR\\FSEC.NEW"},
                       {Op::Rename, "\\PRODOOR\\FSEC.NEW"},
                       {Op::FileInfo, "\\PRODOOR\\UPSEC"},
                       {Op::Remove, "\\PRODOOR\\UPSEC.NEW"},
                       {Op::CreateNew, "\\PRODOOR\\UPSEC.NEW"},
                       {Op::Rename, "\\PRODOOR\\UPSEC.NEW"},
                       {Op::Create, "\\PRODOOR\\CNAMES"},
                       {Op::FileInfo, "\\PRODOOR\\MAIN\\UP"},
                       {Op::MakeDirectory, "\\PRODOOR\\MAIN\\UP"},
                       {Op::FileInfo, "\\PRODOOR\\MAIN\\UP\\PRIVATE"},
                       {Op::MakeDirectory, "\\PRODOOR\\MAIN\\UP\\PRIVATE"},
                       {Op::FileInfo, "\\PRODOOR\\CONFINFO"},
                   }));
}

TEST_F(SeedconfRunTest, PasswordGoesToLineThreeAndNowhereElse) {
  ASSERT_EQ(run("Zebra-42\r25\r1\r", "Quokka-77"), 0);
  const std::string dat = drive.readText("PRODOOR/PCBOARD.DAT");
  EXPECT_EQ(dat.find("\r\nQuokka-77\r\n"), dat.find("\r\n", dat.find("\r\n") + 2));
  EXPECT_EQ(dat.find("Quokka"), dat.rfind("Quokka"));
  EXPECT_EQ(drive.readText("PRODOOR/CNAMES").find("Quokka"), std::string::npos);
  EXPECT_NE(shown.find("Zebra-42"), std::string::npos);
  EXPECT_EQ(shown.find("Quokka"), std::string::npos);
  EXPECT_EQ(machine.text(), "");
}

TEST_F(SeedconfRunTest, EmptyAnswersGiveEmptyLines) {
  ASSERT_EQ(run("\r\r\r"), 0);
  const Bytes expected = golden("PCBOARD.DAT");
  std::string text = testing::textOf(expected);
  // Lines 94, 109 and 119 of the golden file hold the answers "My BBS", "25" and "1".
  for (const std::string answer : {"\r\nMy BBS\r\n", "\r\n25\r\n33\r\n", "\r\n1\r\n100\r\n"}) {
    const std::size_t at = text.find(answer);
    ASSERT_NE(at, std::string::npos) << answer;
    const std::size_t end = text.find("\r\n", at + 2);
    text.erase(at + 2, end - at - 2);
  }
  EXPECT_EQ(drive.readText("PRODOOR/PCBOARD.DAT"), text);
}

// A damaged or hand-edited CONFIG.RA with control characters in the sysop's name: they are left
// out, so the file keeps its 150 lines and every value stays on its own line.
TEST_F(SeedconfRunTest, SysopNameWithControlCharactersKeepsTheFileWhole) {
  for (const std::string name : {"Sam\r\n Sysop", "Sam \nSysop\r", "\x1aSam\t Sysop"}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    ConfigRa config = testing::sampleConfig();
    config.SysopName = name;
    drive.write("RA/CONFIG.RA", testing::configRaBytes(config));
    ASSERT_EQ(run(Answers), 0) << machine.text();
    const std::string dat = drive.readText("PRODOOR/PCBOARD.DAT");
    std::size_t lines = 0;
    for (std::size_t at = dat.find("\r\n"); at != std::string::npos;
         at = dat.find("\r\n", at + 2)) {
      ++lines;
    }
    EXPECT_EQ(lines, 150U);
    // The golden file's sysop is "Sam Sysop": the same name without its control characters.
    EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
  }
}

TEST_F(SeedconfRunTest, ConfigRaThatCannotBeOpenedEndsWithTen) {
  for (const bool readOnly : {false, true}) {
    if (readOnly) {
      drive.setReadOnly("RA/CONFIG.RA");
    } else {
      drive.remove("RA/CONFIG.RA");
    }
    keepOldFiles(drive);
    EXPECT_EQ(run(Answers), 10) << readOnly;
    // The message stands where the cursor was, on a screen that was not cleared.
    EXPECT_EQ(screen->text(1), NotFound);
    EXPECT_EQ(screen->text(2), "");
    EXPECT_EQ(std::pair(screen->column(), screen->row()), std::pair(1, 3));
    EXPECT_TRUE(shown.empty()) << "no question is asked";
    EXPECT_TRUE(drive.exists("PRODOOR/MAIN"));
    expectOldFiles(drive);
    EXPECT_EQ(machine.text(), "");
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
}

// The form needs a terminal of at least 80 x 25. Without a terminal, or when its size cannot be
// read, there is nothing to check.
TEST_F(SeedconfRunTest, TerminalSmallerThanTheFormEndsWithFortyBeforeAnyQuestion) {
  struct Case {
    std::optional<dos::WindowSize> terminal;
    int code;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, 0},
           {dos::WindowSize{80, 25}, 0},
           {dos::WindowSize{120, 40}, 0},
           {dos::WindowSize{79, 25}, 40},
           {dos::WindowSize{80, 24}, 40},
           {dos::WindowSize{60, 20}, 40},
           {dos::WindowSize{200, 10}, 40},
       }) {
    SCOPED_TRACE(c.terminal ? std::to_string(c.terminal->columns) + " x " +
                                  std::to_string(c.terminal->rows)
                            : "no terminal");
    keepOldFiles(drive);
    shown.clear();
    ASSERT_EQ(run(Answers, "GLOWTREAD", c.terminal), c.code) << machine.text();
    EXPECT_EQ(machine.text(), "");
    if (c.code == 0) {
      EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
      continue;
    }
    // One line where the cursor was, on the screen as it was found.
    EXPECT_EQ(screen->text(1), "This terminal is " + std::to_string(c.terminal->columns) + " x " +
                                   std::to_string(c.terminal->rows) +
                                   "; SEEDCONF needs at least 80 x 25.");
    EXPECT_EQ(std::pair(screen->column(), screen->row()), std::pair(1, 2));
    EXPECT_TRUE(shown.empty()) << "no question is asked";
    EXPECT_EQ(screen->keysLeft(), Answers.size());
    EXPECT_TRUE(drive.exists("PRODOOR/MAIN"));
    expectOldFiles(drive);
  }
}

// CONFIG.RA is loaded first, so its absence on a small terminal still ends with 10.
TEST_F(SeedconfRunTest, MissingConfigRaIsToldFirstOnASmallTerminal) {
  drive.remove("RA/CONFIG.RA");
  EXPECT_EQ(run(Answers, "GLOWTREAD", dos::WindowSize{60, 20}), 10);
  EXPECT_EQ(screen->text(1), NotFound);
  EXPECT_EQ(screen->text(3), "");
}

// A CONFIG.RA of a size that neither layout has, shorter or longer, is one SEEDCONF cannot use:
// it ends as for one it cannot open, with its own words, and the line for standard error names
// the file, its size and the sizes known. No question is asked and no file written.
TEST_F(SeedconfRunTest, ConfigRaOfAnUnknownSizeEndsWithTen) {
  for (const std::size_t size : {0, 1, 3185, 3187, 6330, 6332, 12662}) {
    SCOPED_TRACE(size);
    Bytes bytes = testing::configRaV2Bytes(testing::sampleConfig());
    bytes.resize(size, 0xEE);
    drive.write("RA/CONFIG.RA", bytes);
    keepOldFiles(drive);
    testing::TestMachine fresh{drive};
    dos::VirtualScreen keys(Answers);
    Seedconf seedconf(fresh.files, keys, "GLOWTREAD");
    EXPECT_EQ(fresh.run([&] { seedconf.run(); }), 10);
    EXPECT_EQ(keys.text(1),
              "* * * CONFIG.RA is of Unknown Size!  Please Read the Documentation! * * *");
    EXPECT_EQ(keys.text(2), "");
    EXPECT_EQ(fresh.text(), "");
    EXPECT_EQ(dos::host_failure::closingLine("seedconf", std::nullopt),
              "seedconf: CONFIG.RA is " + drive.path("RA/CONFIG.RA") + ": " + std::to_string(size) +
                  (size == 1 ? " byte" : " bytes") +
                  ", a size of no CONFIG.RA known here: RemoteAccess 1.x's is 3186 bytes, 2.00 "
                  "to 2.5x's 6331; 2.60 and later changed the file, and their layout is not "
                  "known here");
    expectOldFiles(drive);
  }
}

// A 2.x board's MODEM.RA that cannot be opened, without a word from the host: the notice says so
// of MODEM.RA, and of no file the run met before it.
TEST_F(SeedconfRunTest, ModemThatCannotBeOpenedIsToldInANotice) {
  drive.write("RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  drive.write("RA/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
  drive.makeDirectory("PRODOOR");  // the run's first words from the host: it is there already
  machine.files.failOn(FaultyFileSystem::Op::Open, "MODEM.RA", dos::DosError::AccessDenied);
  dos::VirtualScreen keys(Answers);
  Seedconf seedconf(machine.files, keys, "GLOWTREAD");
  ASSERT_EQ(machine.run([&] { seedconf.run(); }), 0) << machine.text();
  ASSERT_EQ(seedconf.notices.size(), 1U);
  EXPECT_EQ(
      seedconf.notices[0].rfind("MODEM.RA cannot be used: CONFIG.RA is RemoteAccess 2.x's", 0), 0U)
      << seedconf.notices[0];
  EXPECT_NE(drive.readText("PRODOOR/PCBOARD.DAT").find("\r\nNONE\r\n0\r\n"), std::string::npos);
}

TEST_F(SeedconfRunTest, CtrlBreakAtAPromptLeavesBothFilesAsTheyWere) {
  keepOldFiles(drive);
  drive.write("PRODOOR/CONFINFO", "cache");
  EXPECT_EQ(run("My BBS\r25\r"), dos::BreakExitCode);
  EXPECT_EQ(screen->text(6), "    Max Message Lines: 25         Printer Port Num (0,1,2,3): ^C");
  // The form stays, the cursor below it for the line that says nothing was written.
  EXPECT_EQ(screen->text(1), std::string(29, ' ') + "ProDoor Information");
  EXPECT_EQ(std::pair(screen->column(), screen->row()), std::pair(1, 24));
  EXPECT_EQ(closing, std::vector<std::string>{
                         "the form was left before its last answer: no file was written"});
  expectOldFiles(drive);
  EXPECT_FALSE(drive.exists("PRODOOR/FSEC"));
  EXPECT_FALSE(drive.exists("PRODOOR/UPSEC"));
  EXPECT_FALSE(drive.exists("PRODOOR/MAIN/UP"));
  EXPECT_EQ(drive.readText("PRODOOR/CONFINFO"), "cache");
  EXPECT_EQ(machine.text(), "");
}

// Failures after the form: the report and its exit code, and which files were written by then.
TEST(SeedconfFailureTest, FailuresWritingTheFilesEndWithTheReport) {
  struct Case {
    const char* what;
    std::function<void(testing::TempDrive&, FaultyFileSystem&)> arrange;
    int code;
    bool pcboardDatWritten;
  };
  const std::vector<Case> cases = {
      {"\\PRODOOR cannot be made",
       [](testing::TempDrive& drive, FaultyFileSystem&) { drive.write("PRODOOR", "a file"); }, 3,
       false},
      {"disk full in PCBOARD.DAT",
       [](testing::TempDrive&, FaultyFileSystem& files) {
         files.failOn(FaultyFileSystem::Op::Write, "\\PRODOOR\\PCBOARD.DAT",
                      dos::DosError::DiskWriteError);
       },
       101, false},
      {"read-only CNAMES",
       [](testing::TempDrive& drive, FaultyFileSystem&) {
         drive.makeDirectory("PRODOOR");
         drive.write("PRODOOR/CNAMES", "Old Conference\r\n");
         drive.setReadOnly("PRODOOR/CNAMES");
         drive.write("PRODOOR/CONFINFO", "cache");
       },
       5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDrive drive;
    testing::TestMachine machine(drive);
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    c.arrange(drive, machine.files);
    dos::VirtualScreen screen(Answers);
    Seedconf seedconf(machine.files, screen, "GLOWTREAD");
    EXPECT_EQ(machine.run([&] { seedconf.run(); }), c.code);
    EXPECT_TRUE(std::regex_match(
        machine.text(),
        std::regex("Runtime error " + std::to_string(c.code) + " at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << machine.text();
    if (c.pcboardDatWritten) {
      EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
      EXPECT_EQ(drive.readText("PRODOOR/CNAMES"), "Old Conference\r\n");
      // ProDoor's copy of the old CNAMES stays while the old CNAMES does.
      EXPECT_EQ(drive.readText("PRODOOR/CONFINFO"), "cache");
    } else {
      EXPECT_FALSE(drive.exists("PRODOOR/CNAMES"));
    }
  }
}

}  // namespace
}  // namespace tandem::seedconf
