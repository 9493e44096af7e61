/*
 * Runs a DOS-style file layer against a scratch directory on the real host and checks both the DOS
 * error a call returns and what it leaves on disk. Test files are laid out through the drive
 * helper under their host names, then reached through backslash paths, so lookup, letter case and
 * error mapping are exercised together. The table tests for errno values, names and file system
 * magic numbers need no drive. Notes of failures are kept outside the objects under test, so a
 * test that reads them straight after a success must clear them first. Some tests change
 * process-wide state such as the environment, the file size limit or the working directory, and
 * put it back before they end.
 */
#include "common/dos/files/host_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/dos/files/host_failure.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::Bytes;
using testing::TempDrive;

// The same errno can give different DOS errors depending on the call: ENOSPC is DiskWriteError
// from a write but AccessDenied from a create, and EIO becomes WriteFault, ReadFault or
// GeneralFailure. That is why each row carries the call as well as the errno.
TEST(DosErrorTableTest, ErrnoMapsToDosErrors) {
  struct Case {
    int error;
    HostCall call;
    DosError dos;
  };
  const std::vector<Case> cases = {
      {ENOENT, HostCall::Open, DosError::FileNotFound},
      {ENOTDIR, HostCall::Open, DosError::PathNotFound},
      {EACCES, HostCall::Open, DosError::AccessDenied},
      {EPERM, HostCall::Create, DosError::AccessDenied},
      {EISDIR, HostCall::Open, DosError::AccessDenied},
      {EEXIST, HostCall::MakeDirectory, DosError::AccessDenied},
      {EBUSY, HostCall::Open, DosError::AccessDenied},
      {ETXTBSY, HostCall::Create, DosError::AccessDenied},
      {EMFILE, HostCall::Open, DosError::TooManyOpenFiles},
      {ENFILE, HostCall::Create, DosError::TooManyOpenFiles},
      {ENOSPC, HostCall::Write, DosError::DiskWriteError},
      {EDQUOT, HostCall::Write, DosError::DiskWriteError},
      {EFBIG, HostCall::Write, DosError::DiskWriteError},
      {ENOSPC, HostCall::Create, DosError::AccessDenied},
      {EROFS, HostCall::Create, DosError::WriteProtected},
      {EROFS, HostCall::Write, DosError::WriteProtected},
      {EROFS, HostCall::MakeDirectory, DosError::WriteProtected},
      {ENXIO, HostCall::Open, DosError::DriveNotReady},
      {ENODEV, HostCall::Read, DosError::DriveNotReady},
      {ENOMEDIUM, HostCall::Write, DosError::DriveNotReady},
      {ESTALE, HostCall::Other, DosError::DriveNotReady},
      {EIO, HostCall::Write, DosError::WriteFault},
      {EIO, HostCall::Read, DosError::ReadFault},
      {EIO, HostCall::Other, DosError::GeneralFailure},
      {EIO, HostCall::Open, DosError::GeneralFailure},
      {ELOOP, HostCall::Open, DosError::AccessDenied},
      {EINVAL, HostCall::Other, DosError::GeneralFailure},
      {EBADF, HostCall::Read, DosError::GeneralFailure},
  };
  // The message prints errno and call as numbers, since a failed row would otherwise show only the
  // two DOS errors and not which case it was.
  for (const Case& c : cases) {
    EXPECT_EQ(dosErrorFromErrno(c.error, c.call), c.dos)
        << "errno " << c.error << " call " << static_cast<int>(c.call);
  }
}

TEST(DosNameTest, NamesWithSeparatorsOrDotsNameNoFile) {
  // The last entry gives its length, 3, because a plain literal would end at the NUL and be tested
  // as the valid name "A".
  const std::vector<std::string_view> bad = {
      "", ".", "..", "A/B", "A\\B", "C:", std::string_view("A\0B", 3)};
  for (std::string_view name : bad) {
    EXPECT_FALSE(isValidDosName(name)) << name;
  }
  // Lower case and an inner space are both allowed in a name.
  for (std::string_view good : {"USERS", "PCBNDX.A", "pcbndx.j", "RA.LOG", "A B"}) {
    EXPECT_TRUE(isValidDosName(good)) << good;
  }
  EXPECT_TRUE(sameNameIgnoringCase("PcbNdx.J", "PCBNDX.j"));
  // A name that is only the beginning of the other is no match; the lengths must agree too.
  EXPECT_FALSE(sameNameIgnoringCase("USERS", "USER"));
  // Only ASCII letters fold: bytes above 127 compare as they are.
  EXPECT_FALSE(sameNameIgnoringCase("\x84", "\x94"));
}

