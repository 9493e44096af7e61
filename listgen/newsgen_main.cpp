/*
 * Settles information requests and an unusable drive first, each with its own exit code, and only
 * then builds the machine, screen and converter and hands the run to runProgram.
 */
#include "common/dos/run/program.h"
#include "common/dos/screen/host_screen.h"
#include "newsgen.h"
#include "sysop_list.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered =
          tandem::dos::answerInfoRequest(tandem::listgen::NewsGenInfo, argc, argv)) {
    return *answered;
  }
  if (const auto refused = tandem::dos::refuseUnusableDrive(tandem::listgen::NewsGenInfo.name)) {
    return *refused;
  }
  tandem::dos::HostMachine host;
  tandem::dos::StandardError errors;
  auto screen = tandem::dos::openHostScreen();
  // Keeps references to the file system and screen, so both are declared before it and outlive it.
  tandem::listgen::NewsGen newsgen(host.machine().files, *screen);
  return tandem::dos::runProgram(
      tandem::listgen::NewsGenInfo.name, errors, host.console(), [&] { newsgen.run(); },
      [&] {
        screen->finish();
        // After the screen, which stays as it was: no line lands on it.
        tandem::listgen::writeNotices(errors, tandem::listgen::NewsGenInfo.name, newsgen.notices);
      });
}
