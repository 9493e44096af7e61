// TANDEM_NODE as the programs read it: one spelling per node, and no value that could name a
// node twice or none.
#include "common/node_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandem {
namespace {

// Takes the lowest and highest node and both sides of each change in digit count.
TEST(NodeSettingTest, PlainNumbersFromOneTo255AreNodes) {
  for (const auto& [text, node] : {std::pair{"1", 1},
                                   {"2", 2},
                                   {"9", 9},
                                   {"10", 10},
                                   {"99", 99},
                                   {"100", 100},
                                   {"255", 255}}) {
    const NodeSetting setting = nodeFromSetting(std::string(text));
    EXPECT_FALSE(setting.refused) << text;
    ASSERT_TRUE(setting.node.has_value()) << text;
    EXPECT_EQ(*setting.node, node);
    // The number must turn back into the text it came from, which holds only because each node has
    // a single accepted spelling.
    EXPECT_EQ(nodeText(*setting.node), text);
  }
}

TEST(NodeSettingTest, UnsetOrEmptyIsABoardWithoutANetwork) {
  // An absent value and an empty one are different optionals but must give the same result: no
  // node and no refusal.
  for (const std::optional<std::string>& text : {std::optional<std::string>{}, {""}}) {
    const NodeSetting setting = nodeFromSetting(text);
    EXPECT_FALSE(setting.refused);
    EXPECT_FALSE(setting.node.has_value());
  }
}

// Covers numbers out of range, signs, blanks, other notations and leading zeros. Some would pass a
// careless conversion: 65537 cut to 16 bits is 1, and 01 would be a second name for node 1. The
// explicit length 2 keeps the NUL after the 3 in the string, where a plain literal would end
// before it.
TEST(NodeSettingTest, EveryOtherSpellingIsRefused) {
  for (const std::string& text : std::vector<std::string>{"0",        "256",
                                                          "999",      "1000",
                                                          "65537",    "01",
                                                          "007",      "+3",
                                                          "-1",       " 3",
                                                          "3 ",       "3\n",
                                                          "3a",       "0x10",
                                                          "1e2",      "3.0",
                                                          "\xD9\xA3", std::string("3\0", 2),
                                                          "node3",    "99999999999999999999"}) {
    const NodeSetting setting = nodeFromSetting(text);
    // A refused value and an unset one both leave the node empty; only this flag tells them apart.
    EXPECT_TRUE(setting.refused) << text;
    EXPECT_FALSE(setting.node.has_value()) << text;
  }
}

// Only the part after the last backslash is replaced, whatever the file was called, and a name
// without a folder gives the bare new name.
TEST(NodeSettingTest, FileBesideAnotherIsInItsFolder) {
  for (const auto& [path, beside] :
       {std::pair{"\\NODE2\\PCBOARD.SYS", "\\NODE2\\PCBOARD.DAT"},
        {"\\PRODOOR\\PCBOARD.SYS", "\\PRODOOR\\PCBOARD.DAT"},
        {"\\BBS\\NODES\\N4\\PCBOARD.SYS", "\\BBS\\NODES\\N4\\PCBOARD.DAT"},
        {"\\PCBOARD.SYS", "\\PCBOARD.DAT"},
        {"NODE2\\DOOR.SYS", "NODE2\\PCBOARD.DAT"},
        {"PCBOARD.SYS", "PCBOARD.DAT"}}) {
    EXPECT_EQ(besideFile(path, "PCBOARD.DAT"), beside) << path;
  }
}

// Line 91 of PCBOARD.DAT as ProDoor reads it: the digits count, spaces around them do not.
TEST(NodeSettingTest, NodeNumberLineOfPcboardDat) {
  // This reader is looser than the one for the setting: 007 is node 7 here but is refused there.
  for (const auto& [line, node] :
       {std::pair{"2", 2}, {" 2", 2}, {"2 ", 2}, {"2  ", 2}, {"255", 255}, {"007", 7}, {"1", 1}}) {
    EXPECT_EQ(nodeNumberOf(line), node) << line;
  }
  // Only blanks at the ends are dropped. A tab does not count as one, and a blank between digits
  // spoils the line.
  for (const char* line : {"", " ", "0", "256", "1000", "-1", "+2", "2a", "2 3", "\t2"}) {
    EXPECT_FALSE(nodeNumberOf(line)) << line;
  }
}

}  // namespace
}  // namespace tandem
