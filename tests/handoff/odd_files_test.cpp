// Boards with odd files: a board file that is no plain file (a FIFO, a link to a device).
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
      drive.write("PRODOOR/USERS", usersFile({"SMITH", SampleKey}));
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

}  // namespace
}  // namespace tandem::handoff
