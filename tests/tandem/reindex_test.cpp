// Rebuilding the index from USERS: what the rebuilt files hold, that the board then checks
// clean, and that a rebuild that dies at any file call leaves every index file whole.
#include "tandem/reindex/reindex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "support/fault_sweep.h"
#include "support/test_machine.h"
#include "tandem/board/board.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

std::string indexName(char letter) {
  return std::string("PRODOOR/PCBNDX.") + letter;
}

// USERS of five users, one with a lower-case initial and one without a letter, and the index
// that HANDOFF's rule gives them.
const std::vector<std::string> Users = {"SAMPLE USER", "ANN ARCHER", "1ST USER", "sam spade",
                                        "ZED"};
Bytes rebuilt(char letter) {
  switch (letter) {
    case 'S':
      return testing::indexFile({{1, "SAMPLE USER"}, {4, "sam spade"}});
    case 'A':
      return testing::indexFile({{2, "ANN ARCHER"}});
    case 'Z':
      return testing::indexFile({{5, "ZED"}});
    default:
      return {};
  }
}

int reindex(const TempDrive& drive, std::string* output = nullptr) {
  testing::TestMachine machine(drive);
  int result = -1;
  const int ended = machine.run([&] { result = reindexBoard(machine.files, machine.console); });
  if (output != nullptr) {
    *output = machine.text();
  }
  return ended != 0 ? ended : result;
}

struct Board {
  const char* name;
  std::function<void(const TempDrive&)> index;
};

void PrintTo(const Board& board, std::ostream* out) {
  *out << board.name;
}

class ReindexBoardTest : public ::testing::TestWithParam<Board> {};

TEST_P(ReindexBoardTest, RebuildsEveryFileByTheDoorCallRuleAndChecksClean) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", testing::usersFile(Users));
  GetParam().index(drive);
  const Bytes users = drive.read("PRODOOR/USERS");

  std::string output;
  EXPECT_EQ(reindex(drive, &output), 0) << output;
  EXPECT_EQ(output, "Rebuilt \\PRODOOR\\PCBNDX.A to PCBNDX.Z from 5 USERS records: 4 entries\n");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    EXPECT_EQ(drive.read(indexName(letter)), rebuilt(letter)) << letter;
  }
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
  dos::HostFileSystem files = drive.fileSystem();
  const CheckOutcome outcome = checkBoard(files);
  EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
  // Only the index files and USERS stand in \PRODOOR: no file of the rebuild is left behind.
  EXPECT_EQ(drive.list("PRODOOR").size(), 27u);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, ReindexBoardTest,
    ::testing::Values(
        Board{"Missing", [](const TempDrive&) {}},
        Board{"Empty",
              [](const TempDrive& d) {
                for (char letter = 'A'; letter <= 'Z'; ++letter) {
                  d.write(indexName(letter), Bytes{});
                }
              }},
        Board{"Stale",
              [](const TempDrive& d) {
                // The index of an earlier USERS: other numbers, a user since gone.
                for (char letter = 'A'; letter <= 'Z'; ++letter) {
                  d.write(indexName(letter), Bytes{});
                }
                d.write(indexName('S'), testing::indexFile({{3, "SAMPLE USER"}, {9, "SID"}}));
                d.write(indexName('A'), testing::indexFile({{1, "ANN ARCHER"}}));
              }},
        Board{"PartlyWrong",
              [](const TempDrive& d) {
                for (char letter = 'A'; letter <= 'Z'; ++letter) {
                  d.write(indexName(letter), rebuilt(letter));
                }
                d.write(indexName('B'), testing::indexFile({{2, "ANN ARCHER"}}));
                Bytes torn = rebuilt('Z');
                torn.resize(torn.size() + 9, 'x');
                d.write(indexName('Z'), torn);
                d.remove(indexName('Q'));
                // A leftover of a rebuild that died.
                d.write("PRODOOR/NEWNDX.C", Bytes{1, 2, 3});
              }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReindexTest, ReportsWhatOnlyUsersCanMendAndLeavesUsersAlone) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  Bytes users = testing::usersFile({"ANN ARCHER", "BOB", "ANN ARCHER"});
  users.resize(users.size() + 10, 0);
  drive.write("PRODOOR/USERS", users);

  std::string output;
  EXPECT_EQ(reindex(drive, &output), 1);
  EXPECT_EQ(
      output,
      "Rebuilt \\PRODOOR\\PCBNDX.A to PCBNDX.Z from 3 USERS records: 3 entries\n"
      "\\PRODOOR\\USERS: a torn last record: the file ends 10 bytes into record 4 (a record is "
      "400 bytes)\n"
      "\\PRODOOR\\USERS record 3: the same name as record 1, \"ANN ARCHER\": door calls of that "
      "name and ProDoor find one of them; mark the one not in use deleted, tandem users delete "
      "--record 3 (or --record 1)\n"
      "Only USERS itself can mend these; it is left as it was.\n");
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
  EXPECT_EQ(drive.read(indexName('A')), testing::indexFile({{1, "ANN ARCHER"}, {3, "ANN ARCHER"}}));
  dos::HostFileSystem files = drive.fileSystem();
  const CheckOutcome outcome = checkBoard(files);
  ASSERT_EQ(outcome.problems.size(), 2u);
}

