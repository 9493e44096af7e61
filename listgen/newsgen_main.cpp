/*
 * Answers an information request or refuses an unusable drive before the host and the screen are
 * opened, then runs NewsGen under runProgram.
 */
#include "common/dos/run/program.h"
#include "common/dos/screen/host_screen.h"
#include "newsgen.h"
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
  // The lambdas capture host and screen by reference, so both are declared outside the call and
  // outlive it.
  return tandem::dos::runProgram(
      tandem::listgen::NewsGenInfo.name, errors, host.console(),
      [&] { tandem::listgen::NewsGen(host.machine().files, *screen).run(); },
      [&] { screen->finish(); });
}
