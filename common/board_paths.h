#pragma once

#include <string>
#include <string_view>

namespace tandem {

// Where ProDoor's user files stand: under \PRODOOR at the root of the current drive.
inline constexpr std::string_view UsersPath = "\\PRODOOR\\USERS";
inline constexpr std::string_view IndexDirectory = "\\PRODOOR\\";
inline constexpr std::string_view IndexStem = "PCBNDX.";

// \PRODOOR\PCBNDX. and the letter.
inline std::string indexFilePath(char letter) {
  return std::string(IndexDirectory) + std::string(IndexStem) + letter;
}

}  // namespace tandem
