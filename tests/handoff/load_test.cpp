/*
 * Runs the first steps of a door call, the loading of the RemoteAccess records, on a temporary
 * drive and checks exit codes, console text, loaded fields, notices and the file calls made. The
 * fixture lays out a good 1.x pair of files, and a test then spoils one thing, on the drive or as
 * an injected fault, before the run. Some tests take the load steps alone, others the whole run,
 * where a failed load must end the call with its own code. Console text and call log belong to one
 * machine, so a test that runs again builds a new machine and a new Handoff.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/dos/files/host_failure.h"
#include "handoff/handoff.h"
#include "support/ra_records.h"
#include "support/test_machine.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::TempDrive;
using testing::TestMachine;

const std::string Banner =
    "             TANDEM/286 - The Link Between RemoteAccess And ProDoor\r\n"
    "             Version 1.00 - May 19, 1990 - by the TANDEM developers\r\n"
    "                    Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n";
const std::string ExitInfoMissing =
    "      * * * EXITINFO.BBS is Missing!  Please Read the Documentation! * * *\r\n";
const std::string ConfigRaMissing =
    "       * * * CONFIG.RA is Missing!  Please Read the Documentation! * * *\r\n";

class HandoffLoadTest : public ::testing::Test {
 protected:
  // The loops below also call this by hand, to put both good 1.x files back before they spoil one
  // again.
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  // Takes the three steps in the order the whole run needs them, and stops there. An error within
  // a step ends the rest and comes back as the exit code, as the 162 of a failed close does below.
  int runLoads() {
    return machine.run([&] {
      handoff.showBanner();
      handoff.loadExitInfo();
      handoff.loadConfigRa();
    });
  }
  // Searches the call log of the fixture's own machine, for the path exactly as the program passed
  // it: a bare file name, without the RA folder.
  bool opened(std::string_view path) const {
    for (const auto& call : machine.files.calls()) {
      if (call.op == FaultyFileSystem::Op::Open && call.path == path) {
        return true;
      }
    }
    return false;
  }

  // The order of these three matters: members are built in the order they are declared, and the
  // machine needs the drive, the Handoff the machine.
  TempDrive drive;
  TestMachine machine{drive};
  Handoff handoff{machine.machine()};
};

TEST_F(HandoffLoadTest, LoadsBothRecordsOnOneProgressLine) {
  EXPECT_EQ(runLoads(), 0);
  EXPECT_EQ(machine.text(), Banner + "Processing EXITINFO.BBS... CONFIG.RA...\r\n");
  EXPECT_EQ(handoff.exitInfo.UserName.view(), "Sample User");
  // The two speeds differ, 2400 from EXITINFO.BBS and 9600 from CONFIG.RA, so a value taken from
  // the wrong record would show.
  EXPECT_EQ(handoff.exitInfo.ConnectSpeed, 2400);
  EXPECT_EQ(handoff.configRa.PortSpeed, 9600);
  EXPECT_EQ(handoff.configRa.SysopName.view(), "Sam Sysop");
}

TEST_F(HandoffLoadTest, BytesAfterTheFirstRecordAreIgnored) {
  Bytes longer = testing::exitInfoBytes(testing::sampleCaller());
  // 600 bytes lie within the 476 to 2362 that 1.x may write, so the file is accepted and the
  // filler after byte 476 must not reach any field.
  longer.resize(600, 'Z');
  drive.write("RA/EXITINFO.BBS", longer);
  EXPECT_EQ(runLoads(), 0);
  EXPECT_EQ(handoff.exitInfo.UserName.view(), "Sample User");
  EXPECT_EQ(handoff.exitInfo.DownloadLimitKb, 1024);
}

// Absent, a directory, read-only by the attribute: each is "missing", and CONFIG.RA is never
// opened after EXITINFO.BBS fails.
TEST_F(HandoffLoadTest, ExitInfoThatCannotBeOpenedEndsWithTen) {
  const std::vector<std::function<void()>> spoilers = {
      [&] { drive.remove("RA/EXITINFO.BBS"); },
      [&] {
        drive.remove("RA/EXITINFO.BBS");
        drive.makeDirectory("RA/EXITINFO.BBS");
      },
      [&] { drive.setReadOnly("RA/EXITINFO.BBS"); },
  };
  for (const auto& spoil : spoilers) {
    SetUp();
    spoil();
    // The text is compared whole and the call log searched from its start, so each round needs a
    // machine that has run nothing yet.
    TestMachine fresh{drive};
    Handoff run{fresh.machine()};
    EXPECT_EQ(fresh.run([&] { run.run(); }), 10);
    EXPECT_EQ(fresh.text(), Banner + "Processing EXITINFO.BBS... \r\n" + ExitInfoMissing);
    for (const auto& call : fresh.files.calls()) {
      EXPECT_NE(call.path, "CONFIG.RA");
    }
    // Clears away what the spoiler left: a directory of that name would stand in the way of the
    // file that the next SetUp writes.
    drive.remove("RA/EXITINFO.BBS");
  }
}

TEST_F(HandoffLoadTest, ConfigRaThatCannotBeOpenedEndsWithTwenty) {
  drive.remove("RA/CONFIG.RA");
  EXPECT_EQ(machine.run([&] { handoff.run(); }), 20);
  // Here the progress line is finished and a blank line follows before the message; when
  // EXITINFO.BBS fails, the line breaks off after a space and no blank line comes.
  EXPECT_EQ(machine.text(),
            Banner + "Processing EXITINFO.BBS... CONFIG.RA...\r\n\r\n" + ConfigRaMissing);
  EXPECT_TRUE(opened("EXITINFO.BBS"));
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{});

  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  drive.setReadOnly("RA/CONFIG.RA");
  TestMachine again{drive};
  Handoff second{again.machine()};
  EXPECT_EQ(again.run([&] { second.run(); }), 20);
}

TEST_F(HandoffLoadTest, ShortExitInfoIsAReadErrorOnTheOpenProgressLine) {
  Bytes shorter = testing::exitInfoBytes(testing::sampleCaller());
  // One byte under the 476 of the smallest record. Such a file is not refused for its size with
  // 10: the read itself fails, with runtime error 100.
  shorter.resize(475);
  drive.write("RA/EXITINFO.BBS", shorter);
  EXPECT_EQ(machine.run([&] { handoff.run(); }), 100);
  const std::string text = machine.text();
  // Must hold before the banner is cut off below, since substr throws if the text is shorter than
  // the banner.
  ASSERT_EQ(text.rfind(Banner, 0), 0U);
  // The address may be any segment and offset, so only its form is checked. The match covers the
  // whole rest of the text, so nothing may follow the error line.
  EXPECT_TRUE(std::regex_match(
      text.substr(Banner.size()),
      std::regex(
          "Processing EXITINFO\\.BBS\\.\\.\\. Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << text;
}

// The sizes no layout known has: 1.x's EXITINFO.BBS is 476 bytes and whatever extension follows
// it, up to 2362; 2.x's is 2363; CONFIG.RA is 3186 or 6331 bytes. A file of any other size is
// refused as one that cannot be opened, with its own words on the console and a line for
// standard error that names the file, its size and the sizes known, before anything under
// \PRODOOR is touched.
TEST_F(HandoffLoadTest, FilesOfAnUnknownSizeAreRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* file;
    std::size_t size;
  };
  // The sizes stand close on either side of the known ones: 2364 is one over 2363, 3185 and 3187
  // enclose 3186, 6330 and 6332 enclose 6331. 65536 would be 0 if held in 16 bits, and 12662 is
  // two whole 6331-byte records. An EXITINFO.BBS under 476 bytes is left to the read error test
  // above.
  const std::vector<Case> cases = {
      {"EXITINFO.BBS", 2364},  {"EXITINFO.BBS", 2365}, {"EXITINFO.BBS", 4096},
      {"EXITINFO.BBS", 65536}, {"CONFIG.RA", 0},       {"CONFIG.RA", 1},
      {"CONFIG.RA", 3185},     {"CONFIG.RA", 3187},    {"CONFIG.RA", 6330},
      {"CONFIG.RA", 6332},     {"CONFIG.RA", 12662},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.size));
    SetUp();
    const bool exitInfo = std::string_view(c.file) == "EXITINFO.BBS";
    // The bytes begin as a genuine 2.x record, then are cut or padded, so the size alone gives
    // cause for refusal.
    Bytes bytes = exitInfo ? testing::exitInfoV2Bytes(testing::sampleCaller())
                           : testing::configRaV2Bytes(testing::sampleConfig());
    bytes.resize(c.size, 0xEE);
    drive.write(std::string("RA/") + c.file, bytes);
    const auto before = drive.snapshot();
    TestMachine fresh{drive};
    Handoff run{fresh.machine()};
    EXPECT_EQ(fresh.run([&] { run.run(); }), exitInfo ? 10 : 20);
    EXPECT_EQ(fresh.text(),
              Banner + (exitInfo ? "Processing EXITINFO.BBS... \r\n"
                                   "  * * * EXITINFO.BBS is of Unknown Size!  Please Read the "
                                   "Documentation! * * *\r\n"
                                 : "Processing EXITINFO.BBS... CONFIG.RA...\r\n\r\n"
                                   "   * * * CONFIG.RA is of Unknown Size!  Please Read the "
                                   "Documentation! * * *\r\n"));
    const std::string known =
        exitInfo ? "a size of no EXITINFO.BBS known here: RemoteAccess 1.x (and QuickBBS) writes "
                   "476 to 2362 bytes, 2.00 to 2.5x 2363"
                 : "a size of no CONFIG.RA known here: RemoteAccess 1.x's is 3186 bytes, 2.00 to "
                   "2.5x's 6331";
    // closingLine is handed neither machine nor Handoff: it tells of the failure the latest run
    // left behind, so it must be asked before another run starts.
    EXPECT_EQ(dos::host_failure::closingLine("handoff", std::nullopt),
              "handoff: " + std::string(c.file) + " is " + drive.path(std::string("RA/") + c.file) +
                  ": " + std::to_string(c.size) + (c.size == 1 ? " byte, " : " bytes, ") + known +
                  "; 2.60 and later changed the file, and their layout is not known here");
    // The file refused is closed again, as every file a step opens is.
    int open = 0;
    for (const auto& call : fresh.files.calls()) {
      EXPECT_EQ(call.path.find("PRODOOR"), std::string::npos) << call.path;
      if (call.path == c.file) {
        // An open counts 1 and a close takes 1 off, so a file left open would end the count at 1.
        open += call.op == FaultyFileSystem::Op::Open    ? 1
                : call.op == FaultyFileSystem::Op::Close ? -1
                                                         : 0;
      }
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(drive.snapshot(), before);
    if (exitInfo) {
      EXPECT_FALSE(opened("CONFIG.RA"));
    }
    drive.remove(std::string("RA/") + c.file);
  }
}

// A MODEM.RA that could not be read is told in a notice and then forgotten: a later failure of
// the run is never laid at its door, and one the host said nothing of is told as no file's.
TEST_F(HandoffLoadTest, ModemThatCannotBeReadIsToldOnceAndForgotten) {
  // Both records become 2.x's, because only a 2.x CONFIG.RA leaves the port to MODEM.RA.
  drive.write("RA/EXITINFO.BBS", testing::exitInfoV2Bytes(testing::sampleCaller()));
  drive.write("RA/CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  drive.write("RA/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
  drive.setReadOnly("RA/MODEM.RA");
  // The next step's failure, of the same error, of which the host says nothing.
  machine.files.failOn(FaultyFileSystem::Op::Open, "\\PRODOOR\\USERS", dos::DosError::AccessDenied);
  EXPECT_EQ(machine.run([&] { handoff.run(); }), 5);
  ASSERT_EQ(handoff.notices.size(), 1U);
  // Only the start of the notice is compared, here and below; its full wording is checked by the
  // layout tests.
  EXPECT_EQ(handoff.notices[0].rfind(
                "MODEM.RA is " + drive.path("RA/MODEM.RA") + ": opened for reading and writing", 0),
            0U)
      << handoff.notices[0];
  // No line at all is right here: the run ended with 5 over USERS, and the read-only MODEM.RA,
  // refused earlier, must not be named as the cause.
  EXPECT_EQ(dos::host_failure::closingLine("handoff", 5), std::nullopt);

  // An open that fails without a word from the host.
  TestMachine fresh{drive};
  Handoff again{fresh.machine()};
  drive.setReadOnly("RA/MODEM.RA", false);
  // With the attribute taken off, the fault comes from the test machine alone, so the notice has
  // no file details to give. The call still ends with 0, as a modem file that fails costs only the
  // port.
  fresh.files.failOn(FaultyFileSystem::Op::Open, "MODEM.RA", dos::DosError::AccessDenied);
  EXPECT_EQ(fresh.run([&] { again.run(); }), 0) << fresh.text();
  ASSERT_EQ(again.notices.size(), 1U);
  EXPECT_EQ(again.notices[0].rfind("MODEM.RA cannot be used: CONFIG.RA is RemoteAccess 2.x's", 0),
            0U)
      << again.notices[0];

  // One of another size is closed again, unread.
  drive.write("RA/MODEM.RA", Bytes(1000, 0));
  TestMachine third{drive};
  Handoff once{third.machine()};
  EXPECT_EQ(third.run([&] { once.run(); }), 0) << third.text();
  std::vector<FaultyFileSystem::Op> modem;
  for (const auto& call : third.files.calls()) {
    // Looking the file up is left out of the comparison; what counts is that no read stands
    // between the size and the close.
    if (call.path == "MODEM.RA" && call.op != FaultyFileSystem::Op::FileInfo) {
      modem.push_back(call.op);
    }
  }
  EXPECT_EQ(modem, (std::vector<FaultyFileSystem::Op>{FaultyFileSystem::Op::Open,
                                                      FaultyFileSystem::Op::Size,
                                                      FaultyFileSystem::Op::Close}));
}

TEST_F(HandoffLoadTest, FailedCloseIsARuntimeError) {
  machine.files.failOn(FaultyFileSystem::Op::Close, "EXITINFO.BBS", dos::DosError::GeneralFailure);
  EXPECT_EQ(runLoads(), 162);
  // The error follows straight after the first file's name, so CONFIG.RA was not yet begun when
  // the close failed.
  EXPECT_THAT(machine.text(),
              ::testing::HasSubstr("Processing EXITINFO.BBS... Runtime error 162 at "));
}

TEST_F(HandoffLoadTest, LoadsFindTheirFilesWithoutRegardToCase) {
  // The upper-case files go first; on a host that tells case apart they would stay beside the new
  // ones and could be found instead.
  drive.remove("RA/EXITINFO.BBS");
  drive.remove("RA/CONFIG.RA");
  drive.write("RA/exitinfo.bbs", testing::exitInfoBytes(testing::sampleCaller()));
  drive.write("RA/Config.Ra", testing::configRaBytes(testing::sampleConfig()));
  EXPECT_EQ(runLoads(), 0);
}

}  // namespace
}  // namespace tandem::handoff
