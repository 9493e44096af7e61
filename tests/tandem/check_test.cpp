// The board check against boards laid out with the programs' encoders: a consistent one, and one
// with each kind of fault, every fault named on a line of its own.
#include "tandem/check/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "tandem/board/board.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

// Runs the check on the board as it stands and hands back the problems alone, without the notes.
// The dereference in the failure message is sound because gtest evaluates what is streamed only
// when the expectation fails, which is when unreadable holds a value.
std::vector<std::string> problemsOf(const TempDrive& drive) {
  dos::HostFileSystem files = drive.fileSystem();
  const CheckOutcome outcome = checkBoard(files);
  EXPECT_FALSE(outcome.unreadable) << *outcome.unreadable;
  return outcome.problems;
}

// The baseline for the fault cases below: records 1 SAMPLE USER, 2 ANN ARCHER and 3 SAM SPADE,
// each with one entry in the file of its initial, so three records and three entries. If this test
// fails, the fault cases can't be relied on either, as they start from the same board.
TEST(CheckTest, ConsistentBoardHasNoProblems) {
  TempDrive drive;
  testing::writeConsistentBoard(drive);
  dos::HostFileSystem files = drive.fileSystem();
  const CheckOutcome outcome = checkBoard(files);
  EXPECT_FALSE(outcome.unreadable);
  EXPECT_TRUE(outcome.problems.empty());
  EXPECT_EQ(outcome.usersRecords, 3u);
  EXPECT_EQ(outcome.indexEntries, 3u);
}

// One way to damage the consistent board. The problems are the full texts in the order the check
// reports them, with the host folder written as <drive>.
struct Fault {
  const char* name;
  std::function<void(const TempDrive&)> damage;
  std::vector<std::string> problems;
};

// gtest finds this by argument-dependent lookup and prints the name for a failing parameter, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.name;
}

class CheckFaultTest : public ::testing::TestWithParam<Fault> {};

// Each line with the drive's host folder as <drive>.
std::vector<std::string> onAnyDrive(const TempDrive& drive, std::vector<std::string> lines) {
  // The temporary root is not a fixed path, so expected texts can't hold it. The search starts
  // again from the front after each replacement and ends because "<drive>" doesn't contain the
  // root.
  for (std::string& line : lines) {
    for (auto at = line.find(drive.root()); at != std::string::npos; at = line.find(drive.root())) {
      line.replace(at, drive.root().size(), "<drive>");
    }
  }
  return lines;
}

// The whole list is compared, so a fault that sets off a further problem, drops one or changes the
// order fails the test, not just a wrong text. Side effects of a fault therefore have to be listed
// in its case.
TEST_P(CheckFaultTest, EachProblemIsFoundAndNamed) {
  TempDrive drive;
  testing::writeConsistentBoard(drive);
  GetParam().damage(drive);
  EXPECT_EQ(onAnyDrive(drive, problemsOf(drive)), GetParam().problems);
}

