// tandem show of what is no file of fixed records: the text files ProDoor reads and writes, shown
// line by line as a DOS program reads them, and the who-is-online file in both its layouts; and
// files named by DOS paths, read on the board's drive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "common/pcboard_sys.h"
#include "common/usernet.h"
#include "support/temp_drive.h"
#include "tandem/show/other_kinds.h"
#include "tandem/show/show.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::bytesOf;

// What one run of showFiles left behind. The code starts at -1, a value that is neither the 0 nor
// the 2 these tests expect, so a result that was never filled in cannot pass for either.
struct Shown {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs showFiles in this process. Its two consoles write into sinks held in memory, and the texts
// are taken from the sinks only after the call has returned, so out and err hold the whole of the
// run.
Shown show(const std::vector<std::string>& paths, const ShowOptions& options = {}) {
  dos::CapturedOutput outSink;
  dos::CapturedOutput errSink;
  dos::Console out(outSink);
  dos::Console err(errSink);
  Shown shown;
  shown.code = showFiles(paths, options, out, err);
  shown.out = outSink.text();
  shown.err = errSink.text();
  return shown;
}

ShowOptions asJson() {
  ShowOptions options;
  options.json = true;
  return options;
}

// The number goes in unchecked, so that a test can also ask for 0 or for one past the last line or
// node and see how showFiles refuses it.
ShowOptions record(std::int64_t number) {
  ShowOptions options;
  options.record = number;
  return options;
}

TEST(OtherKindTest, TheNameSaysTheKindWithoutRegardToCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PCBOARD.DAT", "PCBOARD.DAT"}, {"/bbs/node2/pcboard.dat", "PCBOARD.DAT"},
      {"Cnames", "CNAMES"},           {"\\PRODOOR\\CALLER", "CALLER"},
      {"caller3", "CALLER"},          {"CALLER12", "CALLER"},
      {"CALLER0", "CALLER"},          {"CALLER99", "CALLER"},
      {"USERNET.DAT", "USERNET.DAT"}, {"C:\\PRODOOR\\usernet.xxx", "USERNET.DAT"},
  };
  // The check for null is an ASSERT, which leaves the test at once, because the next line reads
  // through the pointer.
  for (const auto& [name, expected] : cases) {
    const OtherKind* found = otherKindForName(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, expected) << name;
  }
  // Near misses. CALLER takes no digit, one or two, so CALLER123 is out. The colon is the
  // character right after 9 in ASCII, which catches a digit test that reaches one too far.
  // PCBOARD.SYS and USERS are kinds of records, which kindForName finds and this lookup does not.
  for (const std::string name : {"CALLER123", "CALLERS", "CALLER.BAK", "CALLER3A",
                                 "CALLER:", "CALL", "USERNET", "PCBOARD.SYS", "USERS"}) {
    EXPECT_EQ(otherKindForName(name), nullptr) << name;
  }
  // The kinds of fixed records come first and the others after them, in one list. The same text
  // ends the message for an unknown kind, which a later test compares whole.
  EXPECT_EQ(shownKindNames(),
            "EXITINFO.BBS, CONFIG.RA, MODEM.RA, PCBOARD.SYS, USERS, PCBNDX, DIR.LST, BLT.LST, "
            "PCBOARD.DAT, CNAMES, CALLER, USERNET.DAT");
  // The record kinds are found by the last part of a DOS path too.
  ASSERT_NE(kindForName("\\PRODOOR\\PCBNDX.A"), nullptr);
  EXPECT_EQ(kindForName("C:\\PRODOOR\\USERS")->name, "USERS");
}

TEST(DosPathTest, BackslashesAndDriveLettersMakeADosPath) {
  // A leading backslash or a letter with a colon is enough, even with a slash further on or
  // nothing after the colon. Both ends of the alphabet are tried in both cases.
  for (const std::string path :
       {"\\PRODOOR\\USERS", "C:\\PRODOOR\\USERS", "c:users", "PRODOOR\\USERS", "\\",
        "\\PRODOOR/USERS", "a:USERS", "A:USERS", "z:USERS", "Z:USERS", "c:"}) {
    EXPECT_TRUE(isDosPath(path)) << path;
  }
  // In ASCII @ and [ stand just outside A to Z, and the backquote and { just outside a to z, so a
  // range that is one too wide fails here. A backslash alone does not decide it: ./odd\name has
  // one and is still a host path.
  for (const std::string path : {"/bbs/PRODOOR/USERS", "USERS", "PRODOOR/USERS", "./odd\\name", "",
                                 "1:USERS", "@:USERS", "[:USERS", "`:USERS", "{:USERS"}) {
    EXPECT_FALSE(isDosPath(path)) << path;
  }
}

