// The real AREAGEN and NEWSGEN over lists of more entries than a 16-bit count holds: every line
// length a field can take, at every offset of the blocks the lists are read and written in.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "plain_banners.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::listgen {
namespace {

using testing::ProgramResult;
using testing::TempDrive;

constexpr int Entries = 40000;
// The lists are read in blocks of this size.
constexpr std::size_t Block = std::size_t{64} * 1024;

// A line of length characters that tells entry n and its place apart.
std::string lineOf(int n, std::size_t length, char tag) {
  std::string line = tag + std::to_string(n) + ":";
  while (line.size() < length) {
    line += static_cast<char>('a' + (line.size() + static_cast<std::size_t>(n)) % 26);
  }
  line.resize(length);
  return line;
}

std::string padded(const std::string& text, std::size_t width) {
  const std::string cut = text.substr(0, width);
  return cut + std::string(width - cut.size(), ' ');
}

TEST(LargeListTest, NewsGenWritesFortyThousandBulletins) {
  TempDrive drive;
  std::string list;
  std::string expected;
  for (int n = 0; n < Entries; ++n) {
    // Every length from empty to the full 30, so lines and entries end at every offset.
    const std::string line = lineOf(n, static_cast<std::size_t>(n % 31), 'B');
    list += line + "\r\n";
    expected += padded(line, 30);
  }
  drive.write("RA/BLTLST.BBS", list + "END\r\n");
  const ProgramResult result = testing::runOnDrive(drive, "newsgen");
  EXPECT_EQ(result.exitCode, 0) << result.output.substr(0, 600);
  EXPECT_EQ(result.output, NewsGenBanner +
                               "Reading BLTLST.BBS File...\r\n"
                               "Processing Completed Without Errors.\r\n");
  const std::string written = drive.readText("RA/BLT.LST");
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST(LargeListTest, AreaGenWritesFortyThousandFileAreas) {
  TempDrive drive;
  std::string list;
  std::string expected;
  std::string folders;           // DLPATH.LST
  std::set<std::string> listed;  // each folder once: the short lines come back
  std::size_t tooLong = 0;
  for (int n = 0; n < Entries; ++n) {
    // Up to a few characters past each field's width, which are left out.
    const std::string first = lineOf(n, static_cast<std::size_t>(n % 34), 'A');
    const std::string second = lineOf(n, static_cast<std::size_t>((n * 7) % 33), 'F');
    const std::string third = lineOf(n, static_cast<std::size_t>((n * 5) % 39), 'C');
    list += first + "\r\n" + second + "\r\n" + third + "\r\n";
    expected += padded(first, 30) + padded(second, 30) + padded(third, 35) + '\x01';
    // Each folder with its closing backslash, unless that makes it longer than ProDoor reads.
    if (second.empty() || !listed.insert(second).second) {
      continue;
    }
    if (second.size() < 30) {
      folders += second + "\\\r\n";
    } else {
      ++tooLong;
    }
  }
  drive.write("RA/DIRLST.BBS", list + "END\r\n");
  testing::ProgramOptions options;
  options.separateErrors = true;
  const ProgramResult result = testing::runOnDrive(drive, "areagen", options);
  EXPECT_EQ(result.exitCode, 0) << result.output.substr(0, 600);
  // The plain screen leaves out the empty rows at its bottom.
  EXPECT_EQ(result.output,
            AreaGenBanner + "Reading DIRLST.BBS File...\r\n\r\nDIR.LST Written.\r\n");
  const std::string written = drive.readText("RA/DIR.LST");
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
  EXPECT_TRUE(drive.readText("RA/DLPATH.LST") == folders);
  EXPECT_EQ(static_cast<std::size_t>(std::count(result.errors.begin(), result.errors.end(), '\n')),
            tooLong);
}

// A bulletin line that starts in the last 256 bytes of a block, where a line of the longest kind
// would no longer fit, is read as every other line is, and nothing after the block's end is
// taken for part of it.
TEST(LargeListTest, NewsGenReadsLinesThatStartNearTheEndOfABlock) {
  for (const std::size_t start :
       {Block - 256, Block - 255, Block - 254, Block - 253, Block - 32, Block - 31, Block - 30,
        Block - 12, Block - 11, Block - 2, 2 * Block - 254}) {
    SCOPED_TRACE("a line at " + std::to_string(start));
    std::string list;
    std::string expected;
    const auto add = [&](const std::string& line) {
      list += line + "\r\n";
      expected += padded(line, 30);
    };
    // Lines of up to 30 characters up to the start, never leaving a single byte to fill.
    for (int n = 0; list.size() < start; ++n) {
      const std::size_t left = start - list.size();
      std::size_t length = std::min<std::size_t>(30, left - 2);
      if (left - (length + 2) == 1) {
        --length;
      }
      add(lineOf(n, length, 'F'));
    }
    add("PROBE LINE");
    add(lineOf(1, 30, 'A'));
    add("");
    add(lineOf(2, 29, 'Z'));
    TempDrive drive;
    drive.write("RA/BLTLST.BBS", list + "END\r\n");
    const ProgramResult result = testing::runOnDrive(drive, "newsgen");
    EXPECT_EQ(result.exitCode, 0) << result.output.substr(0, 600);
    EXPECT_TRUE(drive.readText("RA/BLT.LST") == expected);
  }
}

}  // namespace
}  // namespace tandem::listgen
