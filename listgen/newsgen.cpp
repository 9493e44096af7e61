#include "newsgen.h"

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
constexpr std::string_view BltLstName = "BLT.LST";
}  // namespace

NewsGen::NewsGen(dos::FileSystem& files, dos::Screen& screen)
    : files_(files), screen_(screen), bltListBbs_(files), bltLst_(files) {}

void NewsGen::run() {
  lineTooLong = false;
  screen_.clear();
  showBanner();
  openBltListBbs();
  createBltLst();
  convertLines();
  showResult();
  closeLists();
  keepOldListOfDamagedSource();
  replaceBltLst();
}

void NewsGen::showBanner() {
  screen_.writeLine("NEWSGEN - Makes a BLT.LST File for ProDoor Bulletins");
  screen_.writeLine("Version 1.00 - May 10, 1990 - " + std::string(MakerNotice));
  screen_.writeLine(RightsLine);
  screen_.writeLine();
}

void NewsGen::openBltListBbs() {
  if (!bltListBbs_.openRead(BltListBbsName).ok()) {
    screen_.writeLine("BLTLST.BBS is missing.  Please read the documentation.");
    screen_.writeLine();
    dos::host_failure::tell();
    dos::endProgram(NewsGenDone);
  }
}

void NewsGen::createBltLst() {
  prepareReplacement(files_, BltLstName, NewBltLstName);
  must(bltLst_.createNew(NewBltLstName));
  // Only once the new file is there: removing one that is not would be noted as the run's
  // last failure, in the place of the failure that ended it.
  newBltLst_.emplace(files_, std::string(NewBltLstName), std::string(BltLstName),
                     dos::Flush::Unflushed);
}

void NewsGen::convertLines() {
  screen_.writeLine("Reading BLTLST.BBS File...");
  // Every read sets the whole line, so one string serves them all.
  String255 line;
  BltListReader lines(bltListBbs_);
  for (;;) {
    bool got = false;
    must(lines.next(line, got));
    if (!got) {
      break;
    }
    if (line.size() > BltLstEntryWidth && !lineTooLong) {
      lineTooLong = true;
      damage.lineTooLong = {lines.lineNumber(), line.size()};
    }
    if (!lineTooLong) {
      const BltLstEntry entry = bltLstEntry(line.view());
      must(bltLst_.write(std::string_view(entry.data(), entry.size())));
    }
  }
  endLineSeen = lines.endLineSeen();
  if (!endLineSeen) {
    screen_.writeLine(missingEndLineNotice(BltListBbsName, bltListBbs_));
  }
  mendPath_ =
      takeStockOfList(files_, BltListBbsName, bltListBbs_, lines, "newsgen", damage, notices);
}

void NewsGen::showResult() {
  if (!lineTooLong) {
    screen_.writeLine("Processing Completed Without Errors.");
  } else {
    screen_.writeLine("Error in Processing, Please Read the Documentation!");
  }
  screen_.writeLine();
}

void NewsGen::closeLists() {
  // After the result on the screen: the last buffered part of BLT.LST reaches the disk here, so a
  // full disk shows only now, below the result.
  must(bltLst_.close());
  must(bltListBbs_.close());
}

void NewsGen::keepOldListOfDamagedSource() {
  if (!damage.any()) {
    return;
  }
  // A line too long would leave callers the bulletins before it alone: the old list stays whole.
  must(newBltLst_->removeNew());
  dos::sayWhyAtEnd(damagedListLine(BltListBbsName, BltLstName, damage, mendPath_, "newsgen"));
  dos::endProgram(BltListBbsDamaged);
}

// As with DIR.LST, the rename waits for no disk flush.
void NewsGen::replaceBltLst() {
  must(newBltLst_->putInPlace());
}

}  // namespace tandem::listgen