// Lines as a DOS program reads them, whatever the blocks: only CR ends a line, an LF after it
// is part of the line end, a lone LF is a character, a Ctrl-Z ends the text.
struct Split {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  std::string name;
  std::string text;
  std::vector<std::string> lines;
  // The offset of the first LF, set only where LFs stand in the text and no CR ends a line.
  // "a\nb\r\n" has a lone LF too, but its line does end as DOS wants, so nothing is set there.
  std::optional<std::size_t> lineFeedsAlone;
  // The offset of the Ctrl-Z that ended the text, counted from 0 over all bytes, line ends
  // included.
  std::optional<std::size_t> end;
  // Counts the bytes behind the Ctrl-Z, without the Ctrl-Z itself.
  std::size_t afterEnd = 0;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the namespace of Split.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Split& split, std::ostream* out) {
  *out << split.name;
}

class LineWalkerTest : public ::testing::TestWithParam<Split> {};

TEST_P(LineWalkerTest, CutsLinesAsDosReadsThem) {
  const Split& split = GetParam();
  const Bytes bytes = bytesOf(split.text);
  // Every block size from one byte to one more than the text has. With blocks of one byte a CR and
  // its LF arrive in different calls, so the walker has to remember the CR between them. The + 1
  // also gives the empty text one round, in which finish is called with nothing fed before it.
  for (std::size_t block = 1; block <= bytes.size() + 1; ++block) {
    std::vector<std::string> lines;
    LineWalker walker([&](const TextLine& line) {
      // Checked before the line is added, so the count of lines so far plus one is the number due:
      // lines are numbered from 1 without gaps.
      EXPECT_EQ(line.number, lines.size() + 1);
      lines.push_back(line.text);
    });
    // The last block may be shorter than the others; the minimum keeps subspan within the bytes,
    // as a longer count would be undefined behaviour.
    for (std::size_t at = 0; at < bytes.size(); at += block) {
      walker.feed(std::span(bytes).subspan(at, std::min(block, bytes.size() - at)));
    }
    // Only now can the walker know that no more bytes come, so a last line without its line end,
    // as "two" in "one\r\ntwo", has to be out by the time this returns.
    walker.finish();
    EXPECT_EQ(lines, split.lines) << "blocks of " << block;
    EXPECT_EQ(walker.lines(), split.lines.size());
    EXPECT_EQ(walker.lineFeedsAlone(), split.lineFeedsAlone);
    EXPECT_EQ(walker.end(), split.end);
    EXPECT_EQ(walker.bytesAfterEnd(), split.afterEnd);
  }
}

// An empty optional, which reads in the table below as "no such offset" for both the lone line
// feeds and the end.
const std::optional<std::size_t> None;

// In BytesAfterCtrlZ the first line and its CR LF take offsets 0 to 4 and "tw" takes 5 and 6, so
// the Ctrl-Z is at 7. Behind it come "o", CR, LF and "three", 1 + 2 + 5 = 8 bytes. The line cut
// short by the Ctrl-Z still counts as a line. In LineFeedsAlone the first LF is at 3, and the
// whole text is one line with both LFs in it.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineWalkerTest,
    ::testing::Values(Split{"Empty", "", {}, None, None, 0},
                      Split{"CrLf", "one\r\ntwo\r\n", {"one", "two"}, None, None, 0},
                      Split{"LastLineWithoutItsEnd", "one\r\ntwo", {"one", "two"}, None, None, 0},
                      Split{"CarriageReturnsAlone", "one\rtwo\r", {"one", "two"}, None, None, 0},
                      Split{"EmptyLines", "\r\n\r\n", {"", ""}, None, None, 0},
                      Split{"LineFeedInALine", "a\nb\r\n", {"a\nb"}, None, None, 0},
                      Split{"LeadingLineFeed", "\nx\r\n", {"\nx"}, None, None, 0},
                      Split{"LineFeedAfterALineEnd", "a\r\n\nb\r\n", {"a", "\nb"}, None, None, 0},
                      Split{"LineFeedsAlone", "one\ntwo\n", {"one\ntwo\n"}, 3, None, 0},
                      Split{"CtrlZEndsTheText", "one\r\n\x1A", {"one"}, None, 5, 0},
                      Split{
                          "BytesAfterCtrlZ", "one\r\ntw\x1Ao\r\nthree", {"one", "tw"}, None, 7, 8}),
    [](const auto& param) { return param.param.name; });

