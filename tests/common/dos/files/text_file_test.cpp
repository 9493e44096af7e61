#include "common/dos/files/text_file.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/dos/run/break.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "common/dos/screen/screen.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using testing::TempDrive;

class TextFileTest : public ::testing::Test {
 protected:
  // Every line read from contents into a string of capacity, up to and including the first
  // empty one after the end of the file.
  // The lines of contents as read with capacity; with markLineFeeds each line that held an LF,
  // in what was read of it or in what was skipped, ends with the mark " [LF]".
  std::vector<std::string> readAll(const std::string& contents, std::size_t capacity,
                                   bool markLineFeeds = false) {
    drive.write("RA/LIST", contents);
    TextFile file(files);
    EXPECT_TRUE(file.openRead("LIST").ok());
    std::vector<std::string> lines;
    for (;;) {
      bool end = false;
      EXPECT_TRUE(file.atEnd(end).ok());
      std::string line;
      EXPECT_TRUE(file.readLine(line, capacity).ok());
      if (markLineFeeds && file.lineHeldLineFeed()) {
        line += " [LF]";
      }
      lines.push_back(line);
      if (end) {
        EXPECT_EQ(line, "");
        break;
      }
    }
    EXPECT_TRUE(file.close().ok());
    return lines;
  }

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

// Of a file being written, a run that ends early leaves the full 128-byte parts and nothing of
// the part still filling; the screen shows nothing before the full parts are on disk; close
// writes the rest.
TEST_F(TextFileTest, OnlyFullPartsOutliveARunThatEndsEarly) {
  struct Case {
    const char* name;
    std::size_t length;
    std::function<void(TextFile&, Screen&)> then;
    int exitCode;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"closed", 130, [](TextFile& file, Screen&) { must(file.close()); }, 0, 130},
      {"run-time error", 130, [](TextFile&, Screen&) { runtimeError(DosError::ReadFault); }, 161,
       128},
      {"run-time error, no full part", 127,
       [](TextFile&, Screen&) { runtimeError(DosError::ReadFault); }, 161, 0},
      {"Ctrl-Break", 300,
       [](TextFile&, Screen&) {
         requestBreak();
         checkBreak();
       },
       255, 256},
      {"own exit code", 130, [](TextFile&, Screen&) { endProgram(7); }, 7, 128},
      {"screen write", 130,
       [&](TextFile&, Screen& screen) {
         screen.write("x");
         EXPECT_EQ(drive.readText("RA/OUT").size(), 128U);
         endProgram(0);
       },
       0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedOutput output;
    Console console(output);
    VirtualScreen screen;
    TextFile file(files);
    const int code = runProgram(console, [&] {
      must(file.create("OUT"));
      must(file.write(std::string(c.length, 'a')));
      EXPECT_EQ(drive.readText("RA/OUT"), "");
      c.then(file, screen);
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(drive.readText("RA/OUT"), std::string(c.kept, 'a'));
  }
}

TEST_F(TextFileTest, AppendCutsAtTheFirstCtrlZOfTheLastHundredTwentyEightBytes) {
  struct Case {
    std::string before;
    std::string after;
  };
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
  EXPECT_FALSE(drive.exists("RA/LOG"));
  drive.write("RA/LOG", "keep\x1a");
  drive.setReadOnly("RA/LOG");
  EXPECT_EQ(file.append("LOG").error(), DosError::AccessDenied);
  EXPECT_EQ(drive.readText("RA/LOG"), "keep\x1a");
  drive.makeDirectory("RA/DIR");
  EXPECT_EQ(file.append("DIR").error(), DosError::AccessDenied);
}

TEST_F(TextFileTest, OpenForReadingAsksForReadAccessOnly) {
  drive.write("RA/LIST", "line\r\n");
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
  ASSERT_TRUE(file.readLine(line, 255).ok());
  EXPECT_TRUE(file.sawLineFeed());
  EXPECT_FALSE(file.sawCarriageReturn());
  drive.write("RA/LIST2", "A\r\nB");
  ASSERT_TRUE(file.openRead("LIST2").ok());
  ASSERT_TRUE(file.readLine(line, 255).ok());
  EXPECT_TRUE(file.sawCarriageReturn());
  // What a file held is its own: the next file opened starts with none of it.
  drive.write("RA/LIST3", "A\nB\rC\r");
  ASSERT_TRUE(file.openRead("LIST3").ok());
  ASSERT_TRUE(file.readLine(line, 255).ok());
  EXPECT_TRUE(file.lineHeldLineFeed());
  drive.write("RA/LIST4", "A\rB\r");
  ASSERT_TRUE(file.openRead("LIST4").ok());
  EXPECT_FALSE(file.lineHeldLineFeed());
  ASSERT_TRUE(file.readLine(line, 255).ok());
  EXPECT_FALSE(file.sawLineFeed());
  EXPECT_FALSE(file.lineHeldLineFeed());
}

// The line reader against a model that works on the whole text at once, over texts whose line
// ends fall on and around the 128-byte buffer boundary.
TEST_F(TextFileTest, BufferBoundariesDoNotChangeWhatIsRead) {
  auto model = [](const std::string& text, std::size_t capacity, bool markLineFeeds = false) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t cr = text.find('\r', at);
      const std::size_t end = cr == std::string::npos ? text.size() : cr;
      lines.push_back(text.substr(at, std::min(end - at, capacity)));
      if (markLineFeeds && text.substr(at, end - at).find('\n') != std::string::npos) {
        lines.back() += " [LF]";
      }
      at = end + 1;
      if (cr != std::string::npos && at < text.size() && text[at] == '\n') {
        ++at;
      }
    }
    lines.emplace_back();
    return lines;
  };
  std::mt19937 random(1990);
  const std::string alphabet = "ab\r\n\x1a";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = 100 + random() % 300;
    for (std::size_t i = 0; i < length; ++i) {
      text += alphabet[random() % (i % 64 == 0 ? alphabet.size() : 2)];
    }
    for (std::size_t capacity : {std::size_t{3}, std::size_t{30}, std::size_t{255}}) {
      ASSERT_EQ(readAll(text, capacity), model(text, capacity))
          << "round " << round << " capacity " << capacity;
      ASSERT_EQ(readAll(text, capacity, true), model(text, capacity, true))
          << "round " << round << " capacity " << capacity;
    }
  }
  // A CR as the last byte of the first buffer and its LF as the first of the next.
  const std::string split = std::string(127, 'q') + "\r\nnext\r\n";
  EXPECT_EQ(readAll(split, 255), (std::vector<std::string>{std::string(127, 'q'), "next", ""}));

