// What the DOS drive guards on the host: the file a run holds the board lock on is the only one it
// reaches by that name, new files are made where no name stands and never through a link, a file
// that is another board file under a second name is not written, and what is made or renamed into
// place belongs to the board's owner, also when root makes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/board_paths.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/files/host_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::Bytes;
using testing::TempDrive;
namespace fs = std::filesystem;

// A user and group of the host that no test process runs as.
constexpr uid_t BoardUser = 4242;
constexpr gid_t BoardGroup = 4243;

// How many files this process holds open: a refusal must give back what it opened to find out.
std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

class DriveGuardsTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.makeDirectory("PRODOOR"); }
  void TearDown() override { EXPECT_EQ(openDescriptors(), descriptors); }

  Status writeFile(std::string_view path, std::string_view text, bool fresh) {
    Handle handle = -1;
    Status status = fresh ? files.createNew(path, handle) : files.create(path, handle);
    if (status.ok()) {
      std::size_t put = 0;
      status = files.write(handle, testing::bytesOf(text), put);
      EXPECT_TRUE(files.close(handle).ok());
    }
    return status;
  }
  Status openFile(std::string_view path, OpenMode mode) {
    Handle handle = -1;
    const Status status = files.open(path, mode, handle);
    if (status.ok()) {
      EXPECT_TRUE(files.close(handle).ok());
    }
    return status;
  }
  struct stat statOf(std::string_view relative) const {
    struct stat info {};
    EXPECT_EQ(::lstat(drive.path(relative).c_str(), &info), 0) << relative;
    return info;
  }

  TempDrive drive;
  TempDrive outside;  // the rest of the host, off the drive
  HostFileSystem files = drive.fileSystem();
  std::size_t descriptors = openDescriptors();
};

// USERS renamed over while this run holds its lock: by that name the run reaches the file it
// locked or nothing at all, so what it reads and writes never mixes the two files.
TEST_F(DriveGuardsTest, LockedFileIsReachedOnlyAsTheFileLocked) {
  drive.write("PRODOOR/USERS", "locked");
  Handle lock = -1;
  LockState state = LockState::Busy;
  ASSERT_TRUE(files.tryLock("\\PRODOOR\\USERS", false, lock, state).ok());
  ASSERT_EQ(state, LockState::Locked);
  EXPECT_TRUE(openFile("\\PRODOOR\\USERS", OpenMode::ReadWrite).ok());
  EXPECT_TRUE(writeFile("\\PRODOOR\\users", "mine", false).ok());

  drive.write("PRODOOR/USERS.NEW", "put in its place");
  fs::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
  EXPECT_EQ(openFile("\\PRODOOR\\USERS", OpenMode::Read).error(), DosError::LockViolation);
  EXPECT_EQ(openFile("\\PRODOOR\\USERS", OpenMode::ReadWrite).error(), DosError::LockViolation);
  EXPECT_EQ(writeFile("\\PRODOOR\\USERS", "lost", false).error(), DosError::LockViolation);
  EXPECT_EQ(drive.readText("PRODOOR/USERS"), "put in its place");
  ASSERT_TRUE(host_failure::latest().has_value());
  EXPECT_NE(host_failure::latest()->reason.find("replaced by another file"), std::string::npos);
  bool named = true;
  EXPECT_TRUE(files.stillNamed(lock, "\\PRODOOR\\USERS", named).ok());
  EXPECT_FALSE(named);

  // Gone altogether: not made anew either.
  drive.remove("PRODOOR/USERS");
  EXPECT_EQ(openFile("\\PRODOOR\\USERS", OpenMode::ReadWrite).error(), DosError::LockViolation);
  EXPECT_EQ(writeFile("\\PRODOOR\\USERS", "lost", false).error(), DosError::LockViolation);
  EXPECT_FALSE(drive.exists("PRODOOR/USERS"));

  // Other files, and the same name once the lock is given back, are reached as ever.
  EXPECT_TRUE(writeFile("\\PRODOOR\\PCBNDX.A", "", false).ok());
  ASSERT_TRUE(files.unlock(lock).ok());
  EXPECT_TRUE(writeFile("\\PRODOOR\\USERS", "new", false).ok());
  EXPECT_TRUE(openFile("\\PRODOOR\\USERS", OpenMode::ReadWrite).ok());
}

