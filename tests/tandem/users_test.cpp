// The users of a board over the years, on boards made by the real HANDOFF: listing and finding
// them, deleting one as PCBoard does, and packing USERS with every node down, which must give the
// very files HANDOFF would have made for the users left and must leave the old board whole
// whatever fails.
#include "tandem/users/users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/pcboard_sys.h"
#include "common/usernet.h"
#include "handoff/handoff.h"
#include "support/board_state.h"
#include "support/fault_sweep.h"
#include "support/ra_records.h"
#include "support/test_machine.h"
#include "tandem/check/check.h"
#include "tandem/reindex/reindex.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;
using Op = testing::FaultyFileSystem::Op;

// A door call by name, as the real HANDOFF makes it: each caller with a city and a call count of
// his own, so that every record differs from the others.
void doorCall(const TempDrive& drive, const std::string& name) {
  ExitInfo caller = testing::sampleCaller();
  caller.UserName = name;
  caller.UserCity = name.substr(0, 3) + " Town";
  caller.TimesCalled = static_cast<std::uint16_t>(name.size());
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
  testing::TestMachine machine(drive);
  handoff::Handoff handoff(machine.machine());
  ASSERT_EQ(machine.run([&] { handoff.run(); }), 0) << machine.text();
}

// PCBOARD.SYS as ProDoor leaves it at log-off: "-1", three " 0" and spaces.
Bytes loggedOff() {
  Bytes record = testing::bytesOf("-1 0 0 0");
  record.resize(128, ' ');
  return record;
}

// A board on which these callers called in turn, each logged off again.
void callIn(const TempDrive& drive, const std::vector<std::string>& names) {
  if (!drive.exists("PRODOOR")) {
    drive.makeDirectory("PRODOOR");
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  for (const std::string& name : names) {
    doorCall(drive, name);
  }
  drive.write("PRODOOR/PCBOARD.SYS", loggedOff());
}

// The callers of the board the tests pack: the sysop first, users of one letter and of no letter
// among the others.
const std::vector<std::string> Callers = {"Sam Sysop",  "Ann Archer", "Bob Brown", "Sid Smith",
                                          "1st Caller", "Al Able",    "Cy Young",  "Sue Stone",
                                          "Ada Ames",   "Zed Zane"};
// The ones the tests delete: in the middle, of a letter others share, of no letter, and the last.
const std::vector<std::string> Deleted = {"Bob Brown", "Sid Smith", "1st Caller", "Ada Ames",
                                          "Zed Zane"};

std::vector<std::string> remaining() {
  std::vector<std::string> left;
  for (const std::string& name : Callers) {
    if (std::find(Deleted.begin(), Deleted.end(), name) == Deleted.end()) {
      left.push_back(name);
    }
  }
  return left;
}

struct Ran {
  int code = -1;
  std::string text;
};

// A toolbox command run in-process; prepare sets the machine's faults first.
Ran runTool(const TempDrive& drive, const std::function<int(testing::TestMachine&)>& command,
            const std::function<void(testing::TestMachine&)>& prepare = {}) {
  testing::TestMachine machine(drive);
  if (prepare) {
    prepare(machine);
  }
  int result = -1;
  const int ended = machine.run([&] { result = command(machine); });
  return Ran{ended != 0 ? ended : result, machine.text()};
}

Ran deleteBy(const TempDrive& drive, DeleteOptions options) {
  return runTool(drive,
                 [&](testing::TestMachine& m) { return deleteUser(m.files, m.console, options); });
}
Ran deleteNamed(const TempDrive& drive, const std::string& name, bool force = false) {
  DeleteOptions options;
  options.name = name;
  options.force = force;
  return deleteBy(drive, options);
}

PackOptions offline(bool force = false) {
  PackOptions options;
  options.allNodesOffline = true;
  options.force = force;
  return options;
}
std::function<int(testing::TestMachine&)> packing(const PackOptions& options = offline()) {
  return [options](testing::TestMachine& m) { return packUsers(m.files, m.console, options); };
}

Ran list(const TempDrive& drive, ListOptions options = {}) {
  return runTool(drive, [&](testing::TestMachine& m) {
    return listUsers(m.files, m.console, m.console, options);
  });
}

// USERS and the 26 index files, by name: what the pack must get exactly right.
std::map<std::string, Bytes> usersAndIndex(const TempDrive& drive) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : drive.list("PRODOOR")) {
    if (name == "USERS" || name.starts_with("PCBNDX.")) {
      files[name] = drive.read("PRODOOR/" + name);
    }
  }
  return files;
}

// Lays the files and folders of a snapshot out on a fresh drive: a name that others stand under is
// a folder; an empty folder comes back as an empty file, so the snapshots restored hold none.
void restore(const TempDrive& drive, const std::map<std::string, Bytes>& snapshot) {
  for (auto entry = snapshot.begin(); entry != snapshot.end(); ++entry) {
    const auto next = std::next(entry);
    if (next != snapshot.end() && next->first.starts_with(entry->first + "/")) {
      if (!drive.exists(entry->first)) {
        drive.makeDirectory(entry->first);
      }
      continue;
    }
    drive.write(entry->first, entry->second);
  }
}

// The board of Callers with Deleted deleted, and the USERS and index HANDOFF makes when only the
// remaining users call, in the same order: what the pack must give.
struct PackedBoards {
  std::map<std::string, Bytes> before;  // the whole drive, deletions made
  std::map<std::string, Bytes> expected;
};
const PackedBoards& packedBoards() {
  static const PackedBoards Boards = [] {
    PackedBoards made;
    TempDrive drive;
    callIn(drive, Callers);
    for (const std::string& name : Deleted) {
      const Ran ran = deleteNamed(drive, name);
      EXPECT_EQ(ran.code, 0) << ran.text;
    }
    made.before = drive.snapshot();
    TempDrive fresh;
    callIn(fresh, remaining());
    made.expected = usersAndIndex(fresh);
    return made;
  }();
  return Boards;
}

// What \PRODOOR holds after a pack: USERS, the 26 index files, USERS.BAK, and the PCBOARD.SYS
// and CALLER log of the door calls. No file of the pack stays behind.
constexpr std::size_t PackedFiles = 30;

std::size_t recordsOf(const Bytes& users) {
  return users.size() / 400;
}

TEST(UsersListTest, ListsEveryRecordAndFindsPartOfAName) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Ann Archer", "Dan Annan"});
  ASSERT_EQ(deleteNamed(drive, "Dan Annan").code, 0);

  const Ran all = list(drive);
  EXPECT_EQ(all.code, 0);
  EXPECT_EQ(all.text,
            "    # Name                      City                     Last on Security Deleted\n"
            "    1 SAM SYSOP                 SAM TOWN                 900306        20 no\n"
            "    2 ANN ARCHER                ANN TOWN                 900306        20 no\n"
            "    3 DAN ANNAN                 DAN TOWN                 900306         0 yes\n"
            "3 users, 1 marked deleted\n");
  ListOptions find;
  find.find = "aNn";
  const Ran found = list(drive, find);
  EXPECT_EQ(found.code, 0);
  EXPECT_EQ(found.text,
            "    # Name                      City                     Last on Security Deleted\n"
            "    2 ANN ARCHER                ANN TOWN                 900306        20 no\n"
            "    3 DAN ANNAN                 DAN TOWN                 900306         0 yes\n"
            "2 of 3 users match \"aNn\"\n");

  find.json = true;
  const nlohmann::json json = nlohmann::json::parse(list(drive, find).text);
  EXPECT_EQ(json["records"], 3);
  EXPECT_EQ(json["deleted"], 1);
  ASSERT_EQ(json["users"].size(), 2u);
  EXPECT_EQ(json["users"][1], nlohmann::json({{"record", 3},
                                              {"name", "DAN ANNAN"},
                                              {"city", "DAN TOWN"},
                                              {"lastDateOn", "900306"},
                                              {"securityLevel", 0},
                                              {"deleted", true}}));
}

// Names hold the PC's characters; the sysop types them as the terminal shows them.
TEST(UsersListTest, NameOfThePcsCharactersIsFoundAndDeletedAsShown) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Hans M\x81ller", "Ann Archer"});
  ListOptions find;
  find.find = "mü";
  const Ran found = list(drive, find);
  EXPECT_EQ(found.code, 0);
  EXPECT_EQ(found.text,
            "    # Name                      City                     Last on Security Deleted\n"
            "    2 HANS MüLLER               HAN TOWN                 900306        20 no\n"
            "1 of 3 users matches \"mü\"\n");
  const Ran none = deleteNamed(drive, "Hans Mü");
  EXPECT_EQ(none.text,
            "\\PRODOOR\\USERS: no user is named \"HANS Mü\"; tandem users --find lists the names "
            "that hold a text\n");
  EXPECT_EQ(deleteNamed(drive, "hans müller").code, 0);
  EXPECT_EQ(drive.read("PRODOOR/USERS").at(400 + 224), 'Y');
}

