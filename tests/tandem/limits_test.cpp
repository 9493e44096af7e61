// The board check and the rebuild at the exact limits: USERS at the last record number, an index
// file torn by a single byte, and a board whose USERS has exactly one thing only it can mend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "support/test_machine.h"
#include "tandem/board/board.h"
#include "tandem/check/check.h"
#include "tandem/exit_codes.h"
#include "tandem/reindex/reindex.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// The lines of problems that are about USERS or the index; the check may find others on a board
// laid out without the rest of ProDoor's files.
std::vector<std::string> usersAndIndexProblems(const CheckOutcome& outcome) {
  std::vector<std::string> lines;
  for (const std::string& problem : outcome.problems) {
    if (problem.find("USERS") != std::string::npos || problem.find("PCBNDX") != std::string::npos) {
      lines.push_back(problem);
    }
  }
  return lines;
}

CheckOutcome check(const TempDrive& drive) {
  dos::HostFileSystem files = drive.fileSystem();
  CheckOutcome outcome = checkBoard(files);
  EXPECT_FALSE(outcome.unreadable) << *outcome.unreadable;
  return outcome;
}

// A board of records users, all in PCBNDX.U, each with the entry a door call gave it: as many
// entries as record numbers allow.
void writeLargeBoard(const TempDrive& drive, int records) {
  std::vector<std::string> names;
  std::vector<std::pair<std::int16_t, std::string>> entries;
  for (int n = 1; n <= records; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "USER %05d", n);
    names.emplace_back(name);
    if (n <= 32767) {
      entries.emplace_back(static_cast<std::int16_t>(n), name);
    }
  }
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", testing::usersFile(names));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, Bytes{});
  }
  drive.write("PRODOOR/PCBNDX.U", testing::indexFile(entries));
}

// Up to the last record number every user is one a door call finds; one record more is one no
// door call can find, and that alone is said.
TEST(CheckLimitTest, UsersUpToTheLastRecordNumberCheckClean) {
  struct Case {
    int records;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {32766, {}},
      {32767, {}},
      {32768,
       {"\\PRODOOR\\USERS: holds 32768 records, but record numbers end at 32767: no door call "
        "finds the last 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TempDrive drive;
    writeLargeBoard(drive, c.records);
    const CheckOutcome outcome = check(drive);
    EXPECT_EQ(usersAndIndexProblems(outcome), c.problems);
    EXPECT_EQ(outcome.usersRecords, static_cast<std::size_t>(c.records));
    EXPECT_EQ(outcome.indexEntries, static_cast<std::size_t>(std::min(c.records, 32767)));
  }
}

// However few bytes an index file holds beyond its whole entries, its last entry is torn.
TEST(CheckLimitTest, IndexFileTornByOneStrayByteIsReported) {
  struct Case {
    const char* name;
    Bytes index;  // PCBNDX.A
    std::string problem;
  };
  const Bytes whole = testing::indexFile({{2, "ANN ARCHER"}});
  const auto plus = [](Bytes bytes, std::size_t extra) {
    bytes.resize(bytes.size() + extra, 0);
    return bytes;
  };
  const Case cases[] = {
      {"one byte after an entry", plus(whole, 1),
       "\\PRODOOR\\PCBNDX.A: a torn last entry: the file ends 1 bytes into entry 2 (an entry is 27 "
       "bytes): run tandem reindex"},
      {"one byte short of two entries", plus(whole, 26),
       "\\PRODOOR\\PCBNDX.A: a torn last entry: the file ends 26 bytes into entry 2 (an entry is "
       "27 bytes): run tandem reindex"},
      {"one byte alone", Bytes{0x02},
       "\\PRODOOR\\PCBNDX.A: a torn last entry: the file ends 1 bytes into entry 1 (an entry is 27 "
       "bytes): run tandem reindex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    testing::writeConsistentBoard(drive);
    drive.write("PRODOOR/PCBNDX.A", c.index);
    const std::vector<std::string> problems = usersAndIndexProblems(check(drive));
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end())
        << (problems.empty() ? std::string("no problem found") : problems.front());
  }
}

int reindex(const TempDrive& drive, std::string& output) {
  testing::TestMachine machine(drive);
  int result = -1;
  const int ended = machine.run([&] { result = reindexBoard(machine.files, machine.console); });
  output = machine.text();
  return ended != 0 ? ended : result;
}

// One thing that only USERS can mend is reported as surely as several: the rebuild says it and
// ends with 1, and USERS is left as it was.
TEST(ReindexLimitTest, SingleUsersProblemIsReportedAndEndsWithOne) {
  struct Case {
    const char* name;
    Bytes users;
    std::string problem;
  };
  Bytes torn = testing::usersFile({"ANN ARCHER", "BOB"});
  torn.push_back('x');
  const Case cases[] = {
      {"a torn last record", torn,
       "\\PRODOOR\\USERS: a torn last record: the file ends 1 bytes into record 3 (a record is 400 "
       "bytes)"},
      {"one name held twice", testing::usersFile({"ANN ARCHER", "BOB", "ANN ARCHER"}),
       "\\PRODOOR\\USERS record 3: the same name as record 1, \"ANN ARCHER\": door calls of that "
       "name and ProDoor find one of them; mark the one not in use deleted, tandem users delete "
       "--record 3 (or --record 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", c.users);
    std::string output;
    EXPECT_EQ(reindex(drive, output), ProblemsFound) << output;
    EXPECT_NE(output.find("\n" + c.problem + "\n"), std::string::npos) << output;
    EXPECT_TRUE(output.ends_with("Only USERS itself can mend these; it is left as it was.\n"))
        << output;
    EXPECT_EQ(drive.read("PRODOOR/USERS"), c.users);
  }
}

}  // namespace
}  // namespace tandem::tool
