// The probe drawing on the host screen, for the terminal tests.
#include "common/dos/run/program.h"
#include "common/dos/screen/host_screen.h"
#include "screen_probe.h"

int main() {
  tandem::dos::HostMachine host;
  const auto screen = tandem::dos::openHostScreen();
  return tandem::dos::runProgram(
      host.console(), [&] { tandem::dos::drawProbe(*screen); }, [&] { screen->finish(); });
}
