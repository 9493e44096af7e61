#pragma once

#include "common/dos/files/file_system.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/screen.h"

namespace tandem::listgen {

// AREAGEN: the sysop's DIRLST.BBS, three lines per file area and END, turned into ProDoor's
// DIR.LST of 96-byte records. Both files are in the current directory.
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
  void showWritten();

  // The list ended at its END line rather than at the end of the file.
  bool endLineSeen = false;

 private:
  dos::Screen& screen_;
  dos::TextFile dirListBbs_;
  dos::RecordFile dirLst_;
};

}  // namespace tandem::listgen
