#pragma once

#include <optional>
#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/screen.h"

namespace tandem::listgen {

// Where the new DIR.LST is written, beside it, before it takes the old one's place.
inline constexpr std::string_view NewDirLstName = "DIR.NEW";

// AREAGEN: the sysop's DIRLST.BBS, three lines per file area and END, turned into ProDoor's
// DIR.LST of 96-byte records. Both files are in the current directory. The list is written as
// DIR.NEW and takes DIR.LST's place only when the run ends in order.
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
  void replaceDirLst();
  void showWritten();

  // The list ended at its END line rather than at the end of the file.
  bool endLineSeen = false;

 private:
  dos::FileSystem& files_;
  dos::Screen& screen_;
  dos::TextFile dirListBbs_;
  // Before the file it renames, so that on the way out the file is let go first and then, unless
  // it took DIR.LST's place, removed.
  std::optional<dos::Replacement> newDirLst_;
  dos::RecordFile dirLst_;
};

}  // namespace tandem::listgen
