// Boards with odd files: a board file that is no plain file (a FIFO, a link to a device), links
// where new files are made, a link to nothing, a board file under two names.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "door_call_fixture.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::indexFile;
using testing::usersFile;

namespace fs = std::filesystem;

const std::string SampleKey = "SAMPLE USER";

// Every plain file of the drive and its bytes.
std::map<std::string, Bytes> plainFiles(const testing::TempDrive& drive) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      const std::string relative = fs::relative(entry.path(), drive.root()).string();
      files[relative] = drive.read(relative);
    }
  }
  return files;
}

using OddFilesTest = DoorCallTest;

// A kind of odd file, and how to make one at a host path.
struct Kind {
  const char* name;
  std::function<void(const std::string&)> make;
};

// The run ends with the report of access denied where it meets the file, as for a directory; it
// changes nothing before that, never takes the file for a missing one, and never waits on it.
TEST_F(OddFilesTest, BoardFileThatIsNoPlainFileIsAccessDenied) {
  const Kind kinds[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
      {"a link to /dev/null",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }},
      {"a link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
  };
  struct Case {
    const char* file;
    std::vector<std::string> written;  // what the run writes before it meets the file
  };
  const Case cases[] = {
      {"PRODOOR/USERS", {}},
      {"PRODOOR/PCBNDX.S", {}},
      {"PRODOOR/PCBOARD.SYS", {}},
      {"PRODOOR/CALLER", {"PRODOOR/PCBOARD.SYS"}},
      {"RA/RA.LOG", {"PRODOOR/PCBOARD.SYS", "PRODOOR/CALLER"}},
  };
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " is " + kind.name);
      drive.remove("PRODOOR");
      drive.makeDirectory("PRODOOR");
      if (drive.exists("RA/RA.LOG") || fs::is_symlink(drive.path("RA/RA.LOG"))) {
        fs::remove(drive.path("RA/RA.LOG"));
      }
      drive.write("PRODOOR/USERS", testing::sampleUsersFile({"SMITH", SampleKey}));
      drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SMITH"}, {2, SampleKey}}));
      drive.write("PRODOOR/CALLER", "earlier calls\r\n");
      drive.write("RA/RA.LOG", "earlier calls\r\n");
      fs::remove(drive.path(c.file));
      kind.make(drive.path(c.file));
      const auto before = plainFiles(drive);
      EXPECT_EQ(run(), 5);
      EXPECT_TRUE(endsWithReport(5)) << console();
      auto after = plainFiles(drive);
      for (const std::string& written : c.written) {
        EXPECT_TRUE(after.contains(written)) << written;
        after.erase(written);
      }
      auto expected = before;
      for (const std::string& written : c.written) {
        expected.erase(written);
      }
      EXPECT_EQ(after, expected);
      EXPECT_FALSE(fs::is_regular_file(drive.path(c.file)));
    }
  }
}

// A new index set is started only when every index file can be created over: one that cannot
// ends the run before any other is emptied.
TEST_F(OddFilesTest, IndexFileThatCannotBeReplacedKeepsTheSetWhenUsersIsMissing) {
  const Kind kinds[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
      {"read-only",
       [](const std::string& path) {
         ASSERT_TRUE(std::ofstream(path).good());
         fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (letter != 'Q') {
        drive.write(std::string("PRODOOR/PCBNDX.") + letter, indexFile({{1, "KEPT"}}));
      }
    }
    kind.make(drive.path("PRODOOR/PCBNDX.Q"));
    const auto before = plainFiles(drive);
    EXPECT_EQ(run(), 5);
    EXPECT_TRUE(endsWithReport(5)) << console();
    auto after = plainFiles(drive);
    after.erase("PRODOOR/USERS");  // the empty file the board lock is taken on
    EXPECT_EQ(after, before);
  }
}

// What a killed rebuild left as the new file of a letter, made a link to a file off the drive (or
// to nothing, or to a folder): the letter's file is written afresh as a file of its own beside it,
// and what the link points at is never written, cut or moved.
TEST_F(OddFilesTest, LeftoverNewIndexFileThatIsALinkIsNeverWrittenThrough) {
  testing::TempDrive outside;
  const std::string hostFile = outside.path("passwd");
  const Bytes hostBytes = testing::bytesOf("root:x:0:0:root:/root:/bin/bash\n");
  const Bytes users = usersFile({"SMITH", SampleKey});
  struct Case {
    const char* name;
    std::string target;  // what NEWNDX.S points at
    bool indexPresent;   // PCBNDX.S there but stale, or missing
  };
  const Case cases[] = {
      {"a link to a host file, the letter's file missing", hostFile, false},
      {"a link to a host file, the letter's file stale", hostFile, true},
      {"a link to nothing", outside.path("gone/file"), false},
      {"a link to a folder", outside.root(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.remove("PRODOOR");
    drive.makeDirectory("PRODOOR");
    outside.write("passwd", hostBytes);
    drive.write("PRODOOR/USERS", users);
    if (c.indexPresent) {
      drive.write("PRODOOR/PCBNDX.S", indexFile({{1, SampleKey}}));
    }
    ASSERT_EQ(::symlink(c.target.c_str(), drive.path("PRODOOR/NEWNDX.S").c_str()), 0);
    EXPECT_EQ(run(), 0) << console();
    EXPECT_EQ(handoff->callerRecordNumber, 2);
    EXPECT_EQ(outside.read("passwd"), hostBytes);
    EXPECT_EQ(outside.list(""), (std::vector<std::string>{"RA", "passwd"}));
    EXPECT_FALSE(drive.exists("PRODOOR/NEWNDX.S"));
    EXPECT_FALSE(fs::is_symlink(drive.path("PRODOOR/PCBNDX.S")));
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), indexFile({{1, "SMITH"}, {2, SampleKey}}));
  }
}

// A link put under the new file's name between the removal of the leftover and the making of the
// new file: the making is refused, and nothing is written through the link.
TEST_F(OddFilesTest, LinkPutUnderTheNewIndexFileMeanwhileIsRefused) {
  testing::TempDrive outside;
  const Bytes hostBytes = testing::bytesOf("host file\n");
  outside.write("passwd", hostBytes);
  drive.write("PRODOOR/USERS", usersFile({"SMITH", SampleKey}));
  fresh().files.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
    if (call.op == testing::FaultyFileSystem::Op::CreateNew && call.path == "\\PRODOOR\\NEWNDX.S") {
      ASSERT_EQ(::symlink(outside.path("passwd").c_str(), drive.path("PRODOOR/NEWNDX.S").c_str()),
                0);
    }
  });
  EXPECT_EQ(run(), 5) << console();
  EXPECT_TRUE(endsWithReport(5)) << console();
  EXPECT_EQ(outside.read("passwd"), hostBytes);
  EXPECT_FALSE(drive.exists("PRODOOR/PCBNDX.S"));
}