TEST(LineWalkerTest, LongLineIsCutWhereADosProgramCutsIt) {
  std::vector<TextLine> lines;
  LineWalker walker([&](const TextLine& line) { lines.push_back(line); });
  const Bytes bytes = bytesOf(std::string(300, 'x') + "\r\nshort\r\n");
  walker.feed(bytes);
  walker.finish();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].text, std::string(255, 'x'));
  EXPECT_EQ(lines[0].more, 45U);
  EXPECT_EQ(lines[1].text, "short");
  EXPECT_EQ(lines[1].more, 0U);
}

// Puts CR LF after each line, the last one too; no lines give an empty text.
std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// PCBOARD.DAT, CNAMES and a caller log, each line under its number, the numbers right-aligned.
TEST(ShowTextTest, LinesAreShownUnderTheirNumbers) {
  testing::TempDrive drive;
  std::vector<std::string> dat(150, " 0");
  dat[0] = "*** PCBoard Version 14.0 data file ***";
  dat[89] = "-1";
  drive.makeDirectory("NODE2");
  drive.makeDirectory("PRODOOR");
  drive.write("NODE2/PCBOARD.DAT", dosLines(dat));
  // Byte 9Ah is the capital U-umlaut in the PC's character set. The output is expected in UTF-8,
  // so the table has to convert it.
  drive.write("PRODOOR/CALLER2", dosLines({"one caller", "J\x9ARGEN"}));

  const Shown table = show({drive.path("NODE2/PCBOARD.DAT"), drive.path("PRODOOR/CALLER2")});
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // Two spaces, then the number right-aligned in the width of the file's last number: three places
  // for 150 lines, one place for the 2 lines of CALLER2.
  EXPECT_NE(table.out.find("/NODE2/PCBOARD.DAT: PCBOARD.DAT, text of 150 lines\n"
                           "    1  \"*** PCBoard Version 14.0 data file ***\"\n"
                           "    2  \" 0\"\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("\n   90  \"-1\"\n"), std::string::npos);
  EXPECT_NE(table.out.find("\n  150  \" 0\"\n"), std::string::npos);
  EXPECT_NE(table.out.find("/PRODOOR/CALLER2: CALLER, text of 2 lines\n"
                           "  1  \"one caller\"\n"
                           "  2  \"JÜRGEN\"\n"),
            std::string::npos)
      << table.out;

  // A single line keeps the number width of the whole file: 90 stands in three places because the
  // file has 150 lines. The head line too still counts all of them.
  const Shown line = show({drive.path("NODE2/PCBOARD.DAT")}, record(90));
  EXPECT_EQ(line.code, 0);
  EXPECT_EQ(line.out,
            drive.path("NODE2/PCBOARD.DAT") + ": PCBOARD.DAT, text of 150 lines\n   90  \"-1\"\n");

  const nlohmann::json json =
      nlohmann::json::parse(show({drive.path("NODE2/PCBOARD.DAT")}, asJson()).out);
  EXPECT_EQ(json["kind"], "PCBOARD.DAT");
  ASSERT_EQ(json["lines"].size(), 150U);
  // The object is compared whole, so a line that was not cut must not carry a "more" key.
  EXPECT_EQ(json["lines"][89], (nlohmann::json{{"line", 90}, {"text", "-1"}}));
  EXPECT_FALSE(json.contains("problem"));

  EXPECT_EQ(show({drive.path("PRODOOR/CALLER2")}, record(1)).out,
            drive.path("PRODOOR/CALLER2") + ": CALLER, text of 2 lines\n  1  \"one caller\"\n");
  EXPECT_NE(show({drive.path("PRODOOR/CALLER2")}, record(0)).err.find("there is no line 0"),
            std::string::npos);
  // One past the end. Nothing may have gone to standard output by then, not even the head line,
  // although the file has to be read to its end to know that it holds 2 lines.
  const Shown beyond = show({drive.path("PRODOOR/CALLER2")}, record(3));
  EXPECT_EQ(beyond.code, 2);
  EXPECT_NE(beyond.err.find("CALLER2: there is no line 3; the file holds 2 lines"),
            std::string::npos)
      << beyond.err;
  EXPECT_EQ(beyond.out, "");
}

