#include "common/dos/host_screen.h"
#include "common/dos/program.h"
#include "newsgen.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered =
          tandem::dos::answerInfoRequest(tandem::listgen::NewsGenInfo, argc, argv)) {
    return *answered;
  }
  tandem::dos::HostMachine host;
  auto screen = tandem::dos::openHostScreen();
  return tandem::dos::runProgram(
      host.console(), [&] { tandem::listgen::NewsGen(host.machine().files, *screen).run(); },
      [&] { screen->finish(); });
}
