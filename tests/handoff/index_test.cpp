// The index step of a door call: found, added or rebuilt, a missing index file recreated from
// USERS, and initials that have no index file.
#include <algorithm>
#include <optional>

#include "door_call_fixture.h"
#include "support/board_state.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::indexFile;
using testing::pcboardSysRecordNumber;
using testing::sampleUsersFile;
using testing::usersFile;

const std::string SampleKey = "SAMPLE USER";
const std::string Located = "  User Located in Index...\r\n\r\n";
const std::string Added = "  Adding User to Index...\r\n\r\n";
const std::string Rebuilt =
    "Bad or Missing USERS.NDX.  Creating a new one.\r\n"
    "Restructuring ProDoor Quick Index files...\r\n\r\n\r\n";

std::vector<std::string> allIndexFiles() {
  std::vector<std::string> names;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    names.push_back(std::string("PCBNDX.") + letter);
  }
  return names;
}

using IndexTest = DoorCallTest;

TEST_F(IndexTest, CallerInTheIndexKeepsTheStoredNumber) {
  const Bytes index = indexFile({{1, "SMITH"}, {3, SampleKey}});
  drive.write("PRODOOR/USERS", usersFile({"SMITH", "JONES", SampleKey}));
  drive.write("PRODOOR/PCBNDX.S", index);
  EXPECT_EQ(run(), 0);
  EXPECT_NE(console().find("Searching Index File, PCBNDX.S\r\n"), std::string::npos);
  EXPECT_EQ(indexLines(), Located);
  EXPECT_TRUE(handoff->callerLocated);
  EXPECT_FALSE(handoff->indexRebuilt);
  EXPECT_EQ(handoff->callerRecordNumber, 3);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), index);
}

TEST_F(IndexTest, NewCallerIsAddedAtTheEndWithTheNextUsersNumber) {
  drive.write("PRODOOR/USERS", usersFile({"SMITH", "JONES"}));
  drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SMITH"}}));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), Added);
  EXPECT_FALSE(handoff->callerLocated);
  EXPECT_FALSE(handoff->indexRebuilt);
  EXPECT_EQ(handoff->callerRecordNumber, 3);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), indexFile({{1, "SMITH"}, {3, SampleKey}}));
}

TEST_F(IndexTest, MissingUsersRebuildsTheWholeSetEvenWhenTheCallerIsIndexed) {
  drive.write("PRODOOR/PCBNDX.S", indexFile({{7, SampleKey}}));
  drive.write("PRODOOR/PCBNDX.A", indexFile({{2, "ANN"}}));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), Rebuilt);
  EXPECT_FALSE(handoff->callerLocated);
  EXPECT_TRUE(handoff->indexRebuilt);
  EXPECT_EQ(handoff->callerRecordNumber, 1);
  for (const std::string& name : allIndexFiles()) {
    EXPECT_EQ(drive.read("PRODOOR/" + name),
              name == "PCBNDX.S" ? indexFile({{1, SampleKey}}) : Bytes{})
        << name;
  }
  // A later caller of another initial follows the new USERS file's count.
  setCallerName("Ann Archer");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), Added);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.A"), indexFile({{2, "ANN ARCHER"}}));
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 800U);
}

TEST_F(IndexTest, KeyIsTheUpperCaseNameCutToTwentyFive) {
  const std::string name25 = "Sam " + std::string(21, 'q');
  const std::string key25 = "SAM " + std::string(21, 'Q');
  struct Case {
    std::string stored;
    std::string caller;
    bool located;
  };
  const Case cases[] = {
      {SampleKey, "Sample User", true},
      {SampleKey, "sample user", true},
      {SampleKey, "SaMpLe UsEr", true},
      {"sample user", "Sample User", false},  // a lower-case entry never matches
      {"SAMPLE USERS", "Sample User", false},
      {key25, name25, true},
      {key25, name25 + "R", true},           // 26 characters: the same user as the first 25
      {key25, name25 + "RRRRRRRRRR", true},  // 35 characters
  };
  for (const Case& c : cases) {
    drive.write("PRODOOR/USERS", usersFile({"OTHER", c.stored}));
    drive.write("PRODOOR/PCBNDX.S", indexFile({{2, c.stored}}));
    setCallerName(c.caller);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(indexLines(), c.located ? Located : Added) << c.caller;
    EXPECT_EQ(handoff->callerRecordNumber, c.located ? 2 : 3) << c.caller;
  }
  // The search line shows the initial as stored.
  setCallerName("sample user");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(console().find("Searching Index File, PCBNDX.s\r\n"), std::string::npos);
}

