// Several nodes on one board: door calls of the real program started together, with the daily
// reset among them, take turns through the board lock; a held lock makes a run wait and then give
// up having changed nothing; and each node's ProDoor can be given its own PCBOARD.SYS.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "common/dos/files/host_file_system.h"
#include "handoff/handoff.h"
#include "node_rounds.h"
#include "pcboard_bytes.h"
#include "support/board_state.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"
#include "support/test_machine.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;

namespace fs = std::filesystem;

// A node's RemoteAccess directory, with what RemoteAccess says of the caller of its next door call.
void layOutNode(const TempDrive& drive, const std::string& node, const ExitInfo& exitInfo) {
  if (!drive.exists(node)) {
    drive.makeDirectory(node);
  }
  drive.write(node + "/EXITINFO.BBS", testing::exitInfoBytes(exitInfo));
  drive.write(node + "/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
}

// The same, for the sample caller under another name.
void layOutNode(const TempDrive& drive, const std::string& node, const std::string& caller) {
  ExitInfo exitInfo = testing::sampleCaller();
  exitInfo.UserName = caller;
  layOutNode(drive, node, exitInfo);
}

ProgramOptions withSettings(std::vector<std::pair<std::string, std::string>> settings) {
  ProgramOptions options;
  options.environment = std::move(settings);
  return options;
}

ProgramResult runOnNode(const TempDrive& drive, const std::string& program, const std::string& node,
                        ProgramOptions options = {}) {
  options.workingDirectory = drive.path(node);
  options.environment.emplace_back("TANDEM_DRIVE", drive.root());
  return testing::runProgramBinary(testing::programPath(program), options);
}

// A door call on NODE<node + 1>, which gives ProDoor a PCBOARD.SYS of its own, waiting as long as
// many nodes' turns at the board lock may take.
ProgramResult doorCallOnNode(const TempDrive& drive, int node) {
  const std::string dir = "NODE" + std::to_string(node + 1);
  return runOnNode(drive, "handoff", dir,
                   withSettings({{"TANDEM_PCBOARD_SYS", "\\" + dir + "\\PCBOARD.SYS"},
                                 {"TANDEM_LOCK_TIMEOUT", "120"}}));
}

// Sixteen nodes call at once, new callers and returning ones mixed, three rounds, with the daily
// reset started among the first round over a thousand users. No run may lose or mix up a record.
TEST(NodesTest, DoorCallsStartedTogetherTakeTurnsOnOneBoard) {
  TempDrive drive;
  constexpr int existing = 1000;
  const std::vector<std::string> names = testing::layOutBoard(drive, existing);
  constexpr int nodes = 16;
  constexpr int rounds = 3;
  std::vector<std::string> newCallers;
  std::map<std::string, std::string> lastCaller;  // node -> caller of its last call
  for (int round = 0; round < rounds; ++round) {
    for (int node = 0; node < nodes; ++node) {
      const std::string dir = "NODE" + std::to_string(node + 1);
      // Even nodes bring new callers, all of one initial as the measured board had them; odd
      // nodes bring users the board knows.
      std::string caller =
          node % 2 == 0 ? "Jay Newcomer " + std::to_string(round) + "-" + std::to_string(node)
                        : names[static_cast<std::size_t>((round * 97 + node * 31) % existing)];
      if (node % 2 == 0) {
        newCallers.push_back(caller);
      }
      layOutNode(drive, dir, caller);
      lastCaller[dir] = caller;
    }
    std::vector<ProgramResult> results(nodes);
    ProgramResult reset;
    std::vector<std::thread> runs;
    for (int node = 0; node < nodes; ++node) {
      runs.emplace_back(
          [&, node] { results[static_cast<std::size_t>(node)] = doorCallOnNode(drive, node); });
      if (round == 0 && node == nodes / 2) {
        runs.emplace_back([&] {
          reset =
              runOnNode(drive, "midnite", "NODE1", withSettings({{"TANDEM_LOCK_TIMEOUT", "120"}}));
        });
      }
    }
    for (std::thread& run : runs) {
      run.join();
    }
    for (int node = 0; node < nodes; ++node) {
      const ProgramResult& result = results[static_cast<std::size_t>(node)];
      ASSERT_EQ(result.exitCode, 0) << result.output;
      // Each node's ProDoor is handed its own caller's record.
      const std::string dir = "NODE" + std::to_string(node + 1);
      const Bytes pcboardSys = drive.read(dir + "/PCBOARD.SYS");
      EXPECT_EQ(testing::usersNameAt(drive, testing::pcboardSysRecordNumber(pcboardSys)),
                testing::indexKeyOf(lastCaller[dir]))
          << dir;
    }
    if (round == 0) {
      ASSERT_EQ(reset.exitCode, 0) << reset.output;
    }
  }

  testing::expectBoardAfterRounds(drive, existing, newCallers, nodes, rounds);
}

// Twelve nodes call at once, three of them for each of four returning callers, each node's
// EXITINFO.BBS with a level, city and password of its own, while ProDoor on other nodes saves
// other users' whole records as fast as it can. The runs take turns: each caller's record ends
// with the fields of one node's call whole, never a mix, and no record ProDoor wrote loses a byte.
TEST(NodesTest, ReturningCallersOnManyNodesGetOneCallsFieldsWhole) {
  TempDrive drive;
  constexpr int existing = 100;
  const std::vector<std::string> names = testing::layOutBoard(drive, existing);
  constexpr int callers = 4;
  constexpr int nodes = 12;
  constexpr int rounds = 3;
  // ProDoor's records: the last fifty users, each written whole again and again.
  constexpr int firstProDoors = 50;
  const Bytes laidOut = drive.read("PRODOOR/USERS");
  // Where record r (from 0) of a USERS file starts.
  const auto recordOf = [](const Bytes& users, int r) {
    return users.begin() + static_cast<std::ptrdiff_t>(r) * 400;
  };
  std::vector<Bytes> lastWritten;
  for (int r = 0; r < existing; ++r) {
    lastWritten.emplace_back(recordOf(laidOut, r), recordOf(laidOut, r + 1));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread proDoor([&] {
    const int fd = ::open(drive.path("PRODOOR/USERS").c_str(), O_WRONLY);
    for (std::uint32_t generation = 1; !stop.load(); ++generation) {
      const int r = firstProDoors + static_cast<int>(generation % (existing - firstProDoors));
      Bytes record = lastWritten[static_cast<std::size_t>(r)];
      std::fill_n(record.begin() + 25, 375, static_cast<std::uint8_t>('a' + generation % 26));
      if (::pwrite(fd, record.data(), record.size(), static_cast<off_t>(r) * 400) == 400) {
        lastWritten[static_cast<std::size_t>(r)] = record;
        writes.fetch_add(1);
      }
    }
    ::close(fd);
  });
  const auto fieldsOf = [](int round, int node) {
    ExitInfo e = testing::sampleCaller();
    e.SecurityLevel = static_cast<std::uint16_t>(10 + round * 16 + node);
    e.UserCity = "City " + std::to_string(round) + "-" + std::to_string(node);
    e.UserPassword = "Word" + std::to_string(round) + "-" + std::to_string(node);
    return e;
  };
  for (int round = 0; round < rounds; ++round) {
    for (int node = 0; node < nodes; ++node) {
      ExitInfo e = fieldsOf(round, node);
      e.UserName = names[static_cast<std::size_t>(node % callers)];
      layOutNode(drive, "NODE" + std::to_string(node + 1), e);
    }
    std::vector<ProgramResult> results(nodes);
    std::vector<std::thread> runs;
    for (int node = 0; node < nodes; ++node) {
      runs.emplace_back(
          [&, node] { results[static_cast<std::size_t>(node)] = doorCallOnNode(drive, node); });
    }
    for (std::thread& run : runs) {
      run.join();
    }
    const Bytes users = drive.read("PRODOOR/USERS");
    ASSERT_EQ(users.size(), laidOut.size());
    for (int caller = 0; caller < callers; ++caller) {
      SCOPED_TRACE(names[static_cast<std::size_t>(caller)]);
      const auto at = recordOf(users, caller);
      const std::string city(at + 25, at + 49);
      int whose = -1;
      for (int node = caller; node < nodes; node += callers) {
        EXPECT_EQ(results[static_cast<std::size_t>(node)].exitCode, 0);
        if (city.starts_with("CITY " + std::to_string(round) + "-" + std::to_string(node) + " ")) {
          whose = node;
        }
      }
      ASSERT_GE(whose, 0) << city;
      const ExitInfo e = fieldsOf(round, whose);
      std::string password = e.UserPassword.str();
      password.resize(12, ' ');
      EXPECT_EQ(std::string(at + 49, at + 61), password);
      EXPECT_EQ(at[107], e.SecurityLevel);
      EXPECT_EQ(at[191], e.SecurityLevel);
    }
  }
  stop = true;
  proDoor.join();
  EXPECT_GT(writes.load(), 100) << "ProDoor must have written during the calls";
  const Bytes users = drive.read("PRODOOR/USERS");
  for (int r = firstProDoors; r < existing; ++r) {
    EXPECT_TRUE(std::equal(recordOf(users, r), recordOf(users, r + 1),
                           lastWritten[static_cast<std::size_t>(r)].begin()))
        << "record " << r + 1;
  }
  for (int r = callers; r < firstProDoors; ++r) {
    EXPECT_TRUE(std::equal(recordOf(users, r), recordOf(users, r + 1), recordOf(laidOut, r)))
        << "record " << r + 1;
  }
  EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
}

// Eight nodes call at once for four returning callers whose records an earlier release wrote (IEEE
// totals of KB), while tandem users convert-totals runs again and again and tandem users pack
// takes out the records marked deleted, moving the callers' records. All take turns through the
// board lock: every run goes through, each caller's record holds one node's fields whole and its
// totals as MBF doubles of their bytes, and every other record keeps its bytes but the totals.
TEST(NodesTest, ReturningCallersBesideConvertTotalsAndPackKeepEveryRecord) {
  TempDrive drive;
  constexpr int existing = 24;
  const std::vector<int> deleted = {2, 6, 11};  // record numbers, from 1
  const std::vector<int> callerRecords = {4, 8, 13, 20};
  constexpr int nodes = 8;
  constexpr int rounds = 3;
  const Bytes ieeeToday = {0, 0, 0, 0, 0, 0x80, 0x41, 0x40};  // 35 KB
  const Bytes ieeeDown = {0, 0, 0, 0, 0, 0x40, 0x7A, 0x40};   // 420 KB
  const Bytes ieeeUp = {0, 0, 0, 0, 0, 0xC0, 0x62, 0x40};     // 150 KB
  const Bytes mbfToday = {0, 0, 0, 0, 0, 0, 0x0C, 0x90};      // 35840 bytes
  const Bytes mbfDown = {0, 0, 0, 0, 0, 0, 0x52, 0x93};       // 430080
  const Bytes mbfUp = {0, 0, 0, 0, 0, 0, 0x16, 0x92};         // 153600
  const auto put = [](Bytes& record, std::size_t offset, const Bytes& field) {
    std::copy(field.begin(), field.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  std::vector<std::string> names;
  std::vector<Bytes> records;
  std::map<char, std::vector<std::pair<std::int16_t, std::string>>> entries;
  drive.makeDirectory("PRODOOR");
  Bytes users;
  for (int n = 1; n <= existing; ++n) {
    const char letter = static_cast<char>('A' + (n - 1) % 26);
    names.push_back(std::string(1, letter) + "USER " + std::to_string(n));
    Bytes record = testing::sampleUsersRecord(names.back());
    put(record, 115, ieeeToday);
    put(record, 208, ieeeDown);
    put(record, 216, ieeeUp);
    if (std::find(deleted.begin(), deleted.end(), n) != deleted.end()) {
      record[107] = 0;
      record[224] = 'Y';
    } else {
      entries[letter].emplace_back(static_cast<std::int16_t>(n), names.back());
    }
    users.insert(users.end(), record.begin(), record.end());
    records.push_back(record);
  }
  drive.write("PRODOOR/USERS", users);
  for (const auto& [letter, list] : entries) {
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, testing::indexFile(list));
  }
  const auto fieldsOf = [](int round, int node) {
    ExitInfo e = testing::sampleCaller();
    e.SecurityLevel = static_cast<std::uint16_t>(30 + round * 10 + node);
    e.UserCity = "Town " + std::to_string(round) + "-" + std::to_string(node);
    e.UserPassword = "Pass" + std::to_string(round) + "-" + std::to_string(node);
    return e;
  };
  const ProgramOptions tool = withSettings({{"TANDEM_LOCK_TIMEOUT", "120"}});
  std::atomic<bool> stop{false};
  std::atomic<int> conversions{0};
  std::atomic<int> failedTools{0};
  ProgramOptions convert = tool;
  convert.arguments = {"users", "convert-totals"};
  ProgramOptions pack = tool;
  pack.arguments = {"users", "pack", "--all-nodes-offline", "--force"};
  std::thread converter([&] {
    while (!stop.load()) {
      const ProgramResult r = runOnNode(drive, "tandem", "PRODOOR", convert);
      (r.exitCode == 0 ? conversions : failedTools).fetch_add(1);
    }
  });
  for (int round = 0; round < rounds; ++round) {
    for (int node = 0; node < nodes; ++node) {
      ExitInfo e = fieldsOf(round, node);
      e.UserName = names[static_cast<std::size_t>(callerRecords[node % 4] - 1)];
      layOutNode(drive, "NODE" + std::to_string(node + 1), e);
    }
    std::vector<ProgramResult> results(nodes + 1);
    std::vector<std::thread> runs;
    for (int node = 0; node < nodes; ++node) {
      runs.emplace_back(
          [&, node] { results[static_cast<std::size_t>(node)] = doorCallOnNode(drive, node); });
      if (node == nodes / 2) {
        runs.emplace_back([&] { results[nodes] = runOnNode(drive, "tandem", "PRODOOR", pack); });
      }
    }
    for (std::thread& run : runs) {
      run.join();
    }
    for (const ProgramResult& result : results) {
      EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    const Bytes now = drive.read("PRODOOR/USERS");
    ASSERT_EQ(now.size(), static_cast<std::size_t>(existing - 3) * 400);
    std::size_t kept = 0;
    for (int n = 1; n <= existing; ++n) {
      if (std::find(deleted.begin(), deleted.end(), n) != deleted.end()) {
        continue;
      }
      SCOPED_TRACE(names[static_cast<std::size_t>(n - 1)]);
      const Bytes record(now.begin() + static_cast<std::ptrdiff_t>(kept) * 400,
                         now.begin() + static_cast<std::ptrdiff_t>(kept + 1) * 400);
      ++kept;
      Bytes expected = records[static_cast<std::size_t>(n - 1)];
      put(expected, 115, mbfToday);
      put(expected, 208, mbfDown);
      put(expected, 216, mbfUp);
      const auto caller = std::find(callerRecords.begin(), callerRecords.end(), n);
      if (caller != callerRecords.end()) {
        int whose = -1;
        const std::string city(record.begin() + 25, record.begin() + 49);
        for (int node = static_cast<int>(caller - callerRecords.begin()); node < nodes; node += 4) {
          if (city.starts_with("TOWN " + std::to_string(round) + "-" + std::to_string(node) +
                               " ")) {
            whose = node;
          }
        }
        ASSERT_GE(whose, 0) << city;
        const ExitInfo e = fieldsOf(round, whose);
        put(expected, 25, Bytes(record.begin() + 25, record.begin() + 49));
        std::string password = e.UserPassword.str();
        password.resize(12, ' ');
        put(expected, 49, testing::bytesOf(password));
        expected[107] = static_cast<std::uint8_t>(e.SecurityLevel);
        expected[191] = static_cast<std::uint8_t>(e.SecurityLevel);
      }
      EXPECT_EQ(record, expected);
    }
    EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
  }
  stop = true;
  converter.join();
  EXPECT_GT(conversions.load(), 0);
  EXPECT_EQ(failedTools.load(), 0);
}

class HeldLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::layOutBoard(drive, 3);
    layOutNode(drive, "RA", "Bob New");
  }
  // Holds the board lock as another node's run would, until released.
  void hold() {
    dos::HostFileSystem files = drive.fileSystem();
    dos::LockState state = dos::LockState::Busy;
    ASSERT_TRUE(files.tryLock("\\PRODOOR\\USERS", false, lock_, state).ok());
    ASSERT_EQ(state, dos::LockState::Locked);
  }
  void release() {
    dos::HostFileSystem files = drive.fileSystem();
    ASSERT_TRUE(files.unlock(lock_).ok());
  }
  // Standard error apart: it tells why the run ended.
  ProgramResult run(const std::string& program, const std::string& wait) {
    ProgramOptions options = withSettings({{"TANDEM_LOCK_TIMEOUT", wait}});
    options.separateErrors = true;
    return runOnNode(drive, program, "RA", options);
  }

  TempDrive drive;
  dos::Handle lock_ = -1;
};

const std::regex WaitedThenGaveUp(
    "Waiting for another run on this board to finish\\.\\.\\.\r\n"
    "Runtime error 33 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$");

TEST_F(HeldLockTest, RunWaitsForTheHolderThenEndsWithALockViolationHavingChangedNothing) {
  hold();
  const auto before = drive.snapshot();
  for (const char* program : {"handoff", "midnite"}) {
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult result = run(program, "1");
    EXPECT_EQ(result.exitCode, 33) << program;
    EXPECT_TRUE(std::regex_search(result.output, WaitedThenGaveUp)) << result.output;
    EXPECT_EQ(testing::countOf(result.output, "Waiting for another run"), 1U);
    EXPECT_EQ(result.errors, std::string(program) +
                                 ": the board lock on \\PRODOOR\\USERS stayed taken by another "
                                 "run for 1 second (TANDEM_LOCK_TIMEOUT): a door call or another "
                                 "run still works on the board, or hangs; this run changed "
                                 "nothing\n");
    // It did wait: the wait is a setting, not an accident of timing.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_EQ(drive.snapshot(), before) << program;
  }
  release();
  EXPECT_EQ(run("handoff", "1").exitCode, 0);
  EXPECT_EQ(run("midnite", "1").exitCode, 0);
}

TEST_F(HeldLockTest, RunGoesOnWhenTheHolderFinishesWithinTheWait) {
  hold();
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release();
  });
  const ProgramResult result = run("handoff", "30");
  holder.join();
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Processing EXITINFO.BBS... CONFIG.RA...\r\n"
                               "Waiting for another run on this board to finish...\r\n"
                               "Verifying Existance of USERS File...\r\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 4U * 400);
}