// Lines ended by LF alone are one line to a DOS program: a problem. Text after a Ctrl-Z is never
// read: a note, which is no problem.
TEST(ShowTextTest, WhatADosProgramCannotReadIsSaid) {
  testing::TempDrive drive;
  // The first LF follows the ten characters of "Main Board", so it is at offset 10, the offset the
  // JSON's problem names below.
  drive.write("CNAMES", std::string("Main Board\nDIR.LST\n"));
  // The Ctrl-Z comes after "one", CR and LF, at offset 5. Behind it "old", CR and LF make the 5
  // bytes the note counts.
  drive.write("CALLER", std::string("one\r\n\x1Aold\r\n"));

  const Shown unix = show({drive.path("CNAMES")});
  EXPECT_EQ(unix.code, 2);
  EXPECT_NE(unix.out.find("CNAMES: CNAMES, text of 1 line\n"), std::string::npos) << unix.out;
  EXPECT_NE(unix.out.find("CNAMES: its lines end with LF alone, where DOS needs CR LF: a DOS "
                          "program reads the whole file as one line\n"),
            std::string::npos)
      << unix.out;
  const Shown unixShown = show({drive.path("CNAMES")}, asJson());
  EXPECT_EQ(unixShown.code, 2);
  const nlohmann::json unixJson = nlohmann::json::parse(unixShown.out);
  EXPECT_EQ(unixJson["problem"]["offset"], 10);

  const Shown ended = show({drive.path("CALLER")});
  EXPECT_EQ(ended.code, 0);
  EXPECT_NE(ended.out.find("CALLER: CALLER, text of 1 line\n  1  \"one\"\n"), std::string::npos)
      << ended.out;
  EXPECT_NE(ended.out.find("CALLER: the text ends at the Ctrl-Z at offset 5, and what follows it "
                           "(5 bytes) is never read\n"),
            std::string::npos)
      << ended.out;
  const nlohmann::json endedJson =
      nlohmann::json::parse(show({drive.path("CALLER")}, asJson()).out);
  // The note has a key of its own, "end", and the exit code stays 0. A script can so tell unread
  // text from damage, which is under "problem" and gives 2.
  EXPECT_EQ(endedJson["end"]["offset"], 5);
  EXPECT_FALSE(endedJson.contains("problem"));
}

