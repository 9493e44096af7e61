#include "areagen.h"

#include <string>

#include "common/banner.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/run/program.h"
#include "common/list_records.h"
#include "common/sysop_lists.h"
#include "exit_codes.h"
#include "sysop_list.h"

namespace tandem::listgen {

using dos::must;

namespace {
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
  keepOldListOfDamagedSource();
  replaceDirLst();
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
  prepareReplacement(files_, DirLstName, NewDirLstName);
  must(dirLst_.createNew(NewDirLstName));
  // Only once the new file is there: removing one that is not would be noted as the run's
  // last failure, in the place of the failure that ended it.
  newDirLst_.emplace(files_, std::string(NewDirLstName), std::string(DirLstName),
                     dos::Flush::Unflushed);
}

void AreaGen::convertEntries() {
  screen_.writeLine("Reading DIRLST.BBS File...");
  screen_.writeLine();
  // Every read sets its whole field, so one record serves every entry.
  DirLstRecord record;
  DirListReader entries(dirListBbs_);
  std::size_t area = 0;
  for (;;) {
    bool got = false;
    must(entries.next(record.FirstLine, folderLine_, record.ThirdLine, got));
    if (!got) {
      break;
    }
    // The folder is read whole, so that one too long for DLPATH.LST is told, not cut.
    record.SecondLine = folderLine_;
    downloadPaths_.addArea(folderLine_.view(), ++area);
    const auto bytes = encodeDirLstRecord(record);
    must(dirLst_.write(bytes));
  }
  endLineSeen = entries.endLineSeen();
  if (!endLineSeen) {
    screen_.writeLine(missingEndLineNotice(DirListBbsName, dirListBbs_));
  }
  mendPath_ =
      takeStockOfList(files_, DirListBbsName, dirListBbs_, entries, "areagen", damage, notices);
}

void AreaGen::closeLists() {
  must(dirLst_.close());
  must(dirListBbs_.close());
}

void AreaGen::keepOldListOfDamagedSource() {
  if (!damage.any()) {
    return;
  }
  must(newDirLst_->removeNew());
  // The screen is as a list without its END line ever had it; standard error says what was kept.
  showWritten();
  dos::sayWhyAtEnd(damagedListLine(DirListBbsName, DirLstName, damage, mendPath_, "areagen"));
  dos::endProgram(DirListBbsDamaged);
}

// The rename waits for no disk flush, which for a list of 100,000 areas would cost more than the
// whole run: a power cut can leave no worse a list than writing it in place could, and the sysop
// builds it again in milliseconds.
void AreaGen::replaceDirLst() {
  must(newDirLst_->putInPlace());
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
