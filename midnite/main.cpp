#include "common/dos/program.h"
#include "midnite.h"

int main() {
  tandem::dos::HostMachine host;
  return tandem::dos::runProgram(host.console(),
                                 [&] { tandem::midnite::Midnite(host.machine()).run(); });
}
