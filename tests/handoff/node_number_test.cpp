// A door call on one node of a board with a network: the CALLER log ProDoor keeps for that node
// and the node's number in PCBOARD.SYS.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "handoff/handoff.h"
#include "handoff/pcboard_sys.h"
#include "support/ra_records.h"

namespace tandem::handoff {
namespace {

TEST(CallerLogPathTest, NodeNumberIsAppendedAsDosOpensTheName) {
  EXPECT_EQ(callerLogPath(std::nullopt), "\\PRODOOR\\CALLER");
  for (const auto& [node, path] :
       {std::pair{1, "\\PRODOOR\\CALLER1"},
        {3, "\\PRODOOR\\CALLER3"},
        {42, "\\PRODOOR\\CALLER42"},
        {99, "\\PRODOOR\\CALLER99"},
        // Nine characters: DOS keeps eight, as it does of ProDoor's name for the same log.
        {100, "\\PRODOOR\\CALLER10"},
        {125, "\\PRODOOR\\CALLER12"},
        {255, "\\PRODOOR\\CALLER25"}}) {
    EXPECT_EQ(callerLogPath(static_cast<std::uint8_t>(node)), path) << node;
  }
}

RecordBytes<PcbSysRecordSize> pcbSysBytes(std::optional<std::uint8_t> node) {
  RecordBytes<PcbSysRecordSize> bytes{};
  encodePcbSys(buildPcbSys(testing::sampleCaller(), testing::sampleConfig(), 7, node), bytes);
  return bytes;
}

// Offset 111 holds the node as one binary byte; every other byte is the one of a board without
// a network, where it holds the character '1'.
TEST(PcbSysNodeTest, NodeNumberIsOneBinaryByteAtOffset111) {
  const auto without = pcbSysBytes(std::nullopt);
  EXPECT_EQ(without[111], '1');
  for (const int node : {1, 2, 9, 10, 49, 200, 255}) {
    const auto with = pcbSysBytes(static_cast<std::uint8_t>(node));
    EXPECT_EQ(with[111], node);
    for (std::size_t i = 0; i < PcbSysRecordSize; ++i) {
      if (i != 111) {
        EXPECT_EQ(with[i], without[i]) << "offset " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tandem::handoff