  // The host reads far larger blocks: lines that run across them, and a CR, a CR LF or an LF
  // just at a block's end, read the same. Blocks hold a power of two of at least 4 KB. The same
  // again after a first CR LF line, once the reader knows both line ends.
  for (std::size_t block = 4096; block <= std::size_t{256} * 1024; block *= 2) {
    for (const std::string& around :
         {std::string("\r"), std::string("\r\n"), std::string("\n\r"), std::string("x\r")}) {
      for (const std::string& lead : {std::string(), std::string("first\r\n")}) {
        std::string text = lead + std::string(block - 1 - lead.size(), 'q');
        text += around + "tail\r\n";
        for (std::size_t capacity : {std::size_t{30}, std::size_t{255}}) {
          ASSERT_EQ(readAll(text, capacity, true), model(text, capacity, true))
              << "block " << block << " capacity " << capacity << " lead " << lead.size();
        }
      }
    }
  }
  for (int round = 0; round < 3; ++round) {
    std::string text;
    while (text.size() < std::size_t{200} * 1024) {
      // Now and then a line end saved by a Linux editor, which DOS reads as part of a line.
      const std::size_t kind = random() % 9;
      text += std::string(random() % 200, 'a') + (kind < 4 ? "\r\n" : kind < 8 ? "\r" : "\n");
    }
    text.resize(text.size() - random() % 3);
    for (std::size_t capacity : {std::size_t{3}, std::size_t{255}}) {
      ASSERT_EQ(readAll(text, capacity, true), model(text, capacity, true))
          << "long round " << round << " capacity " << capacity;
    }
  }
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
  ASSERT_TRUE(file.create("OUT").ok());
  EXPECT_EQ(file.readLine(line, 80).error(), DosError::FileNotOpenForInput);
  ASSERT_TRUE(file.close().ok());
  // A file whose open failed is not open for input either.
  EXPECT_FALSE(file.openRead("NOSUCH").ok());
  EXPECT_EQ(file.readLine(line, 80).error(), DosError::FileNotOpenForInput);
}

