#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "midnite/midnite.h"
#include "support/fault_sweep.h"
#include "support/test_machine.h"
#include "users_fixture.h"

namespace tandem::midnite {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::TempDrive;
using testing::TestMachine;
using Op = FaultyFileSystem::Op;

const std::string Banner =
    "             MIDNITE - Zeros USERS DownloadK during your daily event\r\n"
    "                Version 1.00 - May 19, 1990 - by the TANDEM developers\r\n"
    "               Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n";
const std::string Verified = "Verifying Existance of USERS File...\r\n\r\n";
const std::string Aborted = "Users File Does not exist!  Aborting Prematurely!\r\n";
const std::regex Report("Runtime error [0-9]+ at [0-9A-F]{4}:[0-9A-F]{4}\r\n");

class MidniteTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.makeDirectory("PRODOOR"); }

  // One whole run on a fresh machine: its exit code, and its console in text and file calls in
  // calls.
  int run(const std::function<void(FaultyFileSystem&)>& spoil = {}) {
    TestMachine machine(drive);
    if (spoil) {
      spoil(machine.files);
    }
    Midnite midnite(machine.machine());
    const int code = machine.run([&] { midnite.run(); });
    text = machine.text();
    calls = machine.files.calls();
    return code;
  }

  TempDrive drive;
  std::string text;
  std::vector<FaultyFileSystem::Call> calls;
};

// One dot per three records, DownloadK zero in every record and every other byte as it was; and
// a second run changes nothing.
TEST_F(MidniteTest, ResetsEveryRecordInPlace) {
  for (const auto& [records, dots] :
       {std::pair{1, ""}, {2, ""}, {3, "."}, {7, ".."}, {10, "..."}}) {
    SCOPED_TRACE(records);
    const Bytes before = usersFile(records);
    drive.write("PRODOOR/USERS", before);
    const std::string console =
        Banner + Verified + "Updating User File..." + dots + "\r\n\r\nDone.\r\n\r\n";

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(text, console);
    const Bytes after = drive.read("PRODOOR/USERS");
    EXPECT_EQ(after, withDownloadKCleared(before, records));

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(text, console);
    EXPECT_EQ(drive.read("PRODOOR/USERS"), after);
  }
}