// createNew makes a file only where no name stands: a link there, to a file, to nothing or to a
// folder, is a name, and its target is never written or made. create and the board lock never
// make a file at the target of a link to nothing, and a link to nothing is never a missing file.
TEST_F(DriveGuardsTest, NewFilesAreNeverMadeThroughALink) {
  outside.write("passwd", "host file");
  ASSERT_EQ(::symlink(outside.path("passwd").c_str(), drive.path("PRODOOR/NEWNDX.A").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path("mnt/USERS").c_str(), drive.path("PRODOOR/USERS").c_str()), 0);
  ASSERT_EQ(::symlink(outside.root().c_str(), drive.path("PRODOOR/NEWNDX.B").c_str()), 0);
  for (const char* path : {"\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\USERS", "\\PRODOOR\\NEWNDX.B"}) {
    EXPECT_EQ(writeFile(path, "lost", true).error(), DosError::AccessDenied) << path;
  }
  EXPECT_EQ(writeFile("\\PRODOOR\\USERS", "lost", false).error(), DosError::AccessDenied);
  EXPECT_EQ(openFile("\\PRODOOR\\USERS", OpenMode::Read).error(), DosError::AccessDenied);
  ASSERT_TRUE(host_failure::latest().has_value());
  EXPECT_NE(host_failure::latest()->reason.find("it is a link to " + outside.path("mnt/USERS") +
                                                ", which is not there"),
            std::string::npos)
      << host_failure::latest()->reason;
  Handle lock = -1;
  LockState state = LockState::Busy;
  EXPECT_EQ(files.tryLock("\\PRODOOR\\USERS", true, lock, state).error(), DosError::AccessDenied);
  FileInfo info;
  EXPECT_EQ(files.fileInfo("\\PRODOOR\\USERS", info).error(), DosError::AccessDenied);
  EXPECT_EQ(outside.readText("passwd"), "host file");
  EXPECT_FALSE(fs::exists(outside.path("mnt")));
  EXPECT_EQ(outside.list(""), (std::vector<std::string>{"RA", "passwd"}));

  // A leftover is removed as a name, whatever it points at; then the new file is the drive's own.
  for (const char* path : {"\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\NEWNDX.B", "\\PRODOOR\\USERS"}) {
    EXPECT_TRUE(files.remove(path).ok()) << path;
  }
  EXPECT_TRUE(writeFile("\\PRODOOR\\NEWNDX.A", "new index", true).ok());
  EXPECT_FALSE(fs::is_symlink(drive.path("PRODOOR/NEWNDX.A")));
  EXPECT_EQ(outside.readText("passwd"), "host file");
  EXPECT_EQ(outside.list(""), (std::vector<std::string>{"RA", "passwd"}));
}

