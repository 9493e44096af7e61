#include "handoff.h"

#include <string>

#include "common/banner.h"
#include "common/dos/record_file.h"
#include "exit_codes.h"
#include "text_fields.h"

namespace tandem::handoff {

using dos::must;

void Handoff::run() {
  machine_.console.clearScreen();
  showBanner();
  loadExitInfo();
  loadConfigRa();
  showDone();
}

void Handoff::showBanner() {
  dos::Console& console = machine_.console;
  console.writeLine(centerLine("TANDEM/286 - The Link Between RemoteAccess And ProDoor").view());
  const std::string version = "Version 1.00 - May 19, 1990 - " + std::string(MakerNotice);
  console.writeLine(centerLine(version).view());
  console.writeLine(centerLine(RightsLine).view());
  console.writeLine();
}

void Handoff::loadExitInfo() {
  dos::Console& console = machine_.console;
  console.write("Processing EXITINFO.BBS... ");
  dos::RecordFile file(machine_.files, ExitInfoRecordSize);
  if (!file.open("EXITINFO.BBS").ok()) {
    console.writeLine();
    console.writeLine(
        centerLine("* * * EXITINFO.BBS is Missing!  Please Read the Documentation! * * *").view());
    dos::endProgram(ExitInfoMissing);
  }
  RecordBytes<ExitInfoRecordSize> record{};
  must(file.read(record));
  must(file.close());
  exitInfo = decodeExitInfo(record);
}

void Handoff::loadConfigRa() {
  dos::Console& console = machine_.console;
  console.writeLine("CONFIG.RA...");
  dos::RecordFile file(machine_.files, ConfigRaRecordSize);
  if (!file.open("CONFIG.RA").ok()) {
    console.writeLine();
    console.writeLine(
        centerLine("* * * CONFIG.RA is Missing!  Please Read the Documentation! * * *").view());
    dos::endProgram(ConfigRaMissing);
  }
  RecordBytes<ConfigRaRecordSize> record{};
  must(file.read(record));
  must(file.close());
  configRa = decodeConfigRa(record);
}

void Handoff::showDone() {
  dos::Console& console = machine_.console;
  console.writeLine();
  console.writeLine("Done.");
  console.writeLine();
}

}  // namespace tandem::handoff