// A name longer than USERS keeps is known by its first 25 characters, as the door call knows it.
TEST(UsersDeleteTest, LongNameIsKnownByItsFirstTwentyFive) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Alexander Maximilian Smithson", "Alexander Maximilian Smi"});
  EXPECT_EQ(testing::usersNameAt(drive, 2), "ALEXANDER MAXIMILIAN SMIT");
  const Ran ran = deleteNamed(drive, "Alexander Maximilian Smithson-Jones");
  EXPECT_EQ(ran.code, 0) << ran.text;
  EXPECT_EQ(drive.read("PRODOOR/USERS").at(400 + 224), 'Y');
  EXPECT_EQ(drive.read("PRODOOR/USERS").at(800 + 224), 'N');
}

TEST(UsersListTest, WithoutUsersSaysSoAndGivesTwo) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  const Ran ran = list(drive);
  EXPECT_EQ(ran.code, 2);
  EXPECT_EQ(ran.text, "\\PRODOOR\\USERS: cannot be read (file not found)\n");
}

// The mark is PCBoard's: the two security levels 0 and the flag 'Y', each written by itself, and
// not one other byte of USERS changes. The user's entry goes from the index; no record moves.
TEST(UsersDeleteTest, MarksTheRecordAsPcboardDoesAndRemovesItsEntry) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Sid Smith", "Sue Stone"});
  const Bytes users = drive.read("PRODOOR/USERS");
  const auto before = drive.snapshot();

  const Ran ran = deleteNamed(drive, "sid SMITH ");
  EXPECT_EQ(ran.code, 0) << ran.text;
  EXPECT_EQ(ran.text,
            "Record 2, \"SID SMITH\", is marked deleted (security 0, delete flag Y); no record "
            "moved.\n"
            "Its entry is removed from \\PRODOOR\\PCBNDX.S.\n"
            "The record stays in USERS until tandem users pack --all-nodes-offline, run with "
            "every node down.\n");
  Bytes marked = users;
  marked[400 + 107] = 0;
  marked[400 + 191] = 0;
  marked[400 + 224] = 'Y';
  EXPECT_EQ(drive.read("PRODOOR/USERS"), marked);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"),
            testing::indexFile({{1, "SAM SYSOP"}, {3, "SUE STONE"}}));
  auto after = drive.snapshot();
  after.erase("PRODOOR/USERS");
  after.erase("PRODOOR/PCBNDX.S");
  auto untouched = before;
  untouched.erase("PRODOOR/USERS");
  untouched.erase("PRODOOR/PCBNDX.S");
  EXPECT_EQ(after, untouched);

  // Deleting it again finds it marked already; by its number it is finished off, no more.
  DeleteOptions again;
  again.record = 2;
  const Ran twice = deleteBy(drive, again);
  EXPECT_EQ(twice.code, 0) << twice.text;
  EXPECT_NE(twice.text.find("Record 2, \"SID SMITH\", was marked deleted already"),
            std::string::npos);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), marked);
}

// Each refusal writes nothing, says why on one line, and gives 1.
TEST(UsersDeleteTest, RefusesRecordOneAndNamesOfNoneOrOfSeveral) {
  struct Case {
    const char* what;
    DeleteOptions options;
    std::string line;
  };
  const auto named = [](const std::string& name) {
    DeleteOptions options;
    options.name = name;
    return options;
  };
  const auto numbered = [](std::int64_t number) {
    DeleteOptions options;
    options.record = number;
    return options;
  };
  const Case cases[] = {
      {"the sysop by name", named("Sam Sysop"),
       "\\PRODOOR\\USERS: record 1 is the sysop's, which is never deleted; no user was "
       "deleted\n"},
      {"the sysop by number", numbered(1),
       "\\PRODOOR\\USERS: record 1 is the sysop's, which is never deleted; no user was "
       "deleted\n"},
      {"no such user", named("Nobody Here"),
       "\\PRODOOR\\USERS: no user is named \"NOBODY HERE\"; tandem users --find lists the names "
       "that hold a text\n"},
      {"part of a name", named("Ann"),
       "\\PRODOOR\\USERS: no user is named \"ANN\"; tandem users --find lists the names that "
       "hold a text\n"},
      {"a user deleted already", named("Bob Brown"),
       "\\PRODOOR\\USERS: no user is named \"BOB BROWN\"; record 3 of that name is marked "
       "deleted already\n"},
      {"two users of one name", named("Ann Archer"),
       "\\PRODOOR\\USERS: 2 users are named \"ANN ARCHER\", records 2 and 4; delete one of them "
       "with --record N\n"},
      {"no such record", numbered(9),
       "\\PRODOOR\\USERS: there is no record 9; it holds 4 records\n"},
  };
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Ann Archer", "Bob Brown"});
  ASSERT_EQ(deleteNamed(drive, "Bob Brown").code, 0);
  // A second record of one name, as another program may have added it.
  Bytes users = drive.read("PRODOOR/USERS");
  users.insert(users.end(), users.begin() + 400, users.begin() + 800);
  drive.write("PRODOOR/USERS", users);
  const auto before = drive.snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran ran = deleteBy(drive, c.options);
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.text, c.line);
    EXPECT_EQ(drive.snapshot(), before);
  }
}

// ProDoor on a node whose PCBOARD.SYS names the user writes the whole record back when it ends:
// the delete waits for that node to be down, unless forced.
TEST(UsersDeleteTest, UserThatANodeNamesIsDeletedOnlyWhenForced) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Ann Archer", "Bob Brown"});
  drive.makeDirectory("NODE2");
  drive.write("NODE2/PCBOARD.SYS", drive.read("PRODOOR/PCBOARD.SYS"));
  // Ann calls again on node 2 and is online there.
  testing::TestMachine machine(drive);
  ExitInfo ann = testing::sampleCaller();
  ann.UserName = "Ann Archer";
  ann.UserCity = "Ann Town";
  ann.TimesCalled = 10;
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(ann));
  ASSERT_EQ(::setenv("TANDEM_PCBOARD_SYS", "\\NODE2\\PCBOARD.SYS", 1), 0);
  handoff::Handoff call(machine.machine());
  const int called = machine.run([&] { call.run(); });
  ::unsetenv("TANDEM_PCBOARD_SYS");
  ASSERT_EQ(called, 0) << machine.text();
  const auto before = drive.snapshot();

  const std::string line =
      "\\NODE2\\PCBOARD.SYS: names record 2, \"ANN ARCHER\": the user may be online on that "
      "node, and ProDoor writes the whole record back when it ends\n";
  const Ran refused = deleteNamed(drive, "Ann Archer");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.text, line +
                              "no user was deleted: delete when that node is down, or give "
                              "--force to delete all the same\n");
  EXPECT_EQ(drive.snapshot(), before);
  // Another user of the board is deleted as ever.
  EXPECT_EQ(deleteNamed(drive, "Bob Brown").code, 0);

  const Ran forced = deleteNamed(drive, "Ann Archer", true);
  EXPECT_EQ(forced.code, 0) << forced.text;
  EXPECT_TRUE(forced.text.starts_with(line + "Deleted all the same (--force)")) << forced.text;
  EXPECT_EQ(drive.read("PRODOOR/USERS").at(400 + 224), 'Y');

  // A folder where PCBOARD.SYS should be cannot be read, so it may name anyone.
  drive.remove("NODE2/PCBOARD.SYS");
  drive.makeDirectory("NODE2/PCBOARD.SYS");
  drive.write("NODE2/PCBOARD.DAT", testing::setupFiles(2).pcboardDat);
  doorCall(drive, "Cy Young");
  drive.write("PRODOOR/PCBOARD.SYS", loggedOff());
  const Ran unreadable = deleteNamed(drive, "Cy Young");
  EXPECT_EQ(unreadable.code, 1);
  EXPECT_TRUE(unreadable.text.starts_with(
      "\\NODE2\\PCBOARD.SYS: cannot be read (a folder), so it may name record 4, \"CY YOUNG\"\n"))
      << unreadable.text;
}

// The delete is stopped at every file call in turn, failing with each error a drive gives or
// killed there. The record is unchanged or flagged, never a live user with its levels at 0; its
// entry goes only once it is flagged; and the next delete of the user, by name, finishes the
// work, as the one after it by number finds it done.
class UsersDeleteStopTest : public ::testing::TestWithParam<testing::SweptFault> {};