// The lock is one that DOS programs can never meet: ProDoor locking records of USERS on another
// node does not hold up a door call.
TEST_F(HeldLockTest, RecordLocksOfDosProgramsDoNotHoldUpARun) {
  const int fd = ::open(drive.path("PRODOOR/USERS").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0xFFFFFFFF;  // every byte a DOS program can address
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &range), 0);
  EXPECT_EQ(run("handoff", "0").exitCode, 0);
  ::close(fd);
}

// USERS replaced by a rename while a door call holds the lock (a restored backup, an outside
// packer): the next door call locks the new file and goes on, so the first, whose lock now guards
// a file no path names, must hand out nothing more: no PCBOARD.SYS, no record, no index entry.
const std::string ReplacedWords =
    ": replaced by another file (a rename) since this run took the board lock on it: ";

TEST(ReplacedUsersTest, RunWhoseLockedUsersWasReplacedHandsOutNothing) {
  using Op = testing::FaultyFileSystem::Op;
  struct Case {
    const char* name;
    Op op;
    const char* path;   // the call of the first run before which USERS is replaced
    bool indexPresent;  // PCBNDX.A there, or written afresh from USERS
  };
  const Case cases[] = {
      {"at the USERS check", Op::Open, "\\PRODOOR\\USERS", true},
      {"at the index search", Op::Open, "\\PRODOOR\\PCBNDX.A", true},
      {"while the index file is written afresh", Op::CreateNew, "\\PRODOOR\\NEWNDX.A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    testing::layOutBoard(drive, 3);
    if (!c.indexPresent) {
      drive.remove("PRODOOR/PCBNDX.A");
    }
    layOutNode(drive, "RA", "Anna New");
    layOutNode(drive, "NODE2", "Bert New");
    const Bytes indexA = c.indexPresent ? drive.read("PRODOOR/PCBNDX.A") : Bytes{};
    testing::TestMachine first(drive);
    Handoff handoff(first.machine());
    bool replaced = false;
    ProgramResult second;
    first.files.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
      if (replaced || call.op != c.op || call.path != c.path) {
        return;
      }
      replaced = true;
      // A copy of USERS put in its place whole, as a restore does.
      fs::copy_file(drive.path("PRODOOR/USERS"), drive.path("PRODOOR/USERS.NEW"));
      fs::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
      second = runOnNode(drive, "handoff", "NODE2",
                         withSettings({{"TANDEM_PCBOARD_SYS", "\\NODE2\\PCBOARD.SYS"},
                                       {"TANDEM_LOCK_TIMEOUT", "0"}}));
    });
    dos::CapturedOutput errors;
    const int code = dos::runProgram("handoff", errors, first.console, [&] { handoff.run(); });
    ASSERT_TRUE(replaced);
    // One line, in the same words whichever read or write found the file replaced; a host file's
    // read or write names the host file too.
    const std::string host = " is " + drive.path("PRODOOR/USERS");
    EXPECT_THAT(errors.text(),
                ::testing::AnyOf("handoff: \\PRODOOR\\USERS" + host + ReplacedWords +
                                     "the next run locks that one\n",
                                 "handoff: \\PRODOOR\\USERS" + ReplacedWords +
                                     "this run wrote no more, and the next run locks that one\n"));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(code, 33) << first.text();
    EXPECT_TRUE(std::regex_search(first.text(),
                                  std::regex("Runtime error 33 at [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
        << first.text();
    EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.SYS"));
    EXPECT_FALSE(drive.exists("PRODOOR/NEWNDX.A"));
    // The second node's caller is record 4, and nothing names the first node's caller.
    EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 4U * 400);
    EXPECT_EQ(testing::usersNameAt(drive, 4), testing::indexKeyOf("Bert New"));
    EXPECT_EQ(testing::pcboardSysRecordNumber(drive.read("NODE2/PCBOARD.SYS")), 4);
    EXPECT_EQ(drive.exists("PRODOOR/PCBNDX.A"), c.indexPresent);
    if (c.indexPresent) {
      EXPECT_EQ(drive.read("PRODOOR/PCBNDX.A"), indexA);
    }
    EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
  }
}

class PcboardSysSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::layOutBoard(drive, 3);
    layOutNode(drive, "RA", "BUSER 2");
  }
  // Standard error apart: it tells why the run ended.
  ProgramResult run(const std::string& path) {
    ProgramOptions options = withSettings({{"TANDEM_PCBOARD_SYS", path}});
    options.separateErrors = true;
    return runOnNode(drive, "handoff", "RA", options);
  }
  TempDrive drive;
};