// The file renamed into a board file's place, or given an old one's owner and mode, must be the one
// the run made: a link put under its name would become the board file, and every later write of
// it would go where the link points; a folder or a FIFO is no file of the board's. So also when
// the run's standard input is closed and the name's descriptor would be 0.
TEST_F(DriveGuardsTest, OnlyAPlainFileOfItsOwnIsRenamed) {
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> standing = {
      {"a link to a file off the drive",
       [&](const std::string& at) {
         ASSERT_EQ(::symlink(outside.path("passwd").c_str(), at.c_str()), 0);
       }},
      {"a folder", [](const std::string& at) { ASSERT_EQ(::mkdir(at.c_str(), 0777), 0); }},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const auto& [what, make] : standing) {
    for (const bool inputClosed : {false, true}) {
      SCOPED_TRACE(std::string(what) + (inputClosed ? ", standard input closed" : ""));
      outside.write("passwd", "host file");
      ASSERT_EQ(::chmod(outside.path("passwd").c_str(), 0600), 0);
      drive.write("PRODOOR/PCBNDX.A", "old index");
      ASSERT_EQ(::chmod(drive.path("PRODOOR/PCBNDX.A").c_str(), 0640), 0);
      make(drive.path("PRODOOR/NEWNDX.A"));
      const int input = ::dup(0);
      ASSERT_GE(input, 0);
      if (inputClosed) {
        ::close(0);
      }
      const Status renamed = files.rename("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\PCBNDX.A");
      const Status taken = files.takeOwnerAndModeOf("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\PCBNDX.A");
      ::dup2(input, 0);
      ::close(input);
      EXPECT_EQ(renamed.error(), DosError::AccessDenied);
      EXPECT_EQ(taken.error(), DosError::AccessDenied);
      // Looked at before it is read: a FIFO put in its place would hold the read up for ever.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(drive.path("PRODOOR/PCBNDX.A"))));
      EXPECT_EQ(drive.readText("PRODOOR/PCBNDX.A"), "old index");
      EXPECT_FALSE(fs::is_symlink(drive.path("PRODOOR/PCBNDX.A")));
      EXPECT_EQ(outside.readText("passwd"), "host file");
      EXPECT_EQ(fs::status(outside.path("passwd")).permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
      fs::remove_all(drive.path("PRODOOR/NEWNDX.A"));
    }
  }
}

// A file that takes the place of one put aside first takes that one's owner, group and mode; a
// model that is no plain file gives none.
TEST_F(DriveGuardsTest, NewFileTakesTheOwnerAndModeOfTheFilePutAside) {
  EXPECT_TRUE(writeFile("\\PRODOOR\\NEWNDX.A", "made new", true).ok());
  drive.write("PRODOOR/OLDNDX.A", "old index");
  ASSERT_EQ(::chmod(drive.path("PRODOOR/OLDNDX.A").c_str(), 0751), 0);
  ASSERT_EQ(::chown(drive.path("PRODOOR/OLDNDX.A").c_str(), BoardUser, BoardGroup), 0);
  drive.makeDirectory("PRODOOR/FOLDER");
  ASSERT_EQ(::chmod(drive.path("PRODOOR/FOLDER").c_str(), 0700), 0);
  const mode_t made = statOf("PRODOOR/NEWNDX.A").st_mode & 07777;
  EXPECT_TRUE(files.takeOwnerAndModeOf("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\FOLDER").ok());
  EXPECT_EQ(statOf("PRODOOR/NEWNDX.A").st_mode & 07777, made);
  EXPECT_TRUE(files.takeOwnerAndModeOf("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\OLDNDX.A").ok());
  EXPECT_EQ(statOf("PRODOOR/NEWNDX.A").st_mode & 07777, 0751U);
  if (::geteuid() == 0) {
    EXPECT_EQ(statOf("PRODOOR/NEWNDX.A").st_uid, BoardUser);
    EXPECT_EQ(statOf("PRODOOR/NEWNDX.A").st_gid, BoardGroup);
  }
  EXPECT_EQ(files.takeOwnerAndModeOf("\\PRODOOR\\GONE", "\\PRODOOR\\OLDNDX.A").error(),
            DosError::FileNotFound);
  EXPECT_EQ(files.takeOwnerAndModeOf("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\GONE").error(),
            DosError::FileNotFound);
  EXPECT_EQ(drive.readText("PRODOOR/NEWNDX.A"), "made new");
}

// A file under two names of the board (a link or a second hard link) is not written by the name
// that is not its own, so a write meant for PCBOARD.SYS never cuts USERS short. Read, it is any
// file; and a link of the sysop's to a file that is no other board file is that file.
TEST_F(DriveGuardsTest, FileThatIsAnotherBoardFileIsNotWritten) {
  drive.makeDirectory("NODE1");
  drive.write("PRODOOR/USERS", "users");
  drive.write("PRODOOR/CALLER2", "log");
  drive.write("RA/RA.LOG", "ra log");
  drive.write("NODE1/PCBOARD.DAT", "node 1");
  drive.write("ELSEWHERE", "sysop's file");
  ASSERT_EQ(::link(drive.path("PRODOOR/USERS").c_str(), drive.path("NODE1/PCBOARD.SYS").c_str()),
            0);
  ASSERT_EQ(
      ::symlink(drive.path("PRODOOR/CALLER2").c_str(), drive.path("PRODOOR/PCBOARD.SYS").c_str()),
      0);
  ASSERT_EQ(::symlink(drive.path("RA/RA.LOG").c_str(), drive.path("RA/PCBOARD.SYS").c_str()), 0);
  ASSERT_EQ(
      ::symlink(drive.path("NODE1/PCBOARD.DAT").c_str(), drive.path("NODE1/DOOR.SYS").c_str()), 0);
  ASSERT_EQ(::symlink(drive.path("ELSEWHERE").c_str(), drive.path("PRODOOR/CNAMES").c_str()), 0);
  struct Case {
    const char* path;
    const char* other;  // the board file it is
  };
  for (const Case& c :
       {Case{"\\NODE1\\PCBOARD.SYS", "\\PRODOOR\\USERS"},
        Case{"\\PRODOOR\\PCBOARD.SYS", "\\PRODOOR\\CALLER2"}, Case{"PCBOARD.SYS", "RA.LOG"},
        Case{"\\NODE1\\DOOR.SYS", "\\NODE1\\PCBOARD.DAT"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(openFile(c.path, OpenMode::ReadWrite).error(), DosError::AccessDenied);
    EXPECT_EQ(writeFile(c.path, "lost", false).error(), DosError::AccessDenied);
    ASSERT_TRUE(host_failure::latest().has_value());
    EXPECT_NE(host_failure::latest()->reason.find(std::string("the same file as ") + c.other),
              std::string::npos)
        << host_failure::latest()->reason;
    EXPECT_TRUE(openFile(c.path, OpenMode::Read).ok());
    std::string other;
    EXPECT_TRUE(files.otherBoardName(c.path, other).ok());
    EXPECT_EQ(other, c.other);
  }
  EXPECT_EQ(drive.readText("PRODOOR/USERS"), "users");
  EXPECT_EQ(drive.readText("PRODOOR/CALLER2"), "log");
  EXPECT_EQ(drive.readText("RA/RA.LOG"), "ra log");
  EXPECT_EQ(drive.readText("NODE1/PCBOARD.DAT"), "node 1");

  // Each board file by its own name, and the sysop's link, are written as ever.
  for (const char* path :
       {"\\PRODOOR\\USERS", "\\PRODOOR\\CALLER2", "RA.LOG", "\\PRODOOR\\CNAMES"}) {
    std::string other = "?";
    EXPECT_TRUE(files.otherBoardName(path, other).ok()) << path;
    EXPECT_EQ(other, "") << path;
    EXPECT_TRUE(openFile(path, OpenMode::ReadWrite).ok()) << path;
  }
  EXPECT_TRUE(writeFile("\\PRODOOR\\CNAMES", "MAIN", false).ok());
  EXPECT_EQ(drive.readText("ELSEWHERE"), "MAIN");
}

// The names in \PRODOOR that no file written may be another name of, and the sysop's own names
// beside them, which a hard-linked backup (USERS.BAK) may well be.
TEST(BoardFileNameTest, OnlyTheBoardsOwnNamesAreBoardFiles) {
  for (const char* name : {"USERS", "users", "CNAMES", "PCBOARD.DAT", "PCBNDX.A", "pcbndx.z",
                           "CALLER", "CALLER2", "caller12", "PCBNDX.?"}) {
    EXPECT_TRUE(isBoardFileName(name)) << name;
  }
  for (const char* name : {"USERS.BAK", "USER", "CALLER.OLD", "CALLER123", "CALLERS", "CALL",
                           "PCBNDX.", "PCBNDX.AB", "PCBOARD.SYS", "NEWNDX.A", "CNAMES.BAK", ""}) {
    EXPECT_FALSE(isBoardFileName(name)) << name;
  }
}

TEST_F(DriveGuardsTest, BoardFileWithABackupUnderASecondNameIsWrittenAsEver) {
  drive.write("PRODOOR/USERS", "users");
  drive.write("PRODOOR/CALLER", "log");
  ASSERT_EQ(::link(drive.path("PRODOOR/USERS").c_str(), drive.path("PRODOOR/USERS.BAK").c_str()),
            0);
  ASSERT_EQ(::link(drive.path("PRODOOR/CALLER").c_str(), drive.path("PRODOOR/CALLER.OLD").c_str()),
            0);
  EXPECT_TRUE(openFile("\\PRODOOR\\USERS", OpenMode::ReadWrite).ok());
  EXPECT_TRUE(openFile("\\PRODOOR\\CALLER", OpenMode::ReadWrite).ok());
  EXPECT_TRUE(writeFile("\\PRODOOR\\USERS", "written", false).ok());
  EXPECT_EQ(drive.readText("PRODOOR/USERS.BAK"), "written");
}

// Run as root on a board of another user's, a file or folder made takes the owner and group of
// the folder it is made in, and a file renamed over another takes that one's owner, group and
// mode: the board stays that user's to write.
TEST_F(DriveGuardsTest, MadeAndRenamedFilesKeepTheBoardsOwner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a file to another user takes root";
  }
  ASSERT_EQ(::chown(drive.path("PRODOOR").c_str(), BoardUser, BoardGroup), 0);
  EXPECT_TRUE(writeFile("\\PRODOOR\\PCBOARD.SYS", "made", false).ok());
  EXPECT_TRUE(writeFile("\\PRODOOR\\NEWNDX.A", "made new", true).ok());
  EXPECT_TRUE(files.makeDirectory("\\PRODOOR\\MAIN").ok());
  Handle lock = -1;
  LockState state = LockState::Busy;
  ASSERT_TRUE(files.tryLock("\\PRODOOR\\USERS", true, lock, state).ok());
  ASSERT_TRUE(files.unlock(lock).ok());
  for (const char* made :
       {"PRODOOR/PCBOARD.SYS", "PRODOOR/NEWNDX.A", "PRODOOR/MAIN", "PRODOOR/USERS"}) {
    EXPECT_EQ(statOf(made).st_uid, BoardUser) << made;
    EXPECT_EQ(statOf(made).st_gid, BoardGroup) << made;
  }

  // Renamed over a file of the board's: that file's owner, group and mode.
  drive.write("PRODOOR/PCBNDX.A", "old index");
  ASSERT_EQ(::chown(drive.path("PRODOOR/PCBNDX.A").c_str(), BoardUser + 1, BoardGroup + 1), 0);
  // Every permission bit is the old file's, however odd the sysop made them.
  ASSERT_EQ(::chmod(drive.path("PRODOOR/PCBNDX.A").c_str(), 0751), 0);
  ASSERT_TRUE(files.rename("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\PCBNDX.A").ok());
  const struct stat renamed = statOf("PRODOOR/PCBNDX.A");
  EXPECT_EQ(renamed.st_uid, BoardUser + 1);
  EXPECT_EQ(renamed.st_gid, BoardGroup + 1);
  EXPECT_EQ(renamed.st_mode & 07777, 0751U);
  EXPECT_EQ(drive.readText("PRODOOR/PCBNDX.A"), "made new");

  // Created over an existing file: the same file, cut, with its owner and mode as they were.
  ASSERT_EQ(::chmod(drive.path("PRODOOR/PCBOARD.SYS").c_str(), 0604), 0);
  const ino_t inode = statOf("PRODOOR/PCBOARD.SYS").st_ino;
  EXPECT_TRUE(writeFile("\\PRODOOR\\PCBOARD.SYS", "again", false).ok());
  EXPECT_EQ(statOf("PRODOOR/PCBOARD.SYS").st_ino, inode);
  EXPECT_EQ(statOf("PRODOOR/PCBOARD.SYS").st_uid, BoardUser);
  EXPECT_EQ(statOf("PRODOOR/PCBOARD.SYS").st_mode & 07777, 0604U);
  EXPECT_EQ(drive.readText("PRODOOR/PCBOARD.SYS"), "again");
}

// A run started with its standard input closed (a job started with <&-) makes its first file on
// descriptor 0: that file too takes the owner and group of its folder, whichever way it is made.
TEST_F(DriveGuardsTest, FileMadeOnDescriptorZeroKeepsTheBoardsOwner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a file to another user takes root";
  }
  ASSERT_EQ(::chown(drive.path("PRODOOR").c_str(), BoardUser, BoardGroup), 0);
  const std::function<void()> makers[] = {
      [&] {
        Handle lock = -1;
        LockState state = LockState::Busy;
        EXPECT_TRUE(files.tryLock("\\PRODOOR\\USERS", true, lock, state).ok());
        EXPECT_EQ(lock, 0);
        EXPECT_TRUE(files.unlock(lock).ok());
      },
      [&] { EXPECT_TRUE(writeFile("\\PRODOOR\\PCBOARD.SYS", "made", false).ok()); },
      [&] { EXPECT_TRUE(writeFile("\\PRODOOR\\NEWNDX.A", "made new", true).ok()); },
      // A file of its own opened on descriptor 0 is one still: given the owner and mode of the
      // file it replaces, and renamed over it.
      [&] {
        EXPECT_TRUE(writeFile("\\PRODOOR\\NEWNDX.B", "made new", true).ok());
        drive.write("PRODOOR/PCBNDX.B", "old index");
        EXPECT_TRUE(files.takeOwnerAndModeOf("\\PRODOOR\\NEWNDX.B", "\\PRODOOR\\PCBNDX.B").ok());
        EXPECT_TRUE(files.rename("\\PRODOOR\\NEWNDX.B", "\\PRODOOR\\PCBNDX.B").ok());
      },
  };
  const int input = ::dup(0);
  ASSERT_GE(input, 0);
  for (const auto& make : makers) {
    ::close(0);
    make();
    ::dup2(input, 0);
  }
  ::close(input);
  for (const char* made : {"PRODOOR/USERS", "PRODOOR/PCBOARD.SYS", "PRODOOR/NEWNDX.A"}) {
    EXPECT_EQ(statOf(made).st_uid, BoardUser) << made;
    EXPECT_EQ(statOf(made).st_gid, BoardGroup) << made;
  }
}

// A link that a board user made in \PRODOOR to a file of root's: a run as root would write
// whatever file that user chose. A link is written through only when the file's owner or root
// made it, as a sysop's own links are; read, it is that file as ever.
TEST_F(DriveGuardsTest, LinkToAnotherUsersFileIsNotWrittenThrough) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "links and files of other users are made by root";
  }
  outside.write("shadow", "root's file");
  const std::string link = drive.path("PRODOOR/CALLER");
  ASSERT_EQ(::symlink(outside.path("shadow").c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), BoardUser, BoardGroup), 0);
  EXPECT_EQ(openFile("\\PRODOOR\\CALLER", OpenMode::ReadWrite).error(), DosError::AccessDenied);
  EXPECT_EQ(writeFile("\\PRODOOR\\CALLER", "lost", false).error(), DosError::AccessDenied);
  ASSERT_TRUE(host_failure::latest().has_value());
  EXPECT_NE(host_failure::latest()->reason.find("a link of user 4242's to a file of user 0's"),
            std::string::npos)
      << host_failure::latest()->reason;
  EXPECT_TRUE(openFile("\\PRODOOR\\CALLER", OpenMode::Read).ok());
  EXPECT_EQ(outside.readText("shadow"), "root's file");

  // The same link to a file of that user's own is that file.
  ASSERT_EQ(::chown(outside.path("shadow").c_str(), BoardUser, BoardGroup), 0);
  EXPECT_TRUE(writeFile("\\PRODOOR\\CALLER", "the user's log", false).ok());
  EXPECT_EQ(outside.readText("shadow"), "the user's log");
}