// Appends extra filler bytes, fewer than a record or entry in the cases here, so that the file
// ends inside its next one.
Bytes withTail(Bytes bytes, std::size_t extra) {
  bytes.resize(bytes.size() + extra, 'x');
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CheckFaultTest,
    ::testing::Values(
        Fault{"TornUsersTail",
              [](const TempDrive& d) {
                // Three records of 400 bytes make 1200, and 123 more make 1323: the file ends 123
                // bytes into record 4. The three whole records still match the index, so the tail
                // is the only problem.
                d.write(
                    "PRODOOR/USERS",
                    withTail(testing::usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE"}), 123));
              },
              {"\\PRODOOR\\USERS: a torn last record: the file ends 123 bytes into record 4 (a "
               "record is 400 bytes)"}},
        Fault{"EntryBeyondUsers",
              [](const TempDrive& d) {
                // Entry 1 stays right, so record 2 keeps its entry and only entry 2 is at fault:
                // its number 4 is one past the three records.
                d.write("PRODOOR/PCBNDX.A", testing::indexFile({{2, "ANN ARCHER"}, {4, "ABE"}}));
              },
              {"\\PRODOOR\\PCBNDX.A entry 2: record number 4 lies outside USERS, which holds 3 "
               "numbered records: run tandem reindex"}},
        Fault{"EntryNumberZero",
              [](const TempDrive& d) {
                // Record numbers start at 1, so 0 is outside USERS as much as 4 is. An entry with
                // a bad number doesn't count for the user it names, which is why record 2 is
                // reported as well.
                d.write("PRODOOR/PCBNDX.A", testing::indexFile({{0, "ANN ARCHER"}}));
              },
              {"\\PRODOOR\\PCBNDX.A entry 1: record number 0 lies outside USERS, which holds 3 "
               "numbered records: run tandem reindex",
               "\\PRODOOR\\USERS record 2: \"ANN ARCHER\" has no entry in PCBNDX.A: run tandem "
               "reindex"}},
        Fault{"EntryNamesAnotherRecord",
              [](const TempDrive& d) {
                // Both entries point at record 3. The second matches the name there, so SAM SPADE
                // is indexed; the first doesn't, which leaves record 1 without an entry and gives
                // the second problem.
                d.write("PRODOOR/PCBNDX.S",
                        testing::indexFile({{3, "SAMPLE USER"}, {3, "SAM SPADE"}}));
              },
              {"\\PRODOOR\\PCBNDX.S entry 1: USERS record 3 holds \"SAM SPADE\", not \"SAMPLE "
               "USER\": run tandem reindex",
               "\\PRODOOR\\USERS record 1: \"SAMPLE USER\" has no entry in PCBNDX.S: run tandem "
               "reindex"}},
        Fault{
            "EntryInTheWrongLettersFile",
            [](const TempDrive& d) {
              // Emptied, not removed, or a missing file would be reported too. The entry in B has
              // the right number and name, yet it doesn't serve record 2, since the name is looked
              // for in the file of its initial.
              d.write("PRODOOR/PCBNDX.A", Bytes{});
              d.write("PRODOOR/PCBNDX.B", testing::indexFile({{2, "ANN ARCHER"}}));
            },
            {"\\PRODOOR\\PCBNDX.B entry 1: \"ANN ARCHER\" belongs in PCBNDX.A: run tandem reindex",
             "\\PRODOOR\\USERS record 2: \"ANN ARCHER\" has no entry in PCBNDX.A: run tandem "
             "reindex"}},
        Fault{"RecordWithoutEntry",
              [](const TempDrive& d) {
                // The reverse of a bad entry: what is in the index is right, but record 3 isn't
                // there, so the fault is reported against USERS and not against the index file.
                d.write("PRODOOR/PCBNDX.S", testing::indexFile({{1, "SAMPLE USER"}}));
              },
              {"\\PRODOOR\\USERS record 3: \"SAM SPADE\" has no entry in PCBNDX.S: run tandem "
               "reindex"}},
        Fault{"DuplicateNames",
              [](const TempDrive& d) {
                // Each pair is reported once, at the later record, naming the earlier. The names
                // beginning with a digit belong to no letter's file, so records 4 and 6 need no
                // entries.
                d.write("PRODOOR/USERS",
                        testing::usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE", "1ST USER",
                                            "ANN ARCHER", "1ST USER"}));
                // Both records of the name get an entry, or record 5 would be reported as having
                // none besides being a duplicate.
                d.write("PRODOOR/PCBNDX.A",
                        testing::indexFile({{2, "ANN ARCHER"}, {5, "ANN ARCHER"}}));
              },
              {"\\PRODOOR\\USERS record 5: the same name as record 2, \"ANN ARCHER\": door "
               "calls of that name and ProDoor find one of them; mark the one not in use "
               "deleted, tandem users delete --record 5 (or --record 2)",
               "\\PRODOOR\\USERS record 6: the same name as record 4, \"1ST USER\": door calls "
               "of that name and ProDoor find one of them; mark the one not in use deleted, "
               "tandem users delete --record 6 (or --record 4)"}},
        Fault{"MissingIndexFile",
              [](const TempDrive& d) { d.remove("PRODOOR/PCBNDX.Q"); },
              {"\\PRODOOR\\PCBNDX.Q: missing: run tandem reindex"}},
        Fault{"MissingIndexFileOfAUser",
              [](const TempDrive& d) { d.remove("PRODOOR/PCBNDX.A"); },
              {"\\PRODOOR\\PCBNDX.A: missing: run tandem reindex",
               "\\PRODOOR\\USERS record 2: \"ANN ARCHER\" has no entry in PCBNDX.A: run tandem "
               "reindex"}},
        Fault{"TornIndexEntry",
              [](const TempDrive& d) {
                // One entry of 27 bytes and 5 more make 32, so the file ends inside entry 2. Entry
                // 1 is still read, and ANN ARCHER isn't reported as lacking an entry.
                d.write("PRODOOR/PCBNDX.A", withTail(testing::indexFile({{2, "ANN ARCHER"}}), 5));
              },
              {"\\PRODOOR\\PCBNDX.A: a torn last entry: the file ends 5 bytes into entry 2 (an "
               "entry is "
               "27 bytes): run tandem reindex"}},
        Fault{"ReadOnlyIndexFile",
              [](const TempDrive& d) { d.setReadOnly("PRODOOR/PCBNDX.S"); },
              {"\\PRODOOR\\PCBNDX.S: cannot be opened for writing (access denied): a door call "
               "would end with a run-time error; if it is read-only, clear that: chmod u+w "
               "'<drive>/PRODOOR/PCBNDX.S'"}},
        Fault{"IndexFileIsADirectory",
              [](const TempDrive& d) {
                // The name exists but can't be read as a file, so it is reported as access denied
                // and not as missing. No entries come from it, hence the second problem for record
                // 2.
                d.remove("PRODOOR/PCBNDX.A");
                d.makeDirectory("PRODOOR/PCBNDX.A");
              },
              {"\\PRODOOR\\PCBNDX.A: cannot be read (access denied)",
               "\\PRODOOR\\USERS record 2: \"ANN ARCHER\" has no entry in PCBNDX.A: run tandem "
               "reindex"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CheckTest, LowerCaseInitialBelongsInItsLettersFile) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", testing::usersFile({"john doe"}));
  // Every letter needs its file, even an empty one, or it would be reported as missing. J is then
  // written over with the one entry.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, Bytes{});
  }
  drive.write("PRODOOR/PCBNDX.J", testing::indexFile({{1, "john doe"}}));
  EXPECT_TRUE(problemsOf(drive).empty());
}

TEST(CheckTest, RecordsBeyondTheLastRecordNumberAreAProblemOfUsers) {
  // Built in memory, so no file of 32769 records has to be written: usersProblems and entriesFor
  // take the names directly.
  UsersNames users;
  for (int n = 1; n <= 32769; ++n) {
    std::string name = "USER " + std::to_string(n);
    name.resize(25, ' ');
    users.names.push_back(name);
  }
  EXPECT_EQ(usersProblems(users),
            std::vector<std::string>{"\\PRODOOR\\USERS: holds 32769 records, but record numbers "
                                     "end at 32767: no door call finds the last 2"});
  // The rebuilt index numbers the first 32767 alone.
  EXPECT_EQ(entriesFor(users, 'U').size(), 32767u);
  // The last entry is record 32767 itself, so the limit is inclusive and the two records past it
  // are left out.
  EXPECT_EQ(entriesFor(users, 'U').back().number, 32767);
}

// Set up and never called: USERS is a note, and only an index file that the first door call
// cannot write over is a problem.
TEST(CheckTest, BoardWithoutUsersIsOneBeforeItsFirstCaller) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  dos::HostFileSystem files = drive.fileSystem();
  const std::string note =
      "\\PRODOOR\\USERS: note: missing, no caller yet: the first door call creates it and "
      "writes the index afresh";
  CheckOutcome outcome = checkBoard(files);
  EXPECT_FALSE(outcome.unreadable);
  // An assertion, not an expectation, since findings[0] is read next and must exist.
  ASSERT_EQ(outcome.findings.size(), 1u);
  EXPECT_EQ(outcome.findings[0].text, note);
  EXPECT_TRUE(outcome.findings[0].note);
  EXPECT_EQ(outcome.problems, std::vector<std::string>{});

  // Four states of an index file while USERS is missing: A read-only with an entry, B a folder, C
  // writable with a stale entry, Z read-only and empty. C is no problem, as the first call writes
  // over it, and neither are the letters with no file at all. The chmod advice is given for A and
  // Z but not for the folder B.
  drive.write("PRODOOR/PCBNDX.A", testing::indexFile({{1, "ANN ARCHER"}}));
  drive.setReadOnly("PRODOOR/PCBNDX.A");
  drive.makeDirectory("PRODOOR/PCBNDX.B");
  drive.write("PRODOOR/PCBNDX.C", testing::indexFile({{7, "CARL CARLSON"}}));
  drive.write("PRODOOR/PCBNDX.Z", Bytes{});
  drive.setReadOnly("PRODOOR/PCBNDX.Z");
  outcome = checkBoard(files);
  EXPECT_EQ(onAnyDrive(drive, outcome.problems),
            (std::vector<std::string>{
                "\\PRODOOR\\PCBNDX.A: cannot be opened for writing (access denied): a door call "
                "would end with a run-time error; if it is read-only, clear that: chmod u+w "
                "'<drive>/PRODOOR/PCBNDX.A'",
                "\\PRODOOR\\PCBNDX.B: cannot be opened for writing (access denied): a door call "
                "would end with a run-time error",
                "\\PRODOOR\\PCBNDX.Z: cannot be opened for writing (access denied): a door call "
                "would end with a run-time error; if it is read-only, clear that: chmod u+w "
                "'<drive>/PRODOOR/PCBNDX.Z'"}));
  // The three problems and the note about the missing USERS, which is still among the findings but
  // never among the problems.
  EXPECT_EQ(outcome.findings.size(), 4u);
}

}  // namespace
}  // namespace tandem::tool
