// The USERS check and the USERS writer of a door call, and a USERS file with no room left.
#include <filesystem>

#include "door_call_fixture.h"
#include "handoff/exit_codes.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;

const std::string SampleKey = "SAMPLE USER";

class UsersFileTest : public DoorCallTest {
 protected:
  int verifyOnly() {
    fresh();
    return machine->run([&] { handoff->verifyUsersFile(); });
  }
  // A USERS file of count records: the named ones first, the rest zero bytes, written sparse.
  void writeLargeUsers(std::int64_t count, const std::vector<std::string>& names = {}) {
    drive.write("PRODOOR/USERS", testing::usersFile(names));
    std::filesystem::resize_file(drive.path("PRODOOR/USERS"),
                                 static_cast<std::uintmax_t>(count) * 400);
  }
};

TEST_F(UsersFileTest, CheckCountsWholeRecords) {
  struct Case {
    std::size_t bytes;
    std::int64_t records;
  };
  // Without one whole record the file holds no user and counts as missing.
  for (const Case c : {Case{0, 0}, Case{2800, 7}, Case{2900, 7}, Case{399, 0}}) {
    drive.write("PRODOOR/USERS", Bytes(c.bytes, 'x'));
    EXPECT_EQ(verifyOnly(), 0);
    EXPECT_EQ(handoff->usersPresent, c.records > 0);
    EXPECT_EQ(handoff->usersRecordCount, c.records) << c.bytes;
    EXPECT_EQ(console(), "Verifying Existance of USERS File...\r\n\r\n");
  }
}

TEST_F(UsersFileTest, MissingUsersIsNotAnErrorAndIsNotCreatedByTheCheck) {
  EXPECT_EQ(verifyOnly(), 0);
  EXPECT_FALSE(handoff->usersPresent);
  EXPECT_EQ(handoff->usersRecordCount, 0);
  EXPECT_EQ(console(), "Verifying Existance of USERS File...\r\n\r\n");
  EXPECT_FALSE(drive.exists("PRODOOR/USERS"));
}

// A USERS file that is there but cannot be opened is never taken for a missing one: the index
// set and the file stay as they were, and nothing else under PRODOOR is written.
TEST_F(UsersFileTest, UsersThatCannotBeOpenedEndsAtTheCheck) {
  const Bytes users = testing::usersFile({SampleKey, "OTHER"});
  const Bytes index = testing::indexFile({{1, SampleKey}});
  const std::vector<std::function<void()>> spoilers = {
      [&] { drive.setReadOnly("PRODOOR/USERS"); },
      [&] {
        drive.remove("PRODOOR/USERS");
        drive.makeDirectory("PRODOOR/USERS");
      },
  };
  for (const auto& spoil : spoilers) {
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", users);
    drive.write("PRODOOR/PCBNDX.S", index);
    spoil();
    EXPECT_EQ(run(), 5);
    EXPECT_TRUE(endsWithReport(5));
    EXPECT_NE(console().find("Verifying Existance of USERS File...\r\nRuntime error 5"),
              std::string::npos)
        << console();
    EXPECT_EQ(drive.list("PRODOOR"), (std::vector<std::string>{"PCBNDX.S", "USERS"}));
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), index);
    EXPECT_FALSE(drive.exists("RA/RA.LOG"));
  }
}

TEST_F(UsersFileTest, AnyOtherOpenFailureEndsAtTheCheck) {
  drive.write("PRODOOR/USERS", testing::usersFile({SampleKey}));
  fresh().files.failOn(testing::FaultyFileSystem::Op::Open, "\\PRODOOR\\USERS",
                       dos::DosError::TooManyOpenFiles);
  EXPECT_EQ(run(), 4);
  EXPECT_TRUE(endsWithReport(4));
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{"USERS"});
}

TEST_F(UsersFileTest, NewCallerIsAppendedAfterTheLastWholeRecord) {
  for (const std::size_t tail : {std::size_t{0}, std::size_t{100}}) {
    Bytes users = testing::usersFile({"A", "B", "C", "D", "E", "F", "G"});
    users.resize(users.size() + tail, 't');
    drive.write("PRODOOR/USERS", users);
    drive.write("PRODOOR/PCBNDX.S", "");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(handoff->callerRecordNumber, 8);
    EXPECT_NE(console().find("Processing USERS File...\r\n   Appending USERS File...\r\n\r\n"),
              std::string::npos);
    const Bytes after = drive.read("PRODOOR/USERS");
    ASSERT_EQ(after.size(), 3200U);
    EXPECT_TRUE(std::equal(users.begin(), users.begin() + 2800, after.begin()));
    EXPECT_EQ(testing::textOf(Bytes(after.begin() + 2800, after.begin() + 2825)),
              "SAMPLE USER              ");
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), testing::indexFile({{8, "SAMPLE USER"}}));
  }
}

TEST_F(UsersFileTest, MissingUsersStartsANewFileWithTheCallerFirst) {
  EXPECT_EQ(run(), 0);
  EXPECT_NE(console().find("Processing USERS File...\r\n"
                           "Bad or Missing USERS File, Creating a new one...\r\n\r\n"),
            std::string::npos);
  const Bytes users = drive.read("PRODOOR/USERS");
  ASSERT_EQ(users.size(), 400U);
  EXPECT_EQ(testing::textOf(Bytes(users.begin(), users.begin() + 25)), "SAMPLE USER              ");
}