// A line longer than a DOS program reads is shown as far as it reads it, with the count of the
// rest; a last line without its line end is a line; a Ctrl-Z at the very end is no news.
TEST(ShowTextTest, LongLastLinesAndTheEndOfTheText) {
  testing::TempDrive drive;
  // One character over the limit and 45 over it, for "1 character more" and "45 characters more".
  drive.write("CALLER", std::string(256, 'x') + "\r\n" + std::string(300, 'y') + "\r\nlast");
  drive.write("CNAMES", std::string("one\r\n\x1A"));
  // The first Ctrl-Z, at offset 5, ends the text. The second is then an ordinary byte behind it,
  // which is enough for the note and gives its singular, "1 byte".
  drive.write("CALLER2", std::string("one\r\n\x1A\x1A"));

  const Shown table = show({drive.path("CALLER"), drive.path("CNAMES"), drive.path("CALLER2")});
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_NE(table.out.find(": CALLER, text of 3 lines\n  1  \"" + std::string(255, 'x') +
                           "\" and 1 character more\n  2  \"" + std::string(255, 'y') +
                           "\" and 45 characters more\n  3  \"last\"\n"),
            std::string::npos)
      << table.out;
  EXPECT_EQ(table.out.find("CNAMES: the text ends"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("CALLER2: the text ends at the Ctrl-Z at offset 5, and what follows it "
                           "(1 byte) is never read\n"),
            std::string::npos)
      << table.out;

  const nlohmann::json json = nlohmann::json::parse(show({drive.path("CALLER")}, asJson()).out);
  ASSERT_EQ(json["lines"].size(), 3U);
  EXPECT_EQ(json["lines"][0]["more"], 1);
  EXPECT_EQ(json["lines"][1]["more"], 45);
  EXPECT_EQ(json["lines"][2], (nlohmann::json{{"line", 3}, {"text", "last"}}));
  ShowOptions third = asJson();
  third.record = 3;
  // The extra pair of braces makes an array of one object: "lines" stays an array when a single
  // line is asked for.
  EXPECT_EQ(nlohmann::json::parse(show({drive.path("CALLER")}, third).out)["lines"],
            (nlohmann::json{{{"line", 3}, {"text", "last"}}}));
  EXPECT_FALSE(nlohmann::json::parse(show({drive.path("CNAMES")}, asJson()).out).contains("end"));
}

// One node in a door, one without a caller and one that is down. Up and Attention run beside
// Nodes, the entry at an index belonging to the node at that index, so all three need the same
// length.
Usernet threeNodes() {
  Usernet file;
  file.Nodes.resize(3);
  file.Nodes[0] = {UsernetInDoor, true, 3, "SAMPLE USER", "SPRINGFIELD", "ProDoor"};
  file.Nodes[1] = {UsernetNoCaller, false, 0, "", "", ""};
  file.Nodes[2] = {UsernetDown, false, 0, "", "", ""};
  file.Up = {true, true, false};
  file.Attention = {false, true, false};
  return file;
}

// The JSON of these kinds is laid out as the whole document is, alone and among others.
TEST(ShowOtherJsonTest, IsLaidOutAsTheWholeDocument) {
  testing::TempDrive drive;
  // The four files differ in what their JSON holds: a text with an end, a text with a problem, a
  // sound who-is-online file, and seven bytes, too few for a node of either layout.
  drive.write("CALLER", std::string("one\r\ntwo\r\n\x1Aold"));
  drive.write("CNAMES", std::string("a\nb\n"));
  drive.write("USERNET.DAT", encodeUsernet(threeNodes()));
  drive.write("USERNET.XXX", Bytes(7, 0));
  const std::vector<std::string> all = {drive.path("CALLER"), drive.path("CNAMES"),
                                        drive.path("USERNET.DAT"), drive.path("USERNET.XXX")};
  // Asks every file for its number 2. CNAMES holds only one line, as its LFs end none, so the
  // layout must hold also where a file has nothing to show for the number.
  ShowOptions second = asJson();
  second.record = 2;
  const std::vector<std::pair<std::vector<std::string>, ShowOptions>> cases = {
      {{all[0]}, asJson()}, {{all[1]}, asJson()}, {{all[2]}, asJson()},
      {{all[3]}, asJson()}, {all, asJson()},      {all, second},
  };
  for (const auto& [paths, options] : cases) {
    const Shown shown = show(paths, options);
    // The ordered form keeps the keys as they were printed. The plain json type sorts them, and
    // its dump would differ from the output even where the layout is right.
    const auto document = nlohmann::ordered_json::parse(shown.out);
    EXPECT_EQ(shown.out, document.dump(2) + "\n");
    EXPECT_EQ(document.is_array(), paths.size() > 1) << shown.out;
  }
}

// A kind that --as does not know is named with the kinds it knows, and nothing is read.
TEST(ShowOtherJsonTest, UnknownKindIsRefusedWithTheKinds) {
  ShowOptions options;
  options.as = "NOTES";
  // The path does not exist. As standard error is compared whole, a complaint about the path
  // beside the one about the kind would fail the test.
  const Shown shown = show({"/nonexistent"}, options);
  EXPECT_EQ(shown.code, 2);
  EXPECT_EQ(shown.err, "tandem show: NOTES is no kind of file this tool knows; the kinds are " +
                           shownKindNames() + "\n");
  // The kind is matched without regard to case, and it decides although the file's own name,
  // NOTES, says nothing.
  options.as = "caller";
  testing::TempDrive drive;
  drive.write("NOTES", std::string("a\r\n"));
  EXPECT_NE(show({drive.path("NOTES")}, options).out.find(": CALLER, text of 1 line\n"),
            std::string::npos);
}

TEST(ShowUsernetTest, EachNodeOfTheNewLayout) {
  testing::TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERNET.XXX", encodeUsernet(threeNodes()));
  const std::string path = drive.path("PRODOOR/USERNET.XXX");

  const Shown table = show({path});
  EXPECT_EQ(table.code, 0) << table.err;
  // The heading is the kind's name even though the file is called USERNET.XXX. Each column is as
  // wide as its widest cell, quotes included, with two spaces after it: "in a door" takes 11
  // characters, so Up starts 13 after State.
  EXPECT_EQ(table.out,
            path +
                ": USERNET.DAT, PCBoard 14.5's layout (version 145), 3 nodes of 104 bytes\n"
                "#  State        Up     Name           City           Operation\n"
                "1  \"in a door\"  true   \"SAMPLE USER\"  \"SPRINGFIELD\"  \"ProDoor\"\n"
                "2  \"no caller\"  true   \"\"             \"\"             \"\"\n"
                "3  \"down\"       false  \"\"             \"\"             \"\"\n");

  const nlohmann::json json = nlohmann::json::parse(show({path}, asJson()).out);
  EXPECT_EQ(json["layout"], "PCBoard 14.5's layout (version 145)");
  ASSERT_EQ(json["records"].size(), 3U);
  // The whole record is compared, so a field added to the JSON has to be added here. State is the
  // word for the stored Status byte; Up and Attention come from the lists beside the nodes.
  EXPECT_EQ(json["records"][0], (nlohmann::json{{"node", 1},
                                                {"Status", "D"},
                                                {"State", "in a door"},
                                                {"Name", "SAMPLE USER"},
                                                {"City", "SPRINGFIELD"},
                                                {"Operation", "ProDoor"},
                                                {"MailWaiting", true},
                                                {"Pager", 3},
                                                {"Up", true},
                                                {"Attention", false}}));
  EXPECT_EQ(json["records"][1]["Attention"], true);
  ShowOptions secondJson = asJson();
  secondJson.record = 2;
  const nlohmann::json second2 = nlohmann::json::parse(show({path}, secondJson).out);
  ASSERT_EQ(second2["records"].size(), 1U);
  EXPECT_EQ(second2["records"][0], json["records"][1]);

  const Shown second = show({path}, record(2));
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.out.find("node 2\n  Status       \" \"\n  State        \"no caller\"\n"),
            std::string::npos)
      << second.out;
  // The first and the last node are the bounds that are still allowed; 0 and 4 on the lines below
  // are the nearest ones that are not.
  EXPECT_EQ(show({path}, record(1)).code, 0);
  EXPECT_EQ(show({path}, record(3)).code, 0);
  EXPECT_NE(show({path}, record(0)).err.find("there is no node 0"), std::string::npos);
  const Shown beyond = show({path}, record(4));
  EXPECT_EQ(beyond.code, 2);
  EXPECT_NE(beyond.err.find("there is no node 4; the file holds the entries of 3 nodes"),
            std::string::npos)
      << beyond.err;
}