// Missing, read-only by the attribute, a directory, a link to nothing or no \PRODOOR at all: the
// run ends with 50 straight after the verify step, and nothing is created or written.
TEST_F(MidniteTest, UsersFileThatCannotBeOpenedForWritingEndsWithFifty) {
  const Bytes users = usersFile(4);
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::function<void()> check;  // what is there afterwards
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, [&] { EXPECT_FALSE(drive.exists("PRODOOR/USERS")); }},
      {"read-only",
       [&] {
         drive.write("PRODOOR/USERS", users);
         drive.setReadOnly("PRODOOR/USERS");
       },
       [&] { EXPECT_EQ(drive.read("PRODOOR/USERS"), users); }},
      {"directory", [&] { drive.makeDirectory("PRODOOR/USERS"); },
       [&] { EXPECT_TRUE(drive.list("PRODOOR/USERS").empty()); }},
      {"no PRODOOR", [&] { drive.remove("PRODOOR"); },
       [&] { EXPECT_FALSE(drive.exists("PRODOOR")); }},
      // Its file system not mounted, say: nothing is made at the link's target.
      {"a link to nothing",
       [&] {
         ASSERT_EQ(::symlink(drive.path("MNT/USERS").c_str(), drive.path("PRODOOR/USERS").c_str()),
                   0);
       },
       [&] {
         EXPECT_TRUE(std::filesystem::is_symlink(drive.path("PRODOOR/USERS")));
         EXPECT_FALSE(drive.exists("MNT"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    c.prepare();
    EXPECT_EQ(run(), 50);
    EXPECT_EQ(text, Banner + Verified + Aborted);
    c.check();
    for (const auto& call : calls) {
      EXPECT_NE(call.op, Op::Create);
      EXPECT_NE(call.op, Op::Write);
    }
  }
}

TEST_F(MidniteTest, EmptyFileEndsWithTheReadErrorAndStaysEmpty) {
  drive.write("PRODOOR/USERS", Bytes{});
  EXPECT_EQ(run(), 100);
  const std::string shown = Banner + Verified + "Updating User File...";
  ASSERT_EQ(text.rfind(shown + "Runtime error 100 at ", 0), 0U) << text;
  EXPECT_TRUE(std::regex_match(text.substr(shown.size()), Report)) << text;
  EXPECT_TRUE(drive.read("PRODOOR/USERS").empty());
}

// Every whole record is reset; the read of the incomplete tail fails and the tail is untouched.
TEST_F(MidniteTest, IncompleteLastRecordKeepsItsBytes) {
  Bytes users = usersFile(7);
  for (int i = 0; i < 100; ++i) {
    users.push_back(static_cast<std::uint8_t>(0xA0 + i % 16));
  }
  drive.write("PRODOOR/USERS", users);
  EXPECT_EQ(run(), 100);
  const std::string shown = Banner + Verified + "Updating User File...";
  ASSERT_EQ(text.rfind(shown + "..Runtime error 100 at ", 0), 0U) << text;
  EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(users, 7));
}

// A failure during the run ends it with the report for that error: the records before the
// failing one keep their new zero, the rest their old value.
// A failure where a record lies, or of a call, stops the run there: the records before it are
// reset, of the record being written what fitted reached the disk, and the console shows the
// dots of the records done.
TEST_F(MidniteTest, FailureStopsTheRunAtThatRecord) {
  struct Case {
    Op op;
    int occurrence;     // which call of op fails, from 1; 0 for a failure at byte
    std::int64_t byte;  // the first byte of USERS that cannot be read or written
    dos::DosError error;
    std::size_t recordsReset;
    bool exponentZeroed;  // the next record's total has its exponent, written first, at 0
    std::string console;  // after the banner, before the report
  };
  const std::string updating = Verified + "Updating User File...";
  const std::vector<Case> cases = {
      {Op::Read, 0, std::int64_t{3} * 400, dos::DosError::ReadFault, 3, false, updating + "."},
      {Op::Read, 0, std::int64_t{3} * 400 + 399, dos::DosError::ReadFault, 3, false,
       updating + "."},
      {Op::Write, 0, std::int64_t{3} * 400, dos::DosError::DiskWriteError, 3, false,
       updating + "."},
      // Past the first byte of the total, the exponent at its end is written first all the same.
      {Op::Write, 0, std::int64_t{3} * 400 + 118, dos::DosError::DiskWriteError, 3, false,
       updating + "."},
      // Record 4's whole total, after its exponent (record 1's total is zero already).
      {Op::Write, 6, 0, dos::DosError::DiskWriteError, 3, true, updating + "."},
      {Op::Write, 0, std::int64_t{1} * 400, dos::DosError::WriteFault, 1, false, updating},
      {Op::Write, 1, 0, dos::DosError::WriteProtected, 0, false, updating},
      {Op::Read, 1, 0, dos::DosError::ReadFault, 0, false, updating},
      {Op::Seek, 1, 0, dos::DosError::GeneralFailure, 0, false, updating},
      {Op::Open, 2, 0, dos::DosError::TooManyOpenFiles, 0, false, updating},
      // The close of the verify step, then the one after the last record.
      {Op::Close, 1, 0, dos::DosError::GeneralFailure, 0, false,
       "Verifying Existance of USERS File...\r\n"},
      {Op::Close, 2, 0, dos::DosError::GeneralFailure, 5, false, updating + "."},
  };
  const Bytes before = usersFile(5);
  drive.write("PRODOOR/USERS", before);
  ASSERT_EQ(run(), 0);
  const std::vector<FaultyFileSystem::Call> clean = calls;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.op) << " #" << c.occurrence << " @" << c.byte);
    std::size_t number = 0;
    for (int seen = 0; c.occurrence > 0 && number < clean.size(); ++number) {
      if (clean[number].op == c.op && ++seen == c.occurrence) {
        break;
      }
    }
    ASSERT_LT(number, clean.size());
    drive.write("PRODOOR/USERS", before);
    EXPECT_EQ(run([&](FaultyFileSystem& files) {
                if (c.occurrence > 0) {
                  files.failCall(number, c.error);
                } else {
                  files.failAtByte(c.op, "\\PRODOOR\\USERS", c.byte, c.error);
                }
              }),
              static_cast<int>(c.error));
    ASSERT_EQ(text.rfind(Banner + c.console, 0), 0U) << text;
    EXPECT_TRUE(std::regex_match(text.substr(Banner.size() + c.console.size()), Report)) << text;
    Bytes expected = withDownloadKCleared(before, c.recordsReset);
    if (c.exponentZeroed) {
      expected.at(c.recordsReset * 400 + UsersDownloadKOffset + UsersDownloadKSize - 1) = 0;
    }
    EXPECT_EQ(drive.read("PRODOOR/USERS"), expected);
  }
}

