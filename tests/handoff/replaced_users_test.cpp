// USERS renamed over by another file at every step of a door call: a restored backup, a copy
// with a user more, one with fewer. A run that holds the board lock reads and writes only the file
// it locked, so no record of it ever lands in the file put in its place, and it ends with a lock
// violation, so that its batch file starts no ProDoor on what it handed out. One that meets the
// new file before it wrote anything has written nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/pcboard_sys.h"
#include "handoff/handoff.h"
#include "pcboard_bytes.h"
#include "support/board_state.h"
#include "support/fault_sweep.h"
#include "support/ra_records.h"
#include "support/temp_drive.h"
#include "support/test_machine.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::TempDrive;
using Op = FaultyFileSystem::Op;

// Each record what the sample caller's door calls by its name wrote.
const Bytes Users = testing::sampleUsersFile({"OTHER", "SAMPLE USER", "SOMEONE"});

constexpr std::uint16_t SampleSecurity = 20;

struct Caller {
  const char* name;
  const char* userName;
  bool newBoard = false;  // no USERS yet: the run makes the one it locks
  // The level RemoteAccess gives the caller now: another than the record's is written to it.
  std::uint16_t security = SampleSecurity;
};

// What is renamed over USERS.
struct Replacement {
  const char* name;
  Bytes users;
};

void PrintTo(const Caller& caller, std::ostream* out) {
  *out << caller.name;
}
void PrintTo(const Replacement& replacement, std::ostream* out) {
  *out << replacement.name;
}

const Caller Callers[] = {
    {"NewCaller", "Stranger Here"},
    {"ReturningCaller", "Sample User"},
    {"CallerWhoseIndexFileIsMissing", "Olive New"},
    {"FirstCallerOfANewBoard", "Sample User", true},
    {"ReturningCallerRaisedInRemoteAccess", "Sample User", false, 50},
};

const Replacement Replacements[] = {
    {"SameCopy", Users},
    {"ShorterCopy", testing::sampleUsersFile({"OTHER"})},
    {"CopyWithOneMore",
     testing::sampleUsersFile({"OTHER", "SAMPLE USER", "SOMEONE", "STRANGER HERE"})},
};

void layOut(const TempDrive& drive, const Caller& caller) {
  drive.makeDirectory("PRODOOR");
  ExitInfo exitInfo = testing::sampleCaller();
  exitInfo.UserName = caller.userName;
  exitInfo.SecurityLevel = caller.security;
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(exitInfo));
  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  if (!caller.newBoard) {
    drive.write("PRODOOR/USERS", Users);
    drive.write("PRODOOR/PCBNDX.S", testing::indexFile({{2, "SAMPLE USER"}, {3, "SOMEONE"}}));
    // As an earlier door call left it for OTHER, record 1: no logged-off record, so that the one
    // put back is told from the record ProDoor leaves at log-off.
    PcbSys earlier;
    earlier.FullName = "OTHER";
    earlier.RecordNumber = 1;
    RecordBytes<PcbSysRecordSize> bytes{};
    encodePcbSys(earlier, bytes);
    drive.write("PRODOOR/PCBOARD.SYS", Bytes(bytes.begin(), bytes.end()));
  }
  drive.write("PRODOOR/CALLER", "earlier entry\r\n");
  drive.write("RA/RA.LOG", "earlier entry\r\n");
}

void replaceUsers(const TempDrive& drive, const Bytes& users) {
  drive.write("PRODOOR/USERS.NEW", users);
  std::filesystem::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
}

// Whether a call changes what the drive holds when the run ends. A new index file is removed on
// every way out that does not rename it into place.
bool writes(const FaultyFileSystem::Call& call) {
  if (call.path.starts_with("\\PRODOOR\\NEWNDX.") && call.op != Op::Rename) {
    return false;
  }
  const Op op = call.op;
  return op == Op::Create || op == Op::CreateNew || op == Op::Write || op == Op::Truncate ||
         op == Op::Rename || op == Op::Remove || op == Op::MakeDirectory;
}

class ReplacedUsersTest : public ::testing::TestWithParam<std::tuple<Caller, Replacement>> {};

