#include "areagen.h"
#include "common/dos/host_screen.h"
#include "common/dos/program.h"

int main() {
  tandem::dos::HostMachine host;
  auto screen = tandem::dos::openHostScreen();
  return tandem::dos::runProgram(
      host.console(), [&] { tandem::listgen::AreaGen(host.machine().files, *screen).run(); },
      [&] { screen->finish(); });
}
