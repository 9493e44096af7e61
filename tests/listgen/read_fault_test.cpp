// A list read that fails part of the way, the bad spot at, just after or inside a 128-byte part:
// the run-time reads a list 128 bytes at a time, so the parts before the bad one are read as
// ever and the failure comes with the part where it lies, never with the byte.
#include <gtest/gtest.h>

#include <string>

#include "list_fixture.h"
#include "listgen/areagen.h"
#include "listgen/newsgen.h"

namespace tandem::listgen {
namespace {

using testing::TempDrive;
using Op = testing::FaultyFileSystem::Op;

constexpr std::size_t LineBytes = 16;  // 14 characters and CR LF: eight lines to a part
constexpr int Lines = 120;

std::string lineOf(int n) {
  std::string line = "LINE " + std::to_string(n);
  return line + std::string(14 - line.size(), '.');
}

// The list of Lines lines, then END.
std::string list() {
  std::string text;
  for (int n = 0; n < Lines; ++n) {
    text += lineOf(n) + "\r\n";
  }
  return text + "END\r\n";
}

// The bytes of the list before the failing one, and the lines of them that a reader gets.
std::size_t linesBefore(std::int64_t failingByte) {
  const auto readable = static_cast<std::size_t>(failingByte) / 128 * 128;
  return readable / LineBytes;
}

// At a part's first byte, its second, its last, and inside one, in the first parts and later.
const std::int64_t FailingBytes[] = {0, 1, 100, 127, 128, 129, 200, 255, 256, 1000, 1407};

TEST(ListReadFaultTest, NewsGenWritesTheLinesOfTheWholePartsBeforeTheBadOne) {
  for (const std::int64_t failing : FailingBytes) {
    SCOPED_TRACE("failing at byte " + std::to_string(failing));
    TempDrive drive;
    drive.write("RA/BLTLST.BBS", list());
    const ListRun run = runBuilder<NewsGen>(drive, [&](testing::FaultyFileSystem& files) {
      files.failAtByte(Op::Read, "BLTLST.BBS", failing, dos::DosError::ReadFault);
    });
    EXPECT_EQ(run.exitCode, 161);
    EXPECT_TRUE(isReport(run.report, 161)) << run.report;
    ASSERT_FALSE(run.rows.empty());
    EXPECT_EQ(run.rows.back(), "Reading BLTLST.BBS File...");
    // Of the entries written, the whole 128-byte parts of the new list reached the disk; the
    // part still filling was lost with the run. The new list then went.
    std::string entries;
    for (std::size_t n = 0; n < linesBefore(failing); ++n) {
      entries += lineOf(static_cast<int>(n)) + std::string(30 - 14, ' ');
    }
    EXPECT_EQ(run.discarded, entries.substr(0, entries.size() / 128 * 128));
    EXPECT_FALSE(run.newListLeft);
    EXPECT_FALSE(drive.exists("RA/BLT.LST"));
  }
}

TEST(ListReadFaultTest, AreaGenWritesTheEntriesOfTheWholePartsBeforeTheBadOne) {
  for (const std::int64_t failing : FailingBytes) {
    SCOPED_TRACE("failing at byte " + std::to_string(failing));
    TempDrive drive;
    drive.write("RA/DIRLST.BBS", list());
    const ListRun run = runBuilder<AreaGen>(drive, [&](testing::FaultyFileSystem& files) {
      files.failAtByte(Op::Read, "DIRLST.BBS", failing, dos::DosError::ReadFault);
    });
    EXPECT_EQ(run.exitCode, 161);
    EXPECT_TRUE(isReport(run.report, 161)) << run.report;
    ASSERT_GE(run.rows.size(), 2U);
    EXPECT_EQ(run.rows[run.rows.size() - 2], "Reading DIRLST.BBS File...");
    // An entry is three lines; each whole one became a record, which reached the disk before
    // the new list went.
    std::string records;
    for (std::size_t entry = 0; entry < linesBefore(failing) / 3; ++entry) {
      for (std::size_t line = 0; line < 3; ++line) {
        records += lineOf(static_cast<int>(entry * 3 + line)) +
                   std::string((line == 2 ? 35 : 30) - 14, ' ');
      }
      records += '\x01';
    }
    EXPECT_EQ(run.discarded, records);
    EXPECT_FALSE(run.newListLeft);
    EXPECT_FALSE(drive.exists("RA/DIR.LST"));
  }
}

}  // namespace
}  // namespace tandem::listgen