TEST(ShowUsernetTest, TheOldLayoutAndAFileOfNeither) {
  testing::TempDrive drive;
  Bytes old;
  // The loop binds to a member of the value threeNodes returns, and that keeps the whole value
  // alive until the loop ends.
  for (const UsernetNode& node : threeNodes().Nodes) {
    // The records are put one behind the other with nothing before them, 3 x 53 = 159 bytes, and
    // that alone is a file of this layout. Its table has no Up and no Operation column.
    const auto record = encodeUsernetNode(UsernetLayout::Prodoor31, node);
    old.insert(old.end(), record.begin(), record.end());
  }
  drive.write("USERNET.DAT", old);
  const Shown table = show({drive.path("USERNET.DAT")});
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_NE(table.out.find(": USERNET.DAT, ProDoor 3.1's layout, 3 nodes of 53 bytes\n"
                           "#  State        Name           City\n"
                           "1  \"in a door\"  \"SAMPLE USER\"  \"SPRINGFIELD\"\n"),
            std::string::npos)
      << table.out;

  // Columns as wide as their headings where no value is wider.
  drive.write("USERNET.DAT", encodeUsernetNode(UsernetLayout::Prodoor31, UsernetNode{}));
  // A default node has no caller and empty texts. Name and City shrink to the four characters of
  // their headings, while State keeps the 11 of its quoted value.
  EXPECT_EQ(show({drive.path("USERNET.DAT")}).out,
            drive.path("USERNET.DAT") +
                ": USERNET.DAT, ProDoor 3.1's layout, 1 node of 53 bytes\n"
                "#  State        Name  City\n"
                "1  \"no caller\"  \"\"    \"\"\n");

  // One byte more than a node of the old layout, and zeros where the new layout has its header, so
  // the file fits neither.
  drive.write("USERNET.DAT", Bytes(54, 0));
  const Shown neither = show({drive.path("USERNET.DAT")});
  EXPECT_EQ(neither.code, 2);
  EXPECT_NE(neither.out.find(": USERNET.DAT, 54 bytes\n"), std::string::npos) << neither.out;
  EXPECT_NE(neither.out.find(": holds neither PCBoard 14.5's layout"), std::string::npos)
      << neither.out;
  const Shown neitherJson = show({drive.path("USERNET.DAT")}, asJson());
  EXPECT_EQ(neitherJson.code, 2);
  const nlohmann::json json = nlohmann::json::parse(neitherJson.out);
  EXPECT_TRUE(json["records"].empty());
  EXPECT_EQ(json["problem"]["offset"], 0);
  // Asked for a node of a file that holds none, the file's problem is what is said.
  EXPECT_EQ(show({drive.path("USERNET.DAT")}, record(1)).err, "");
}

