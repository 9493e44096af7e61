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

// Where a new index file of letter is written before it is renamed over \PRODOOR\PCBNDX. and the
// letter: a name of the same directory, so the rename is one step, that no program reads.
inline std::string newIndexFilePath(char letter) {
  return std::string(IndexDirectory) + "NEWNDX." + letter;
}

// The who-is-online file: SEEDCONF's PCBOARD.DAT names \PRODOOR\USERNET.DAT (file line 41), and
// ProDoor 3.4x keeps it in PCBoard 14.5's layout as USERNET.XXX in the same folder.
inline constexpr std::string_view UsernetDatName = "USERNET.DAT";
inline constexpr std::string_view UsernetXxxName = "USERNET.XXX";

}  // namespace tandem