TEST_P(ReplacedUsersTest, NoRecordLandsInTheNewFileAndTheRunEndsWithALockViolation) {
  const Caller& caller = std::get<0>(GetParam());
  const Replacement& replacement = std::get<1>(GetParam());
  std::vector<FaultyFileSystem::Call> clean;
  {
    TempDrive drive;
    layOut(drive, caller);
    testing::TestMachine machine(drive);
    Handoff handoff(machine.machine());
    ASSERT_EQ(machine.run([&] { handoff.run(); }), 0) << machine.text();
    clean = machine.files.calls();
  }
  // The run looks at its lock before its first write and last before it gives the lock back; a
  // file put in place of the locked one up to the first look finds the run having written nothing.
  const std::size_t locked = testing::firstCall(clean, Op::Lock, "\\PRODOOR\\USERS");
  const std::size_t unlocked = testing::firstCall(clean, Op::Unlock, "\\PRODOOR\\USERS");
  std::size_t firstProof = clean.size();
  bool written = false;
  for (std::size_t i = locked + 1; i < unlocked && firstProof == clean.size(); ++i) {
    written = written || writes(clean[i]);
    if (clean[i].op == Op::StillNamed && !written) {
      firstProof = i;
    }
  }
  ASSERT_LT(locked, firstProof);
  ASSERT_LT(firstProof, unlocked);
  ASSERT_LT(unlocked, clean.size());

  for (std::size_t number = 0; number < clean.size(); ++number) {
    SCOPED_TRACE("USERS replaced before call " + std::to_string(number) + ", " +
                 clean[number].path);
    TempDrive drive;
    layOut(drive, caller);
    const auto before = drive.snapshot();
    int code = -1;
    std::string console;
    {
      testing::TestMachine machine(drive);
      machine.files.beforeCall([&](const FaultyFileSystem::Call&) {
        if (machine.files.calls().size() == number + 1) {
          replaceUsers(drive, replacement.users);
        }
      });
      Handoff handoff(machine.machine());
      code = machine.run([&] { handoff.run(); });
      console = machine.text();
    }
    if (number <= locked || number >= unlocked) {
      // Replaced before the lock was taken, the run locks the new file and works on it alone;
      // at the lock's giving back, it is done.
      EXPECT_EQ(code, 0) << console;
      continue;
    }
    EXPECT_EQ(code, 33) << console;
    EXPECT_TRUE(testing::endsWithReport(console, 33)) << console;
    EXPECT_EQ(drive.read("PRODOOR/USERS"), replacement.users);
    // Nothing was handed out: PCBOARD.SYS is as it was, or where there was none and the run
    // wrote one, the record ProDoor leaves at log-off, on which it serves nobody.
    Bytes loggedOff = testing::bytesOf("-1 0 0 0");
    loggedOff.resize(128, ' ');
    if (before.contains("PRODOOR/PCBOARD.SYS")) {
      EXPECT_EQ(drive.read("PRODOOR/PCBOARD.SYS"), before.at("PRODOOR/PCBOARD.SYS"));
    } else if (drive.exists("PRODOOR/PCBOARD.SYS")) {
      EXPECT_EQ(drive.read("PRODOOR/PCBOARD.SYS"), loggedOff);
    }
    if (number <= firstProof) {
      auto expected = before;
      expected["PRODOOR/USERS"] = replacement.users;
      EXPECT_EQ(drive.snapshot(), expected);
    }
    // The batch file tries again: that call works on the new USERS as on any other.
    testing::TestMachine next(drive);
    Handoff again(next.machine());
    ASSERT_EQ(next.run([&] { again.run(); }), 0) << next.text();
    const Bytes users = drive.read("PRODOOR/USERS");
    ASSERT_GE(users.size(), replacement.users.size());
    // Of the records it held, only the caller's level has changed, where RemoteAccess's differs.
    Bytes kept = replacement.users;
    const auto at = static_cast<std::size_t>(again.callerRecordNumber - 1) * 400;
    if (at < kept.size()) {
      kept[at + 107] = static_cast<std::uint8_t>(caller.security);
      kept[at + 191] = static_cast<std::uint8_t>(caller.security);
    }
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), users.begin()));
    std::string key = caller.userName;
    for (char& c : key) {
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    key.resize(25, ' ');
    EXPECT_EQ(testing::usersNameAt(users, again.callerRecordNumber), key);
  }
}

// A PCBOARD.SYS far larger than any door file is none to put back: the run leaves the record
// ProDoor leaves at log-off in its place; one up to 64 KB goes back byte for byte.
TEST(ReplacedUsersPutBackTest, OnlyAFileOfADoorFilesSizeGoesBack) {
  for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{64} * 1024 + 1}) {
    SCOPED_TRACE(size);
    TempDrive drive;
    layOut(drive, Callers[1]);
    Bytes large(size, 'x');
    drive.write("PRODOOR/PCBOARD.SYS", large);
    testing::TestMachine machine(drive);
    machine.files.beforeCall([&, done = false](const FaultyFileSystem::Call& call) mutable {
      if (!done && call.op == Op::Open && call.path == "\\PRODOOR\\CALLER") {
        done = true;
        replaceUsers(drive, Users);
      }
    });
    Handoff handoff(machine.machine());
    EXPECT_EQ(machine.run([&] { handoff.run(); }), 33) << machine.text();
    Bytes loggedOff = testing::bytesOf("-1 0 0 0");
    loggedOff.resize(128, ' ');
    EXPECT_EQ(drive.read("PRODOOR/PCBOARD.SYS"),
              size <= std::size_t{64} * 1024 ? large : loggedOff);
  }
}

struct ReplacedUsersCaseName {
  std::string operator()(
      const ::testing::TestParamInfo<std::tuple<Caller, Replacement>>& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  }
};

INSTANTIATE_TEST_SUITE_P(EveryStep, ReplacedUsersTest,
                         ::testing::Combine(::testing::ValuesIn(Callers),
                                            ::testing::ValuesIn(Replacements)),
                         ReplacedUsersCaseName());

}  // namespace
}  // namespace tandem::handoff
