// Every file-system call of a complete door call fails in turn, with each DOS error a drive can
// give, and is in turn the point where the run is killed (no close, no flush). Each time the run
// must end as that failure demands, no stored USERS record or log text may be lost or altered,
// and the next door call must leave a consistent board that hands the caller their own record.
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <tuple>

#include "handoff/handoff.h"
#include "pcboard_bytes.h"
#include "support/board_state.h"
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
  // RemoteAccess 2.x's EXITINFO.BBS, CONFIG.RA and MODEM.RA in place of 1.x's files.
  bool secondLayout = false;
  // The call writes fields of the returning caller's record.
  bool updatesRecord = false;
};

// gtest names a failing case by this.
void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

const Bytes EarlierLog = testing::bytesOf("earlier entry\r\n");

// The sample caller's record as an earlier release wrote it, the totals IEEE doubles of KB, since
// when the sysop changed the caller's level, and the caller the password, city and screen length
// in RemoteAccess: a door call writes most of the fields RemoteAccess keeps, and the totals.
Bytes staleSampleRecord() {
  Bytes record = testing::sampleUsersRecord();
  const Bytes city = testing::bytesOf("ELSEWHERE               ");
  std::copy(city.begin(), city.end(), record.begin() + 25);
  const Bytes password = testing::bytesOf("OldPassword ");
  std::copy(password.begin(), password.end(), record.begin() + 49);
  record[107] = 10;
  record[108] = 5;
  record[110] = 23;
  record[191] = 10;
  const Bytes today = {0, 0, 0, 0, 0, 0x80, 0x41, 0x40};  // 35 KB
  const Bytes down = {0, 0, 0, 0, 0, 0x40, 0x7A, 0x40};   // 420 KB
  const Bytes up = {0, 0, 0, 0, 0, 0xC0, 0x62, 0x40};     // 150 KB
  std::copy(today.begin(), today.end(), record.begin() + 115);
  std::copy(down.begin(), down.end(), record.begin() + 208);
  std::copy(up.begin(), up.end(), record.begin() + 216);
  return record;
}

std::vector<Scenario> scenarios() {
  const Bytes users = usersFile({"OTHER", "SAMPLE USER", "SOMEONE"});
  const Bytes upToDate = testing::sampleUsersFile({"OTHER", "SAMPLE USER", "SOMEONE"});
  Bytes stale = upToDate;
  const Bytes record = staleSampleRecord();
  std::copy(record.begin(), record.end(), stale.begin() + 400);
  return {
      {"ReturningCaller",
       "Sample User",
       {{"PRODOOR/USERS", upToDate},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/PCBNDX.O", indexFile({{1, "OTHER"}})},
        {"PRODOOR/CALLER", EarlierLog},
        {"RA/RA.LOG", EarlierLog}}},
      {"ReturningCallerUpdated",
       "Sample User",
       {{"PRODOOR/USERS", stale},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/CALLER", EarlierLog},
        {"RA/RA.LOG", EarlierLog}},
       false,
       true},
      {"ReturningCallerUpdatedFromTheSecondLayout",
       "Sample User",
       {{"PRODOOR/USERS", stale},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/CALLER", EarlierLog}},
       true,
       true},
      {"NewCaller",
       "Stranger Here",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/CALLER", EarlierLog},
        {"RA/RA.LOG", EarlierLog}}},
      {"StaleEntry",
       "Sample User",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SAMPLE USER"}, {3, "SOMEONE"}})},
        {"PRODOOR/CALLER", EarlierLog}},
       false,
       true},
      {"MissingIndexFile",
       "Stranger Here",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.O", indexFile({{1, "OTHER"}})},
        {"PRODOOR/CALLER", EarlierLog}}},
      {"EmptiedIndexFile",
       "Stranger Here",
       {{"PRODOOR/USERS", users}, {"PRODOOR/PCBNDX.S", {}}, {"PRODOOR/CALLER", EarlierLog}}},
      {"InitialWithoutIndexFile",
       "1st Caller",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{2, "SAMPLE USER"}})},
        {"RA/RA.LOG", EarlierLog}}},
      {"NewBoard", "Sample User", {}},
      {"NewCallerOfTheSecondLayout",
       "Stranger Here",
       {{"PRODOOR/USERS", users},
        {"PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}})},
        {"PRODOOR/CALLER", EarlierLog}},
       true},
      {"UsersGoneIndexLeft",
       "Sample User",
       {{"PRODOOR/PCBNDX.S", indexFile({{2, "SAMPLE USER"}})},
        {"PRODOOR/PCBNDX.O", indexFile({{1, "OTHER"}})}}},
  };
}

