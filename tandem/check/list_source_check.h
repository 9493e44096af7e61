#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

namespace tandem::tool {

// A list that CNAMES names and the sysop's text list beside it that its builder reads.
struct ListAndSource {
  std::string list;    // the DOS path of DIR.LST or BLT.LST
  std::string source;  // the DOS path of DIRLST.BBS or BLTLST.BBS beside it
  bool areas = false;  // DIR.LST from DIRLST.BBS by AREAGEN; else BLT.LST from BLTLST.BBS
  std::string
      rebuild;  // what the sysop runs to build the list again: "run areagen in \PRODOOR\MAIN"
  // The list is whole records, so its entries can be held against those the source gives.
  bool compareEntries = true;
};

struct SourceFindings {
  std::vector<Finding> findings;
  bool differs = false;  // the list's entries are not those the source gives
};

// The source read as its builder reads it: a line that ends with LF alone, the first line too long
// for its field (and how many more there are), and the list's entries held against those the
// source gives, the first that differs or the counts when one list only runs on further.
SourceFindings checkListSource(dos::FileSystem& files, const ListAndSource& pair);

}  // namespace tandem::tool
