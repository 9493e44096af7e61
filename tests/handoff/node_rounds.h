#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "pcboard_bytes.h"
#include "support/board_state.h"
#include "support/temp_drive.h"

// A board on which many nodes call at once, round after round, and what it must hold afterwards:
// the nodes tests on one host and on hosts sharing a network drive check it alike.
namespace tandem::testing {

// The name as USERS and the index hold it: upper case, cut or padded to 25.
inline std::string indexKeyOf(std::string name) {
  for (char& c : name) {
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  name.resize(25, ' ');
  return name;
}

inline std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// A board of count users, A to Z by turns, whose index agrees with USERS, every user with a day's
// download total that is not zero. The names, in record order.
inline std::vector<std::string> layOutBoard(const TempDrive& drive, int count) {
  std::vector<std::string> names;
  std::map<char, std::vector<std::pair<std::int16_t, std::string>>> entries;
  for (int n = 1; n <= count; ++n) {
    const char letter = static_cast<char>('A' + (n - 1) % 26);
    names.push_back(std::string(1, letter) + "USER " + std::to_string(n));
    entries[letter].emplace_back(static_cast<std::int16_t>(n), names.back());
  }
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", usersFile(names));
  for (const auto& [letter, list] : entries) {
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, indexFile(list));
  }
  return names;
}

// After rounds of door calls on NODE1 to NODE<nodes> of a board laid out with existing users, and
// a daily reset among them: the board is consistent, each new caller has exactly one record, every
// record from before the reset has a day's total of zero, and each log holds one whole entry per
// call.
inline void expectBoardAfterRounds(const TempDrive& drive, int existing,
                                   const std::vector<std::string>& newCallers, int nodes,
                                   int rounds) {
  const auto calls = static_cast<std::size_t>(nodes) * static_cast<std::size_t>(rounds);
  EXPECT_EQ(boardProblems(drive), std::vector<std::string>{});
  const Bytes users = drive.read("PRODOOR/USERS");
  ASSERT_EQ(users.size(), (static_cast<std::size_t>(existing) + newCallers.size()) * 400);
  // The problems above include any name held twice.
  for (const std::string& caller : newCallers) {
    int records = 0;
    for (std::size_t n = 1; n * 400 <= users.size(); ++n) {
      records += usersNameAt(users, static_cast<int>(n)) == indexKeyOf(caller) ? 1 : 0;
    }
    EXPECT_EQ(records, 1) << caller;
  }
  for (int n = 0; n < existing; ++n) {
    const auto at = users.begin() + static_cast<std::ptrdiff_t>(n) * 400 + 115;
    EXPECT_TRUE(std::all_of(at, at + 8, [](std::uint8_t b) { return b == 0; })) << n + 1;
  }
  const std::string caller = drive.readText("PRODOOR/CALLER");
  EXPECT_EQ(countOf(caller, std::string(62, '*') + "\r\n"), calls);
  EXPECT_EQ(countOf(caller, " Entered from Remote Access\r\n"), calls);
  EXPECT_TRUE(std::regex_match(
      caller, std::regex("(\\*{62}\r\n\\d\\d-\\d\\d-\\d{4} \\(\\d\\d:\\d\\d\\)  [^\r\n]* Entered "
                         "from Remote Access\r\n)*")));
  for (int node = 1; node <= nodes; ++node) {
    const std::string log = drive.readText("NODE" + std::to_string(node) + "/RA.LOG");
    EXPECT_EQ(countOf(log, " Entering ProDoor at "), static_cast<std::size_t>(rounds));
    EXPECT_EQ(countOf(log, std::string(68, '*') + "\r\n"), static_cast<std::size_t>(2 * rounds));
  }
}

}  // namespace tandem::testing