TEST_F(IndexTest, FirstOfTwoEntriesForOneKeyCounts) {
  drive.write("PRODOOR/USERS",
              usersFile({"A", "B", "C", SampleKey, "E", "F", "G", "H", SampleKey}));
  drive.write("PRODOOR/PCBNDX.S", indexFile({{4, SampleKey}, {9, SampleKey}}));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(handoff->callerRecordNumber, 4);
}

TEST_F(IndexTest, OnlyTheFileOfTheInitialIsSearched) {
  drive.write("PRODOOR/USERS", usersFile({"V", "X", "Y", "Z", "W"}));
  drive.write("PRODOOR/PCBNDX.A", indexFile({{1, SampleKey}}));
  drive.write("PRODOOR/PCBNDX.S", "");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), Added);
  EXPECT_EQ(handoff->callerRecordNumber, 6);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.A"), indexFile({{1, SampleKey}}));
}

const std::string StaleS =
    "  PCBNDX.S does not match the USERS File, Rebuilding it from the USERS File...\r\n";

// An index entry is believed only when USERS agrees with it, so a caller is never handed the
// record of someone else, and a caller the index lost is never added a second time. Each stale
// file is written afresh from USERS and then searched.
TEST_F(IndexTest, IndexThatDisagreesWithUsersIsRebuiltBeforeItIsBelieved) {
  struct Case {
    const char* what;
    Bytes index;
    std::string lines;
    std::int16_t number;
  };
  const Bytes users = sampleUsersFile({"SMITH", "STONE", SampleKey});
  const Bytes rebuilt = indexFile({{1, "SMITH"}, {2, "STONE"}, {3, SampleKey}});
  const Case cases[] = {
      {"entry names another user's record", indexFile({{1, "SMITH"}, {2, SampleKey}}),
       StaleS + Located, 3},
      {"entry names a record past the end (its USERS write failed)",
       indexFile({{1, "SMITH"}, {4, SampleKey}}), StaleS + Located, 3},
      {"entry numbers no record at all", indexFile({{0, SampleKey}}), StaleS + Located, 3},
      {"index file empty while USERS holds the caller", Bytes{}, StaleS + Located, 3},
      {"torn last entry",
       [] {
         Bytes torn = indexFile({{1, "SMITH"}, {3, SampleKey}});
         torn.insert(torn.end(), {0x04, 0x00, 'S', 'T', 'U'});
         return torn;
       }(),
       StaleS + Located, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.write("PRODOOR/USERS", users);
    drive.write("PRODOOR/PCBNDX.S", c.index);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(indexLines(), c.lines);
    EXPECT_TRUE(handoff->callerLocated);
    EXPECT_EQ(handoff->callerRecordNumber, c.number);
    EXPECT_EQ(pcboardSysRecordNumber(drive.read("PRODOOR/PCBOARD.SYS")), c.number);
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), rebuilt);
    EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
  }
}

// After a rebuild the caller who is not in USERS is added once, with the next record number.
TEST_F(IndexTest, StaleEntryOfANewCallerIsReplacedByTheNewRecord) {
  drive.write("PRODOOR/USERS", usersFile({"SMITH", "STONE"}));
  drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SMITH"}, {2, SampleKey}}));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), StaleS + Added);
  EXPECT_EQ(handoff->callerRecordNumber, 3);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"),
            indexFile({{1, "SMITH"}, {2, "STONE"}, {3, SampleKey}}));
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 3U * 400);
}