// A file made anew may be read and written by everyone the umask lets, as any file a program
// makes: the board's other users (ProDoor's emulator run as another user of the group) keep
// their access.
TEST_F(DriveGuardsTest, MadeFilesHaveTheModeTheUmaskLeaves) {
  const mode_t before = ::umask(0002);
  EXPECT_TRUE(writeFile("\\PRODOOR\\PCBOARD.SYS", "made", false).ok());
  EXPECT_TRUE(writeFile("\\PRODOOR\\NEWNDX.A", "made", true).ok());
  Handle lock = -1;
  LockState state = LockState::Busy;
  EXPECT_TRUE(files.tryLock("\\PRODOOR\\USERS", true, lock, state).ok());
  EXPECT_TRUE(files.unlock(lock).ok());
  EXPECT_TRUE(files.makeDirectory("\\PRODOOR\\MAIN").ok());
  ::umask(before);
  for (const char* made : {"PRODOOR/PCBOARD.SYS", "PRODOOR/NEWNDX.A", "PRODOOR/USERS"}) {
    EXPECT_EQ(statOf(made).st_mode & 07777, 0664U) << made;
  }
  EXPECT_EQ(statOf("PRODOOR/MAIN").st_mode & 07777, 0775U);
}

// The file written is told from a board file of another name by its folder and name, however
// the way to it is spelled: here the current directory is \PRODOOR by a path of its own, and
// PCBOARD.DAT (a second name of it kept as a backup off the drive) is written by its own name.
TEST_F(DriveGuardsTest, BoardFileReachedByAnotherWayIsStillItself) {
  drive.write("PRODOOR/PCBOARD.DAT", "set-up");
  ASSERT_EQ(::link(drive.path("PRODOOR/PCBOARD.DAT").c_str(), outside.path("backup").c_str()), 0);
  HostFileSystem inProdoor(drive.root(), drive.path("RA/../PRODOOR"));
  Handle handle = -1;
  ASSERT_TRUE(inProdoor.open("PCBOARD.DAT", OpenMode::ReadWrite, handle).ok());
  EXPECT_TRUE(inProdoor.close(handle).ok());
  std::string other = "?";
  EXPECT_TRUE(inProdoor.otherBoardName("PCBOARD.DAT", other).ok());
  EXPECT_EQ(other, "");
  // Under another name of that folder it is the board's PCBOARD.DAT.
  ASSERT_EQ(
      ::link(drive.path("PRODOOR/PCBOARD.DAT").c_str(), drive.path("PRODOOR/DOOR.SYS").c_str()), 0);
  EXPECT_EQ(inProdoor.open("DOOR.SYS", OpenMode::ReadWrite, handle).error(),
            DosError::AccessDenied);
  EXPECT_TRUE(inProdoor.otherBoardName("DOOR.SYS", other).ok());
  EXPECT_EQ(other, "PCBOARD.DAT");
}

