/*
 * Makes one door call on the host machine, unless an information request or an unusable drive ends
 * the program first with its own exit code.
 */
#include "common/dos/run/program.h"
#include "handoff.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered = tandem::dos::answerInfoRequest(tandem::handoff::Info, argc, argv)) {
    return *answered;
  }
  if (const auto refused = tandem::dos::refuseUnusableDrive(tandem::handoff::Info.name)) {
    return *refused;
  }
  tandem::dos::HostMachine host;
  tandem::dos::StandardError errors;
  // The lambda captures host by reference, so host must outlive the run.
  return tandem::dos::runProgram(tandem::handoff::Info.name, errors, host.console(),
                                 [&] { tandem::handoff::Handoff(host.machine()).run(); });
}