void layOut(const TempDrive& drive, const Scenario& scenario) {
  drive.makeDirectory("PRODOOR");
  ExitInfo caller = testing::sampleCaller();
  caller.UserName = scenario.caller;
  const RaVersion version = scenario.secondLayout ? RaVersion::V2 : RaVersion::V1;
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytesOf(version, caller));
  drive.write("RA/CONFIG.RA", testing::configRaBytesOf(version, testing::sampleConfig()));
  if (scenario.secondLayout) {
    drive.write("RA/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
  }
  for (const auto& [path, bytes] : scenario.files) {
    drive.write(path, bytes);
  }
}

bool startsWith(const Bytes& bytes, const Bytes& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The offsets of the first before.size() bytes of now that are neither before's nor done's: what
// a door call stopped part of the way may leave of a file it rewrites in place is, byte for byte,
// the file before it or the file a whole call leaves.
std::vector<std::size_t> neitherBeforeNorDone(const Bytes& now, const Bytes& before,
                                              const Bytes& done) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i >= now.size() || (now[i] != before[i] && (i >= done.size() || now[i] != done[i]))) {
      offsets.push_back(i);
    }
  }
  return offsets;
}

std::string keyOf(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  name.resize(25, ' ');
  return name;
}

// The USERS records (numbers from 1) whose names begin with letter and that have no entry of their
// own in the letter's index file.
std::vector<int> unindexed(const TempDrive& drive, char letter) {
  const std::string indexName = std::string("PRODOOR/PCBNDX.") + letter;
  const Bytes users = drive.exists("PRODOOR/USERS") ? drive.read("PRODOOR/USERS") : Bytes{};
  const Bytes index = drive.exists(indexName) ? drive.read(indexName) : Bytes{};
  std::vector<int> missing;
  for (std::size_t r = 0; r < users.size() / 400; ++r) {
    const std::string name = testing::usersNameAt(users, static_cast<int>(r + 1));
    if (name.empty() || name[0] != letter) {
      continue;
    }
    bool found = false;
    for (std::size_t e = 0; e + 27 <= index.size() && !found; e += 27) {
      const int number = index[e] | (index[e + 1] << 8);
      found = number == static_cast<int>(r + 1) &&
              std::equal(name.begin(), name.end(), index.begin() + static_cast<long>(e) + 2);
    }
    if (!found) {
      missing.push_back(static_cast<int>(r + 1));
    }
  }
  return missing;
}

bool isLog(const std::string& path) {
  return path == "\\PRODOOR\\CALLER" || path == "RA.LOG";
}

// The exit codes a run may end with when this call failed with error. A failure that the run
// answers itself lets it go on to the end: a board lock that cannot be had over a missing or
// unusable USERS (the steps after it meet that themselves), a lock that cannot be given back, an
// index file that is not there (written afresh from USERS), a leftover new index file found gone.
// A log that the file system says is
// missing while it is opened for appending is created only where none stands, so an existing one
// refuses with 5 and is kept.
std::vector<int> allowedCodes(const FaultyFileSystem::Call& failed, dos::DosError error) {
  using Op = FaultyFileSystem::Op;
  const int code = static_cast<int>(error);
  if (failed.op == Op::Open && failed.path == "EXITINFO.BBS") {
    return {10};
  }
  if (failed.op == Op::Open && failed.path == "CONFIG.RA") {
    return {20};
  }
  // A 2.x board whose MODEM.RA cannot be found or opened names no port and goes on.
  if ((failed.op == Op::Open || failed.op == Op::FileInfo) && failed.path == "MODEM.RA") {
    return {0};
  }
  if (failed.op == Op::Lock &&
      (error == dos::DosError::FileNotFound || error == dos::DosError::PathNotFound ||
       error == dos::DosError::AccessDenied)) {
    return {0};
  }
  if (failed.op == Op::Unlock) {
    return {0};
  }
  if (failed.op == Op::Open && error == dos::DosError::FileNotFound &&
      failed.path.starts_with("\\PRODOOR\\PCBNDX.")) {
    return {0, code};
  }
  // What a killed run left under a new index file's name is removed first; finding nothing there
  // is the usual case.
  if (failed.op == Op::Remove && error == dos::DosError::FileNotFound &&
      failed.path.starts_with("\\PRODOOR\\NEWNDX.")) {
    return {0};
  }
  // PCBOARD.SYS as it was is read only to be put back when the run ends for a USERS replaced
  // under it; one that cannot be read goes back as the record ProDoor leaves at log-off.
  if ((failed.op == Op::FileInfo || failed.op == Op::Open || failed.op == Op::Read) &&
      failed.path == "\\PRODOOR\\PCBOARD.SYS") {
    return {0};
  }
  if (error == dos::DosError::FileNotFound && isLog(failed.path)) {
    return {0, code, 5};
  }
  return {code};
}

