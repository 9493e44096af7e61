#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_drive.h"

namespace tandem::testing {

// A file SEEDCONF writes on a board without a network, as checked in under tests/seedconf/data.
inline Bytes seedconfGolden(const std::string& name) {
  std::ifstream file(std::string(TANDEM_TEST_DATA) + "/seedconf/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), {});
}

// The PCBOARD.DAT of a node: the golden file of a board without a network with file lines 90 and
// 91 (" 0" and "1" there) made those of the node.
inline std::string pcboardDatOfNode(const std::string& node) {
  std::string text = textOf(seedconfGolden("PCBOARD.DAT"));
  std::size_t at = 0;
  for (int line = 1; line < 90; ++line) {
    at = text.find("\r\n", at) + 2;
  }
  const std::string network = " 0\r\n1\r\n";
  EXPECT_EQ(text.compare(at, network.size(), network), 0);
  text.replace(at, network.size(), "-1\r\n" + node + "\r\n");
  return text;
}

}  // namespace tandem::testing
