// The probe drawing on the host screen, for the terminal tests.
#include "common/dos/host_screen.h"
#include "common/dos/program.h"
#include "screen_probe.h"

int main() {
  tandem::dos::HostMachine host;
  const auto screen = tandem::dos::openHostScreen();
  return tandem::dos::runProgram(
      host.console(), [&] { tandem::dos::drawProbe(*screen); }, [&] { screen->finish(); });
}
