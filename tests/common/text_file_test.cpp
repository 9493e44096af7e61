/*
 * Checks how TextFile writes, appends and reads DOS text, working through a HostFileSystem laid
 * over a temporary drive. Names handed to TextFile are bare, such as LIST, and stand for RA/LIST
 * on the drive, where the tests place and inspect the raw bytes. The writing tests pin down when
 * the 128-byte buffer reaches the disk; the reading tests, where a line ends and what follows the
 * end of the file. A random test then holds the reader against a simple model, and the last tests
 * cover error codes.
 */
#include "common/dos/text_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::TempDrive;

class TextFileTest : public ::testing::Test {
 protected:
  // Every line read from contents into a string of capacity, up to and including the first
  // empty one after the end of the file.
  std::vector<std::string> readAll(const std::string& contents, std::size_t capacity) {
    drive.write("RA/LIST", contents);
    TextFile file(files);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a function
    // returning a vector cannot do.
    EXPECT_TRUE(file.openRead("LIST").ok());
    std::vector<std::string> lines;
    for (;;) {
      bool end = false;
      // The end is asked for before the read, so the read made at the end is still recorded.
      // Contents of "END" thus give "END" and then "", and even an empty file gives one line.
      EXPECT_TRUE(file.atEnd(end).ok());
      std::string line;
      EXPECT_TRUE(file.readLine(line, capacity).ok());
      lines.push_back(line);
      if (end) {
        EXPECT_EQ(line, "");
        break;
      }
    }
    EXPECT_TRUE(file.close().ok());
    return lines;
  }

  // The drive must be declared before files, which is initialised from it and destroyed before it.
  TempDrive drive;
  HostFileSystem files = drive.fileSystem();
};