// The new entry is written once the USERS record it names is on disk: a USERS write that fails
// leaves no entry naming a record that is not there.
TEST_F(IndexTest, NewEntryIsWrittenOnlyAfterItsUsersRecord) {
  const Bytes users = usersFile({"SMITH"});
  const Bytes index = indexFile({{1, "SMITH"}});
  drive.write("PRODOOR/USERS", users);
  drive.write("PRODOOR/PCBNDX.S", index);
  fresh().files.failOn(testing::FaultyFileSystem::Op::Write, "\\PRODOOR\\USERS",
                       dos::DosError::DiskWriteError);
  EXPECT_EQ(run(), 101);
  EXPECT_NE(console().find("  Adding User to Index..."), std::string::npos);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), index);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), Added);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), indexFile({{1, "SMITH"}, {2, SampleKey}}));
}

// A USERS file without one whole record holds no user: the index set is started afresh, as for a
// missing file, so no old entry is left to name the records that new callers will get.
TEST_F(IndexTest, UsersWithoutAWholeRecordStartsANewIndexSet) {
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{399}}) {
    drive.write("PRODOOR/USERS", Bytes(bytes, 'x'));
    drive.write("PRODOOR/PCBNDX.O", indexFile({{1, "OTHER"}}));
    drive.write("PRODOOR/PCBNDX.S", indexFile({{2, SampleKey}}));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(indexLines(), Rebuilt);
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.O"), Bytes{});
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), indexFile({{1, SampleKey}}));
    EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 400U);
  }
}

TEST_F(IndexTest, IndexFileThatCannotBeOpenedIsAnError) {
  drive.write("PRODOOR/USERS", usersFile({"A"}));
  const Bytes index = indexFile({{1, SampleKey}});
  drive.write("PRODOOR/PCBNDX.S", index);
  drive.setReadOnly("PRODOOR/PCBNDX.S");
  EXPECT_EQ(run(), 5);
  EXPECT_TRUE(endsWithReport(5));
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), index);

  drive.remove("PRODOOR/PCBNDX.S");
  drive.makeDirectory("PRODOOR/PCBNDX.S");
  EXPECT_EQ(run(), 5);
  EXPECT_EQ(drive.list("PRODOOR"), (std::vector<std::string>{"PCBNDX.S", "USERS"}));
}

// A removed index file is written afresh from USERS: the entries of its letter, numbered by their
// place in USERS, then the caller is looked up as usual and never given a second record.
TEST_F(IndexTest, MissingIndexFileIsRecreatedFromUsers) {
  Bytes users = sampleUsersFile({"SMITH", "JONES", SampleKey, "sanders", "S", "STEVE"});
  users.resize(users.size() + 100, 't');  // an incomplete tail is no record
  drive.write("PRODOOR/USERS", users);
  const Bytes otherIndex = indexFile({{2, "JONES"}});
  drive.write("PRODOOR/PCBNDX.J", otherIndex);
  setCallerName("sample user");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), "  Missing PCBNDX.S, Rebuilding it from the USERS File...\r\n" + Located);
  EXPECT_EQ(handoff->callerRecordNumber, 3);
  const Bytes recreated =
      indexFile({{1, "SMITH"}, {3, SampleKey}, {4, "sanders"}, {5, "S"}, {6, "STEVE"}});
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), recreated);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.J"), otherIndex);
  EXPECT_EQ(drive.list("PRODOOR"),
            (std::vector<std::string>{"CALLER", "PCBNDX.J", "PCBNDX.S", "PCBOARD.SYS", "USERS"}));

  drive.remove("PRODOOR/PCBNDX.S");
  setCallerName("Stranger Here");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), "  Missing PCBNDX.S, Rebuilding it from the USERS File...\r\n" + Added);
  EXPECT_EQ(handoff->callerRecordNumber, 7);
  Bytes extended = recreated;
  const Bytes entry = indexFile({{7, "STRANGER HERE"}});
  extended.insert(extended.end(), entry.begin(), entry.end());
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), extended);
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 7U * 400);
}