// Whether the board's owner can write a file or folder, as the host decides for that user.
TEST_F(DriveGuardsTest, WritableByTellsWhatTheOwnerCanWrite) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "files of other users are made by root";
  }
  drive.write("PRODOOR/MINE", "");
  drive.write("PRODOOR/ROOTS", "");
  drive.write("PRODOOR/GROUPS", "");
  drive.makeDirectory("PRODOOR/ROOTDIR");
  ASSERT_EQ(::chown(drive.path("PRODOOR/MINE").c_str(), BoardUser, BoardGroup), 0);
  ASSERT_EQ(::chmod(drive.path("PRODOOR/ROOTS").c_str(), 0644), 0);
  ASSERT_EQ(::chown(drive.path("PRODOOR/GROUPS").c_str(), 0, BoardGroup), 0);
  ASSERT_EQ(::chmod(drive.path("PRODOOR/GROUPS").c_str(), 0664), 0);
  ASSERT_EQ(::chmod(drive.path("PRODOOR/ROOTDIR").c_str(), 0755), 0);
  HostOwner owner;
  ASSERT_TRUE(files.ownerOf("\\PRODOOR\\MINE", owner).ok());
  EXPECT_EQ(owner.user, BoardUser);
  EXPECT_EQ(owner.group, BoardGroup);
  EXPECT_EQ(owner.userName, std::to_string(BoardUser));  // a user the host has no name for
  for (const auto& [path, expected] : {std::pair{"\\PRODOOR\\MINE", true},
                                       {"\\PRODOOR\\ROOTS", false},
                                       {"\\PRODOOR\\GROUPS", true},
                                       {"\\PRODOOR\\ROOTDIR", false}}) {
    bool writable = !expected;
    EXPECT_TRUE(files.writableBy(path, owner, writable).ok()) << path;
    EXPECT_EQ(writable, expected) << path;
  }
  HostOwner root;
  bool writable = false;
  EXPECT_TRUE(files.writableBy("\\PRODOOR\\ROOTDIR", root, writable).ok());
  EXPECT_TRUE(writable);
  std::string hostPath;
  ASSERT_TRUE(files.hostPathOf("\\prodoor\\mine", hostPath).ok());
  EXPECT_EQ(hostPath, drive.path("PRODOOR/MINE"));
}

}  // namespace
}  // namespace tandem::dos
