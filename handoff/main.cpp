#include "common/dos/program.h"
#include "handoff.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered = tandem::dos::answerInfoRequest(tandem::handoff::Info, argc, argv)) {
    return *answered;
  }
  tandem::dos::HostMachine host;
  return tandem::dos::runProgram(host.console(),
                                 [&] { tandem::handoff::Handoff(host.machine()).run(); });
}