// Digits, symbols, bytes above 127 and an empty name have no index file. Such a caller is found
// by the USERS names, and no path is ever made of the initial.
TEST_F(IndexTest, InitialWithoutAnIndexFileUsesTheUsersNames) {
  const std::string names[] = {"1st Caller", ".hidden",      "..",     "/etc/passwd",
                               "\\PRODOOR",  "\x84rger Kim", ":colon", ""};
  for (const std::string& name : names) {
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    const Bytes users = usersFile({"OTHER"});
    drive.write("PRODOOR/USERS", users);
    setCallerName(name);
    EXPECT_EQ(run(), 0) << name;
    EXPECT_EQ(indexLines(), "  Adding User to USERS File...\r\n\r\n") << name;
    EXPECT_EQ(handoff->callerRecordNumber, 2);
    EXPECT_FALSE(touched("PCBNDX")) << name;
    EXPECT_EQ(drive.list(""), (std::vector<std::string>{"PRODOOR", "RA"}));
    EXPECT_EQ(drive.list("PRODOOR"), (std::vector<std::string>{"CALLER", "PCBOARD.SYS", "USERS"}));
    EXPECT_EQ(drive.list("RA"), (std::vector<std::string>{"CONFIG.RA", "EXITINFO.BBS", "RA.LOG"}));
    const Bytes added = drive.read("PRODOOR/USERS");
    ASSERT_EQ(added.size(), 800U);

    EXPECT_EQ(run(), 0) << name;
    EXPECT_EQ(indexLines(), "  User Located in USERS File...\r\n\r\n") << name;
    EXPECT_TRUE(handoff->callerLocated);
    EXPECT_EQ(handoff->callerRecordNumber, 2);
    EXPECT_EQ(drive.read("PRODOOR/USERS"), added);
  }
}

TEST_F(IndexTest, InitialWithoutAnIndexFileBecomesRecordOneOnARebuild) {
  setCallerName("/etc/passwd");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), Rebuilt);
  EXPECT_EQ(handoff->callerRecordNumber, 1);
  std::vector<std::string> expected = allIndexFiles();
  expected.insert(expected.begin(), "CALLER");
  expected.insert(expected.end(), {"PCBOARD.SYS", "USERS"});
  EXPECT_EQ(drive.list("PRODOOR"), expected);
  for (const std::string& name : allIndexFiles()) {
    EXPECT_EQ(drive.read("PRODOOR/" + name).size(), 0U) << name;
  }
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 400U);
}

// An index file with fewer entries than USERS has names of its letter has lost some (emptied or
// cut short by another tool): a caller it misses makes the same read of USERS that looks for the
// caller count them, and the file is written afresh, so every user of the letter is found again,
// not only those who call.
TEST_F(IndexTest, IndexFileShortOfTheLettersUsersIsRebuiltOnAMiss) {
  std::vector<std::string> names{"OTHER"};
  std::vector<std::pair<std::int16_t, std::string>> entries;
  for (int n = 1; n <= 50; ++n) {
    names.push_back("JUSER " + std::to_string(n));
    entries.emplace_back(static_cast<std::int16_t>(n + 1), names.back());
  }
  const Bytes users = usersFile(names);
  const std::string stale =
      "  PCBNDX.J does not match the USERS File, Rebuilding it from the USERS File...\r\n";
  struct Case {
    const char* name;
    std::size_t kept;  // the entries the file holds before the call, from the first
    bool rebuilt;
  };
  for (const Case& c : {Case{"empty", 0, true}, Case{"cut short", 20, true},
                        Case{"one short", 49, true}, Case{"whole", 50, false}}) {
    SCOPED_TRACE(c.name);
    drive.write("PRODOOR/USERS", users);
    drive.write("PRODOOR/PCBNDX.J",
                indexFile({entries.begin(), entries.begin() + static_cast<long>(c.kept)}));
    setCallerName("Jane Newcomer");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(indexLines(), (c.rebuilt ? stale : std::string()) + Added);
    EXPECT_EQ(handoff->callerRecordNumber, 52);
    auto all = entries;
    all.emplace_back(52, "JANE NEWCOMER");
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.J"), indexFile(all));
    EXPECT_FALSE(drive.exists("PRODOOR/NEWNDX.J"));
    EXPECT_EQ(testing::usersNameAt(drive, 52), "JANE NEWCOMER            ");
  }
}

