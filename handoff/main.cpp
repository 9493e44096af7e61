#include "common/dos/program.h"
#include "handoff.h"

int main() {
  tandem::dos::HostMachine host;
  return tandem::dos::runProgram(host.console(),
                                 [&] { tandem::handoff::Handoff(host.machine()).run(); });
}
