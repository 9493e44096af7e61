// A door call at the exact limits of the index: a board with no record number left, a letter
// file written afresh over two records of one name, and index files named in lower case.
#include <filesystem>

#include "door_call_fixture.h"
#include "handoff/exit_codes.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::indexFile;
using testing::pcboardSysRecordNumber;
using testing::usersFile;

const std::string FullLine = "  USERS File is Full (32767 Users)!  Cannot Add a New User.\r\n";

// A USERS file of count records: the named ones first, the rest zero bytes, written sparse.
void writeLargeUsers(const testing::TempDrive& drive, std::int64_t count,
                     const std::vector<std::string>& names) {
  drive.write("PRODOOR/USERS", usersFile(names));
  std::filesystem::resize_file(drive.path("PRODOOR/USERS"),
                               static_cast<std::uintmax_t>(count) * 400);
}

using IndexLimitTest = DoorCallTest;

// 32767 records leave no number for a new caller, just as 32768 do. Whatever state the caller's
// letter file was in, the run ends with 40 and the board is as it was: a letter file written in
// the pass that looked for the caller is taken away again, and none is left under another name.
TEST_F(IndexLimitTest, FullBoardOfExactlyTheLastRecordNumberLeavesNoIndexFileBehind) {
  struct Case {
    const char* name;
    std::int64_t records;
    bool indexThere;  // the caller's letter file stands (torn by a stray byte) before the call
  };
  const Case cases[] = {
      {"missing at 32767", 32767, false},
      {"missing at 32768", 32768, false},
      {"torn at 32767", 32767, true},
  };
  Bytes torn = indexFile({{2, "SOMEBODY"}});
  torn.push_back('x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    writeLargeUsers(drive, c.records, {"OTHER", "SOMEBODY"});
    if (c.indexThere) {
      drive.write("PRODOOR/PCBNDX.S", torn);
    }
    const std::vector<std::string> before = drive.list("PRODOOR");
    setCallerName("Sample User");
    EXPECT_EQ(run(), UsersFull) << console();
    EXPECT_TRUE(console().ends_with(FullLine)) << console();
    EXPECT_EQ(console().find("Adding User"), std::string::npos);
    EXPECT_EQ(drive.list("PRODOOR"), before);
    if (c.indexThere) {
      EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), torn);
    }
    EXPECT_EQ(std::filesystem::file_size(drive.path("PRODOOR/USERS")),
              static_cast<std::uintmax_t>(c.records) * 400);
  }
}

// Two USERS records of the caller's name (left by another program, or a door call of long ago):
// a letter file written afresh lists both, and the caller is the first, as a search of that file
// finds at every later call. So PCBOARD.SYS names the same record on every call.
TEST_F(IndexLimitTest, LetterFileWrittenAfreshOverTwoRecordsOfTheNameGivesTheFirst) {
  const std::string key = "SAMPLE USER";
  const std::vector<std::string> names = {"OTHER", key, "SOMEBODY", key, "SID"};
  const Bytes rebuilt = indexFile({{2, key}, {3, "SOMEBODY"}, {4, key}, {5, "SID"}});
  struct Case {
    const char* name;
    std::function<void()> spoil;  // what becomes of PCBNDX.S before the first call
  };
  const Case cases[] = {
      {"missing", [&] { drive.remove("PRODOOR/PCBNDX.S"); }},
      {"torn",
       [&] {
         Bytes torn = indexFile({{3, "SOMEBODY"}});
         torn.resize(torn.size() + 7, 'x');
         drive.write("PRODOOR/PCBNDX.S", torn);
       }},
      {"naming another record",
       [&] {
         drive.write("PRODOOR/PCBNDX.S", indexFile({{3, key}}));
       }},
      {"without the caller",
       [&] {
         drive.write("PRODOOR/PCBNDX.S", indexFile({{5, "SID"}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", testing::sampleUsersFile(names));
    drive.write("PRODOOR/PCBNDX.S", Bytes{});
    c.spoil();
    const Bytes users = drive.read("PRODOOR/USERS");
    for (int call = 1; call <= 3; ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      ASSERT_EQ(run(), 0) << console();
      EXPECT_TRUE(handoff->callerLocated);
      EXPECT_EQ(handoff->callerRecordNumber, 2);
      EXPECT_EQ(pcboardSysRecordNumber(drive.read("PRODOOR/PCBOARD.SYS")), 2);
      EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), rebuilt);
      EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
    }
  }
}

// Index files that another tool wrote in lower case are the board's own: the caller is found in
// them, whichever letter (the first, one between, the last), and no second file appears beside.
TEST_F(IndexLimitTest, LowerCaseIndexFileOfAnyLetterIsFound) {
  for (const std::string name : {"Ann Archer", "Mike Moss", "Zed Zebra"}) {
    SCOPED_TRACE(name);
    const char lower = static_cast<char>(name[0] - 'A' + 'a');
    const std::string file = std::string("pcbndx.") + lower;
    std::string key = name;
    for (char& ch : key) {
      ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", usersFile({"OTHER", key}));
    const Bytes index = indexFile({{2, key}});
    drive.write("PRODOOR/" + file, index);
    setCallerName(name);
    ASSERT_EQ(run(), 0) << console();
    EXPECT_EQ(indexLines(), "  User Located in Index...\r\n\r\n");
    EXPECT_EQ(handoff->callerRecordNumber, 2);
    EXPECT_EQ(drive.list("PRODOOR"),
              (std::vector<std::string>{"CALLER", "PCBOARD.SYS", "USERS", file}));
    EXPECT_EQ(drive.read("PRODOOR/" + file), index);

    // A new caller of that letter is added to the same file.
    setCallerName(name.substr(0, 1) + " Newcomer");
    ASSERT_EQ(run(), 0) << console();
    EXPECT_EQ(indexLines(), "  Adding User to Index...\r\n\r\n");
    EXPECT_EQ(drive.list("PRODOOR"),
              (std::vector<std::string>{"CALLER", "PCBOARD.SYS", "USERS", file}));
    EXPECT_EQ(drive.read("PRODOOR/" + file).size(), 2U * 27);
  }
}

}  // namespace
}  // namespace tandem::handoff
