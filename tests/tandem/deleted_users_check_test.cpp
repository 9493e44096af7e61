// What tandem check says of the users over the years: the records marked deleted counted, each one
// the index or a node's PCBOARD.SYS still names, a USERS past ProDoor 3.1's 8000 records, and the
// files a stopped pack left aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/pcboard_sys.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::pcboardSysNaming;
using testing::TempDrive;
using testing::writeBoardWithDeleted;

// USERS of count users whose names begin with no letter, so that no index file is wanted.
void writeNumberedUsers(const TempDrive& drive, int count) {
  // The names "1", "2" and so on are all different, so no two records are reported as having the
  // same name. The last record's number equals count, which puts the limit between the two cases
  // that use this: 7999 gives no finding, while 8000 gives the note because record 8000 itself
  // can't be saved.
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    names.push_back(std::to_string(n));
  }
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", testing::usersFile(names));
}

// A layout and what the check should say of it. Notes appear in lines but don't count in problems:
// a board with one deleted record that the index still names has two lines and one problem.
struct Case {
  const char* name;
  std::function<void(const TempDrive&)> layOut;
  std::vector<std::string> lines;  // of the findings of these kinds, in order
  std::size_t problems;            // of them
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class DeletedUsersCheckTest : public ::testing::TestWithParam<Case> {};

// Lays out the board, examines it and keeps only the findings about deleted, moved or duplicate
// users and stopped packs. Findings of other kinds that a layout brings with it, such as index
// files that were never written, don't disturb the comparison.
TEST_P(DeletedUsersCheckTest, FindsWhatStillNamesADeletedUser) {
  TempDrive drive;
  GetParam().layOut(drive);
  dos::HostFileSystem files = drive.fileSystem();
  // The outcome of the board lock is an argument, so the test states it as held without taking a
  // lock itself.
  const BoardReport report = examineBoard(files, CheckOptions{}, dos::BoardLock::Outcome::Held);
  ASSERT_FALSE(report.unreadable);
  std::vector<std::string> lines;
  std::size_t problems = 0;
  for (const Finding& finding : report.findings) {
    // A new kind of finding has to be added to this list before a case can expect it; until then
    // it is passed over silently. The outer loop runs over the findings, so lines keeps the order
    // of the report and not that of the codes.
    for (const char* code :
         {"users-deleted", "users-past-8000", "index-deleted-record", "pcboard-sys-deleted",
          "pack-stopped", "users-same-name", "users-no-entry", "pcboard-sys-other-user",
          "pcboard-sys-past-users"}) {
      if (finding.code == code) {
        std::string line = finding.text;
        // Replaces the first occurrence only, which is enough for the texts expected here: they
        // name the host folder at most once.
        if (const auto at = line.find(drive.root()); at != std::string::npos) {
          line.replace(at, drive.root().size(), "<drive>");
        }
        lines.push_back(line);
        problems += finding.note ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(problems, GetParam().problems);
}

// The line expected wherever the layout has exactly one deleted record, as writeBoardWithDeleted
// leaves it: record 3, SAM SPADE, marked deleted and without an index entry.
const std::string CountedNote =
    "\\PRODOOR\\USERS: note: 1 record is marked deleted; with every node down, tandem users pack "
    "--all-nodes-offline removes it (record 1 stays)";

INSTANTIATE_TEST_SUITE_P(
    Boards, DeletedUsersCheckTest,
    ::testing::Values(
        Case{"NoneDeleted", testing::writeConsistentBoard, {}, 0},
        Case{"OneDeletedAndGone", writeBoardWithDeleted, {CountedNote}, 0},
        Case{"DeletedUserCalledAgain",
             [](const TempDrive& d) {
               // Appends a second SAM SPADE as record 4, after the deleted record 3. The deleted
               // one is neither a duplicate of the new one nor in want of an index entry, so only
               // the count remains.
               writeBoardWithDeleted(d);
               Bytes users = d.read("PRODOOR/USERS");
               const Bytes again = testing::usersFile({"SAM SPADE"});
               users.insert(users.end(), again.begin(), again.end());
               d.write("PRODOOR/USERS", users);
               // The entry names record 4, the one in use; with 3 here it would be a problem, as
               // in the next case.
               d.write("PRODOOR/PCBNDX.S",
                       testing::indexFile({{1, "SAMPLE USER"}, {4, "SAM SPADE"}}));
             },
             {CountedNote},
             0},
        Case{"EntryStillNamesIt",
             [](const TempDrive& d) {
               // Puts back the entry of the deleted record, ahead of the other, so the problem is
               // at entry 1. Number and name both match record 3, which is what makes it an entry
               // of the deleted user.
               writeBoardWithDeleted(d);
               d.write("PRODOOR/PCBNDX.S",
                       testing::indexFile({{3, "SAM SPADE"}, {1, "SAMPLE USER"}}));
             },
             {CountedNote,
              "\\PRODOOR\\PCBNDX.S entry 1: names record 3, \"SAM SPADE\", which is marked "
              "deleted: ProDoor finds the user by it; tandem reindex drops it"},
             1},
        Case{"EntriesInTheLastLettersFileAndOfTheSysop",
             [](const TempDrive& d) {
               // Record n starts at byte (n - 1) * 400, so ZED, appended as record 4, starts at
               // 1200. The 'Y' at offset 224 of a record marks it deleted: byte 224 for record 1
               // and byte 1424 for record 4. Record 1 is counted with the deleted ones although a
               // pack keeps it, and its entry in PCBNDX.S, left from the consistent board, is
               // reported like ZED's.
               testing::writeConsistentBoard(d);
               Bytes users = d.read("PRODOOR/USERS");
               const Bytes zed = testing::usersFile({"ZED"});
               users.insert(users.end(), zed.begin(), zed.end());
               users.at(224) = 'Y';
               users.at(1200 + 224) = 'Y';
               d.write("PRODOOR/USERS", users);
               // Z is the last letter, so this shows that the search for such entries goes through
               // to the final file.
               d.write("PRODOOR/PCBNDX.Z", testing::indexFile({{4, "ZED"}}));
             },
             {"\\PRODOOR\\USERS: note: 2 records are marked deleted; with every node down, "
              "tandem users pack --all-nodes-offline removes them (record 1 stays)",
              "\\PRODOOR\\PCBNDX.S entry 1: names record 1, \"SAMPLE USER\", which is marked "
              "deleted: ProDoor finds the user by it; tandem reindex drops it",
              "\\PRODOOR\\PCBNDX.Z entry 1: names record 4, \"ZED\", which is marked deleted: "
              "ProDoor finds the user by it; tandem reindex drops it"},
             2},
        Case{"EntryOfAnotherNameAtADeletedRecord",
             [](const TempDrive& d) {
               // The number is that of the deleted record 3 but the name has one letter more, so
               // the entry doesn't count as naming the deleted user. The mismatch itself is of a
               // kind this test doesn't collect.
               writeBoardWithDeleted(d);
               d.write("PRODOOR/PCBNDX.S",
                       testing::indexFile({{1, "SAMPLE USER"}, {3, "SAM SPADES"}}));
             },
             {CountedNote},
             0},
        Case{"NodeStillNamesIt",
             [](const TempDrive& d) {
               // NODE3 names the deleted record 3 and is reported. NODE4 names record 2, which is
               // in use and holds the same name, and gives no finding, so a PCBOARD.SYS left in
               // place is not a problem in itself.
               writeBoardWithDeleted(d);
               d.makeDirectory("NODE3");
               d.write("NODE3/PCBOARD.SYS", pcboardSysNaming(3, "SAM SPADE"));
               d.makeDirectory("NODE4");
               d.write("NODE4/PCBOARD.SYS", pcboardSysNaming(2, "ANN ARCHER"));
             },
             {CountedNote,
              "\\NODE3\\PCBOARD.SYS: names record 3, \"SAM SPADE\", which is marked deleted: a "
              "ProDoor session on it serves that user and writes the record back as it read it "
              "when it ends; once it has, run tandem users delete --record 3 again; with the node "
              "down (tandem nodes), rm '<drive>/NODE3/PCBOARD.SYS': its next door call writes it "
              "afresh"},
             1},
        // Past the end of a USERS of one record.
        Case{"NodeNamesPastTheOneRecord",
             [](const TempDrive& d) {
               // Cuts USERS to one record and brings both index files into line with it, so that
               // the node is the only thing still naming a second user. Number 2 is the first one
               // past the end, and the text has to say "1 record" in the singular.
               testing::writeConsistentBoard(d);
               d.write("PRODOOR/USERS", testing::usersFile({"SAMPLE USER"}));
               d.write("PRODOOR/PCBNDX.S", testing::indexFile({{1, "SAMPLE USER"}}));
               d.write("PRODOOR/PCBNDX.A", testing::Bytes{});
               d.makeDirectory("NODE2");
               d.write("NODE2/PCBOARD.SYS", pcboardSysNaming(2, "ANN ARCHER"));
             },
             {"\\NODE2\\PCBOARD.SYS: names record 2 for \"ANN ARCHER\", but USERS holds 1 "
              "record: a ProDoor session started on it fails at the record it cannot read; with "
              "the node down (tandem nodes), rm '<drive>/NODE2/PCBOARD.SYS': its next door call "
              "writes it afresh"},
             1},
        // After a pack, or a USERS put back: the number of another user, or of none.
        Case{"NodeNamesAnotherUsersRecord",
             [](const TempDrive& d) {
               // Four nodes against three records. NODE3 has a number within USERS but another
               // user's name, NODE2 is one past the end with 4, NODE4 is below the first record
               // with 0, and NODE5 matches record 2 and isn't reported. NODE3 is made first, yet
               // the findings are expected by node number.
               testing::writeConsistentBoard(d);
               d.makeDirectory("NODE3");
               d.write("NODE3/PCBOARD.SYS", pcboardSysNaming(3, "FRED FOX"));
               d.makeDirectory("NODE2");
               d.write("NODE2/PCBOARD.SYS", pcboardSysNaming(4, "EVE EVANS"));
               d.makeDirectory("NODE4");
               d.write("NODE4/PCBOARD.SYS", pcboardSysNaming(0, "NOBODY"));
               d.makeDirectory("NODE5");
               d.write("NODE5/PCBOARD.SYS", pcboardSysNaming(2, "ANN ARCHER"));
             },
             {"\\NODE2\\PCBOARD.SYS: names record 4 for \"EVE EVANS\", but USERS holds 3 "
              "records: a ProDoor session started on it fails at the record it cannot read; with "
              "the node down (tandem nodes), rm '<drive>/NODE2/PCBOARD.SYS': its next door call "
              "writes it afresh",
              "\\NODE3\\PCBOARD.SYS: names record 3 for \"FRED FOX\", but USERS record 3 holds "
              "\"SAM SPADE\" (the records moved since, by a pack or a USERS put back): a ProDoor "
              "session on it gives the caller \"SAM SPADE\"'s record and writes it back over it "
              "when it ends; with the node down (tandem nodes), rm '<drive>/NODE3/PCBOARD.SYS': "
              "its next door call writes it afresh",
              "\\NODE4\\PCBOARD.SYS: names record 0 for \"NOBODY\", but USERS holds 3 records: a "
              "ProDoor session started on it fails at the record it cannot read; with the node "
              "down (tandem nodes), rm '<drive>/NODE4/PCBOARD.SYS': its next door call writes it "
              "afresh"},
             3},
        Case{"LoggedOffNodeNamesNobody",
             [](const TempDrive& d) {
               // With -1 the node has no user, so it isn't taken for a number outside USERS,
               // unlike the 0 of NODE4 in the case before. The text is padded with spaces to 128
               // bytes.
               writeBoardWithDeleted(d);
               d.makeDirectory("NODE3");
               Bytes loggedOff = testing::bytesOf("-1 0 0 0");
               loggedOff.resize(128, ' ');
               d.write("NODE3/PCBOARD.SYS", loggedOff);
             },
             {CountedNote},
             0},
        Case{"PackStoppedHalfWay",
             [](const TempDrive& d) {
               // The presence of the file is enough: it is empty, and PCBNDX.C is still in its
               // place with the index consistent.
               testing::writeConsistentBoard(d);
               d.write("PRODOOR/OLDNDX.C", Bytes{});
             },
             {"\\PRODOOR\\OLDNDX.C: left by a pack stopped half-way, so the index may not match "
              "USERS: with every node down, run tandem users pack --all-nodes-offline again"},
             1},
        // Killed between its first two renames: the letter's index file is not there to read,
        // and the file put aside is named all the same.
        Case{"PackStoppedBetweenItsRenames",
             [](const TempDrive& d) {
               // That PCBNDX.Z is now missing is a finding of another kind, which this test leaves
               // out, so only the file put aside is expected.
               testing::writeConsistentBoard(d);
               std::filesystem::rename(d.path("PRODOOR/PCBNDX.Z"), d.path("PRODOOR/OLDNDX.Z"));
             },
             {"\\PRODOOR\\OLDNDX.Z: left by a pack stopped half-way, so the index may not match "
              "USERS: with every node down, run tandem users pack --all-nodes-offline again"},
             1},
        Case{"PackStoppedBeforeItsNewUsersWentIn",
             [](const TempDrive& d) {
               // USERS and the index are untouched and both leftovers are plain copies, yet each
               // is reported on a line of its own: the check goes by their names and not by a
               // difference in content.
               testing::writeConsistentBoard(d);
               d.write("PRODOOR/USERS.NEW", d.read("PRODOOR/USERS"));
               d.write("PRODOOR/USERSBAK.NEW", d.read("PRODOOR/USERS"));
             },
             {"\\PRODOOR\\USERS.NEW: left by a pack stopped half-way, so the index may not match "
              "USERS: with every node down, run tandem users pack --all-nodes-offline again",
              "\\PRODOOR\\USERSBAK.NEW: left by a pack stopped half-way, so the index may not "
              "match USERS: with every node down, run tandem users pack --all-nodes-offline again"},
             2},
        Case{"JustBelowProdoor31sRecords",
             [](const TempDrive& d) { writeNumberedUsers(d, 7999); },
             {},
             0},
        Case{"PastProdoor31sRecords",
             [](const TempDrive& d) { writeNumberedUsers(d, 8000); },
             {"\\PRODOOR\\USERS: note: holds 8000 records: ProDoor 3.1 saves no record numbered "
              "8000 or more (3.4x does); tandem users pack makes room"},
             0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::tool
