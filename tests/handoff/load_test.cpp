/*
 * Tests the first stage of a door call, in which the banner is shown and EXITINFO.BBS and then
 * CONFIG.RA are read into records. The fixture lays both files out whole on a temporary drive; a
 * test then spoils one of them, runs the stage and compares the exit code and the console text. A
 * file that cannot be opened ends the run with a code and message of its own, 10 or 20, while a
 * failed read or close ends it with a runtime error report. A machine serves one run, so tests
 * that run several cases build a new one for each.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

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
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(testing::sampleCaller()));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  // Runs the opening steps alone, in the order a door call takes them, and gives back the exit
  // code; nothing after the two loads can affect the result.
  int runLoads() {
    return machine.run([&] {
      handoff.showBanner();
      handoff.loadExitInfo();
      handoff.loadConfigRa();
    });
  }
  // Compares the path exactly as the code under test passed it, so the name is given without the
  // RA folder the drive keeps it in.
  bool opened(std::string_view path) const {
    for (const auto& call : machine.files.calls()) {
      if (call.op == FaultyFileSystem::Op::Open && call.path == path) {
        return true;
      }
    }
    return false;
  }

  // The order of these members matters: machine is built on drive and handoff on machine, and they
  // are destroyed in reverse.
  TempDrive drive;
  TestMachine machine{drive};
  Handoff handoff{machine.machine()};
};

TEST_F(HandoffLoadTest, LoadsBothRecordsOnOneProgressLine) {
  EXPECT_EQ(runLoads(), 0);
  EXPECT_EQ(machine.text(), Banner + "Processing EXITINFO.BBS... CONFIG.RA...\r\n");
  EXPECT_EQ(handoff.exitInfo.UserName.view(), "Sample User");
  EXPECT_EQ(handoff.exitInfo.ConnectSpeed, 2400);
  EXPECT_EQ(handoff.configRa.PortSpeed, 9600);
  EXPECT_EQ(handoff.configRa.SysopName.view(), "Sam Sysop");
}

TEST_F(HandoffLoadTest, BytesAfterTheFirstRecordAreIgnored) {
  Bytes longer = testing::exitInfoBytes(testing::sampleCaller());
  // Makes the file longer than the record, with a tail of Z that would show in the fields if it
  // were read into them.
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
    // Puts back the files the case before spoiled; the fixture's own call covers only the start of
    // the test.
    SetUp();
    spoil();
    TestMachine fresh{drive};
    Handoff run{fresh.machine()};
    EXPECT_EQ(fresh.run([&] { run.run(); }), 10);
    EXPECT_EQ(fresh.text(), Banner + "Processing EXITINFO.BBS... \r\n" + ExitInfoMissing);
    for (const auto& call : fresh.files.calls()) {
      EXPECT_NE(call.path, "CONFIG.RA");
    }
    // The second case leaves a folder under this name, which must go before SetUp can write the
    // file again.
    drive.remove("RA/EXITINFO.BBS");
  }
}

TEST_F(HandoffLoadTest, ConfigRaThatCannotBeOpenedEndsWithTwenty) {
  drive.remove("RA/CONFIG.RA");
  EXPECT_EQ(machine.run([&] { handoff.run(); }), 20);
  // The progress line is already ended after CONFIG.RA, so the line break before the message
  // leaves an empty line here, unlike after EXITINFO.BBS.
  EXPECT_EQ(machine.text(),
            Banner + "Processing EXITINFO.BBS... CONFIG.RA...\r\n\r\n" + ConfigRaMissing);
  EXPECT_TRUE(opened("EXITINFO.BBS"));
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{});

  // The second half: a CONFIG.RA that is there but read-only counts as missing too.
  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  drive.setReadOnly("RA/CONFIG.RA");
  TestMachine again{drive};
  Handoff second{again.machine()};
  EXPECT_EQ(again.run([&] { second.run(); }), 20);
}

TEST_F(HandoffLoadTest, ShortExitInfoIsAReadErrorOnTheOpenProgressLine) {
  Bytes shorter = testing::exitInfoBytes(testing::sampleCaller());
  shorter.resize(475);
  drive.write("RA/EXITINFO.BBS", shorter);
  EXPECT_EQ(machine.run([&] { handoff.run(); }), 100);
  const std::string text = machine.text();
  // An assertion that stops the test, because substr below throws if the text is shorter than the
  // banner.
  ASSERT_EQ(text.rfind(Banner, 0), 0U);
  EXPECT_TRUE(std::regex_match(
      text.substr(Banner.size()),
      std::regex(
          "Processing EXITINFO\\.BBS\\.\\.\\. Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << text;
}

TEST_F(HandoffLoadTest, ShortConfigRaIsAReadError) {
  // An empty file and one that holds only part of the record fail alike.
  for (std::size_t size : {std::size_t{0}, std::size_t{3185}}) {
    Bytes shorter = testing::configRaBytes(testing::sampleConfig());
    shorter.resize(size);
    drive.write("RA/CONFIG.RA", shorter);
    TestMachine fresh{drive};
    Handoff run{fresh.machine()};
    EXPECT_EQ(fresh.run([&] { run.run(); }), 100);
    EXPECT_TRUE(std::regex_search(
        fresh.text(),
        std::regex("CONFIG\\.RA\\.\\.\\.\r\nRuntime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
        << fresh.text();
  }
}

TEST_F(HandoffLoadTest, FailedCloseIsARuntimeError) {
  // The record has been read by the time the close fails, yet the run still ends, before CONFIG.RA
  // is named on the progress line.
  machine.files.failOn(FaultyFileSystem::Op::Close, "EXITINFO.BBS", dos::DosError::GeneralFailure);
  EXPECT_EQ(runLoads(), 162);
  EXPECT_THAT(machine.text(),
              ::testing::HasSubstr("Processing EXITINFO.BBS... Runtime error 162 at "));
}

TEST_F(HandoffLoadTest, LoadsFindTheirFilesWithoutRegardToCase) {
  drive.remove("RA/EXITINFO.BBS");
  drive.remove("RA/CONFIG.RA");
  drive.write("RA/exitinfo.bbs", testing::exitInfoBytes(testing::sampleCaller()));
  drive.write("RA/Config.Ra", testing::configRaBytes(testing::sampleConfig()));
  EXPECT_EQ(runLoads(), 0);
}

}  // namespace
}  // namespace tandem::handoff
