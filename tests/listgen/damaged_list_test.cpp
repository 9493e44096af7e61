// What a list builder tells of a damaged list, in the one line it gives on standard error: the
// file, what is wrong, that the old list stays, and what to do before the next run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_fixture.h"
#include "listgen/exit_codes.h"
#include "listgen/newsgen.h"
#include "listgen/sysop_list.h"

namespace tandem::listgen {
namespace {

// Builds the damage records by hand and compares the whole sentence made from each, then runs the
// real builder on lists with an overlong line to see that it fills in the same record. The first
// half fixes the wording for each kind of damage and for kinds that occur together; the second
// fixes the line number and length that the wording relies on.
TEST(DamagedListTest, LineSaysWhatIsWrongAndWhatToDo) {
  // The sed pattern replaces whatever CRs end a line, none included, with exactly one, so "X"
  // gains a CR and a line that already ends with CR LF stays as it is.
  const std::string mend = "mend its line ends with sed -i 's/\\r*$/\\r/' '/bbs/BLTLST.BBS'";
  struct Case {
    const char* name;
    ListDamage damage;
    // Only the middle of the sentence; the loop adds the opening and the closing "and run newsgen
    // again".
    std::string said;
  };
  const auto tooLong = [](std::size_t number, std::size_t length) {
    ListDamage damage;
    damage.lineTooLong = {{number, length}};
    return damage;
  };
  ListDamage noEnd;
  noEnd.endLineMissing = true;
  ListDamage noEndBehindAnLf = noEnd;
  noEndBehindAnLf.firstLineFeedLine = 7;
  ListDamage lineFeedsAlone = noEnd;
  lineFeedsAlone.lineFeedsAlone = true;
  lineFeedsAlone.firstLineFeedLine = 1;
  lineFeedsAlone.lineTooLong = {{1, 255}};
  ListDamage both = tooLong(4, 31);
  both.endLineMissing = true;
  const std::string kept = ". BLT.LST is left as it was; ";
  const std::vector<Case> cases = {
      {"a line too long", tooLong(5, 31),
       "line 5 is 31 characters, where a bulletin line has room for 30" + kept +
           "shorten the line"},
      {"a line of the most that is read", tooLong(2, 255),
       "line 2 is 255 characters or more, where a bulletin line has room for 30" + kept +
           "shorten the line"},
      {"a line one short of it", tooLong(2, 254),
       "line 2 is 254 characters, where a bulletin line has room for 30" + kept +
           "shorten the line"},
      {"no END line", noEnd,
       "it has no END line, so it may have been cut short" + kept + "end the list with a line END"},
      {"no END line, and a line that holds an LF", noEndBehindAnLf,
       "it has no END line that DOS can see: line 7 holds an LF" + kept + mend},
      {"LF line ends throughout", lineFeedsAlone,
       "its lines end with LF alone, as an editor on Linux saves them, so DOS reads it as one "
       "line and finds no END line" +
           kept + mend},
      {"a line too long and no END line", both,
       "line 4 is 31 characters, where a bulletin line has room for 30, and it has no END line, "
       "so it may have been cut short" +
           kept + "shorten the line, end the list with a line END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.damage.any());
    EXPECT_EQ(damagedListLine("BLTLST.BBS", "BLT.LST", c.damage, "/bbs/BLTLST.BBS", "newsgen"),
              "BLTLST.BBS is damaged: " + c.said + " and run newsgen again");
  }
  EXPECT_FALSE(ListDamage{}.any());
}

// NEWSGEN notes the first line too long, its number and what was read of it.
TEST(DamagedListTest, NewsGenNotesTheFirstLineTooLong) {
  // 31 is the first length past the 30 that fit; 254, 255 and 256 lie around the most that is read
  // of a line.
  for (const std::size_t length : {31, 254, 255, 256, 1000}) {
    SCOPED_TRACE(length);
    testing::TempDrive drive;
    drive.write("RA/BLTLST.BBS", "ONE\r\nTWO\r\n" + std::string(length, 'x') + "\r\n" +
                                     std::string(40, 'y') + "\r\nEND\r\n");
    testing::TestMachine machine(drive);
    dos::VirtualScreen screen;
    NewsGen newsgen(machine.files, screen);
    EXPECT_EQ(machine.run([&] { newsgen.run(); }), BltListBbsDamaged);
    ASSERT_TRUE(newsgen.damage.lineTooLong);
    EXPECT_EQ(newsgen.damage.lineTooLong->first, 3U);
    // A line of 254 is noted as 254, but 256 and 1000 both as 255.
    EXPECT_EQ(newsgen.damage.lineTooLong->second, std::min<std::size_t>(length, 255));
    EXPECT_FALSE(newsgen.damage.endLineMissing);
  }
}

}  // namespace
}  // namespace tandem::listgen