// A part that cannot be written ends the run at the write that filled it, after the console
// text from before that write and with that write's address; the part still filling is written
// by the close, so its failure comes after the console text written before the close. The file
// holds what fitted: on a file system that fails a whole request, the parts before that one.
TEST_F(TextFileTest, FailedPartEndsTheRunAtTheWriteThatFilledIt) {
  struct Case {
    std::int64_t fullAt;  // the first byte that does not fit
    std::string console;
    std::size_t kept;
    std::size_t keptWhole;  // where the request that reaches the byte fails whole
    int failingStep;        // 0 and 1 the two writes that fill parts, 2 the close
  };
  const std::vector<Case> cases = {
      {0, "", 0, 0, 0},
      {100, "", 100, 0, 0},
      {128, "first\r\n", 128, 128, 1},
      {200, "first\r\n", 200, 128, 1},
      {260, "first\r\nsecond\r\nthird\r\n", 260, 256, 2},
  };
  for (const bool whole : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(whole ? "whole request" : "what fits") + " failing at byte " +
                   std::to_string(c.fullAt));
      drive.write("RA/OUT", "");
      testing::FaultyFileSystem faulty(files);
      if (whole) {
        faulty.failWholeAtByte(testing::FaultyFileSystem::Op::Write, "OUT", c.fullAt,
                               DosError::DiskWriteError);
      } else {
        faulty.failAtByte(testing::FaultyFileSystem::Op::Write, "OUT", c.fullAt,
                          DosError::DiskWriteError);
      }
      CapturedOutput output;
      Console console(output);
      TextFile file(faulty);
      std::array<int, 3> lines{};
      const int code = runProgram(console, [&] {
        must(file.create("OUT"));
        // clang-format off
      lines[0] = __LINE__; must(file.write(std::string(130, 'a')));
      console.writeLine("first");
      lines[1] = __LINE__; must(file.write(std::string(130, 'b')));
      console.writeLine("second");
      must(file.write(std::string(10, 'c')));
      console.writeLine("third");
      lines[2] = __LINE__; must(file.close());
        // clang-format on
        console.writeLine("never");
      });
      EXPECT_EQ(code, 101);
      const ErrorAddress here = errorAddress(CallSite::current());
      EXPECT_EQ(output.text(),
                c.console +
                    runtimeErrorReport(
                        101, {here.segment, static_cast<std::uint16_t>(
                                                lines[static_cast<std::size_t>(c.failingStep)])}));
      EXPECT_EQ(drive.read("RA/OUT").size(), whole ? c.keptWhole : c.kept);
    }
  }
}

// A block read that fails, whole or after the bytes before the bad one, gives the 128-byte parts
// before that byte one at a time, as the run-time reads them: a line is read when the byte after
// its CR came, and the read of the first line that reaches the part of the bad byte fails.
TEST_F(TextFileTest, BlockReadFailingAnywhereGetsAsFarAsAPartAtATime) {
  // lines of 31 bytes with their CR LF, so that CRs and LFs fall on every place of a part.
  constexpr std::int64_t lines = 50;
  constexpr std::int64_t lineBytes = 31;
  std::string contents;
  for (std::int64_t n = 0; n < lines; ++n) {
    const std::string number = std::to_string(n);
    contents += number + std::string(lineBytes - 2 - number.size(), '.') + "\r\n";
  }
  drive.write("RA/LIST", contents);
  for (const bool whole : {true, false}) {
    for (std::int64_t bad = 0; bad < lines * lineBytes; ++bad) {
      SCOPED_TRACE(std::string(whole ? "whole request" : "what fits") + " failing at byte " +
                   std::to_string(bad));
      testing::FaultyFileSystem faulty(files);
      if (whole) {
        faulty.failWholeAtByte(testing::FaultyFileSystem::Op::Read, "LIST", bad,
                               DosError::ReadFault);
      } else {
        faulty.failAtByte(testing::FaultyFileSystem::Op::Read, "LIST", bad, DosError::ReadFault);
      }
      TextFile file(faulty);
      ASSERT_TRUE(file.openRead("LIST").ok());
      // The parts before the bad byte's part come; a line needs the byte after its CR too.
      const std::int64_t readable = bad / 128 * 128;
      std::int64_t expected = 0;
      while (expected < lines && (expected + 1) * lineBytes - 1 < readable) {
        ++expected;
      }
      std::int64_t read = 0;
      Status status;
      std::string line;
      for (; read < lines; ++read) {
        status = file.readLine(line, 80);
        if (!status.ok()) {
          break;
        }
        EXPECT_EQ(line + "\r\n",
                  contents.substr(static_cast<std::size_t>(read * lineBytes), lineBytes));
      }
      EXPECT_EQ(read, expected);
      if (read < lines) {
        EXPECT_EQ(status.error(), DosError::ReadFault);
      }
    }
  }
}

}  // namespace
}  // namespace tandem::dos