TEST_F(TextFileTest, LinesEndWithCrLfAndCloseAddsNoCtrlZ) {
  TextFile file(files);
  ASSERT_TRUE(file.create("OUT").ok());
  ASSERT_TRUE(file.writeLine("one").ok());
  ASSERT_TRUE(file.write("tw").ok());
  ASSERT_TRUE(file.writeLine("o").ok());
  ASSERT_TRUE(file.writeLine().ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(drive.readText("RA/OUT"), "one\r\ntwo\r\n\r\n");
}

// The 127 bytes stay one short of a full buffer, so the disk still shows an empty file. Of "bc",
// the b is byte 128 and sends the buffer out, while the c waits for close.
TEST_F(TextFileTest, BufferReachesTheDiskOnlyWhenFullAndAtClose) {
  TextFile file(files);
  ASSERT_TRUE(file.create("OUT").ok());
  ASSERT_TRUE(file.write(std::string(127, 'a')).ok());
  EXPECT_EQ(drive.readText("RA/OUT"), "");
  ASSERT_TRUE(file.write("bc").ok());
  EXPECT_EQ(drive.readText("RA/OUT"), std::string(127, 'a') + "b");
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(drive.readText("RA/OUT"), std::string(127, 'a') + "bc");
}

// Leaving the scope without close must not write the buffer: of 130 bytes the first 128 went out
// when the buffer filled, and the last 2 are lost.
TEST_F(TextFileTest, RunThatEndsEarlyLosesTheBufferedText) {
  {
    TextFile file(files);
    ASSERT_TRUE(file.create("OUT").ok());
    ASSERT_TRUE(file.write(std::string(130, 'a')).ok());
  }
  EXPECT_EQ(drive.readText("RA/OUT"), std::string(128, 'a'));
}

// Append drops everything from the first Ctrl-Z it finds in that window, including text after it,
// and leaves a file without one whole. An empty file is simply written from its start.
TEST_F(TextFileTest, AppendCutsAtTheFirstCtrlZOfTheLastHundredTwentyEightBytes) {
  struct Case {
    std::string before;
    std::string after;
  };
  // With 200 bytes after it, the Ctrl-Z is the 201st byte from the end and survives. With 127
  // bytes after it, it is the 128th from the end, the first byte of the window, and the cut leaves
  // only the "a".
  const std::string longText(200, 'x');
  const std::vector<Case> cases = {
      {"", "new\r\n"},
      {"old\r\n", "old\r\nnew\r\n"},
      {"old\r\n\x1a", "old\r\nnew\r\n"},
      {"old\r\n\x1a\x1a tail", "old\r\nnew\r\n"},
      {"\x1a", "new\r\n"},
      // A Ctrl-Z before the last 128 bytes is not looked at.
      {"a\x1a" + longText, "a\x1a" + longText + "new\r\n"},
      // One exactly 128 bytes from the end is.
      {"a\x1a" + std::string(127, 'y'),
       "a"
       "new\r\n"},
  };
  for (const Case& c : cases) {
    drive.write("RA/LOG", c.before);
    TextFile file(files);
    ASSERT_TRUE(file.append("LOG").ok());
    ASSERT_TRUE(file.writeLine("new").ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_EQ(drive.readText("RA/LOG"), c.after) << c.before.size();
  }
}

TEST_F(TextFileTest, AppendFailsOnAMissingOrReadOnlyFile) {
  TextFile file(files);
  EXPECT_EQ(file.append("LOG").error(), DosError::FileNotFound);
  // A failed append must not create the file it did not find.
  EXPECT_FALSE(drive.exists("RA/LOG"));
  drive.write("RA/LOG", "keep\x1a");
  drive.setReadOnly("RA/LOG");
  EXPECT_EQ(file.append("LOG").error(), DosError::AccessDenied);
  // The Ctrl-Z is still there, so the refused append cut nothing off.
  EXPECT_EQ(drive.readText("RA/LOG"), "keep\x1a");
  drive.makeDirectory("RA/DIR");
  EXPECT_EQ(file.append("DIR").error(), DosError::AccessDenied);
}

TEST_F(TextFileTest, OpenForReadingAsksForReadAccessOnly) {
  drive.write("RA/LIST", "line\r\n");
  // An open that also asked for write access would be refused on this file.
  drive.setReadOnly("RA/LIST");
  TextFile file(files);
  ASSERT_TRUE(file.openRead("LIST").ok());
  std::string line;
  ASSERT_TRUE(file.readLine(line, 80).ok());
  EXPECT_EQ(line, "line");
}

TEST_F(TextFileTest, OnlyCarriageReturnEndsALine) {
  struct Case {
    std::string contents;
    std::size_t capacity;
    std::vector<std::string> lines;
  };
  // Each expected list ends with the empty line that readAll records at the end of the file. A
  // line of exactly the capacity, such as ABC with 3, must not leave an extra empty line behind.
  // The literals are split after \x1a because a following B would be read as another hex digit.
  const std::vector<Case> cases = {
      {"", 80, {""}},
      {"END\r\n", 80, {"END", ""}},
      {"END", 80, {"END", ""}},
      {"A\rB\r", 80, {"A", "B", ""}},
      {"A\r\n\r\nB\r\n", 80, {"A", "", "B", ""}},
      {"A\n\rB", 80, {"A\n", "B", ""}},      // LF before CR is a character
      {"A\r\n\nB", 80, {"A", "\nB", ""}},    // one LF only is skipped
      {"A\nB\nC\n", 80, {"A\nB\nC\n", ""}},  // LF-only text is one long line
      {"A\x1a"
       "B\r\n",
       80,
       {"A\x1a"
        "B",
        ""}},                                        // Ctrl-Z is a character
      {"ABCDEFGH\r\nIJ\r\n", 3, {"ABC", "IJ", ""}},  // the rest of a long line is skipped
      {"ABC\r\n", 3, {"ABC", ""}},
      {"ABCD\rE", 3, {"ABC", "E", ""}},
      {std::string(300, 'z') + "\r\nnext\r\n", 255, {std::string(255, 'z'), "next", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.contents, c.capacity), c.lines) << ::testing::PrintToString(c.contents);
  }
}

TEST_F(TextFileTest, EndOfFileGivesEmptyLinesForever) {
  drive.write("RA/LIST", "only");
  TextFile file(files);
  ASSERT_TRUE(file.openRead("LIST").ok());
  ShortString<30> line;
  ASSERT_TRUE(file.readLine(line).ok());
  EXPECT_EQ(line.view(), "only");
  for (int i = 0; i < 5; ++i) {
    // Old text in the string shows whether a read at the end really clears it instead of leaving
    // it untouched.
    line = "stale";
    ASSERT_TRUE(file.readLine(line).ok());
    EXPECT_EQ(line.view(), "");
  }
}

TEST_F(TextFileTest, ReaderTellsWhichLineEndsItSaw) {
  drive.write("RA/LIST", "A\nB\n");
  TextFile file(files);
  ASSERT_TRUE(file.openRead("LIST").ok());
  std::string line;
  // Without a CR the whole text is one line, so this read passes both LFs before it stops at the
  // end of the file.
  ASSERT_TRUE(file.readLine(line, 255).ok());
  EXPECT_TRUE(file.sawLineFeed());
  EXPECT_FALSE(file.sawCarriageReturn());
  drive.write("RA/LIST2", "A\r\nB");
  ASSERT_TRUE(file.openRead("LIST2").ok());
  ASSERT_TRUE(file.readLine(line, 255).ok());
  EXPECT_TRUE(file.sawCarriageReturn());
}

// The line reader against a model that works on the whole text at once, over texts whose line
// ends fall on and around the 128-byte buffer boundary.
TEST_F(TextFileTest, BufferBoundariesDoNotChangeWhatIsRead) {
  // For "A\r\nB" the CR is at 1, so "A" is taken and at moves to 2, then to 3 past the LF. "B" has
  // no CR, so end is 4 and at becomes 5, which stops the loop. The empty line added last matches
  // the one readAll records.
  auto model = [](const std::string& text, std::size_t capacity) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t cr = text.find('\r', at);
      const std::size_t end = cr == std::string::npos ? text.size() : cr;
      lines.push_back(text.substr(at, std::min(end - at, capacity)));
      at = end + 1;
      if (cr != std::string::npos && at < text.size() && text[at] == '\n') {
        ++at;
      }
    }
    lines.emplace_back();
    return lines;
  };
  // The fixed seed gives the same texts on each run, so a reported round can be repeated.
  std::mt19937 random(1990);
  const std::string alphabet = "ab\r\n\x1a";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = 100 + random() % 300;
    for (std::size_t i = 0; i < length; ++i) {
      // Only every 64th position, from 0 on, draws from the whole alphabet; the rest are a or b.
      // Line ends and Ctrl-Z can therefore fall on 128 and 256, the first bytes of later buffers,
      // and lines grow longer than the smaller capacities.
      text += alphabet[random() % (i % 64 == 0 ? alphabet.size() : 2)];
    }
    for (std::size_t capacity : {std::size_t{3}, std::size_t{30}, std::size_t{255}}) {
      ASSERT_EQ(readAll(text, capacity), model(text, capacity))
          << "round " << round << " capacity " << capacity;
    }
  }
  // A CR as the last byte of the first buffer and its LF as the first of the next.
  const std::string split = std::string(127, 'q') + "\r\nnext\r\n";
  EXPECT_EQ(readAll(split, 255), (std::vector<std::string>{std::string(127, 'q'), "next", ""}));
}