TEST_P(UsersDeleteStopTest, StoppedAtAnyCallLeavesTheUserLiveOrFlagged) {
  const bool kill = GetParam().kill();
  TempDrive board;
  callIn(board, {"Sam Sysop", "Sid Smith", "Sue Stone"});
  const auto before = board.snapshot();
  const Bytes users = board.read("PRODOOR/USERS");
  const Bytes index = board.read("PRODOOR/PCBNDX.S");
  Bytes marked = users;
  marked[400 + 107] = 0;
  marked[400 + 191] = 0;
  marked[400 + 224] = 'Y';
  const Bytes without = testing::indexFile({{1, "SAM SYSOP"}, {3, "SUE STONE"}});
  DeleteOptions options;
  options.record = 2;
  const auto deleting = [&](testing::TestMachine& m) {
    return deleteUser(m.files, m.console, options);
  };
  std::size_t calls = 0;
  {
    TempDrive drive;
    restore(drive, before);
    testing::TestMachine machine(drive);
    ASSERT_EQ(machine.run([&] { (void)deleting(machine); }), 0);
    calls = machine.files.calls().size();
  }
  for (std::size_t stop = 0; stop < calls; ++stop) {
    SCOPED_TRACE("call " + std::to_string(stop));
    TempDrive drive;
    restore(drive, before);
    {
      testing::TestMachine machine(drive);
      if (kill) {
        machine.files.killAtCall(stop);
        EXPECT_THROW(machine.run([&] { (void)deleting(machine); }),
                     testing::FaultyFileSystem::Killed);
      } else {
        machine.files.failCall(stop, GetParam().error);
        (void)machine.run([&] { (void)deleting(machine); });
      }
    }
    const Bytes now = drive.read("PRODOOR/USERS");
    ASSERT_EQ(now.size(), users.size());
    for (std::size_t at = 0; at < now.size(); ++at) {
      if (at != 400 + 107 && at != 400 + 191 && at != 400 + 224) {
        ASSERT_EQ(now[at], users[at]) << "byte " << at;
      }
    }
    if (now[400 + 224] != 'Y') {
      EXPECT_EQ(now, users);
    }
    const Bytes entries = drive.read("PRODOOR/PCBNDX.S");
    EXPECT_TRUE(entries == index || (entries == without && now[400 + 224] == 'Y'));
    const Ran byName = deleteNamed(drive, "Sid Smith");
    EXPECT_EQ(byName.code, entries == without ? 1 : 0) << byName.text;
    EXPECT_EQ(deleteBy(drive, options).code, 0);
    EXPECT_EQ(drive.read("PRODOOR/USERS"), marked);
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), without);
    EXPECT_FALSE(drive.exists("PRODOOR/NEWNDX.S"));
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, UsersDeleteStopTest,
                         ::testing::ValuesIn(testing::sweptFaultsAndWriteFault()),
                         [](const auto& param) { return std::string(param.param.name); });

// What a node's PCBOARD.SYS holds decides whether it names the user: a logged-off record, a blank
// name or a file too short names nobody, and one that cannot be read may name anyone.
TEST(UsersDeleteTest, NodeFileNamesTheUserOnlyByARecordProdoorStartsOn) {
  struct Case {
    const char* what;
    std::function<Bytes()> file;  // \NODE2\PCBOARD.SYS
    std::function<void(testing::FaultyFileSystem&)> fault;
    bool refused;
  };
  const auto naming = [](std::uint16_t number, const std::string& name) {
    PcbSys record;
    record.RecordNumber = number;
    record.FullName = name;
    RecordBytes<PcbSysRecordSize> bytes{};
    encodePcbSys(record, bytes);
    return Bytes(bytes.begin(), bytes.end());
  };
  const std::string path = "\\NODE2\\PCBOARD.SYS";
  const Case cases[] = {
      {"names the record", [&] { return naming(2, "ANN ARCHER"); }, {}, true},
      {"names it under another name", [&] { return naming(2, "SOMEONE"); }, {}, true},
      {"names another record", [&] { return naming(3, "BOB BROWN"); }, {}, false},
      {"logged off", [] { return loggedOff(); }, {}, false},
      {"a blank name", [&] { return naming(2, ""); }, {}, false},
      {"a name of NULs",
       [&] {
         Bytes bytes = naming(2, "");
         std::fill(bytes.begin() + 84, bytes.begin() + 84 + 25, 0);
         return bytes;
       },
       {},
       false},
      {"the number -1", [&] { return naming(0x312D, "ANN ARCHER"); }, {}, false},
      {"the number spaces", [&] { return naming(0x2020, "ANN ARCHER"); }, {}, false},
      {"too short for a record",
       [&] {
         Bytes bytes = naming(2, "ANN ARCHER");
         bytes.resize(127);
         return bytes;
       },
       {},
       false},
      {"not to be read", [&] { return naming(2, "ANN ARCHER"); },
       [&](testing::FaultyFileSystem& f) { f.failOn(Op::Open, path, dos::DosError::AccessDenied); },
       true},
      {"gone when it is read", [&] { return naming(2, "ANN ARCHER"); },
       [&](testing::FaultyFileSystem& f) { f.failOn(Op::Open, path, dos::DosError::FileNotFound); },
       false},
  };
  TempDrive board;
  callIn(board, {"Sam Sysop", "Ann Archer", "Bob Brown"});
  const auto before = board.snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    restore(drive, before);
    drive.makeDirectory("NODE2");
    drive.write("NODE2/PCBOARD.SYS", c.file());
    DeleteOptions options;
    options.name = "Ann Archer";
    const Ran ran = runTool(
        drive, [&](testing::TestMachine& m) { return deleteUser(m.files, m.console, options); },
        [&](testing::TestMachine& m) {
          if (c.fault) {
            c.fault(m.files);
          }
        });
    EXPECT_EQ(ran.code, c.refused ? 1 : 0) << ran.text;
    EXPECT_EQ(drive.read("PRODOOR/USERS").at(400 + 224), c.refused ? 'N' : 'Y');
  }
}

// Without a USERS to write, delete and pack write nothing, not even the file the board lock could
// have made.
TEST(UsersDeleteTest, WithoutAUsersToWriteNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const TempDrive&)> layOut;
    std::string line;  // the end of the one line said
  };
  const Case cases[] = {
      {"no USERS", [](const TempDrive& d) { d.remove("PRODOOR/USERS"); },
       "\\PRODOOR\\USERS: cannot be read (file not found); "},
      {"a read-only USERS", [](const TempDrive& d) { d.setReadOnly("PRODOOR/USERS"); },
       "\\PRODOOR\\USERS: cannot be opened for writing (access denied); "},
  };
  for (const Case& c : cases) {
    for (const bool packs : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (packs ? ", pack" : ", delete"));
      TempDrive drive;
      callIn(drive, {"Sam Sysop", "Ann Archer", "Bob Brown"});
      ASSERT_EQ(deleteNamed(drive, "Bob Brown").code, 0);
      c.layOut(drive);
      const auto before = drive.snapshot();
      const Ran ran = packs ? runTool(drive, packing()) : deleteNamed(drive, "Ann Archer");
      EXPECT_EQ(ran.code, 2);
      EXPECT_EQ(ran.text, c.line + (packs ? "nothing was packed" : "no user was deleted") +
                              std::string("\n"));
      EXPECT_EQ(drive.snapshot(), before);
    }
  }
}

// The order of work on a board made by HANDOFF: a deleted user who calls again is a new
// caller with a new record, the old one stays marked, and the board checks clean.
TEST(UsersDeleteTest, DeletedUserCallingAgainGetsANewRecord) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Ann Archer", "Bob Brown"});
  ASSERT_EQ(deleteNamed(drive, "Ann Archer").code, 0);
  const Bytes marked = drive.read("PRODOOR/USERS");
  callIn(drive, {"Ann Archer"});

  const Bytes users = drive.read("PRODOOR/USERS");
  ASSERT_EQ(recordsOf(users), 4u);
  EXPECT_TRUE(std::equal(marked.begin(), marked.end(), users.begin()));
  EXPECT_EQ(testing::usersNameAt(users, 4), testing::usersNameAt(users, 2));
  EXPECT_EQ(users.at(3 * 400 + 224), 'N');
  EXPECT_EQ(users.at(3 * 400 + 107), 20);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.A"), testing::indexFile({{4, "ANN ARCHER"}}));
  // A third call finds the new record through the index.
  doorCall(drive, "Ann Archer");
  EXPECT_EQ(recordsOf(drive.read("PRODOOR/USERS")), 4u);
  const Bytes sys = drive.read("PRODOOR/PCBOARD.SYS");
  ASSERT_EQ(sys.size(), PcbSysRecordSize);
  EXPECT_EQ(decodePcbSys(std::span<const std::uint8_t, PcbSysRecordSize>(sys.data(), sys.size()))
                .RecordNumber,
            4);

  dos::HostFileSystem files = drive.fileSystem();
  const CheckOutcome outcome = checkBoard(files);
  EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
}