// A door call at the formats' limits reads its files a block at a time: a return to one call per
// entry or record shows as thousands of calls. USERS is read through once at most, even on a full
// board that must first be sure of the caller before it writes anything.
TEST_F(IndexTest, CallsStayFewAtTheFormatsLimits) {
  std::vector<std::string> names;
  for (int n = 1; n <= 32767; ++n) {
    names.push_back("SOMEONE " + std::to_string(n));
  }
  std::vector<std::pair<std::int16_t, std::string>> entries;
  for (int n = 1; n < 32766; ++n) {
    entries.emplace_back(static_cast<std::int16_t>(n), names[static_cast<std::size_t>(n - 1)]);
  }
  entries.emplace_back(32766, SampleKey);
  struct Case {
    const char* name;
    int users;  // records in USERS; the caller is the last
    bool indexPresent;
    std::size_t callLimit;
    std::size_t usersReadLimit;  // one pass of 64 KB blocks is some 200 reads
  };
  for (const Case& c : {Case{"found last of 32766 entries", 32766, true, 60, 1},
                        Case{"index rebuilt from 32767 USERS records", 32767, false, 400, 210}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> users(names.begin(), names.begin() + (c.users - 1));
    users.push_back(SampleKey);
    drive.write("PRODOOR/USERS", sampleUsersFile(users));
    drive.remove("PRODOOR/PCBNDX.S");
    if (c.indexPresent) {
      drive.write("PRODOOR/PCBNDX.S", indexFile(entries));
    }
    ASSERT_EQ(run(), 0) << console();
    EXPECT_TRUE(handoff->callerLocated);
    EXPECT_EQ(handoff->callerRecordNumber, c.users);
    const auto& calls = machine->files.calls();
    EXPECT_LE(calls.size(), c.callLimit);
    EXPECT_LE(std::count_if(calls.begin(), calls.end(),
                            [](const auto& call) {
                              return call.op == testing::FaultyFileSystem::Op::Read &&
                                     call.path == "\\PRODOOR\\USERS";
                            }),
              c.usersReadLimit);
  }
}

// A missing or stale index file written afresh from USERS goes out when it is closed; a disk that
// fills while it is written still ends the run straight after the line that announced the
// rebuild. The file is written under a name of its own and renamed into place only whole, so the
// old file (or none) stays, and the part written is taken away.
TEST_F(IndexTest, FullDiskWhileRebuildingLeavesTheOldFile) {
  const Bytes users = usersFile({"SMITH", SampleKey, "SALLY"});
  struct Case {
    const char* name;
    std::optional<Bytes> old;  // the index file before the call
    const char* line;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "  Missing PCBNDX.S, Rebuilding it from the USERS File...\r\n"},
      {"stale", indexFile({{3, SampleKey}}),
       "  PCBNDX.S does not match the USERS File, Rebuilding it from the USERS File...\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.write("PRODOOR/USERS", users);
    if (c.old) {
      drive.write("PRODOOR/PCBNDX.S", *c.old);
    } else if (drive.exists("PRODOOR/PCBNDX.S")) {
      drive.remove("PRODOOR/PCBNDX.S");
    }
    fresh().files.failAtByte(testing::FaultyFileSystem::Op::Write, "\\PRODOOR\\NEWNDX.S", 27 + 10,
                             dos::DosError::DiskWriteError);
    EXPECT_EQ(run(), 101);
    EXPECT_TRUE(std::regex_match(
        indexLines(),
        std::regex(std::string(c.line) + "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << console();
    EXPECT_EQ(drive.exists("PRODOOR/PCBNDX.S"), c.old.has_value());
    if (c.old) {
      EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), *c.old);
    }
    EXPECT_FALSE(drive.exists("PRODOOR/NEWNDX.S"));
    EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
    EXPECT_FALSE(drive.exists("PRODOOR/PCBOARD.SYS"));
  }
}

// USERS with record number (from 1) marked deleted as PCBoard's maintenance marks it: both
// security levels 0 and the flag at offset 224 'Y'.
Bytes withDeleted(Bytes users, int number) {
  const auto at = static_cast<std::size_t>(number - 1) * 400;
  users.at(at + 107) = 0;
  users.at(at + 191) = 0;
  users.at(at + 224) = 'Y';
  return users;
}

// A deleted record belongs to nobody: whichever way the index leads to it, the caller of its
// name is a new caller and gets a new record at the end, and the marked record stays as it was.
TEST_F(IndexTest, DeletedRecordIsNeverFoundByName) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // of USERS, the second one deleted
    std::optional<Bytes> index;      // PCBNDX.S, or missing
    std::string lines;
    Bytes indexAfter;
  };
  const std::string missingS = "  Missing PCBNDX.S, Rebuilding it from the USERS File...\r\n";
  const Case cases[] = {
      {"entry removed, as tandem users delete leaves it",
       {"SMITH", SampleKey, "STONE"},
       indexFile({{1, "SMITH"}, {3, "STONE"}}),
       Added,
       indexFile({{1, "SMITH"}, {3, "STONE"}, {4, SampleKey}})},
      {"entry still naming the deleted record",
       {"SMITH", SampleKey, "STONE"},
       indexFile({{1, "SMITH"}, {2, SampleKey}, {3, "STONE"}}),
       StaleS + Added,
       indexFile({{1, "SMITH"}, {3, "STONE"}, {4, SampleKey}})},
      {"index file missing",
       {"SMITH", SampleKey, "STONE"},
       std::nullopt,
       missingS + Added,
       indexFile({{1, "SMITH"}, {3, "STONE"}, {4, SampleKey}})},
      {"deleted record of another user of the letter",
       {"SMITH", "SID", SampleKey},
       indexFile({{1, "SMITH"}, {3, SampleKey}}),
       Located,
       indexFile({{1, "SMITH"}, {3, SampleKey}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes users = withDeleted(sampleUsersFile(c.names), 2);
    drive.write("PRODOOR/USERS", users);
    if (c.index) {
      drive.write("PRODOOR/PCBNDX.S", *c.index);
    } else if (drive.exists("PRODOOR/PCBNDX.S")) {
      drive.remove("PRODOOR/PCBNDX.S");
    }
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(indexLines(), c.lines);
    const bool located = c.lines == Located;
    const std::int16_t number = located ? 3 : 4;
    EXPECT_EQ(handoff->callerRecordNumber, number);
    EXPECT_EQ(pcboardSysRecordNumber(drive.read("PRODOOR/PCBOARD.SYS")), number);
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), c.indexAfter);
    const Bytes after = drive.read("PRODOOR/USERS");
    ASSERT_EQ(after.size(), (located ? 3U : 4U) * 400);
    EXPECT_TRUE(std::equal(users.begin(), users.end(), after.begin()));
    EXPECT_EQ(testing::usersNameAt(after, number),
              SampleKey + std::string(25 - SampleKey.size(), ' '));
  }
}

// A caller whose initial has no index file is found by the USERS names alone, and a deleted
// record among them is skipped.
TEST_F(IndexTest, DeletedRecordIsSkippedWhereOnlyUsersIsSearched) {
  drive.write("PRODOOR/USERS", withDeleted(usersFile({"SMITH", "1ST USER"}), 2));
  setCallerName("1st User");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(indexLines(), "  Adding User to USERS File...\r\n\r\n");
  EXPECT_EQ(handoff->callerRecordNumber, 3);
  EXPECT_EQ(drive.read("PRODOOR/USERS").size(), 3U * 400);
}

}  // namespace
}  // namespace tandem::handoff