// The largest file the header can describe (65535 nodes) is read whole; one byte more is no
// who-is-online file and is not read further.
TEST(ShowUsernetTest, FileLargerThanAnyOfItsKindIsAProblem) {
  testing::TempDrive drive;
  // Byte 0 is the version, 145. Bytes 2 and 3 are the number of nodes, FFh FFh for 65535, and byte
  // 4 is the size of a node, 104. The size of the file has to agree with that count.
  Bytes largest(usernetSize(65535), 0);
  largest[0] = 145;
  largest[2] = 0xFF;
  largest[3] = 0xFF;
  largest[4] = 104;
  drive.write("USERNET.DAT", largest);
  ShowOptions options;
  // Asking for the last node keeps the output short and proves that the file was read to its end.
  options.record = 65535;
  const Shown whole = show({drive.path("USERNET.DAT")}, options);
  EXPECT_EQ(whole.code, 0) << whole.err;
  EXPECT_NE(whole.out.find("65535 nodes of 104 bytes\nnode 65535\n"), std::string::npos)
      << whole.out.substr(0, 200);
  // The header still says 65535 nodes, the most its two bytes can hold, so no count could account
  // for this byte.
  largest.push_back(0);
  drive.write("USERNET.DAT", largest);
  const Shown larger = show({drive.path("USERNET.DAT")});
  EXPECT_EQ(larger.code, 2);
  EXPECT_NE(larger.out.find(": holds more than the " + std::to_string(usernetSize(65535)) +
                            " bytes of a who-is-online file of 65535 nodes\n"),
            std::string::npos)
      << larger.out;
}

// The node at offset 111 of PCBOARD.SYS is a number, the binary byte HANDOFF writes on a board
// with a network, whatever its value.
TEST(ShowPcbSysTest, NodeNumberIsANumber) {
  testing::TempDrive drive;
  // 49 is the ASCII code of the digit 1 and would come out as 1 if the byte were taken for text.
  // 200 and 255 do not fit a signed char and would come out negative if the byte were not widened
  // as unsigned.
  for (const int node : {1, 2, 49, 200, 255}) {
    PcbSys record;
    record.NodeNumber = static_cast<char>(node);
    std::array<std::uint8_t, PcbSysRecordSize> bytes{};
    encodePcbSys(record, bytes);
    drive.write("PCBOARD.SYS", Bytes(bytes.begin(), bytes.end()));
    const nlohmann::json json =
        nlohmann::json::parse(show({drive.path("PCBOARD.SYS")}, asJson()).out);
    EXPECT_EQ(json["records"][0]["NodeNumber"], node);
    // The line ends on both sides of the text make the match exact: 2 cannot be found in the line
    // of another number.
    EXPECT_NE(show({drive.path("PCBOARD.SYS")})
                  .out.find("\n  NodeNumber          " + std::to_string(node) + "\n"),
              std::string::npos)
        << node;
  }
}