// The pack gives the USERS and index that HANDOFF makes when only the remaining users call, in
// the same order, record 1 in place, and keeps the old USERS beside them.
TEST(UsersPackTest, GivesTheFilesHandoffMakesForTheUsersLeft) {
  const PackedBoards& boards = packedBoards();
  TempDrive drive;
  restore(drive, boards.before);
  const Bytes old = drive.read("PRODOOR/USERS");

  const Ran ran = runTool(drive, packing());
  EXPECT_EQ(ran.code, 0) << ran.text;
  EXPECT_EQ(ran.text,
            "Packed \\PRODOOR\\USERS: 5 deleted records removed, 5 records now (10 before); "
            "record 1 stays in place.\n"
            "Rebuilt \\PRODOOR\\PCBNDX.A to PCBNDX.Z for the new USERS: 5 entries.\n"
            "The old USERS is kept as \\PRODOOR\\USERS.BAK.\n");
  EXPECT_EQ(usersAndIndex(drive), boards.expected);
  EXPECT_EQ(drive.read("PRODOOR/USERS.BAK"), old);
  const std::vector<std::string> left = drive.list("PRODOOR");
  EXPECT_EQ(left.size(), PackedFiles);

  // Door calls go on on the packed board as on the fresh one.
  TempDrive fresh;
  callIn(fresh, remaining());
  callIn(drive, {"Cy Young", "Bob Brown"});
  callIn(fresh, {"Cy Young", "Bob Brown"});
  EXPECT_EQ(usersAndIndex(drive), usersAndIndex(fresh));

  // Nothing is left to pack, and nothing is written.
  const auto packed = drive.snapshot();
  const Ran again = runTool(drive, packing());
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.text,
            "No record of \\PRODOOR\\USERS but record 1 is marked deleted: nothing to pack (6 "
            "records).\n");
  EXPECT_EQ(drive.snapshot(), packed);
}

TEST(UsersPackTest, RecordOneStaysMarkedOrNotAndATornTailGoes) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Ann Archer", "Bob Brown"});
  ASSERT_EQ(deleteNamed(drive, "Ann Archer").code, 0);
  Bytes users = drive.read("PRODOOR/USERS");
  users[224] = 'Y';  // marked by another program
  const Bytes third(users.begin() + 800, users.end());
  users.resize(users.size() + 33, 'x');
  drive.write("PRODOOR/USERS", users);

  const Ran ran = runTool(drive, packing());
  EXPECT_EQ(ran.code, 0) << ran.text;
  EXPECT_EQ(ran.text,
            "Packed \\PRODOOR\\USERS: 1 deleted record removed, 2 records now (3 before); record 1 "
            "stays in place, marked deleted as it is.\n"
            "The torn last record (33 bytes) is left out; the backup keeps it.\n"
            "Rebuilt \\PRODOOR\\PCBNDX.A to PCBNDX.Z for the new USERS: 1 entry.\n"
            "The old USERS is kept as \\PRODOOR\\USERS.BAK.\n");
  Bytes expected(users.begin(), users.begin() + 400);
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(drive.read("PRODOOR/USERS"), expected);
  EXPECT_EQ(drive.read("PRODOOR/USERS.BAK"), users);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.B"), testing::indexFile({{2, "BOB BROWN"}}));
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), Bytes{});
}

// The who-is-online file in ProDoor 3.4x's layout with node 2 in the state given, node 1 down.
Bytes usernetWith(char status) {
  Usernet file;
  file.Nodes.resize(10);
  for (UsernetNode& node : file.Nodes) {
    node.Status = UsernetDown;
  }
  file.Attention.assign(10, false);
  file.Up.assign(10, false);
  file.Nodes[1].Status = status;
  file.Nodes[1].Name = "SAM SYSOP";
  file.Nodes[1].City = "SAM TOWN";
  return encodeUsernet(file);
}

// Node 2's PCBOARD.DAT as SEEDCONF writes it, but for its file line 41, which names usernet.
void writeNodeNaming(const TempDrive& drive, const std::string& usernet) {
  drive.makeDirectory("NODE2");
  std::string dat = testing::textOf(testing::setupFiles(2).pcboardDat);
  std::size_t at = 0;
  for (int line = 1; line < 41; ++line) {
    at = dat.find("\r\n", at) + 2;
  }
  dat.replace(at, dat.find("\r\n", at) - at, usernet);
  drive.write("NODE2/PCBOARD.DAT", dat);
}

// Without its option, and while any who-is-online file shows a caller or cannot be read, the pack
// writes nothing at all.
TEST(UsersPackTest, RefusesWithoutItsOptionAndWhileANodeShowsACaller) {
  struct Case {
    const char* what;
    std::function<void(const TempDrive&)> layOut;
    PackOptions options;
    int code;
    std::string text;
    std::function<void(testing::FaultyFileSystem&)> fault = {};
  };
  const std::string refused =
      "nothing was packed: the who-is-online file must show no caller on any node. Once a node "
      "is down, mark it so (tandem nodes --clear N).\n";
  const Case cases[] = {
      {"without --all-nodes-offline",
       {},
       PackOptions{},
       2,
       "tandem users pack: runs only with --all-nodes-offline. The pack renumbers the users, and "
       "a ProDoor session still running would write its caller back at the old number, over "
       "another user; no file can prove that none runs. Bring every node down, then give "
       "--all-nodes-offline.\n"},
      {"USERNET.XXX shows a caller in a door",
       [](const TempDrive& d) { d.write("PRODOOR/USERNET.XXX", usernetWith(UsernetInDoor)); },
       offline(), 1, "\\PRODOOR\\USERNET.XXX: node 2 shows \"SAM SYSOP\" (in a door)\n" + refused},
      {"USERNET.XXX shows a caller available, even with --force",
       [](const TempDrive& d) { d.write("PRODOOR/USERNET.XXX", usernetWith(UsernetAvailable)); },
       offline(true), 1,
       "\\PRODOOR\\USERNET.XXX: node 2 shows \"SAM SYSOP\" (available)\n" + refused},
      {"USERNET.DAT of ProDoor 3.1 shows a caller",
       [](const TempDrive& d) {
         UsernetNode node;
         node.Status = UsernetTransfer;
         node.Name = "ANN ARCHER";
         Bytes file = encodeUsernetNode(UsernetLayout::Prodoor31, UsernetNode{});
         const Bytes second = encodeUsernetNode(UsernetLayout::Prodoor31, node);
         file.insert(file.end(), second.begin(), second.end());
         d.write("PRODOOR/USERNET.DAT", file);
       },
       offline(), 1,
       "\\PRODOOR\\USERNET.DAT: node 2 shows \"ANN ARCHER\" (in a transfer)\n" + refused},
      {"USERNET.XXX that cannot be looked at",
       [](const TempDrive& d) { d.write("PRODOOR/USERNET.XXX", usernetWith(UsernetNoCaller)); },
       offline(), 1, "\\PRODOOR\\USERNET.XXX: cannot be read (drive not ready)\n" + refused,
       [](testing::FaultyFileSystem& f) {
         f.failOn(Op::FileInfo, "\\PRODOOR\\USERNET.XXX", dos::DosError::DriveNotReady);
       }},
      {"USERNET.XXX that cannot be read",
       [](const TempDrive& d) { d.write("PRODOOR/USERNET.XXX", usernetWith(UsernetNoCaller)); },
       offline(), 1, "\\PRODOOR\\USERNET.XXX: cannot be read (access denied)\n" + refused,
       [](testing::FaultyFileSystem& f) {
         f.failOn(Op::Open, "\\PRODOOR\\USERNET.XXX", dos::DosError::AccessDenied);
       }},
      {"USERNET.XXX a folder", [](const TempDrive& d) { d.makeDirectory("PRODOOR/USERNET.XXX"); },
       offline(), 1, "\\PRODOOR\\USERNET.XXX: cannot be read (a folder)\n" + refused},
      {"USERNET.DAT of neither layout",
       [](const TempDrive& d) { d.write("PRODOOR/USERNET.DAT", Bytes(7, 1)); }, offline(), 1,
       "\\PRODOOR\\USERNET.DAT: neither PCBoard 14.5's layout (a header of 6 bytes naming 104-byte "
       "records, and the records it names) nor ProDoor 3.1's (whole 53-byte records): 7 bytes\n" +
           refused},
      {"the file line 41 of a node's PCBOARD.DAT names",
       [](const TempDrive& d) {
         d.makeDirectory("NET");
         writeNodeNaming(d, "C:\\NET\\USERNET.DAT");
         d.write("NET/USERNET.XXX", usernetWith(UsernetEnteringMessage));
       },
       offline(), 1,
       "\\NET\\USERNET.XXX: node 2 shows \"SAM SYSOP\" (entering a message)\n" + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    restore(drive, packedBoards().before);
    if (c.layOut) {
      c.layOut(drive);
    }
    const auto before = drive.snapshot();
    const Ran ran = runTool(drive, packing(c.options), [&](testing::TestMachine& m) {
      if (c.fault) {
        c.fault(m.files);
      }
    });
    EXPECT_EQ(ran.code, c.code);
    EXPECT_EQ(ran.text, c.text);
    EXPECT_EQ(drive.snapshot(), before);
  }
  // A USERNET.XXX gone when it is read is not there: the USERNET.DAT beside it is read instead.
  {
    TempDrive drive;
    restore(drive, packedBoards().before);
    drive.write("PRODOOR/USERNET.XXX", usernetWith(UsernetNoCaller));
    drive.write("PRODOOR/USERNET.DAT", usernetWith(UsernetInDoor));
    const Ran ran = runTool(drive, packing(), [](testing::TestMachine& m) {
      m.files.failOn(Op::Open, "\\PRODOOR\\USERNET.XXX", dos::DosError::FileNotFound);
    });
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.text,
              "\\PRODOOR\\USERNET.DAT: node 2 shows \"SAM SYSOP\" (in a door)\n" + refused);
  }
  // Nodes that show no caller, or are down, let the pack run; so does a file line 41 that names
  // no file, a folder that is not there or the root, whatever stands there.
  const std::vector<std::pair<const char*, std::function<void(const TempDrive&)>>> free = {
      {"no caller",
       [](const TempDrive& d) {
         d.write("PRODOOR/USERNET.XXX", usernetWith(UsernetNoCaller));
         d.write("PRODOOR/USERNET.DAT", Bytes{});
       }},
      {"down",
       [](const TempDrive& d) { d.write("PRODOOR/USERNET.XXX", usernetWith(UsernetDown)); }},
      {"line 41 empty",
       [](const TempDrive& d) {
         writeNodeNaming(d, "");
         d.write("USERNET.XXX", usernetWith(UsernetInDoor));
       }},
      {"line 41 the root",
       [](const TempDrive& d) {
         writeNodeNaming(d, "C:\\");
         d.write("USERNET.XXX", usernetWith(UsernetInDoor));
       }},
      {"line 41 in a folder not there",
       [](const TempDrive& d) { writeNodeNaming(d, "\\NOWHERE\\USERNET.DAT"); }},
  };
  for (const auto& [what, layOut] : free) {
    SCOPED_TRACE(what);
    TempDrive drive;
    restore(drive, packedBoards().before);
    layOut(drive);
    const Ran ran = runTool(drive, packing());
    EXPECT_EQ(ran.code, 0) << ran.text;
    EXPECT_EQ(usersAndIndex(drive), packedBoards().expected);
  }
}