// USERS a link whose target is not there (the file system it is on not mounted): a USERS that
// cannot be opened, never a missing one. The run ends with the report before anything changes:
// no index file is emptied and nothing is made at the link's target, off the drive.
TEST_F(OddFilesTest, DanglingUsersLinkIsNoMissingFile) {
  testing::TempDrive outside;
  drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SMITH"}, {2, SampleKey}}));
  drive.write("PRODOOR/PCBNDX.J", indexFile({{3, "JONES"}}));
  drive.write("PRODOOR/CALLER", "earlier calls\r\n");
  const std::string target = outside.path("mnt/USERS");
  ASSERT_EQ(::symlink(target.c_str(), drive.path("PRODOOR/USERS").c_str()), 0);
  const auto before = plainFiles(drive);
  EXPECT_EQ(run(), 5) << console();
  EXPECT_TRUE(endsWithReport(5)) << console();
  EXPECT_EQ(console().find("Bad or Missing"), std::string::npos) << console();
  EXPECT_EQ(plainFiles(drive), before);
  EXPECT_TRUE(fs::is_symlink(drive.path("PRODOOR/USERS")));
  EXPECT_FALSE(fs::exists(outside.path("mnt")));
}

// PCBOARD.SYS made another name of a board file, by a link or a second hard link: the write
// meant for PCBOARD.SYS would cut that file to 128 bytes. It is refused with access denied,
// before any byte of either is written.
TEST_F(OddFilesTest, PcboardSysThatIsAnotherBoardFileIsRefused) {
  const Bytes users = usersFile({"SMITH", SampleKey});
  const std::map<std::string, Bytes> board = {
      {"PRODOOR/USERS", users},
      {"PRODOOR/PCBNDX.S", indexFile({{1, "SMITH"}, {2, SampleKey}})},
      {"PRODOOR/CALLER", testing::bytesOf("earlier calls\r\n")},
      {"PRODOOR/CALLER3", testing::bytesOf("node 3's calls\r\n")},
      {"PRODOOR/CNAMES", testing::bytesOf("MAIN\r\n")},
      {"PRODOOR/PCBOARD.DAT", testing::bytesOf("*** PCBoard Version 14.0 data file ***\r\n")},
      {"RA/RA.LOG", testing::bytesOf("earlier calls\r\n")},
  };
  const Kind links[] = {
      {"a link", {}},
      {"a second name", {}},
  };
  for (const Kind& link : links) {
    for (const auto& [target, bytes] : board) {
      SCOPED_TRACE(std::string("PCBOARD.SYS as ") + link.name + " of " + target);
      drive.remove("PRODOOR");
      drive.makeDirectory("PRODOOR");
      for (const auto& [path, content] : board) {
        drive.write(path, content);
      }
      const std::string sys = drive.path("PRODOOR/PCBOARD.SYS");
      if (std::string(link.name) == "a link") {
        ASSERT_EQ(::symlink(drive.path(target).c_str(), sys.c_str()), 0);
      } else {
        ASSERT_EQ(::link(drive.path(target).c_str(), sys.c_str()), 0);
      }
      EXPECT_EQ(run(), 5) << console();
      EXPECT_TRUE(endsWithReport(5)) << console();
      for (const auto& [path, content] : board) {
        EXPECT_EQ(drive.read(path), content) << path;
      }
    }
  }
}

}  // namespace
}  // namespace tandem::handoff