// The reset of a full USERS file reads it a block at a time and writes each total that is not
// zero by itself: a return to a read per record shows as tens of thousands of calls, a write
// of anything more than the totals as writes where none is due.
TEST_F(MidniteTest, CallsStayFewAtTheRecordLimit) {
  const Bytes before = usersFile(32767);
  drive.write("PRODOOR/USERS", before);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(text, Banner + Verified + "Updating User File..." + std::string(32767 / 3, '.') +
                      "\r\n\r\nDone.\r\n\r\n");
  EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(before, 32767));
  const auto count = [&](Op op) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const auto& call) { return call.op == op; });
  };
  // Every fifth total is zero already; each of the others is two writes, its exponent first.
  EXPECT_EQ(count(Op::Write), 2 * (32767 - (32767 + 4) / 5));
  EXPECT_EQ(count(Op::Seek), count(Op::Write));
  EXPECT_LE(calls.size() - 2 * static_cast<std::size_t>(count(Op::Write)), 1000U);

  // The next night every total is zero: the file is only read.
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(count(Op::Write), 0);
  EXPECT_LE(calls.size(), 1000U);
}

// On a drive without file locks the reset goes on, and says so before it starts.
TEST_F(MidniteTest, DriveWithoutLocksGoesOnAndSaysSo) {
  drive.write("PRODOOR/USERS", usersFile(4));
  EXPECT_EQ(run([](FaultyFileSystem& files) { files.withoutLocks(); }), 0);
  EXPECT_EQ(text, Banner + "This drive keeps no file locks: going on without the board lock.\r\n" +
                      Verified + "Updating User File....\r\n\r\nDone.\r\n\r\n");
}

// USERS replaced by a rename after the lock was taken (a restored backup): the next run locks the
// new file, so this one resets nothing, neither the file it locked nor the one the path names now.
TEST_F(MidniteTest, UsersReplacedAfterTheLockIsLeftAlone) {
  const Bytes users = usersFile(4);
  drive.write("PRODOOR/USERS", users);
  bool replaced = false;
  const int code = run([&](FaultyFileSystem& files) {
    files.beforeCall([&](const FaultyFileSystem::Call& call) {
      if (replaced || call.op != Op::Open || call.path != "\\PRODOOR\\USERS") {
        return;
      }
      replaced = true;
      drive.write("PRODOOR/USERS.NEW", users);
      std::filesystem::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
    });
  });
  ASSERT_TRUE(replaced);
  EXPECT_EQ(code, 33) << text;
  ASSERT_TRUE(text.starts_with(Banner + Verified)) << text;
  EXPECT_TRUE(std::regex_match(text.substr(Banner.size() + Verified.size()), Report)) << text;
  EXPECT_NE(text.find("Runtime error 33 at "), std::string::npos) << text;
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
}

// USERS renamed over at every step of the run, by the same records, fewer or more: every total is
// written to the file locked, so the file put in its place keeps every byte, and a run that held
// the lock meanwhile ends with a lock violation.
TEST_F(MidniteTest, UsersReplacedAtAnyStepKeepsEveryByteOfTheNewFile) {
  const Bytes users = usersFile(7);
  ASSERT_NE(withDownloadKCleared(users, 7), users);
  drive.write("PRODOOR/USERS", users);
  ASSERT_EQ(run(), 0) << text;
  const std::vector<FaultyFileSystem::Call> clean = calls;
  const std::size_t locked = testing::firstCall(clean, Op::Lock, "\\PRODOOR\\USERS");
  const std::size_t unlocked = testing::firstCall(clean, Op::Unlock, "\\PRODOOR\\USERS");
  ASSERT_LT(locked, unlocked);
  ASSERT_LT(unlocked, clean.size());
  // Named apart, not bound: Clang 14 cannot capture a structured binding in a lambda.
  for (const auto& kind :
       {std::pair{"the same records", users}, {"fewer", usersFile(2)}, {"more", usersFile(9)}}) {
    const char* name = kind.first;
    const Bytes& replacement = kind.second;
    for (std::size_t number = 0; number < clean.size(); ++number) {
      SCOPED_TRACE(std::string(name) + ", before call " + std::to_string(number));
      drive.write("PRODOOR/USERS", users);
      const int code = run([&](FaultyFileSystem& files) {
        files.beforeCall([&](const FaultyFileSystem::Call&) {
          if (files.calls().size() == number + 1) {
            drive.write("PRODOOR/USERS.NEW", replacement);
            std::filesystem::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
          }
        });
      });
      // Before the lock the run locks the new file; at the lock's giving back it is done.
      if (number <= locked || number >= unlocked) {
        EXPECT_EQ(code, 0) << text;
        continue;
      }
      EXPECT_EQ(code, 33) << text;
      EXPECT_TRUE(
          std::regex_search(text, std::regex("Runtime error 33 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
          << text;
      EXPECT_EQ(drive.read("PRODOOR/USERS"), replacement);
    }
  }
}

}  // namespace
}  // namespace tandem::midnite
