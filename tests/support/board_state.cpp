/*
 * Cross-checks a board's USERS file with its PCBNDX index files and turns each mismatch into a
 * line of text. USERS is loaded once; both passes then take names from those bytes through
 * usersNameAt, so a record cut off at the end counts as missing in both.
 */
#include "board_state.h"

#include <map>

namespace tandem::testing {

namespace {
constexpr std::size_t UsersRecord = 400;
constexpr std::size_t IndexEntry = 27;
constexpr std::size_t NameWidth = 25;
}  // namespace

std::string usersNameAt(const TempDrive& drive, int number) {
  return drive.exists("PRODOOR/USERS") ? usersNameAt(drive.read("PRODOOR/USERS"), number)
                                       : std::string();
}

std::string usersNameAt(const Bytes& users, int number) {
  if (number < 1) {
    return {};
  }
  // Records count from 1, so record 3 starts at 2 * 400 = 800 and its name is bytes 800 to 824.
  const std::size_t at = static_cast<std::size_t>(number - 1) * UsersRecord;
  if (at + UsersRecord > users.size()) {
    return {};
  }
  return std::string(users.begin() + static_cast<long>(at),
                     users.begin() + static_cast<long>(at + NameWidth));
}

std::vector<std::string> boardProblems(const TempDrive& drive) {
  std::vector<std::string> problems;
  const Bytes users = drive.exists("PRODOOR/USERS") ? drive.read("PRODOOR/USERS") : Bytes{};
  {
    // Keeps the lowest record number of each name: one name in records 2, 5 and 9 is reported as 2
    // and 5, then 2 and 9.
    std::map<std::string, int> first;
    for (std::size_t n = 1; n * UsersRecord <= users.size(); ++n) {
      const std::string name = usersNameAt(users, static_cast<int>(n));
      const auto [where, added] = first.emplace(name, static_cast<int>(n));
      if (!added) {
        problems.push_back("USERS records " + std::to_string(where->second) + " and " +
                           std::to_string(n) + " both hold " + name);
      }
    }
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string file = std::string("PRODOOR/PCBNDX.") + letter;
    if (!drive.exists(file)) {
      continue;
    }
    const Bytes index = drive.read(file);
    if (index.size() % IndexEntry != 0) {
      problems.push_back(file + " ends in a torn entry");
    }
    for (std::size_t at = 0; at + IndexEntry <= index.size(); at += IndexEntry) {
      // The number is stored low byte first and is signed: FF FF gives -1, for which usersNameAt
      // returns an empty name, so the entry is reported below.
      const int number = static_cast<std::int16_t>(index[at] | (index[at + 1] << 8));
      const std::string name(index.begin() + static_cast<long>(at + 2),
                             index.begin() + static_cast<long>(at + IndexEntry));
      if (name.front() != letter) {
        problems.push_back(file + " holds " + name + ", of another letter");
      }
      if (usersNameAt(users, number) != name) {
        problems.push_back(file + " names record " + std::to_string(number) + " for " + name +
                           ", which USERS does not hold there");
      }
    }
  }
  return problems;
}

}  // namespace tandem::testing
