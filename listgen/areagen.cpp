#include "areagen.h"

#include <string>

#include "common/banner.h"
#include "common/dos/files/host_failure.h"
#include "common/list_records.h"
#include "exit_codes.h"
#include "sysop_list.h"

namespace tandem::listgen {

using dos::must;

namespace {
constexpr std::string_view DirListBbsName = "DIRLST.BBS";
constexpr std::string_view DirLstName = "DIR.LST";
}  // namespace

AreaGen::AreaGen(dos::FileSystem& files, dos::Screen& screen)
    : files_(files), screen_(screen), dirListBbs_(files), dirLst_(files, DirLstRecordSize) {}

void AreaGen::run() {
  screen_.clear();
  showBanner();
  openDirListBbs();
  createDirLst();
  convertEntries();
  closeLists();
  showWritten();
  writeDlpathLst();
}

void AreaGen::showBanner() {
  screen_.writeLine("AREAGEN - Makes a DIR.LST File for ProDoor File Areas");
  screen_.writeLine("Version 1.00, May 19, 1990 - " + std::string(MakerNotice));
  screen_.writeLine(RightsLine);
  screen_.writeLine();
}

void AreaGen::openDirListBbs() {
  // Only a missing list is told apart. Any other failure leaves the list closed, and the first
  // read from it ends the run with the report for a file not open for input.
  if (dirListBbs_.openRead(DirListBbsName).error() == dos::DosError::FileNotFound) {
    screen_.writeLine("DIRLST.BBS is missing.  Please read the Documentation.");
    dos::host_failure::tell();
    dos::endProgram(DirListBbsMissing);
  }
}

void AreaGen::createDirLst() {
  must(dirLst_.create(DirLstName));
}

void AreaGen::convertEntries() {
  screen_.writeLine("Reading DIRLST.BBS File...");
  screen_.writeLine();
  // Every read sets its whole field, so one record serves every entry.
  DirLstRecord record;
  std::size_t area = 0;
  for (;;) {
    // Every read past the end of a file gives an empty line, so a list without its END line
    // would never end: the end of the file ends it instead, after the entries read so far.
    bool end = false;
    must(dirListBbs_.atEnd(end));
    if (end) {
      break;
    }
    must(dirListBbs_.readLine(record.FirstLine));
    if (isEndLine(record.FirstLine.view())) {
      endLineSeen = true;
      break;
    }
    // An entry cut short by the end of the file gets empty fields for its missing lines.
    // The folder is read whole, so that one too long for DLPATH.LST is told, not cut.
    must(dirListBbs_.readLine(folderLine_));
    record.SecondLine = folderLine_;
    downloadPaths_.addArea(folderLine_.view(), ++area);
    must(dirListBbs_.readLine(record.ThirdLine));
    const auto bytes = encodeDirLstRecord(record);
    must(dirLst_.write(bytes));
  }
  if (!endLineSeen) {
    screen_.writeLine(missingEndLineNotice(DirListBbsName, dirListBbs_));
  }
}

void AreaGen::closeLists() {
  must(dirLst_.close());
  must(dirListBbs_.close());
}

void AreaGen::showWritten() {
  screen_.writeLine("DIR.LST Written.");
  screen_.writeLine();
}

void AreaGen::writeDlpathLst() {
  downloadPaths_.write(files_);
  notices.insert(notices.end(), downloadPaths_.notices().begin(), downloadPaths_.notices().end());
}

}  // namespace tandem::listgen