// Full means no record number is left for a new caller: the run says so and ends with its own
// code before PCBOARD.SYS, the index or USERS is written. Only the logs are not reached either.
TEST_F(UsersFileTest, FullUsersFileStopsANewCallerWithNothingWritten) {
  const std::string fullLine = "  USERS File is Full (32767 Users)!  Cannot Add a New User.\r\n";
  struct Case {
    std::int64_t records;
    const char* name;
    bool indexPresent;
  };
  const Case cases[] = {
      {32767, "Sample User", true},  {32768, "Sample User", true}, {40000, "Sample User", true},
      {32768, "Sample User", false},  // the missing index file is not recreated
      {32768, "1st Caller", true},    // no index file for this initial at all
  };
  for (const Case& c : cases) {
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    writeLargeUsers(c.records, {"OTHER"});
    const Bytes index = testing::indexFile({{1, "SOMEBODY ELSE"}});
    if (c.indexPresent) {
      drive.write("PRODOOR/PCBNDX.S", index);
    }
    setCallerName(c.name);
    EXPECT_EQ(run(), UsersFull) << c.records;
    const std::string& text = console();
    ASSERT_GE(text.size(), fullLine.size());
    EXPECT_EQ(text.substr(text.size() - fullLine.size()), fullLine) << text;
    EXPECT_EQ(text.find("Adding User"), std::string::npos);
    const std::vector<std::string> left = c.indexPresent
                                              ? std::vector<std::string>{"PCBNDX.S", "USERS"}
                                              : std::vector<std::string>{"USERS"};
    EXPECT_EQ(drive.list("PRODOOR"), left);
    if (c.indexPresent) {
      EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), index);
    }
    EXPECT_EQ(std::filesystem::file_size(drive.path("PRODOOR/USERS")),
              static_cast<std::uintmax_t>(c.records) * 400);
  }
}

// On a full board a missing index file is written, as a new file, in the same pass that looks for
// the caller, and goes again unplaced when the caller proves new. Whatever stops that half way
// leaves USERS as it was and the index file as missing as it was: the next call of a user of that
// letter finds its own record.
TEST_F(UsersFileTest, FullBoardTakesBackTheIndexFileItWroteForANewCaller) {
  using Op = testing::FaultyFileSystem::Op;
  const Bytes entry = testing::indexFile({{2, "SOMEBODY"}});
  struct Case {
    const char* name;
    Op op;
    std::int64_t failAt;  // the new file's byte where a write fails; -1 fails its removal
    int code;
    bool newFileLeft;  // whole, never put in place
  };
  const Case cases[] = {
      {"removal refused", Op::Remove, -1, UsersFull, true},
      {"disk full in the entry", Op::Write, 10, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    writeLargeUsers(32768, {"OTHER", "SOMEBODY"});
    const Bytes users = drive.read("PRODOOR/USERS");
    setCallerName("Sample User");
    if (c.failAt < 0) {
      // The removal of the new file once written; the one of a leftover before finds none.
      testing::FaultyFileSystem& files = fresh().files;
      files.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
        if (call.op == c.op && call.path == "\\PRODOOR\\NEWNDX.S" &&
            drive.exists("PRODOOR/NEWNDX.S")) {
          files.failCall(files.calls().size() - 1, dos::DosError::AccessDenied);
        }
      });
    } else {
      fresh().files.failAtByte(c.op, "\\PRODOOR\\NEWNDX.S", c.failAt,
                               dos::DosError::DiskWriteError);
    }
    EXPECT_EQ(run(), c.code) << console();
    EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
    EXPECT_FALSE(drive.exists("PRODOOR/PCBNDX.S"));
    EXPECT_EQ(drive.exists("PRODOOR/NEWNDX.S"), c.newFileLeft);
    if (c.newFileLeft) {
      EXPECT_EQ(drive.read("PRODOOR/NEWNDX.S"), entry);
    }
    EXPECT_EQ(console().find("Adding User"), std::string::npos);

    setCallerName("Somebody");
    EXPECT_EQ(run(), 0) << console();
    EXPECT_EQ(handoff->callerRecordNumber, 2);
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), entry);
  }
}

TEST_F(UsersFileTest, FullUsersFileStillServesItsUsers) {
  writeLargeUsers(32768, {"OTHER", SampleKey});
  drive.write("PRODOOR/PCBNDX.S", testing::indexFile({{2, SampleKey}}));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(handoff->callerRecordNumber, 2);
  EXPECT_TRUE(handoff->callerLocated);
  EXPECT_EQ(handoff->usersRecordCount, 32768);

  // Found by the USERS names when the index file is missing, too.
  drive.remove("PRODOOR/PCBNDX.S");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(handoff->callerRecordNumber, 2);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), testing::indexFile({{2, SampleKey}}));
  EXPECT_EQ(std::filesystem::file_size(drive.path("PRODOOR/USERS")), 32768U * 400);
}

TEST_F(UsersFileTest, LastFreeRecordNumberIsGiven) {
  writeLargeUsers(32766, {"OTHER"});
  drive.write("PRODOOR/PCBNDX.S", "");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(handoff->callerRecordNumber, 32767);
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), testing::indexFile({{32767, SampleKey}}));
  EXPECT_EQ(std::filesystem::file_size(drive.path("PRODOOR/USERS")), 32767U * 400);
}

}  // namespace
}  // namespace tandem::handoff