TEST_F(TextFileTest, WrongDirectionAndClosedFilesAreRuntimeErrors) {
  drive.write("RA/LIST", "x\r\n");
  TextFile file(files);
  std::string line;
  EXPECT_EQ(file.readLine(line, 80).error(), DosError::FileNotOpenForInput);
  EXPECT_EQ(file.write("x").error(), DosError::FileNotOpenForOutput);
  EXPECT_EQ(file.close().error(), DosError::FileNotOpen);
  ASSERT_TRUE(file.openRead("LIST").ok());
  EXPECT_EQ(file.write("x").error(), DosError::FileNotOpenForOutput);
  // The same object turns from reading to writing without a close in between, and from then on
  // refuses to read.
  ASSERT_TRUE(file.create("OUT").ok());
  EXPECT_EQ(file.readLine(line, 80).error(), DosError::FileNotOpenForInput);
  ASSERT_TRUE(file.close().ok());
  // A file whose open failed is not open for input either.
  EXPECT_FALSE(file.openRead("NOSUCH").ok());
  EXPECT_EQ(file.readLine(line, 80).error(), DosError::FileNotOpenForInput);
}

TEST_F(TextFileTest, FailedWriteAtCloseIsReported) {
  testing::FaultyFileSystem faulty(files);
  faulty.failOn(testing::FaultyFileSystem::Op::Write, "OUT", DosError::DiskWriteError);
  TextFile file(faulty);
  ASSERT_TRUE(file.create("OUT").ok());
  // These 7 bytes, with CR LF, do not fill the buffer, so writeLine succeeds and the disk error
  // first appears in close.
  ASSERT_TRUE(file.writeLine("short").ok());
  EXPECT_EQ(file.close().error(), DosError::DiskWriteError);
  // A close that fails still leaves the file closed.
  EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace tandem::dos
