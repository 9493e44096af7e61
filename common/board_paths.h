#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "common/dos/files/dos_names.h"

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

// The names in \PRODOOR of the board's own files, which a file written under another name must
// never be: USERS, the index files, CNAMES, PCBOARD.DAT and the caller logs: CALLER, and CALLER2
// and so on of the nodes, whose numbers DOS cuts to two digits (CALLER12 for node 125). A sysop's
// CALLER.OLD or USERS.BAK is none of them.
inline bool isBoardFileName(std::string_view name) {
  constexpr std::string_view callerStem = "CALLER";
  const auto is = [&](std::string_view board) { return dos::sameNameIgnoringCase(name, board); };
  const bool indexFile = name.size() == IndexStem.size() + 1 &&
                         dos::sameNameIgnoringCase(name.substr(0, IndexStem.size()), IndexStem);
  const std::string_view number = name.substr(std::min(name.size(), callerStem.size()));
  const bool callerLog = dos::sameNameIgnoringCase(name.substr(0, callerStem.size()), callerStem) &&
                         number.size() <= 2 &&
                         number.find_first_not_of("0123456789") == std::string_view::npos;
  return is("USERS") || is("CNAMES") || is("PCBOARD.DAT") || indexFile || callerLog;
}

// The logs and the configuration outside \PRODOOR that no other name may stand for: RA.LOG in the
// current directory and a node's PCBOARD.DAT in the folder of the file written.
inline constexpr std::string_view RaLogName = "RA.LOG";
inline constexpr std::string_view PcboardDatName = "PCBOARD.DAT";

}  // namespace tandem
