// Every file-system call of a complete door call fails in turn. Each time the run must end with
// the right code and report, and no stored USERS record, index entry or log text may be lost.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

#include "handoff/handoff.h"
#include "pcboard_bytes.h"
#include "support/ra_records.h"
#include "support/temp_drive.h"
#include "support/test_machine.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::indexFile;
using testing::TempDrive;
using testing::usersFile;

struct Scenario {
  const char* name;
  const char* caller;
  // Files under the drive root before the call.
  std::map<std::string, Bytes> files;
};

// gtest names a failing case by this.
void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

const Bytes EarlierLog = testing::bytesOf("earlier entry\r\n");

std::vector<Scenario> scenarios() {
  const Bytes users = usersFile({"OTHER", "SAMPLE USER", "SOMEONE"});
  return {
      {"ReturningCaller",
       "Sample User",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/PCBNDX.O", indexFile({{1, "OTHER"}})},
        {"PRODOOR/CALLER", EarlierLog},
        {"RA/RA.LOG", EarlierLog}}},
      {"NewCaller",
       "Stranger Here",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/CALLER", EarlierLog},
        {"RA/RA.LOG", EarlierLog}}},
      {"MissingIndexFile",
       "Stranger Here",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.O", indexFile({{1, "OTHER"}})},
        {"PRODOOR/CALLER", EarlierLog}}},
      {"InitialWithoutIndexFile",
       "1st Caller",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{2, "SAMPLE USER"}})},
        {"RA/RA.LOG", EarlierLog}}},
      {"NewBoard", "Sample User", {}},
  };
}

class FaultSweepTest : public ::testing::TestWithParam<Scenario> {
 protected:
  static void layOut(const TempDrive& drive, const Scenario& scenario) {
    drive.makeDirectory("PRODOOR");
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = scenario.caller;
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    for (const auto& [path, bytes] : scenario.files) {
      drive.write(path, bytes);
    }
  }
};

bool startsWith(const Bytes& bytes, const Bytes& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

TEST_P(FaultSweepTest, EveryFailedCallEndsTheRunAndKeepsStoredData) {
  const Scenario& scenario = GetParam();
  std::size_t calls = 0;
  {
    TempDrive drive;
    layOut(drive, scenario);
    testing::TestMachine machine(drive);
    Handoff handoff(machine.machine());
    ASSERT_EQ(machine.run([&] { handoff.run(); }), 0) << machine.text();
    calls = machine.files.calls().size();
  }
  ASSERT_GT(calls, 10U);

  for (const dos::DosError error : {dos::DosError::AccessDenied, dos::DosError::DiskWriteError}) {
    for (std::size_t number = 0; number < calls; ++number) {
      TempDrive drive;
      layOut(drive, scenario);
      testing::TestMachine machine(drive);
      machine.files.failCall(number, error);
      Handoff handoff(machine.machine());
      const int code = machine.run([&] { handoff.run(); });

      ASSERT_TRUE(machine.files.failed());
      const FaultyFileSystem::Call& failed = machine.files.calls().at(number);
      SCOPED_TRACE("call " + std::to_string(number) + " on " + failed.path + ", error " +
                   std::to_string(static_cast<int>(error)));
      int expected = static_cast<int>(error);
      if (failed.op == FaultyFileSystem::Op::Open && failed.path == "EXITINFO.BBS") {
        expected = 10;
      } else if (failed.op == FaultyFileSystem::Op::Open && failed.path == "CONFIG.RA") {
        expected = 20;
      }
      EXPECT_EQ(code, expected) << machine.text();
      if (expected == static_cast<int>(error)) {
        EXPECT_TRUE(std::regex_search(machine.text(),
                                      std::regex("Runtime error " + std::to_string(expected) +
                                                 " at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
            << machine.text();
      }
      // Every file that stood there before still holds what it held, at its start.
      for (const auto& [path, bytes] : scenario.files) {
        ASSERT_TRUE(drive.exists(path)) << path;
        EXPECT_TRUE(startsWith(drive.read(path), bytes)) << path;
      }
      // The call never goes on after the failure.
      EXPECT_EQ(machine.text().find("Done."), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DoorCalls, FaultSweepTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tandem::handoff
