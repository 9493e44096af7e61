/*
 * Runs AreaGen on the host's files and screen once information requests and an unusable drive are
 * dealt with, then finishes the screen and writes the run's notices.
 */
#include "areagen.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/host_screen.h"
#include "sysop_list.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered =
          tandem::dos::answerInfoRequest(tandem::listgen::AreaGenInfo, argc, argv)) {
    return *answered;
  }
  if (const auto refused = tandem::dos::refuseUnusableDrive(tandem::listgen::AreaGenInfo.name)) {
    return *refused;
  }
  tandem::dos::HostMachine host;
  tandem::dos::StandardError errors;
  auto screen = tandem::dos::openHostScreen();
  // Keeps references to the host's files and the screen, so both are declared first and outlive
  // it.
  tandem::listgen::AreaGen areagen(host.machine().files, *screen);
  return tandem::dos::runProgram(
      tandem::listgen::AreaGenInfo.name, errors, host.console(), [&] { areagen.run(); },
      [&] {
        screen->finish();
        // After the screen, which stays as it was: no line lands on it.
        tandem::listgen::writeNotices(errors, tandem::listgen::AreaGenInfo.name, areagen.notices);
      });
}