class FaultSweepTest : public ::testing::TestWithParam<std::tuple<Scenario, testing::SweptFault>> {
};

TEST_P(FaultSweepTest, EveryCallFailingOrKilledKeepsTheBoardWhole) {
  // Named apart, not bound: Clang 14 cannot capture a structured binding in a lambda.
  const auto& scenario = std::get<0>(GetParam());
  const auto& fault = std::get<1>(GetParam());
  std::size_t calls = 0;
  // What a whole door call leaves in USERS: a returning caller's record brought up to date.
  Bytes usersDone;
  {
    TempDrive drive;
    layOut(drive, scenario);
    testing::TestMachine machine(drive);
    Handoff handoff(machine.machine());
    ASSERT_EQ(machine.run([&] { handoff.run(); }), 0) << machine.text();
    calls = machine.files.calls().size();
    usersDone = drive.read("PRODOOR/USERS");
    if (scenario.files.contains("PRODOOR/USERS")) {
      EXPECT_EQ(startsWith(usersDone, scenario.files.at("PRODOOR/USERS")), !scenario.updatesRecord);
    }
  }
  ASSERT_GT(calls, 10U);

  for (std::size_t number = 0; number < calls; ++number) {
    TempDrive drive;
    layOut(drive, scenario);
    {
      testing::TestMachine machine(drive);
      Handoff handoff(machine.machine());
      if (fault.kill()) {
        machine.files.killAtCall(number);
        EXPECT_THROW(machine.run([&] { handoff.run(); }), FaultyFileSystem::Killed);
        ASSERT_TRUE(machine.files.killed());
      } else {
        machine.files.failCall(number, fault.error);
        const int code = machine.run([&] { handoff.run(); });
        ASSERT_TRUE(machine.files.failed());
        const FaultyFileSystem::Call& failed = machine.files.calls().at(number);
        SCOPED_TRACE("call " + std::to_string(number) + " on " + failed.path);
        const std::vector<int> allowed = allowedCodes(failed, fault.error);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), code), allowed.end())
            << "exit code " << code << "\n"
            << machine.text();
        if (code == 0) {
          EXPECT_NE(machine.text().find("Done."), std::string::npos) << machine.text();
        } else if (code != 10 && code != 20) {
          EXPECT_TRUE(
              std::regex_search(machine.text(), std::regex("Runtime error " + std::to_string(code) +
                                                           " at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
              << machine.text();
        }
      }
    }
    SCOPED_TRACE("after call " + std::to_string(number));
    // No USERS record and no log text that stood there before is lost or altered; of a
    // returning caller's record, each byte is the one before or the one the call writes.
    for (const auto& [path, bytes] : scenario.files) {
      if (path.find("PCBNDX") != std::string::npos) {
        continue;  // an index is rebuilt from USERS; its agreement is checked below
      }
      ASSERT_TRUE(drive.exists(path)) << path;
      if (path == "PRODOOR/USERS") {
        EXPECT_EQ(neitherBeforeNorDone(drive.read(path), bytes, usersDone),
                  std::vector<std::size_t>{});
      } else {
        EXPECT_TRUE(startsWith(drive.read(path), bytes)) << path;
      }
    }

    // The next door call goes through on whatever the failed one left, and hands the caller
    // their own record on a board whose index agrees with USERS.
    testing::TestMachine next(drive);
    Handoff handoff(next.machine());
    ASSERT_EQ(next.run([&] { handoff.run(); }), 0) << next.text();
    EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
    const Bytes pcboardSys = drive.read("PRODOOR/PCBOARD.SYS");
    EXPECT_EQ(testing::usersNameAt(drive, testing::pcboardSysRecordNumber(pcboardSys)),
              keyOf(scenario.caller));
    if (scenario.files.contains("PRODOOR/USERS")) {
      const Bytes users = drive.read("PRODOOR/USERS");
      const std::size_t before = scenario.files.at("PRODOOR/USERS").size();
      ASSERT_GE(users.size(), before);
      EXPECT_TRUE(
          std::equal(users.begin(), users.begin() + static_cast<long>(before), usersDone.begin()));
    }
    // Every user of the caller's letter is indexed again, not only the caller: an index file
    // that a failure cut short is never taken for the whole index.
    const char letter = keyOf(scenario.caller)[0];
    if (letter >= 'A' && letter <= 'Z') {
      EXPECT_EQ(unindexed(drive, letter), std::vector<int>{});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DoorCalls, FaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(scenarios()),
                                            ::testing::ValuesIn(testing::sweptFaults())),
                         testing::SweptCaseName());

}  // namespace
}  // namespace tandem::handoff
