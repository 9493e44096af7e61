#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/screen.h"
#include "common/short_string.h"
#include "download_paths.h"
#include "sysop_list.h"

namespace tandem::listgen {

// Where the new DIR.LST is written, beside it, before it takes the old one's place.
inline constexpr std::string_view NewDirLstName = "DIR.NEW";

// AREAGEN: the sysop's DIRLST.BBS, three lines per file area and END, turned into ProDoor's
// DIR.LST of 96-byte records, and each area's folder into ProDoor's DLPATH.LST. The files are in
// the current directory. The list is written as DIR.NEW and takes DIR.LST's place only when the
// run ends in order.
class AreaGen {
 public:
  AreaGen(dos::FileSystem& files, dos::Screen& screen);

  // The whole run. Returns when DIR.LST was written; ends the run otherwise.
  void run();

  void showBanner();
  // Ends the run with DirListBbsMissing when there is no DIRLST.BBS.
  void openDirListBbs();
  void createDirLst();
  void convertEntries();
  void closeLists();
  // Ends the run with DirListBbsDamaged, after the screen it shows as ever, when DIRLST.BBS had no
  // END line: the new list goes, and DIR.LST and DLPATH.LST stay as they were.
  void keepOldListOfDamagedSource();
  void replaceDirLst();
  void showWritten();
  // DLPATH.LST, with the folders of the areas read; shows nothing on the screen.
  void writeDlpathLst();

  // The list ended at its END line rather than at the end of the file.
  bool endLineSeen = false;
  // What DIRLST.BBS held that is wrong for DOS.
  ListDamage damage;
  // What the run has to tell the sysop besides its screen, a line each, for standard error once
  // the screen is finished.
  std::vector<std::string> notices;

 private:
  dos::FileSystem& files_;
  dos::Screen& screen_;
  dos::TextFile dirListBbs_;
  // Before the file it renames, so that on the way out the file is let go first and then, unless
  // it took DIR.LST's place, removed.
  std::optional<dos::Replacement> newDirLst_;
  dos::RecordFile dirLst_;
  // An area's second line whole, its folder, of which DIR.LST takes the first 30 characters.
  String255 folderLine_;
  // Where the sysop finds DIRLST.BBS, for the commands that mend it.
  std::string mendPath_;
  DownloadPaths downloadPaths_;
};

}  // namespace tandem::listgen