// GoogleTest builds a new fixture object for each test, so what one test leaves on its drive
// object is not carried into the next through these members.
class HostFileSystemTest : public ::testing::Test {
 protected:
  // Returns the status of the open alone and keeps no handle. A failed close is reported as a test
  // failure but does not change the result. EXPECT is used because the ASSERT macros return
  // without a value and so cannot stand in a function that returns a Status.
  Status openFile(std::string_view path, OpenMode mode) {
    Handle handle = -1;
    const Status status = files.open(path, mode, handle);
    if (status.ok()) {
      EXPECT_TRUE(files.close(handle).ok());
    }
    return status;
  }
  // Returns the status of the create alone; a failing write or close shows up as a test failure
  // instead. With the default empty text the write is still made, so writing zero bytes has to
  // succeed.
  Status createFile(std::string_view path, std::string_view text = "") {
    Handle handle = -1;
    const Status status = files.create(path, handle);
    if (status.ok()) {
      std::size_t put = 0;
      const auto bytes = testing::bytesOf(text);
      EXPECT_TRUE(files.write(handle, bytes, put).ok());
      EXPECT_TRUE(files.close(handle).ok());
    }
    return status;
  }

  // Must stay declared before files, whose initializer calls it: members are built in the order
  // they are declared and destroyed in reverse.
  TempDrive drive;
  HostFileSystem files = drive.fileSystem();
};

// A leading backslash starts at the drive's root. Without one, the path starts at the current
// directory, which on this drive is the folder RA, so "RA.LOG" lands in RA/RA.LOG.
TEST_F(HostFileSystemTest, RootedPathsStartAtTheDriveAndOthersAtTheCurrentDirectory) {
  drive.makeDirectory("PRODOOR");
  ASSERT_TRUE(createFile("\\PRODOOR\\CALLER", "log").ok());
  ASSERT_TRUE(createFile("RA.LOG", "ra").ok());
  EXPECT_EQ(drive.readText("PRODOOR/CALLER"), "log");
  EXPECT_EQ(drive.readText("RA/RA.LOG"), "ra");
}

TEST_F(HostFileSystemTest, DriveComesFromTheSetting) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", "x");
  ::setenv("TANDEM_DRIVE", drive.root().c_str(), 1);
  // The variable is removed again before the open below, so the object has to have taken the root
  // while it was being built. Removing it also keeps the setting from reaching later tests in the
  // same process.
  HostFileSystem fromSetting = HostFileSystem::fromEnvironment();
  ::unsetenv("TANDEM_DRIVE");
  Handle handle = -1;
  ASSERT_TRUE(fromSetting.open("\\PRODOOR\\USERS", OpenMode::Read, handle).ok());
  EXPECT_TRUE(fromSetting.close(handle).ok());
}

// Folding applies to the folders on the way as well as to the last name. The resolved host path
// carries the spelling found on disk, not the one asked for, because the host itself tells the two
// apart.
TEST_F(HostFileSystemTest, NamesAreFoundWithoutRegardToCase) {
  drive.makeDirectory("prodoor");
  drive.write("prodoor/pcbndx.j", "j");
  EXPECT_TRUE(openFile("\\PRODOOR\\PCBNDX.J", OpenMode::ReadWrite).ok());
  EXPECT_TRUE(openFile("\\ProDoor\\pcbndx.J", OpenMode::Read).ok());
  std::string host;
  ASSERT_TRUE(files.resolve("\\PRODOOR\\PCBNDX.J", true, host).ok());
  EXPECT_EQ(host, drive.path("prodoor/pcbndx.j"));
}

// Needs a host file system that tells letter case apart, as two spellings of one name stand side
// by side. USERS has no exact match, so the variants are ordered by byte: 'U' is 0x55 and 'u' is
// 0x75, which puts Users first. Asking for users then finds the exact name, although Users still
// sorts before it.
TEST_F(HostFileSystemTest, ExactNameWinsThenTheFirstVariantInByteOrder) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/users", "lower");
  drive.write("PRODOOR/Users", "mixed");
  std::string host;
  ASSERT_TRUE(files.resolve("\\PRODOOR\\USERS", true, host).ok());
  EXPECT_EQ(host, drive.path("PRODOOR/Users"));  // "Users" < "users" in byte order
  ASSERT_TRUE(files.resolve("\\PRODOOR\\users", true, host).ok());
  EXPECT_EQ(host, drive.path("PRODOOR/users"));
}

// Without the search for a variant, the host would make a second file USERS beside users. The new
// text is shorter than the old, so reading back exactly "new" also shows that the old contents
// were cut off.
TEST_F(HostFileSystemTest, CreateReusesAnExistingCaseVariant) {
  drive.makeDirectory("prodoor");
  drive.write("prodoor/users", "old contents");
  ASSERT_TRUE(createFile("\\PRODOOR\\USERS", "new").ok());
  EXPECT_EQ(drive.list("prodoor"), std::vector<std::string>{"users"});
  EXPECT_EQ(drive.readText("prodoor/users"), "new");
  // A name that is not there yet is made as the program spells it.
  ASSERT_TRUE(createFile("\\PRODOOR\\PCBOARD.SYS").ok());
  EXPECT_EQ(drive.list("prodoor"), (std::vector<std::string>{"PCBOARD.SYS", "users"}));
}