TEST_F(PcboardSysSettingTest, EachNodeGetsItsOwnPcboardSys) {
  drive.makeDirectory("NODE2");
  struct Case {
    std::string setting;
    std::string file;
  };
  for (const Case& c : {Case{"\\NODE2\\PCBOARD.SYS", "NODE2/PCBOARD.SYS"},
                        Case{"\\node2\\pcboard.sys", "NODE2/PCBOARD.SYS"},
                        Case{"pcboard.sys", "RA/PCBOARD.SYS"}, Case{"", "PRODOOR/PCBOARD.SYS"}}) {
    const ProgramResult result = run(c.setting);
    ASSERT_EQ(result.exitCode, 0) << c.setting << result.output;
    ASSERT_TRUE(drive.exists(c.file)) << c.setting;
    EXPECT_EQ(testing::pcboardSysRecordNumber(drive.read(c.file)), 2);
    drive.remove(c.file);
    EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.SYS")) << c.setting;
  }
}

// A path off the drive, a name that is not PCBOARD.SYS (every other file of the board would be
// overwritten by it) and a control character anywhere are all refused alike.
TEST_F(PcboardSysSettingTest, PathThatNamesNoPcboardSysIsRefusedBeforeAnythingIsWritten) {
  drive.makeDirectory("NODE2");
  drive.write("PRODOOR/PCBNDX.B", testing::indexFile({{2, "BUSER 2"}}));
  drive.write("PRODOOR/CALLER", "earlier calls\r\n");
  drive.write("PRODOOR/CNAMES", "MAIN\r\n");
  drive.write("RA/RA.LOG", "earlier calls\r\n");
  const auto before = drive.snapshot();
  for (const std::string& path : std::vector<std::string>{"..\\..\\etc\\passwd",
                                                          "\\PRODOOR\\..\\..\\X",
                                                          "/tmp/PCBOARD.SYS",
                                                          "C:\\PRODOOR\\PCBOARD.SYS",
                                                          "\\PRODOOR\\",
                                                          "\\NODE2\\\\X",
                                                          std::string("A\x01:B"),
                                                          "\\PRODOOR\\USERS",
                                                          "\\prodoor\\pcbndx.b",
                                                          "\\PRODOOR\\CALLER",
                                                          "\\PRODOOR\\CNAMES",
                                                          "EXITINFO.BBS",
                                                          "CONFIG.RA",
                                                          "RA.LOG",
                                                          "DOOR.SYS",
                                                          "PCBOARD.SYS.BAK",
                                                          "XPCBOARD.SYS",
                                                          "\\PCBOARD.SYS\\USERS",
                                                          "\\NODE2\\PCBOARD.SYS ",
                                                          "\\NO\033DE2\\PCBOARD.SYS",
                                                          "\\NODE\x7f\\PCBOARD.SYS",
                                                          "PCBOARD.SYS\r",
                                                          "\\NODE2\t\\PCBOARD.SYS"}) {
    const ProgramResult result = run(path);
    EXPECT_EQ(result.exitCode, 41) << path;
    EXPECT_NE(result.output.find("TANDEM_PCBOARD_SYS must name a file on this drive, as "
                                 "\\NODE2\\PCBOARD.SYS does.\r\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("EXITINFO"), std::string::npos) << path;
    // Standard error says which value is refused, in one line that no byte of it can break.
    std::string shown = path;
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    EXPECT_EQ(result.errors, "handoff: TANDEM_PCBOARD_SYS is " + shown +
                                 ", which names no PCBOARD.SYS on this drive: it must be a DOS "
                                 "path ending in PCBOARD.SYS, as \\NODE2\\PCBOARD.SYS is; nothing "
                                 "was touched\n");
    EXPECT_EQ(drive.snapshot(), before) << path;
  }
}

// A node's PCBOARD.SYS made a link to USERS (or a second name of it): the run is refused at
// PCBOARD.SYS with access denied, and USERS keeps every one of its 30 records.
TEST_F(PcboardSysSettingTest, NodePcboardSysThatIsUsersIsRefused) {
  drive.makeDirectory("NODE1");
  std::vector<std::string> names(30, "SOMEONE");
  names[1] = "BUSER 2";
  const Bytes users = testing::usersFile(names);
  ASSERT_EQ(users.size(), 12000U);
  drive.write("PRODOOR/USERS", users);
  drive.write("PRODOOR/PCBNDX.B", testing::indexFile({{2, "BUSER 2"}}));
  const std::string usersOnHost = drive.path("PRODOOR/USERS");
  const std::string pcboardSysOnHost = drive.path("NODE1/PCBOARD.SYS");
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a second name" : "a link");
    fs::remove(pcboardSysOnHost);
    ASSERT_EQ(hard ? ::link(usersOnHost.c_str(), pcboardSysOnHost.c_str())
                   : ::symlink(usersOnHost.c_str(), pcboardSysOnHost.c_str()),
              0);
    const auto before = drive.snapshot();
    const ProgramResult result = run("\\NODE1\\PCBOARD.SYS");
    EXPECT_EQ(result.exitCode, 5) << result.output;
    EXPECT_TRUE(std::regex_search(result.output, std::regex("Runtime error 5 at ")))
        << result.output;
    EXPECT_NE(result.errors.find("it is the same file as \\PRODOOR\\USERS"), std::string::npos)
        << result.errors;
    EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
    EXPECT_EQ(drive.snapshot(), before);
  }
}

}  // namespace
}  // namespace tandem::handoff