// A record marked deleted belongs to nobody: it gets no entry, and a later record of the same name
// (the user calling again) is no second user of that name.
TEST(ReindexTest, RecordMarkedDeletedGetsNoEntry) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  Bytes users = testing::usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE", "ANN ARCHER"});
  users.at(400 + 224) = 'Y';
  drive.write("PRODOOR/USERS", users);
  std::string output;
  EXPECT_EQ(reindex(drive, &output), 0) << output;
  EXPECT_EQ(output, "Rebuilt \\PRODOOR\\PCBNDX.A to PCBNDX.Z from 4 USERS records: 3 entries\n");
  EXPECT_EQ(drive.read(indexName('A')), testing::indexFile({{4, "ANN ARCHER"}}));
  EXPECT_EQ(drive.read(indexName('S')), testing::indexFile({{1, "SAMPLE USER"}, {3, "SAM SPADE"}}));
  dos::HostFileSystem files = drive.fileSystem();
  const CheckOutcome outcome = checkBoard(files);
  EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
}

TEST(ReindexTest, WithoutUsersWritesNothing) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write(indexName('A'), testing::indexFile({{1, "ANN ARCHER"}}));
  std::string output;
  EXPECT_EQ(reindex(drive, &output), 2);
  EXPECT_EQ(output,
            "\\PRODOOR\\USERS: cannot be read (file not found); the index is left as it was\n");
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{"PCBNDX.A"});
}

