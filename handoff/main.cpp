/*
 * Answers an information request or refuses an unusable drive before anything else is built, then
 * runs the handoff and writes its notices to standard error.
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
  // Stands outside both lambdas, so the second can still read the notices after the run.
  tandem::handoff::Handoff handoff(host.machine());
  return tandem::dos::runProgram(
      tandem::handoff::Info.name, errors, host.console(), [&] { handoff.run(); },
      [&] {
        for (const std::string& notice : handoff.notices) {
          (void)errors.write(std::string(tandem::handoff::Info.name) + ": " + notice + "\n");
        }
      });
}
