#include "common/dos/host_screen.h"
#include "common/dos/program.h"
#include "newsgen.h"

int main() {
  tandem::dos::HostMachine host;
  auto screen = tandem::dos::openHostScreen();
  return tandem::dos::runProgram(
      host.console(), [&] { tandem::listgen::NewsGen(host.machine().files, *screen).run(); },
      [&] { screen->finish(); });
}