// A network file system may fail a whole request where a local disk moves what fits first: the
// rebuild then ends as one that writes an entry at a time, with the same report, the same files
// and, of the file being written, the entries before the one that reached the bad byte.
TEST(ReindexTest, RequestFailingWholeEndsAsAnEntryAtATimeEnds) {
  std::vector<std::string> names;
  for (int n = 1; n <= 10; ++n) {
    names.push_back("S" + std::to_string(n));
  }
  constexpr std::int64_t bad = 27 * 4 + 3;
  const auto layOut = [&](const TempDrive& drive) {
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", testing::usersFile(names));
    drive.write(indexName('S'), testing::indexFile({{7, "S OLD"}}));
  };
  std::string path;  // the DOS path the entries of S are written to
  {
    TempDrive drive;
    layOut(drive);
    testing::TestMachine machine(drive);
    ASSERT_EQ(machine.run([&] { (void)reindexBoard(machine.files, machine.console); }), 0);
    for (const auto& call : machine.files.calls()) {
      if (call.op == testing::FaultyFileSystem::Op::Write && call.path.ends_with("NDX.S")) {
        path = call.path;
        break;
      }
    }
    ASSERT_FALSE(path.empty());
  }
  const auto run = [&](const TempDrive& drive, bool whole, std::string& output) {
    testing::TestMachine machine(drive);
    if (whole) {
      machine.files.failWholeAtByte(testing::FaultyFileSystem::Op::Write, path, bad,
                                    dos::DosError::WriteFault);
    } else {
      machine.files.failAtByte(testing::FaultyFileSystem::Op::Write, path, bad,
                               dos::DosError::WriteFault);
    }
    const int code = machine.run([&] { (void)reindexBoard(machine.files, machine.console); });
    output = machine.text();
    return code;
  };
  TempDrive partlyDrive;
  layOut(partlyDrive);
  std::string partly;
  ASSERT_EQ(run(partlyDrive, false, partly), 160) << partly;
  TempDrive wholeDrive;
  layOut(wholeDrive);
  std::string whole;
  EXPECT_EQ(run(wholeDrive, true, whole), 160);
  EXPECT_EQ(whole, partly);
  const std::vector<std::string> files = partlyDrive.list("PRODOOR");
  ASSERT_EQ(wholeDrive.list("PRODOOR"), files);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    Bytes expected = partlyDrive.read("PRODOOR/" + name);
    if (path.ends_with(name)) {
      expected.resize(std::size_t{bad} / 27 * 27);
    }
    EXPECT_EQ(wholeDrive.read("PRODOOR/" + name), expected);
  }
}