// A node whose PCBOARD.SYS names a user that the pack would renumber may still have ProDoor
// running; the pack waits for it unless forced. One that names a record that stays is no matter.
TEST(UsersPackTest, RecordThatANodeNamesIsRenumberedOnlyWhenForced) {
  TempDrive drive;
  restore(drive, packedBoards().before);
  // Al Able, record 6, becomes record 3.
  PcbSys online;
  online.FullName = "AL ABLE";
  online.RecordNumber = 6;
  RecordBytes<PcbSysRecordSize> record{};
  encodePcbSys(online, record);
  drive.write("PRODOOR/PCBOARD.SYS", Bytes(record.begin(), record.end()));
  const auto before = drive.snapshot();
  const Ran refused = runTool(drive, packing());
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.text,
            "\\PRODOOR\\PCBOARD.SYS: names record 6, \"AL ABLE\", which the pack renumbers: a "
            "ProDoor session there would write its caller back over another user\n"
            "nothing was packed: pack when that node is down (its next door call writes "
            "PCBOARD.SYS afresh), or give --force to pack all the same\n");
  EXPECT_EQ(drive.snapshot(), before);
  const Ran forced = runTool(drive, packing(offline(true)));
  EXPECT_EQ(forced.code, 0) << forced.text;
  EXPECT_EQ(usersAndIndex(drive), packedBoards().expected);

  // Record 2, in place before the first deleted one, stays where it is.
  TempDrive other;
  restore(other, packedBoards().before);
  online.FullName = "ANN ARCHER";
  online.RecordNumber = 2;
  encodePcbSys(online, record);
  other.write("PRODOOR/PCBOARD.SYS", Bytes(record.begin(), record.end()));
  EXPECT_EQ(runTool(other, packing()).code, 0);
  EXPECT_EQ(usersAndIndex(other), packedBoards().expected);
}

// The refusal says what the pack would do to the record a node names: each record's own fate,
// never its neighbour's, up to the last record of USERS.
TEST(UsersPackTest, RefusalSaysWhetherTheNamedRecordIsRemovedOrRenumbered) {
  struct Case {
    std::int64_t number;
    const char* name;
    const char* fate;
  };
  const Case cases[] = {
      {5, "1ST CALLER", "removes"},   // deleted, before a record that stays
      {8, "SUE STONE", "renumbers"},  // stays, before a deleted one
      {10, "ZED ZANE", "removes"},    // deleted, the last record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    restore(drive, packedBoards().before);
    PcbSys online;
    online.FullName = c.name;
    online.RecordNumber = c.number;
    RecordBytes<PcbSysRecordSize> record{};
    encodePcbSys(online, record);
    drive.write("PRODOOR/PCBOARD.SYS", Bytes(record.begin(), record.end()));
    const Ran refused = runTool(drive, packing());
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.text.substr(0, refused.text.find('\n')),
              "\\PRODOOR\\PCBOARD.SYS: names record " + std::to_string(c.number) + ", \"" + c.name +
                  "\", which the pack " + c.fate +
                  ": a ProDoor session there would write its caller back over another user");
  }
}