// The single name left in the listing shows two things: the source name is gone, and the target
// kept its spelling on disk rather than taking the one in the call.
TEST_F(HostFileSystemTest, RenameReplacesTheFileUnderTheNewNameWhole) {
  drive.makeDirectory("prodoor");
  drive.write("prodoor/pcbndx.a", "old index");
  drive.write("prodoor/NEWNDX.A", "new index");
  ASSERT_TRUE(files.rename("\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\PCBNDX.A").ok());
  // The existing case variant is the one replaced, as a created file would reuse it.
  EXPECT_EQ(drive.list("prodoor"), std::vector<std::string>{"pcbndx.a"});
  EXPECT_EQ(drive.readText("prodoor/pcbndx.a"), "new index");
  // A new name that is not there yet is made as the program spells it.
  drive.write("prodoor/NEWNDX.B", "b");
  ASSERT_TRUE(files.rename("\\PRODOOR\\NEWNDX.B", "\\PRODOOR\\PCBNDX.B").ok());
  // The listing is in byte order, so upper case "PCBNDX.B" comes before lower case "pcbndx.a".
  EXPECT_EQ(drive.list("prodoor"), (std::vector<std::string>{"PCBNDX.B", "pcbndx.a"}));
}

// On Linux a rename replaces a read-only target if the folder can be written, so the refusal for
// KEPT has to come from a check of its own. A missing source is FileNotFound, while a missing
// folder for the new name is PathNotFound.
TEST_F(HostFileSystemTest, RenameAndRemoveRefuseWhatDosRefuses) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/NEW", "new");
  drive.write("PRODOOR/KEPT", "kept");
  drive.setReadOnly("PRODOOR/KEPT");
  drive.makeDirectory("PRODOOR/DIR");
  EXPECT_EQ(files.rename("\\PRODOOR\\NEW", "\\PRODOOR\\KEPT").error(), DosError::AccessDenied);
  EXPECT_EQ(files.rename("\\PRODOOR\\NEW", "\\PRODOOR\\DIR").error(), DosError::AccessDenied);
  EXPECT_EQ(files.rename("\\PRODOOR\\GONE", "\\PRODOOR\\X").error(), DosError::FileNotFound);
  EXPECT_EQ(files.rename("\\PRODOOR\\NEW", "\\NOWHERE\\X").error(), DosError::PathNotFound);
  // A refused rename must leave both sides as they were: the source still under its name, the
  // target with its old bytes.
  EXPECT_EQ(drive.readText("PRODOOR/NEW"), "new");
  EXPECT_EQ(drive.readText("PRODOOR/KEPT"), "kept");

  EXPECT_EQ(files.remove("\\PRODOOR\\KEPT").error(), DosError::AccessDenied);
  EXPECT_EQ(files.remove("\\PRODOOR\\DIR").error(), DosError::AccessDenied);
  EXPECT_EQ(files.remove("\\PRODOOR\\GONE").error(), DosError::FileNotFound);
  // Removal looks names up without regard to case as well, so "new" takes away NEW.
  EXPECT_TRUE(files.remove("\\PRODOOR\\new").ok());
  EXPECT_EQ(drive.list("PRODOOR"), (std::vector<std::string>{"DIR", "KEPT"}));
}

// A second name is the same file: a rename over the first leaves the old bytes under the second,
// none copied. Only a name where nothing stands is given, in no letter case.
TEST_F(HostFileSystemTest, LinkGivesTheFileASecondNameThatARenameLeavesAlone) {
  drive.makeDirectory("prodoor");
  drive.write("prodoor/users", "old users");
  drive.write("prodoor/USERS.NEW", "new users");
  ASSERT_TRUE(files.link("\\PRODOOR\\USERS", "\\PRODOOR\\USERS.BAK").ok());
  // The rename moves the name users to another file. The old file lives on because USERS.BAK still
  // refers to it, which is what makes a link usable as a backup without copying.
  ASSERT_TRUE(files.rename("\\PRODOOR\\USERS.NEW", "\\PRODOOR\\USERS").ok());
  EXPECT_EQ(drive.readText("prodoor/users"), "new users");
  EXPECT_EQ(drive.readText("prodoor/USERS.BAK"), "old users");
  EXPECT_EQ(drive.list("prodoor"), (std::vector<std::string>{"USERS.BAK", "users"}));

  // The read-only attribute keeps a file from being written, not from a second name.
  drive.setReadOnly("prodoor/users");
  ASSERT_TRUE(files.link("\\PRODOOR\\USERS", "\\PRODOOR\\USERS.OLD").ok());
  EXPECT_EQ(drive.readText("prodoor/USERS.OLD"), "new users");
  drive.write("prodoor/other", "other");
  // "users.bak" differs from the existing USERS.BAK only in case, so it counts as taken. The
  // host's own link call would see a free name and make it.
  EXPECT_EQ(files.link("\\PRODOOR\\OTHER", "\\PRODOOR\\users.bak").error(), DosError::AccessDenied);
  EXPECT_EQ(files.link("\\PRODOOR\\GONE", "\\PRODOOR\\X").error(), DosError::FileNotFound);
  drive.makeDirectory("prodoor/dir");
  EXPECT_EQ(files.link("\\PRODOOR\\DIR", "\\PRODOOR\\X").error(), DosError::AccessDenied);
  EXPECT_EQ(drive.readText("prodoor/USERS.BAK"), "old users");
  // The refused links from a missing file and from a folder must not leave the new name behind.
  EXPECT_FALSE(drive.exists("prodoor/X"));
}