// A file the rebuild could not replace is found before any is replaced: the run names it, ends
// with the run-time error report of the refusal, and leaves every index file as it was and no new
// file behind. A disk that fills while the new files are written does the same.
TEST(ReindexTest, FileThatCannotBeReplacedIsNamedAndNoneIsReplaced) {
  using Op = testing::FaultyFileSystem::Op;
  auto old = [](char letter) { return testing::indexFile({{7, std::string(1, letter) + " OLD"}}); };
  struct Case {
    const char* name;
    std::function<void(const TempDrive&)> spoil;
    std::function<void(testing::FaultyFileSystem&)> fault;
    int code;
    std::string line;           // the line before the report; empty for none
    bool replaceUsers = false;  // a copy of USERS renamed over it, as a restore does
  };
  const Case cases[] = {
      {"read-only PCBNDX.Q",
       [](const TempDrive& d) { d.setReadOnly(indexName('Q')); },
       {},
       5,
       "\\PRODOOR\\PCBNDX.Q: cannot be replaced (access denied); no index file was replaced\n"},
      {"a directory as PCBNDX.Q",
       [](const TempDrive& d) {
         d.remove(indexName('Q'));
         d.makeDirectory(indexName('Q'));
       },
       {},
       5,
       "\\PRODOOR\\PCBNDX.Q: cannot be replaced (access denied); no index file was replaced\n"},
      {"a read-only leftover NEWNDX.C",
       [](const TempDrive& d) {
         d.write("PRODOOR/NEWNDX.C", Bytes{1, 2, 3});
         d.setReadOnly("PRODOOR/NEWNDX.C");
       },
       {},
       5,
       "\\PRODOOR\\NEWNDX.C: cannot be replaced (access denied); no index file was replaced\n"},
      {"disk full in NEWNDX.S",
       {},
       [](testing::FaultyFileSystem& f) {
         f.failAtByte(Op::Write, "\\PRODOOR\\NEWNDX.S", 10, dos::DosError::DiskWriteError);
       },
       101,
       ""},
      {"USERS replaced while the files are written", {}, {}, 33, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    const Bytes users = testing::usersFile(Users);
    drive.write("PRODOOR/USERS", users);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      drive.write(indexName(letter), old(letter));
    }
    if (c.spoil) {
      c.spoil(drive);
    }
    const auto before = drive.list("PRODOOR");
    testing::TestMachine machine(drive);
    if (c.fault) {
      c.fault(machine.files);
    }
    if (c.replaceUsers) {
      machine.files.beforeCall(
          [&, done = false](const testing::FaultyFileSystem::Call& call) mutable {
            if (!done && call.op == Op::CreateNew && call.path == "\\PRODOOR\\NEWNDX.J") {
              done = true;
              drive.write("PRODOOR/USERS.NEW", users);
              std::filesystem::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
            }
          });
    }
    int result = -1;
    const int ended = machine.run([&] { result = reindexBoard(machine.files, machine.console); });
    EXPECT_EQ(ended, c.code) << machine.text();
    EXPECT_TRUE(std::regex_match(
        machine.text(),
        std::regex(std::regex_replace(c.line, std::regex("[\\\\().]"), "\\$&") + "Runtime error " +
                   std::to_string(c.code) + " at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << machine.text();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (std::filesystem::is_regular_file(drive.path(indexName(letter)))) {
        EXPECT_EQ(drive.read(indexName(letter)), old(letter)) << letter;
      }
    }
    EXPECT_EQ(drive.list("PRODOOR"), before);
  }
}

// The rebuild is stopped at every file call in turn: the call fails with each error a drive gives,
// or the run is killed there. Whatever the call, each index file afterwards holds its old bytes or
// its new ones, and a run that reports success has written every new one.
class ReindexStopTest : public ::testing::TestWithParam<testing::SweptFault> {};

TEST_P(ReindexStopTest, StoppedAtAnyCallLeavesEveryIndexFileWholeOldOrNew) {
  const bool kill = GetParam().kill();
  auto old = [](char letter) { return testing::indexFile({{7, std::string(1, letter) + " OLD"}}); };
  auto layOut = [&](const TempDrive& d) {
    d.makeDirectory("PRODOOR");
    d.write("PRODOOR/USERS", testing::usersFile(Users));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      d.write(indexName(letter), old(letter));
    }
  };
  std::size_t calls = 0;
  {
    TempDrive drive;
    layOut(drive);
    testing::TestMachine machine(drive);
    ASSERT_EQ(machine.run([&] { (void)reindexBoard(machine.files, machine.console); }), 0);
    calls = machine.files.calls().size();
  }
  ASSERT_GT(calls, 26u * 4);
  for (std::size_t stop = 0; stop < calls; ++stop) {
    TempDrive drive;
    layOut(drive);
    testing::TestMachine machine(drive);
    int code = -1;
    if (kill) {
      machine.files.killAtCall(stop);
      EXPECT_THROW(machine.run([&] { code = reindexBoard(machine.files, machine.console); }),
                   testing::FaultyFileSystem::Killed)
          << "call " << stop;
    } else {
      machine.files.failCall(stop, GetParam().error);
      int result = 0;
      const int ended = machine.run([&] { result = reindexBoard(machine.files, machine.console); });
      code = ended != 0 ? ended : result;
    }
    bool allNew = true;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const Bytes now = drive.read(indexName(letter));
      EXPECT_TRUE(now == old(letter) || now == rebuilt(letter))
          << "call " << stop << ", " << letter;
      allNew = allNew && now == rebuilt(letter);
    }
    if (code == 0) {
      EXPECT_TRUE(allNew) << "call " << stop;
    }
    // A run that was not killed takes its new files away, unless the failed call was that removal.
    if (!kill && machine.files.calls().at(stop).op != testing::FaultyFileSystem::Op::Remove) {
      for (const std::string& name : drive.list("PRODOOR")) {
        EXPECT_FALSE(name.starts_with("NEWNDX")) << "call " << stop << ": " << name;
      }
    }
    // The next rebuild finishes the work and clears what the stopped one left.
    if (stop % 16 == 0) {
      EXPECT_EQ(reindex(drive), 0);
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        EXPECT_EQ(drive.read(indexName(letter)), rebuilt(letter)) << letter;
      }
      EXPECT_EQ(drive.list("PRODOOR").size(), 27u) << "call " << stop;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, ReindexStopTest,
                         ::testing::ValuesIn(testing::sweptFaultsAndWriteFault()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::tool