// A file the pack could not replace is named before anything is written; the run ends with the
// report of the refusal and leaves the drive as it was.
TEST(UsersPackTest, FileThatCannotBeReplacedIsNamedFirst) {
  struct Case {
    const char* what;
    std::function<void(const TempDrive&)> spoil;
    std::string line;
  };
  const Case cases[] = {
      {"a read-only PCBNDX.Q",
       [](const TempDrive& d) {
         d.write("PRODOOR/PCBNDX.Q", Bytes{});
         d.setReadOnly("PRODOOR/PCBNDX.Q");
       },
       "\\PRODOOR\\PCBNDX.Q: cannot be replaced (access denied); nothing was packed\n"},
      {"a read-only USERS.BAK",
       [](const TempDrive& d) {
         d.write("PRODOOR/USERS.BAK", Bytes{1});
         d.setReadOnly("PRODOOR/USERS.BAK");
       },
       "\\PRODOOR\\USERS.BAK: cannot be replaced (access denied); nothing was packed\n"},
      {"a folder as a leftover NEWNDX.C",
       [](const TempDrive& d) { d.makeDirectory("PRODOOR/NEWNDX.C"); },
       "\\PRODOOR\\NEWNDX.C: cannot be removed (access denied); nothing was packed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    restore(drive, packedBoards().before);
    c.spoil(drive);
    const auto before = drive.snapshot();
    const Ran ran = runTool(drive, packing());
    EXPECT_EQ(ran.code, 5);
    EXPECT_TRUE(std::regex_match(
        ran.text, std::regex(std::regex_replace(c.line, std::regex("[\\\\().]"), "\\$&") +
                             "Runtime error 5 at [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << ran.text;
    EXPECT_EQ(drive.snapshot(), before);
  }
}

// A USERS renamed over the one the pack locked (a restored backup) is not the one its files were
// made from: the run ends with the report of the lock violation, the index as it was.
TEST(UsersPackTest, UsersReplacedMeanwhileEndsThePackWithTheIndexAsItWas) {
  TempDrive drive;
  restore(drive, packedBoards().before);
  const auto index = usersAndIndex(drive);
  const Bytes restored = testing::usersFile({"SAM SYSOP", "SOMEONE ELSE"});
  const Ran ran = runTool(drive, packing(), [&](testing::TestMachine& m) {
    m.files.beforeCall([&, done = false](const testing::FaultyFileSystem::Call& call) mutable {
      if (!done && call.op == Op::Rename && call.path == "\\PRODOOR\\PCBNDX.A") {
        done = true;
        drive.write("PRODOOR/RESTORED", restored);
        std::filesystem::rename(drive.path("PRODOOR/RESTORED"), drive.path("PRODOOR/USERS"));
      }
    });
  });
  EXPECT_EQ(ran.code, 33);
  EXPECT_TRUE(testing::endsWithReport(ran.text, 33)) << ran.text;
  auto now = usersAndIndex(drive);
  EXPECT_EQ(now.at("USERS"), restored);
  now["USERS"] = index.at("USERS");
  EXPECT_EQ(now, index);
  EXPECT_FALSE(drive.exists("PRODOOR/USERS.BAK"));
  EXPECT_EQ(drive.list("PRODOOR").size(), PackedFiles - 1);
}

// The first and the last letter of the index, each with a user kept and one deleted: every letter
// gets the entries HANDOFF gives it, PCBNDX.Z as much as PCBNDX.A.
TEST(UsersPackTest, FirstAndLastLettersGetTheirEntries) {
  TempDrive drive;
  callIn(drive, {"Sam Sysop", "Zoe Zed", "Al Abel", "Zak Zorn", "Ann Ames"});
  for (const std::string name : {"Zoe Zed", "Al Abel"}) {
    const Ran deleted = deleteNamed(drive, name);
    ASSERT_EQ(deleted.code, 0) << deleted.text;
  }
  TempDrive fresh;
  callIn(fresh, {"Sam Sysop", "Zak Zorn", "Ann Ames"});
  const Ran ran = runTool(drive, packing());
  EXPECT_EQ(ran.code, 0) << ran.text;
  EXPECT_EQ(usersAndIndex(drive), usersAndIndex(fresh));
  EXPECT_FALSE(drive.read("PRODOOR/PCBNDX.Z").empty());
}

// Where the drive gives a file no second name, the old USERS is copied to be the backup.
void refuseLinks(testing::TestMachine& machine) {
  machine.files.failOn(Op::Link, std::string(UsersPath), dos::DosError::AccessDenied);
}

// USERS is read once for its names and delete marks and again for the records it copies: one that
// another program changed in between is not the one the new numbers and index were made from, and
// the pack ends before any file is renamed, whether the change meets the new USERS or the copy
// that becomes the backup.
TEST(UsersPackTest, UsersChangedBetweenItsReadingsEndsThePackWithTheBoardAsItWas) {
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;
  };
  const std::vector<Case> cases = {
      {"a kept user renamed", [](Bytes& users) { users[400] = 'Z'; }},
      {"a kept user marked deleted", [](Bytes& users) { users[400 + 224] = 'Y'; }},
      {"a deleted user live again", [](Bytes& users) { users[2 * 400 + 224] = 'N'; }},
      {"cut short by a byte", [](Bytes& users) { users.pop_back(); }},
      {"grown by a record", [](Bytes& users) { users.resize(users.size() + 400, ' '); }},
  };
  const PackedBoards& boards = packedBoards();
  ASSERT_EQ(boards.before.at("PRODOOR/USERS")[2 * 400 + 224], 'Y');
  for (const bool copied : {false, true}) {
    const std::string made = copied ? "\\PRODOOR\\USERSBAK.NEW" : "\\PRODOOR\\USERS.NEW";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (copied ? ", backup copied" : ", backup linked"));
      TempDrive drive;
      restore(drive, boards.before);
      Bytes changed = boards.before.at("PRODOOR/USERS");
      c.change(changed);
      const Ran ran = runTool(drive, packing(), [&](testing::TestMachine& m) {
        if (copied) {
          refuseLinks(m);
        }
        m.files.beforeCall([&, done = false](const testing::FaultyFileSystem::Call& call) mutable {
          if (!done && call.op == Op::CreateNew && call.path == made) {
            done = true;
            // Written in place: the pack's open USERS sees the change.
            std::filesystem::resize_file(drive.path("PRODOOR/USERS"), changed.size());
            std::fstream file(drive.path("PRODOOR/USERS"),
                              std::ios::in | std::ios::out | std::ios::binary);
            file.write(reinterpret_cast<const char*>(changed.data()),
                       static_cast<std::streamsize>(changed.size()));
          }
        });
      });
      EXPECT_EQ(ran.code, 161);
      EXPECT_NE(ran.text.find("\\PRODOOR\\USERS: cannot be read again as it was read"),
                std::string::npos)
          << ran.text;
      EXPECT_TRUE(testing::endsWithReport(ran.text, 161)) << ran.text;
      auto expected = boards.before;
      expected["PRODOOR/USERS"] = changed;
      EXPECT_EQ(drive.snapshot(), expected);
    }
  }
}

// The backup of the old USERS as a second name of it, or, on a drive without those, as a copy.
class UsersPackFaultTest : public ::testing::TestWithParam<bool> {};

// Every byte the pack writes, in turn, is where the disk fills: the run ends with the report of
// the full disk, and USERS and the index are as they were, with no new file left behind.
TEST_P(UsersPackFaultTest, DiskFullAtAnyByteLeavesTheOldBoardWhole) {
  const bool copied = GetParam();
  const auto prepare = [copied](testing::TestMachine& m) {
    if (copied) {
      refuseLinks(m);
    }
  };
  const PackedBoards& boards = packedBoards();
  // The files the pack writes, and how many bytes each gets.
  std::map<std::string, std::int64_t> written;
  {
    TempDrive drive;
    restore(drive, boards.before);
    testing::TestMachine machine(drive);
    prepare(machine);
    ASSERT_EQ(machine.run([&] { (void)packUsers(machine.files, machine.console, offline()); }), 0);
    for (const auto& call : machine.files.calls()) {
      if (call.op == Op::CreateNew) {
        written[call.path] = 0;
      }
    }
    for (auto& [path, size] : written) {
      const std::string name = path.substr(path.rfind('\\') + 1);
      const std::string placed = name == "USERS.NEW"           ? "USERS"
                                 : name == "USERSBAK.NEW"      ? "USERS.BAK"
                                 : name.starts_with("NEWNDX.") ? "PCBNDX." + name.substr(7)
                                                               : name;
      size = static_cast<std::int64_t>(drive.read("PRODOOR/" + placed).size());
    }
  }
  ASSERT_EQ(written.size(), copied ? 28u : 27u);
  std::size_t runs = 0;
  for (const auto& [file, size] : written) {
    const std::string path = file;  // a lambda takes no structured binding in C++20
    // Every byte of the small index files; every 37th of the USERS files, and their last.
    std::vector<std::int64_t> bytes;
    for (std::int64_t byte = 0; byte<size; byte += size> 1000 ? 37 : 1) {
      bytes.push_back(byte);
    }
    if (size > 0) {
      bytes.push_back(size - 1);
    }
    for (const std::int64_t byte : bytes) {
      SCOPED_TRACE(path + " byte " + std::to_string(byte));
      TempDrive drive;
      restore(drive, boards.before);
      const Ran ran = runTool(drive, packing(), [&](testing::TestMachine& m) {
        prepare(m);
        m.files.failAtByte(Op::Write, path, byte, dos::DosError::DiskWriteError);
      });
      ++runs;
      EXPECT_EQ(ran.code, 101);
      EXPECT_TRUE(testing::endsWithReport(ran.text, 101)) << ran.text;
      EXPECT_EQ(drive.snapshot(), boards.before);
      if (::testing::Test::HasFailure()) {
        return;
      }
    }
  }
  EXPECT_GT(runs, 150u);
}

INSTANTIATE_TEST_SUITE_P(Backups, UsersPackFaultTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Copied" : "Linked"; });

// The pack is stopped at every file call in turn: the call fails as a dying disk would, or the run
// is killed there. USERS is always the old file or the new one, whole. A run that failed leaves the
// board it found or the packed one, never USERS of one with the index of the other; after a kill
// the next pack finishes the work. Either way the next pack leaves the board packed.
struct Stop {
  testing::SweptFault fault;  // the kill, or the error the call fails with
  bool copied;                // the backup, as on a drive that gives no file a second name
};

void PrintTo(const Stop& stop, std::ostream* out) {
  *out << stop.fault.name << (stop.copied ? ", backup copied" : "");
}

std::vector<Stop> stops() {
  std::vector<Stop> all;
  for (const testing::SweptFault& fault : testing::sweptFaultsAndWriteFault()) {
    for (const bool copied : {false, true}) {
      all.push_back(Stop{fault, copied});
    }
  }
  return all;
}

class UsersPackStopTest : public ::testing::TestWithParam<Stop> {};

TEST_P(UsersPackStopTest, StoppedAtAnyCallLeavesOneWholeBoard) {
  const bool kill = GetParam().fault.kill();
  const bool copied = GetParam().copied;
  const PackedBoards& boards = packedBoards();
  std::map<std::string, Bytes> oldBoard;
  {
    TempDrive drive;
    restore(drive, boards.before);
    oldBoard = usersAndIndex(drive);
  }
  std::size_t calls = 0;
  {
    TempDrive drive;
    restore(drive, boards.before);
    testing::TestMachine machine(drive);
    if (copied) {
      refuseLinks(machine);
    }
    ASSERT_EQ(machine.run([&] { (void)packUsers(machine.files, machine.console, offline()); }), 0);
    calls = machine.files.calls().size();
  }
  ASSERT_GT(calls, 26u * 5);
  for (std::size_t stop = 0; stop < calls; ++stop) {
    SCOPED_TRACE("call " + std::to_string(stop));
    TempDrive drive;
    restore(drive, boards.before);
    int code = -1;
    {
      testing::TestMachine machine(drive);
      if (copied) {
        refuseLinks(machine);
      }
      if (kill) {
        machine.files.killAtCall(stop);
        EXPECT_THROW(
            machine.run([&] { code = packUsers(machine.files, machine.console, offline()); }),
            testing::FaultyFileSystem::Killed);
      } else {
        machine.files.failCall(stop, GetParam().fault.error);
        int result = 0;
        const int ended =
            machine.run([&] { result = packUsers(machine.files, machine.console, offline()); });
        code = ended != 0 ? ended : result;
      }
    }
    const auto now = usersAndIndex(drive);
    const Bytes users = now.count("USERS") ? now.at("USERS") : Bytes{};
    EXPECT_TRUE(users == oldBoard.at("USERS") || users == boards.expected.at("USERS"));
    // The new USERS goes in last, when every new index file is in place.
    if (users == boards.expected.at("USERS")) {
      EXPECT_EQ(now, boards.expected);
    }
    if (!kill) {
      EXPECT_TRUE(now == oldBoard || now == boards.expected);
      if (code == 0) {
        EXPECT_EQ(now, boards.expected);
      }
    }
    for (const std::string& name : drive.list("PRODOOR")) {
      if (!kill && users == oldBoard.at("USERS")) {
        EXPECT_FALSE(name.ends_with(".NEW") || name.starts_with("NEWNDX") ||
                     name.starts_with("OLDNDX"))
            << name;
      }
    }
    // Once the new USERS is in, the old one is kept, under its name to be or under USERS.BAK.
    if (users == boards.expected.at("USERS")) {
      EXPECT_EQ(drive.exists("PRODOOR/USERS.BAK") ? drive.read("PRODOOR/USERS.BAK")
                                                  : drive.read("PRODOOR/USERSBAK.NEW"),
                oldBoard.at("USERS"));
    }
    // The next pack says it found the old USERS waiting to be the backup only when the new one was
    // in place.
    const bool waiting = drive.exists("PRODOOR/USERSBAK.NEW") && !drive.exists("PRODOOR/USERS.NEW");
    const Ran again = runTool(drive, packing());
    EXPECT_EQ(again.code, 0) << again.text;
    EXPECT_EQ(again.text.find("The USERS before a pack stopped half-way") != std::string::npos,
              waiting && users == boards.expected.at("USERS"))
        << again.text;
    EXPECT_EQ(usersAndIndex(drive), boards.expected);
    EXPECT_EQ(drive.read("PRODOOR/USERS.BAK"), oldBoard.at("USERS"));
    EXPECT_EQ(drive.list("PRODOOR").size(), PackedFiles)
        << ::testing::PrintToString(drive.list("PRODOOR"));
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, UsersPackStopTest, ::testing::ValuesIn(stops()),
                         [](const auto& param) {
                           return std::string(param.param.fault.name) +
                                  (param.param.copied ? "BackupCopied" : "BackupLinked");
                         });

// A user and group of the host that no test process runs as: a board shared by a group.
constexpr gid_t SharingGroup = 4243;

// Every file a command replaces keeps the owner, group and mode of the file it replaces: a board
// shared by group (0660) stays readable by the group's ProDoor, also under a umask of 077.
TEST(UsersPackTest, ReplacedFilesKeepTheirOwnerGroupAndMode) {
  struct Case {
    const char* what;
    std::function<int(testing::TestMachine&)> command;
    std::vector<std::string> replaced;
  };
  std::vector<std::string> index;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    index.push_back(std::string("PRODOOR/PCBNDX.") + letter);
  }
  std::vector<std::string> packed = index;
  packed.emplace_back("PRODOOR/USERS");
  DeleteOptions cy;
  cy.name = "Cy Young";
  const Case cases[] = {
      {"pack", packing(), packed},
      {"reindex", [](testing::TestMachine& m) { return reindexBoard(m.files, m.console); }, index},
      {"delete",
       [&](testing::TestMachine& m) { return deleteUser(m.files, m.console, cy); },
       {"PRODOOR/PCBNDX.C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    restore(drive, packedBoards().before);
    for (const std::string& file : packed) {
      ASSERT_EQ(::chown(drive.path(file).c_str(), 0, SharingGroup), 0);
      ASSERT_EQ(::chmod(drive.path(file).c_str(), 0660), 0);
    }
    const mode_t umask = ::umask(077);
    const Ran ran = runTool(drive, c.command);
    ::umask(umask);
    ASSERT_EQ(ran.code, 0) << ran.text;
    for (const std::string& file : c.replaced) {
      struct stat info {};
      ASSERT_EQ(::stat(drive.path(file).c_str(), &info), 0) << file;
      EXPECT_EQ(info.st_mode & 0777, 0660U) << file;
      EXPECT_EQ(info.st_gid, SharingGroup) << file;
    }
  }
}

// The state a pack killed at the call given leaves: the board of packedBoards with what it wrote.
std::map<std::string, Bytes> killedPack(
    const std::function<bool(const testing::FaultyFileSystem::Call&)>& at,
    const std::function<void(testing::TestMachine&)>& prepare = {}) {
  TempDrive drive;
  restore(drive, packedBoards().before);
  std::size_t number = 0;
  {
    testing::TestMachine machine(drive);
    if (prepare) {
      prepare(machine);
    }
    EXPECT_EQ(machine.run([&] { (void)packUsers(machine.files, machine.console, offline()); }), 0);
    const auto& calls = machine.files.calls();
    while (number < calls.size() && !at(calls[number])) {
      ++number;
    }
    EXPECT_LT(number, calls.size());
  }
  TempDrive killed;
  restore(killed, packedBoards().before);
  testing::TestMachine machine(killed);
  if (prepare) {
    prepare(machine);
  }
  machine.files.killAtCall(number);
  EXPECT_THROW(machine.run([&] { (void)packUsers(machine.files, machine.console, offline()); }),
               testing::FaultyFileSystem::Killed);
  return killed.snapshot();
}

// A pack killed while it switched the index files, then door calls before the next pack (nothing
// stops them): a next pack that refuses writes nothing, whatever the stopped one left; one that
// goes on puts the board right, every caller's record indexed.
TEST(UsersPackTest, RefusalAfterAStoppedPackWritesNothing) {
  const auto left = killedPack([](const testing::FaultyFileSystem::Call& call) {
    return call.op == Op::Rename && call.path == "\\PRODOOR\\PCBNDX.M";
  });
  TempDrive drive;
  restore(drive, left);
  ASSERT_TRUE(drive.exists("PRODOOR/OLDNDX.A"));
  ASSERT_TRUE(drive.exists("PRODOOR/USERS.NEW"));
  callIn(drive, {"Al Able", "Amy Adams", "Mo Moss"});
  // A node's PCBOARD.SYS names a record the pack renumbers.
  drive.makeDirectory("NODE2");
  drive.write("NODE2/PCBOARD.SYS", testing::pcboardSysNaming(8, "SUE STONE"));
  const auto before = drive.snapshot();
  const Ran refused = runTool(drive, packing());
  EXPECT_EQ(refused.code, 1) << refused.text;
  EXPECT_EQ(drive.snapshot(), before);

  const Ran forced = runTool(drive, packing(offline(true)));
  EXPECT_EQ(forced.code, 0) << forced.text;
  EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
  for (const std::string& name : drive.list("PRODOOR")) {
    EXPECT_FALSE(name.ends_with(".NEW") || name.starts_with("OLDNDX") || name.starts_with("NEWNDX"))
        << name;
  }
}

// A file a stopped pack left that cannot go (a folder under its name) stops the next pack before it
// puts back or removes any other: the board is as the stopped pack left it.
TEST(UsersPackTest, LeftoverThatCannotGoStopsThePackBeforeItTouchesAny) {
  const auto left = killedPack([](const testing::FaultyFileSystem::Call& call) {
    return call.op == Op::Rename && call.path == "\\PRODOOR\\PCBNDX.M";
  });
  for (const char* folder : {"PRODOOR/USERSBAK.NEW", "PRODOOR/NEWNDX.Z", "PRODOOR/OLDNDX.Z"}) {
    SCOPED_TRACE(folder);
    TempDrive drive;
    restore(drive, left);
    ASSERT_TRUE(drive.exists("PRODOOR/OLDNDX.A"));
    drive.remove(folder);
    drive.makeDirectory(folder);
    const auto before = drive.snapshot();
    const Ran ran = runTool(drive, packing());
    EXPECT_EQ(ran.code, 5) << ran.text;
    EXPECT_TRUE(ran.text.starts_with("\\" + std::regex_replace(folder, std::regex("/"), "\\") +
                                     ": cannot be removed (access denied); nothing was packed\n"))
        << ran.text;
    EXPECT_EQ(drive.snapshot(), before);
  }
}

// A pack killed between the two renames of a letter leaves that letter's old index file aside and
// none in its place: the next pack puts it back, and a failure later in its own switch puts it
// back once more, so that the old board stands whole.
TEST(UsersPackTest, IndexFilePutBackWhereNoneStoodIsTheOldOneAfterAFailure) {
  const auto left = killedPack([](const testing::FaultyFileSystem::Call& call) {
    return call.op == Op::Rename && call.path == "\\PRODOOR\\NEWNDX.A";
  });
  TempDrive drive;
  restore(drive, left);
  ASSERT_TRUE(drive.exists("PRODOOR/OLDNDX.A"));
  ASSERT_FALSE(drive.exists("PRODOOR/PCBNDX.A"));
  const Ran ran = runTool(drive, packing(), [](testing::TestMachine& m) {
    m.files.failOn(Op::Rename, "\\PRODOOR\\NEWNDX.Q", dos::DosError::WriteFault);
  });
  EXPECT_EQ(ran.code, 160) << ran.text;
  TempDrive old;
  restore(old, packedBoards().before);
  EXPECT_EQ(usersAndIndex(drive), usersAndIndex(old));
}

// The USERS a stopped pack left to become USERS.BAK stays under its own name when that rename
// fails: the run says where it is and ends with the failure.
TEST(UsersPackTest, BackupThatCannotTakeItsNameIsSaidAndKept) {
  const auto left = killedPack([](const testing::FaultyFileSystem::Call& call) {
    return call.op == Op::Rename && call.path == "\\PRODOOR\\USERSBAK.NEW";
  });
  TempDrive drive;
  restore(drive, left);
  ASSERT_TRUE(drive.exists("PRODOOR/USERSBAK.NEW"));
  ASSERT_FALSE(drive.exists("PRODOOR/USERS.NEW"));
  const Bytes waiting = drive.read("PRODOOR/USERSBAK.NEW");
  const Ran ran = runTool(drive, packing(), [](testing::TestMachine& m) {
    m.files.failOn(Op::Rename, "\\PRODOOR\\USERSBAK.NEW", dos::DosError::WriteFault);
  });
  EXPECT_EQ(ran.code, 160) << ran.text;
  EXPECT_TRUE(ran.text.starts_with(
      "\\PRODOOR\\USERS.BAK: cannot be replaced (DOS error 160); the USERS before the last pack "
      "is \\PRODOOR\\USERSBAK.NEW; nothing was packed\n"))
      << ran.text;
  EXPECT_EQ(drive.read("PRODOOR/USERSBAK.NEW"), waiting);
  EXPECT_FALSE(drive.exists("PRODOOR/USERS.BAK"));
}

// A pack killed once it gave the old USERS its second name leaves USERS.NEW and a USERSBAK.NEW
// that is USERS itself: the check names both; removed by hand, USERS.NEW leaves a USERSBAK.NEW
// that is no backup, which the next pack removes, keeping the USERS.BAK of the pack before; and
// every pack after it goes on.
TEST(UsersPackTest, SecondNameOfUsersLeftBehindIsNoBackup) {
  const auto left = killedPack([](const testing::FaultyFileSystem::Call& call) {
    return call.op == Op::CreateNew && call.path == "\\PRODOOR\\NEWNDX.A";
  });
  TempDrive drive;
  restore(drive, left);
  // restore copies: the second name is made again as the pack made it.
  ASSERT_TRUE(drive.exists("PRODOOR/USERSBAK.NEW"));
  drive.remove("PRODOOR/USERSBAK.NEW");
  ASSERT_EQ(::link(drive.path("PRODOOR/USERS").c_str(), drive.path("PRODOOR/USERSBAK.NEW").c_str()),
            0);
  const Bytes lastMonth = testing::bytesOf("the USERS of last month's pack");
  drive.write("PRODOOR/USERS.BAK", lastMonth);
  dos::HostFileSystem files = drive.fileSystem();
  std::vector<std::string> stopped;
  for (const Finding& finding :
       examineBoard(files, CheckOptions{}, dos::BoardLock::Outcome::Held).findings) {
    if (finding.code == "pack-stopped") {
      stopped.push_back(finding.file);
    }
  }
  EXPECT_EQ(stopped, (std::vector<std::string>{"\\PRODOOR\\USERS.NEW", "\\PRODOOR\\USERSBAK.NEW"}));

  drive.remove("PRODOOR/USERS.NEW");
  const Bytes old = drive.read("PRODOOR/USERS");
  const Ran ran = runTool(drive, packing());
  EXPECT_EQ(ran.code, 0) << ran.text;
  EXPECT_EQ(ran.text.find("kept as \\PRODOOR\\USERS.BAK.\nPacked"), std::string::npos) << ran.text;
  EXPECT_EQ(usersAndIndex(drive), packedBoards().expected);
  EXPECT_EQ(drive.read("PRODOOR/USERS.BAK"), old);
  struct stat users {};
  struct stat backup {};
  ASSERT_EQ(::stat(drive.path("PRODOOR/USERS").c_str(), &users), 0);
  ASSERT_EQ(::stat(drive.path("PRODOOR/USERS.BAK").c_str(), &backup), 0);
  EXPECT_NE(users.st_ino, backup.st_ino);
  EXPECT_FALSE(drive.exists("PRODOOR/USERSBAK.NEW"));

  // A USERS.BAK that is USERS itself, as that left it, is no backup either: the pack goes on.
  drive.remove("PRODOOR/USERS.BAK");
  ASSERT_EQ(::link(drive.path("PRODOOR/USERS").c_str(), drive.path("PRODOOR/USERS.BAK").c_str()),
            0);
  ASSERT_EQ(deleteNamed(drive, "Cy Young").code, 0);
  const Bytes packedOnce = drive.read("PRODOOR/USERS");
  const Ran again = runTool(drive, packing());
  EXPECT_EQ(again.code, 0) << again.text;
  EXPECT_EQ(drive.read("PRODOOR/USERS.BAK"), packedOnce);
}

// A finished pack whose files put aside cannot all be removed says which, and ends with that
// failure, so that no finished pack is taken for a stopped one unsaid; the next pack clears it.
TEST(UsersPackTest, AsideThatCannotBeRemovedIsNamedAndEndsTheRun) {
  TempDrive drive;
  restore(drive, packedBoards().before);
  const Ran ran = runTool(drive, packing(), [](testing::TestMachine& m) {
    m.files.failOn(Op::Remove, "\\PRODOOR\\OLDNDX.A", dos::DosError::AccessDenied);
  });
  EXPECT_EQ(ran.code, 5);
  EXPECT_NE(ran.text.find("\\PRODOOR\\OLDNDX.A: cannot be removed (access denied); the pack is "
                          "done, and the next pack removes it\n"),
            std::string::npos)
      << ran.text;
  EXPECT_TRUE(testing::endsWithReport(ran.text, 5)) << ran.text;
  EXPECT_EQ(usersAndIndex(drive), packedBoards().expected);
  EXPECT_TRUE(drive.exists("PRODOOR/OLDNDX.A"));
  const Ran again = runTool(drive, packing());
  EXPECT_EQ(again.code, 0) << again.text;
  EXPECT_FALSE(drive.exists("PRODOOR/OLDNDX.A"));
  EXPECT_EQ(usersAndIndex(drive), packedBoards().expected);
}

// A delete whose index file could not be replaced leaves the user marked and still indexed: the
// next delete of that user finishes the run by name as by its number.
TEST(UsersDeleteTest, DeleteStoppedBeforeTheIndexIsFinishedByName) {
  TempDrive drive;
  // The user between two of other letters, and the last entry of the index file.
  callIn(drive, {"Sam Sysop", "Ann Archer", "Sid Smith", "Bob Brown"});
  const Bytes index = drive.read("PRODOOR/PCBNDX.S");
  DeleteOptions sid;
  sid.name = "Sid Smith";
  const Ran failed = runTool(
      drive, [&](testing::TestMachine& m) { return deleteUser(m.files, m.console, sid); },
      [](testing::TestMachine& m) {
        m.files.failOn(Op::Rename, "\\PRODOOR\\NEWNDX.S", dos::DosError::WriteFault);
      });
  EXPECT_EQ(failed.code, 160);
  EXPECT_EQ(drive.read("PRODOOR/USERS").at(800 + 224), 'Y');
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), index);

  const Ran finished = deleteNamed(drive, "Sid Smith");
  EXPECT_EQ(finished.code, 0) << finished.text;
  EXPECT_NE(finished.text.find("Record 3, \"SID SMITH\", was marked deleted already"),
            std::string::npos)
      << finished.text;
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), testing::indexFile({{1, "SAM SYSOP"}}));
  // Finished, it is refused as any user deleted already.
  EXPECT_EQ(deleteNamed(drive, "Sid Smith").code, 1);
}

}  // namespace
}  // namespace tandem::tool