TEST_F(HostFileSystemTest, HostFileIsReadWholeWithoutWriteAccess) {
  drive.write("LIST", "abc");
  drive.setReadOnly("LIST");
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(readHostFile(drive.path("LIST"), bytes).ok());
  EXPECT_EQ(testing::textOf(bytes), "abc");
  // RA is a folder, and a folder is refused with AccessDenied rather than read as an empty file.
  EXPECT_EQ(readHostFile(drive.path("RA"), bytes).error(), DosError::AccessDenied);
  EXPECT_EQ(readHostFile(drive.path("MISSING"), bytes).error(), DosError::FileNotFound);
}

// Seven bytes in blocks of three arrive as 3, 3 and 1, and the short block ends the loop. Were the
// length a multiple of three, one more read giving zero bytes would end it.
TEST_F(HostFileSystemTest, HostFileIsReadInBlocksAndAgainFromItsStart) {
  drive.write("LIST", "abcdefg");
  drive.setReadOnly("LIST");
  HostFileReader reader;
  ASSERT_TRUE(reader.open(drive.path("LIST"), false).ok());
  std::string text;
  for (int pass = 0; pass < 2; ++pass) {
    std::array<std::uint8_t, 3> block{};
    std::size_t got = 0;
    do {
      ASSERT_TRUE(reader.read(block, got).ok());
      // Only the first got bytes are appended: after a short read the rest of the block is not
      // part of what was read.
      text.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    } while (got == block.size());
    ASSERT_TRUE(reader.rewind().ok());
  }
  EXPECT_EQ(text, "abcdefgabcdefg");
}

// A file the sysop names may be a device or a pipe; a file of the drive is a plain file only.
TEST_F(HostFileSystemTest, HostFileMayBeADeviceButAFileOfTheDriveMayNot) {
  // Starts with one byte in it, so that the empty result shows the call cleared the vector instead
  // of leaving it alone.
  std::vector<std::uint8_t> bytes{1};
  ASSERT_TRUE(readHostFile("/dev/null", bytes).ok());
  EXPECT_TRUE(bytes.empty());
  HostFileReader reader;
  EXPECT_TRUE(reader.open("/dev/null", false).ok());
  // With true as second argument the reader takes plain files only; with false, as above, a device
  // is accepted. The same reader is opened again and again here with no close in between, also
  // after a refusal.
  EXPECT_EQ(reader.open("/dev/null", true).error(), DosError::AccessDenied);
  drive.write("LIST", "abc");
  EXPECT_TRUE(reader.open(drive.path("LIST"), true).ok());
  EXPECT_EQ(reader.open(drive.path("RA"), true).error(), DosError::AccessDenied);
}

// The last name missing is FileNotFound; anything wrong on the way to it is PathNotFound. A plain
// file used as a folder, as in \PRODOOR\USERS\X, belongs to the second kind.
TEST_F(HostFileSystemTest, MissingFileIsTwoAndMissingPathIsThree) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", "x");
  EXPECT_EQ(openFile("\\PRODOOR\\NOSUCH", OpenMode::Read).error(), DosError::FileNotFound);
  EXPECT_EQ(openFile("\\NOSUCH\\USERS", OpenMode::Read).error(), DosError::PathNotFound);
  EXPECT_EQ(openFile("\\PRODOOR\\USERS\\X", OpenMode::Read).error(), DosError::PathNotFound);
  EXPECT_EQ(createFile("\\NOSUCH\\USERS").error(), DosError::PathNotFound);
  // The refused create must not have made the missing folder in order to succeed.
  EXPECT_FALSE(drive.exists("NOSUCH"));
}

// The host does not hold root to a file's write permission, so a refusal that also binds root
// cannot be left to the host's open call.
TEST_F(HostFileSystemTest, ReadOnlyAttributeRefusesEveryWriteEvenToRoot) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", "keep");
  drive.setReadOnly("PRODOOR/USERS");
  EXPECT_EQ(openFile("\\PRODOOR\\USERS", OpenMode::ReadWrite).error(), DosError::AccessDenied);
  EXPECT_EQ(createFile("\\PRODOOR\\USERS", "lost").error(), DosError::AccessDenied);
  EXPECT_TRUE(openFile("\\PRODOOR\\USERS", OpenMode::Read).ok());
  // The create has to be refused before anything is cut: truncating first and failing afterwards
  // would lose the contents.
  EXPECT_EQ(drive.readText("PRODOOR/USERS"), "keep");
}

TEST_F(HostFileSystemTest, DirectoryIsNeverAFile) {
  drive.makeDirectory("PRODOOR/CALLER");
  // Linux lets a directory be opened for reading, so this refusal needs a check beyond the result
  // of the host's open.
  EXPECT_EQ(openFile("\\PRODOOR\\CALLER", OpenMode::Read).error(), DosError::AccessDenied);
  EXPECT_EQ(openFile("\\PRODOOR\\CALLER", OpenMode::ReadWrite).error(), DosError::AccessDenied);
  EXPECT_EQ(createFile("\\PRODOOR\\CALLER").error(), DosError::AccessDenied);
}

