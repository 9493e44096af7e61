#pragma once

#include "common/dos/files/file_system.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/screen.h"

namespace tandem::listgen {

// NEWSGEN: the sysop's BLTLST.BBS, one line per bulletin and END, turned into ProDoor's BLT.LST
// of 30-character entries. Both files are in the current directory.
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

  // A bulletin line was longer than 30 characters: from it on, nothing more is written.
  bool lineTooLong = false;
  // The list ended at its END line rather than at the end of the file.
  bool endLineSeen = false;

 private:
  dos::Screen& screen_;
  dos::TextFile bltListBbs_;
  dos::TextFile bltLst_;
};

}  // namespace tandem::listgen