// A DOS path is read on the board's drive, its names matched without regard to case, from the
// drive's root or from the current directory; a failure names the host path it stands for.
TEST(ShowDosPathTest, IsReadOnTheDrive) {
  testing::TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/Users", Bytes(400, ' '));
  drive.write("RA/CONFIG.RA", Bytes(3186, 0));
  // The options keep only a pointer to this, so it has to outlive each call of show that uses
  // them.
  const dos::HostFileSystem files = drive.fileSystem();
  ShowOptions options;
  options.drive = &files;

  for (const std::string path :
       {"\\PRODOOR\\USERS", "c:\\prodoor\\users", "C:\\RA\\..\\PRODOOR\\USERS"}) {
    const Shown shown = show({path}, options);
    EXPECT_EQ(shown.code, 0) << path << ": " << shown.err;
    // Searching backwards from position 0 can only match at the start of the output. The head line
    // names the path as it was typed, not the host path behind it.
    EXPECT_EQ(shown.out.rfind(path + ": USERS, 1 record of 400 bytes\n", 0), 0U) << shown.out;
  }
  // The second path finds CONFIG.RA, which exists only in RA, so that is the current directory
  // here. From there the first path would lead back to the same file, yet it is refused for
  // climbing. The refusal does not stop the second file from being shown.
  const Shown fromHere = show({"..\\RA\\CONFIG.RA", ".\\CONFIG.RA"}, options);
  EXPECT_NE(fromHere.err.find("..\\RA\\CONFIG.RA: names no file on the drive: the path climbs "
                              "above the current directory"),
            std::string::npos)
      << fromHere.err;
  EXPECT_NE(fromHere.out.find("CONFIG.RA: CONFIG.RA of RemoteAccess 1.x, one record of 3186 bytes"),
            std::string::npos);

  // Each path that names no file says so in one line, and nothing more is tried for it.
  const std::string refused = ": names no file on the drive: the path climbs above ";
  const std::string advice =
      " or holds a name DOS cannot hold; give it from the drive's root, as \\PRODOOR\\USERS\n";
  // PRODOOR exists, so the first path misses only its file; NODE2 does not, so the second misses
  // its directory, and the two reasons differ. C:..\USERS has a drive but no backslash after the
  // colon, so it starts from the current directory, and the message names that instead of the
  // root.
  const Shown missing = show({"\\PRODOOR\\PCBNDX.A", "\\NODE2\\PCBOARD.SYS", "\\..\\USERS",
                              "C:\\..\\USERS", "C:..\\USERS"},
                             options);
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "tandem show: \\PRODOOR\\PCBNDX.A is " + drive.root() +
                             "/PRODOOR/PCBNDX.A: cannot be read (file not found)\n"
                             "tandem show: \\NODE2\\PCBOARD.SYS is " +
                             drive.root() +
                             "/NODE2/PCBOARD.SYS: cannot be read (path not found)\n"
                             "tandem show: \\..\\USERS" +
                             refused + "the drive's root" + advice + "tandem show: C:\\..\\USERS" +
                             refused + "the drive's root" + advice + "tandem show: C:..\\USERS" +
                             refused + "the current directory" + advice);
  EXPECT_EQ(missing.out, "");
}

// On the drive only a plain file is a file, as it is for every program: a FIFO put where a DOS
// path points is access denied at once, never waited on, while a host path may be a pipe.
TEST(ShowDosPathTest, FifoOnTheDriveIsAccessDenied) {
  testing::TempDrive drive;
  drive.makeDirectory("PRODOOR");
  // Nothing ever writes to the FIFO, so a plain open for reading would wait forever: if the
  // refusal broke, this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(drive.path("PRODOOR/CALLER").c_str(), 0644), 0);
  const dos::HostFileSystem files = drive.fileSystem();
  ShowOptions options;
  options.drive = &files;
  const Shown shown = show({"\\PRODOOR\\CALLER"}, options);
  EXPECT_EQ(shown.code, 2);
  EXPECT_EQ(shown.err, "tandem show: \\PRODOOR\\CALLER is " + drive.path("PRODOOR/CALLER") +
                           ": cannot be read (access denied)\n");
  EXPECT_EQ(shown.out, "");
}

}  // namespace
}  // namespace tandem::tool
