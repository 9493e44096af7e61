#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/screen.h"
#include "sysop_list.h"

namespace tandem::listgen {

// Where the new BLT.LST is written, beside it, before it takes the old one's place.
inline constexpr std::string_view NewBltLstName = "BLT.NEW";

// NEWSGEN: the sysop's BLTLST.BBS, one line per bulletin and END, turned into ProDoor's BLT.LST
// of 30-character entries. Both files are in the current directory. The list is written as
// BLT.NEW and takes BLT.LST's place only when the run ends in order, after an error in a line
// too.
class NewsGen {
 public:
  NewsGen(dos::FileSystem& files, dos::Screen& screen);

  // The whole run. Returns when the list was processed, with or without errors; ends the run
  // (with exit code 0) when BLTLST.BBS cannot be opened.
  void run();

  void showBanner();
  void openBltListBbs();
  void createBltLst();
  void convertLines();
  void showResult();
  void closeLists();
  // Ends the run with BltListBbsDamaged, after the screen it shows as ever, when BLTLST.BBS had
  // a line too long or no END line: the new list goes, and BLT.LST stays as it was.
  void keepOldListOfDamagedSource();
  void replaceBltLst();

  // A bulletin line was longer than 30 characters: from it on, nothing more is written.
  bool lineTooLong = false;
  // The list ended at its END line rather than at the end of the file.
  bool endLineSeen = false;
  // What BLTLST.BBS held that is wrong for DOS.
  ListDamage damage;
  // What the run has to tell the sysop besides its screen, a line each, for standard error once
  // the screen is finished.
  std::vector<std::string> notices;

 private:
  dos::FileSystem& files_;
  dos::Screen& screen_;
  dos::TextFile bltListBbs_;
  // Before the file it renames, so that on the way out the file is let go first and then, unless
  // it took BLT.LST's place, removed.
  std::optional<dos::Replacement> newBltLst_;
  dos::TextFile bltLst_;
  // Where the sysop finds BLTLST.BBS, for the commands that mend it.
  std::string mendPath_;
};

}  // namespace tandem::listgen