// A FIFO, a device or a link to one is no file of the drive: every call refuses it at once, none
// waits for a writer, and what stands there stays as it was. Only a link itself can be removed,
// as a name: what it points at stays.
TEST_F(HostFileSystemTest, OnlyAPlainFileIsAFile) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/PLAIN", "keep");
  // Nobody holds the other end of this FIFO. A plain blocking open for reading would wait for a
  // writer and hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(drive.path("PRODOOR/FIFO").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("/dev/null", drive.path("PRODOOR/NULL").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", drive.path("PRODOOR/ZERO").c_str()), 0);
  ASSERT_EQ(::symlink(drive.path("PRODOOR/FIFO").c_str(), drive.path("PRODOOR/TOFIFO").c_str()), 0);
  ASSERT_EQ(::symlink(drive.path("PRODOOR/PLAIN").c_str(), drive.path("PRODOOR/LINK").c_str()), 0);
  // TOFIFO is a link to the FIFO, so checking only the kind of the name itself would miss it; what
  // the link leads to decides.
  for (const char* name : {"FIFO", "NULL", "ZERO", "TOFIFO"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("\\PRODOOR\\") + name;
    EXPECT_EQ(openFile(path, OpenMode::Read).error(), DosError::AccessDenied);
    EXPECT_EQ(openFile(path, OpenMode::ReadWrite).error(), DosError::AccessDenied);
    EXPECT_EQ(createFile(path, "lost").error(), DosError::AccessDenied);
    Handle lock = -1;
    LockState state = LockState::Busy;
    EXPECT_EQ(files.tryLock(path, true, lock, state).error(), DosError::AccessDenied);
    EXPECT_EQ(files.tryLock(path, false, lock, state).error(), DosError::AccessDenied);
    // PLAIN is the source in each round, so the later rounds and the checks after the loop rely on
    // these renames being refused.
    EXPECT_EQ(files.rename("\\PRODOOR\\PLAIN", path).error(), DosError::AccessDenied);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(drive.path("PRODOOR/FIFO")));
  // is_symlink looks at the name itself, while is_fifo follows links. NULL must still be the link,
  // not a regular file that a create or a rename put in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(drive.path("PRODOOR/NULL")));
  EXPECT_EQ(drive.readText("PRODOOR/PLAIN"), "keep");
  EXPECT_EQ(files.remove("\\PRODOOR\\FIFO").error(), DosError::AccessDenied);
  EXPECT_TRUE(std::filesystem::is_fifo(drive.path("PRODOOR/FIFO")));
  for (const char* name : {"NULL", "ZERO", "TOFIFO"}) {
    EXPECT_TRUE(files.remove(std::string("\\PRODOOR\\") + name).ok()) << name;
    EXPECT_FALSE(drive.exists(std::string("PRODOOR/") + name)) << name;
  }
  // Removing TOFIFO took away the link alone; the FIFO it pointed at is still there.
  EXPECT_TRUE(std::filesystem::is_fifo(drive.path("PRODOOR/FIFO")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // A link to a plain file is that file.
  EXPECT_TRUE(openFile("\\PRODOOR\\LINK", OpenMode::ReadWrite).ok());
  EXPECT_TRUE(createFile("\\PRODOOR\\LINK", "new").ok());
  // Read through PLAIN rather than LINK: the create wrote through the link to its target instead
  // of replacing the link with a new file.
  EXPECT_EQ(drive.readText("PRODOOR/PLAIN"), "new");
}

TEST_F(HostFileSystemTest, NamesFromOutsideInputCannotLeaveTheirDirectory) {
  drive.makeDirectory("PRODOOR");
  drive.write("SECRET", "x");
  // The host would follow ".." and "/" out of the folder, so a path is refused when one of its
  // parts is not a valid DOS name. "\\\\SECRET" is two backslashes, which makes the first part
  // empty. The error is PathNotFound even where the bad part is the last one.
  for (std::string_view path :
       {"\\PRODOOR\\..\\SECRET", "\\PRODOOR\\PCBNDX./", "\\PRODOOR\\.", "\\PRODOOR\\A:B",
        "\\\\SECRET", "\\PRODOOR\\PCBNDX./../../SECRET"}) {
    EXPECT_EQ(openFile(path, OpenMode::Read).error(), DosError::PathNotFound) << path;
    EXPECT_EQ(createFile(path).error(), DosError::PathNotFound) << path;
  }
  // The length 17 counts the NUL: 16 characters of path and the NUL itself. Passed on as a C
  // string, the name would end early and a file "PCBNDX." would be made, which the empty listing
  // below rules out.
  const std::string withNul("\\PRODOOR\\PCBNDX.\0", 17);
  EXPECT_EQ(createFile(withNul).error(), DosError::PathNotFound);
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{});
  EXPECT_EQ(drive.readText("SECRET"), "x");
}

TEST_F(HostFileSystemTest, MakeDirectory) {
  EXPECT_TRUE(files.makeDirectory("\\PRODOOR").ok());
  // The parent is found in another letter case, so MAIN goes into the existing PRODOOR and no
  // second folder is made.
  EXPECT_TRUE(files.makeDirectory("\\prodoor\\MAIN").ok());
  EXPECT_EQ(drive.list("PRODOOR"), std::vector<std::string>{"MAIN"});
  EXPECT_EQ(files.makeDirectory("\\PRODOOR").error(), DosError::AccessDenied);
  // A folder that differs only in case counts as existing, though the host alone would allow both.
  EXPECT_EQ(files.makeDirectory("\\Prodoor").error(), DosError::AccessDenied);
  EXPECT_EQ(files.makeDirectory("\\NOSUCH\\MAIN").error(), DosError::PathNotFound);
}

// Truncate takes no length: it cuts at the current position. Of ten bytes, a seek to 4 leaves
// "0123".
TEST_F(HostFileSystemTest, SeekSizePositionAndTruncate) {
  drive.write("RA/FILE", "0123456789");
  Handle handle = -1;
  ASSERT_TRUE(files.open("FILE", OpenMode::ReadWrite, handle).ok());
  std::int64_t size = 0;
  ASSERT_TRUE(files.size(handle, size).ok());
  EXPECT_EQ(size, 10);
  ASSERT_TRUE(files.seek(handle, 4).ok());
  std::int64_t at = 0;
  ASSERT_TRUE(files.position(handle, at).ok());
  EXPECT_EQ(at, 4);
  ASSERT_TRUE(files.truncate(handle).ok());
  std::vector<std::uint8_t> buffer(8);
  // Starts at 99 so the zero below must come from the call. Reading at the end of the file
  // succeeds with zero bytes and is no error.
  std::size_t got = 99;
  ASSERT_TRUE(files.read(handle, buffer, got).ok());
  EXPECT_EQ(got, 0U);
  ASSERT_TRUE(files.close(handle).ok());
  EXPECT_EQ(drive.readText("RA/FILE"), "0123");
}

// A size limit stands for a full disk: the write that passes it fails with 101.
TEST_F(HostFileSystemTest, FullDiskIsADiskWriteError) {
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal ignored,
  // the host's write fails with EFBIG instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  limited.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  Handle handle = -1;
  Status status = files.create("BIG", handle);
  std::size_t put = 0;
  // A plain test instead of an ASSERT, which would leave the function here and keep the limit and
  // the ignored signal in force for later tests.
  if (status.ok()) {
    const std::vector<std::uint8_t> bytes(1500, 'x');
    status = files.write(handle, bytes, put);
    (void)files.close(handle);
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(status.error(), DosError::DiskWriteError);
  // The host takes the 1000 bytes that fit and refuses the other 500. The count reports what
  // reached the file even though the call as a whole failed.
  EXPECT_EQ(put, 1000U);
  // The write is told by the name it was opened under.
  ASSERT_TRUE(host_failure::latest());
  EXPECT_EQ(host_failure::latest()->dosPath, "BIG");
  EXPECT_EQ(host_failure::latest()->hostPath, drive.path("RA/BIG"));
  EXPECT_EQ(host_failure::latest()->reason, "writing: File too large");
}

// Every refused call leaves a note naming the DOS path, the host path it stands for (as the
// program spelled what is not there, as found what is) and the host's reason.
TEST_F(HostFileSystemTest, FailuresAreNotedWithTheirHostPathAndReason) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/users", "x");
  drive.setReadOnly("PRODOOR/users");
  drive.write("FILE", "x");
  drive.makeDirectory("RA/LIST");
  // The call is held as a function so that it runs inside the loop, after the old note is cleared,
  // and not while the table is being built.
  struct Case {
    std::string name;
    std::function<Status()> call;
    DosError error;
    std::string dosPath;
    std::string hostPath;
    std::string reason;
  };
  Handle handle = -1;
  const std::vector<Case> cases = {
      {"missing file", [&] { return files.open("\\PRODOOR\\CALLER", OpenMode::Read, handle); },
       DosError::FileNotFound, "\\PRODOOR\\CALLER", drive.path("PRODOOR/CALLER"),
       "No such file or directory"},
      {"missing folder", [&] { return files.create("\\NODE2\\PCBOARD.SYS", handle); },
       DosError::PathNotFound, "\\NODE2\\PCBOARD.SYS", drive.path("NODE2/PCBOARD.SYS"),
       "No such file or directory"},
      {"file for a folder", [&] { return files.open("\\FILE\\USERS", OpenMode::Read, handle); },
       DosError::PathNotFound, "\\FILE\\USERS", drive.path("FILE/USERS"), "Not a directory"},
      {"read-only", [&] { return files.open("\\PRODOOR\\USERS", OpenMode::ReadWrite, handle); },
       DosError::AccessDenied, "\\PRODOOR\\USERS", drive.path("PRODOOR/users"),
       "opened for reading and writing: the file is read-only"},
      {"read-only created afresh", [&] { return files.create("\\PRODOOR\\USERS", handle); },
       DosError::AccessDenied, "\\PRODOOR\\USERS", drive.path("PRODOOR/users"),
       "created afresh: the file is read-only"},
      {"folder", [&] { return files.open("list", OpenMode::Read, handle); }, DosError::AccessDenied,
       "list", drive.path("RA/LIST"), "Is a directory"},
      {"no DOS path", [&] { return files.open("\\A/B", OpenMode::Read, handle); },
       DosError::PathNotFound, "\\A/B", drive.path("A/B"), "that is no DOS path on the drive"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a note left by the case before cannot pass for this one.
    host_failure::forget();
    EXPECT_EQ(c.call().error(), c.error) << c.name;
    // ASSERT rather than EXPECT, because the lines below read through the note and need one to be
    // there.
    ASSERT_TRUE(host_failure::latest()) << c.name;
    EXPECT_EQ(host_failure::latest()->error, c.error) << c.name;
    EXPECT_EQ(host_failure::latest()->dosPath, c.dosPath) << c.name;
    EXPECT_EQ(host_failure::latest()->hostPath, c.hostPath) << c.name;
    EXPECT_EQ(host_failure::latest()->reason, c.reason) << c.name;
  }
  // A call that succeeds notes nothing.
  host_failure::forget();
  EXPECT_TRUE(openFile("\\PRODOOR\\USERS", OpenMode::Read).ok());
  EXPECT_FALSE(host_failure::latest());
}

// The current directory of a relative drive is spelled out, so the host path can be found from
// anywhere.
TEST_F(HostFileSystemTest, NotedHostPathIsAbsolute) {
  char here[4096];
  // The working directory belongs to the whole process, so it is remembered here and restored
  // below.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(drive.currentDirectory().c_str()), 0);
  HostFileSystem relative(drive.root(), ".");
  Handle handle = -1;
  host_failure::forget();
  // An EXPECT, so that a mismatch still goes on to the line that restores the working directory.
  EXPECT_EQ(relative.open("EXITINFO.BBS", OpenMode::ReadWrite, handle).error(),
            DosError::FileNotFound);
  // Going back before the note is read also shows that the path was completed when the failure was
  // noted: a stored "." would now mean another directory.
  ASSERT_EQ(::chdir(here), 0);
  ASSERT_TRUE(host_failure::latest());
  EXPECT_EQ(host_failure::latest()->hostPath, drive.path("RA/EXITINFO.BBS"));
}

// What find-first tells: a folder or a file, its read-only bit, its size and its time, found
// without regard to case; the drive's root is a folder like any other.
TEST_F(HostFileSystemTest, FileInfoTellsFolderFileSizeAndTime) {
  drive.makeDirectory("prodoor/main");
  drive.write("prodoor/main/dir.lst", Bytes(192, 1));
  drive.setReadOnly("prodoor/main/dir.lst");
  FileInfo info;
  ASSERT_TRUE(files.fileInfo("\\PRODOOR\\MAIN\\DIR.LST", info).ok());
  EXPECT_FALSE(info.folder);
  EXPECT_TRUE(info.readOnly);
  EXPECT_EQ(info.size, 192);
  std::filesystem::last_write_time(
      drive.path("prodoor/main/dir.lst"),
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  FileInfo older;
  ASSERT_TRUE(files.fileInfo("\\PRODOOR\\MAIN\\DIR.LST", older).ok());
  // The new time lies 48 hours before a moment slightly later than the write, so the gap is a
  // little under 48 hours. Asking for more than 47 leaves an hour of slack. The LL makes the
  // product, 169,200,000,000,000 nanoseconds, a 64-bit one.
  EXPECT_LT(older.modifiedNanoseconds, info.modifiedNanoseconds - 47LL * 3600 * 1000000000);

  for (const char* folder : {"\\PRODOOR\\MAIN", "\\", "\\prodoor"}) {
    FileInfo of;
    ASSERT_TRUE(files.fileInfo(folder, of).ok()) << folder;
    EXPECT_TRUE(of.folder) << folder;
  }
  ASSERT_EQ(::mkfifo(drive.path("prodoor/main/blt.lst").c_str(), 0666), 0);
  FileInfo pipe;
  // Unlike an open, asking for information about a FIFO succeeds and marks it as a device, so a
  // caller can tell it from a plain file.
  ASSERT_TRUE(files.fileInfo("\\PRODOOR\\MAIN\\BLT.LST", pipe).ok());
  EXPECT_TRUE(pipe.device);
  EXPECT_FALSE(pipe.folder);
  EXPECT_FALSE(info.device);
  FileInfo none;
  EXPECT_EQ(files.fileInfo("\\PRODOOR\\MAIN\\BLT.BBS", none).error(), DosError::FileNotFound);
  EXPECT_EQ(files.fileInfo("\\NODE2\\PCBOARD.DAT", none).error(), DosError::PathNotFound);
  // DIR.LST is a file, so a name below it fails on the path, just as a missing folder does.
  EXPECT_EQ(files.fileInfo("\\PRODOOR\\MAIN\\DIR.LST\\X", none).error(), DosError::PathNotFound);
}

TEST_F(HostFileSystemTest, ListFoldersGivesTheFoldersAloneInByteOrder) {
  for (const char* folder : {"NODE2", "PRODOOR/MAIN", "node1", "Node3"}) {
    drive.makeDirectory(folder);
  }
  drive.write("PCBOARD.SYS", "not a folder");
  // A link is what it leads to, as every name of the drive is.
  ASSERT_EQ(::symlink(drive.path("NODE2").c_str(), drive.path("LINKED").c_str()), 0);
  ASSERT_EQ(::symlink(drive.path("PCBOARD.SYS").c_str(), drive.path("FILELINK").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere", drive.path("DANGLING").c_str()), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(files.listFolders("\\", names).ok());
  // LINKED leads to a folder and is listed; FILELINK leads to a file and DANGLING to nothing, so
  // both are left out. RA comes with the drive. Upper case sorts before lower, which puts node1
  // last and NODE2 before Node3.
  EXPECT_EQ(names,
            (std::vector<std::string>{"LINKED", "NODE2", "Node3", "PRODOOR", "RA", "node1"}));
  ASSERT_TRUE(files.listFolders("\\prodoor", names).ok());
  // The names from the call before are gone: a listing replaces the vector's contents and does not
  // add to them.
  EXPECT_EQ(names, std::vector<std::string>{"MAIN"});
  EXPECT_EQ(files.listFolders("\\PCBOARD.SYS", names).error(), DosError::PathNotFound);
  EXPECT_EQ(names, std::vector<std::string>{});
  // Filled again because the failed call above already emptied the vector; otherwise the next
  // check could not show that this failure clears it too.
  names = {"NODE2"};
  EXPECT_EQ(files.listFolders("\\NODE9", names).error(), DosError::FileNotFound);
  EXPECT_EQ(names, std::vector<std::string>{});
}

// Every name, files and folders alike, two spellings of one name both.
TEST_F(HostFileSystemTest, ListNamesGivesEveryNameInByteOrder) {
  drive.makeDirectory("PRODOOR/MAIN");
  drive.write("PRODOOR/USERS", "records");
  drive.write("PRODOOR/users", "other records");
  drive.write("PRODOOR/PCBNDX.A", "");
  std::vector<std::string> names;
  ASSERT_TRUE(files.listNames("\\prodoor", names).ok());
  // Both spellings appear although a lookup without regard to case treats them as one name, so a
  // caller can notice such a pair.
  EXPECT_EQ(names, (std::vector<std::string>{"MAIN", "PCBNDX.A", "USERS", "users"}));
  ASSERT_TRUE(files.listNames("\\PRODOOR\\MAIN", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{});
  // A failed listing leaves no name of the one before.
  for (const char* notAFolder : {"\\PRODOOR\\USERS", "\\NODE9"}) {
    names = {"USERS"};
    EXPECT_NE(files.listNames(notAFolder, names).error(), DosError::None) << notAFolder;
    EXPECT_EQ(names, std::vector<std::string>{}) << notAFolder;
  }
  // A name that is there but is no folder gives PathNotFound; a last name that is missing gives
  // FileNotFound.
  EXPECT_EQ(files.listNames("\\PRODOOR\\USERS", names).error(), DosError::PathNotFound);
  EXPECT_EQ(files.listNames("\\NODE9", names).error(), DosError::FileNotFound);
}

TEST(VolumeKindTest, MagicNumbersNameTheFileSystemAndHowFarItReaches) {
  // A magic number the table does not know is named by its own value in hex, without padding: 0
  // gives "0x0". Its reach is then Unknown rather than taken to be Local.
  const struct {
    std::uint64_t magic;
    const char* name;
    VolumeReach reach;
  } cases[] = {
      {0xEF53, "ext2/ext3/ext4", VolumeReach::Local},
      {0x01021994, "tmpfs", VolumeReach::Local},
      {0x6969, "nfs", VolumeReach::Network},
      {0xFF534D42, "cifs", VolumeReach::Network},
      {0xFE534D42, "smb2", VolumeReach::Network},
      {0x01021997, "9p", VolumeReach::Network},
      {0x65735546, "fuse", VolumeReach::UserSpace},
      {0x12345678, "0x12345678", VolumeReach::Unknown},
      {0, "0x0", VolumeReach::Unknown},
  };
  for (const auto& c : cases) {
    const VolumeKind kind = volumeKindOfMagic(c.magic);
    EXPECT_EQ(kind.name, c.name) << c.magic;
    EXPECT_EQ(kind.reach, c.reach) << c.magic;
  }
}

// The drive's own file system tells its kind; a folder that is not there has none.
TEST_F(HostFileSystemTest, VolumeKindOfTheDrive) {
  VolumeKind kind;
  ASSERT_TRUE(files.volumeKind("\\", kind).ok());
  // Only a name that is not empty can be asked for, as the scratch directory may lie on a
  // different file system from one machine to the next.
  EXPECT_FALSE(kind.name.empty());
  EXPECT_EQ(files.volumeKind("\\NODE9", kind).error(), DosError::FileNotFound);
}

}  // namespace
}  // namespace tandem::dos
