/*
 * Settles information requests and the drive check before HostMachine exists, then runs one
 * Midnite under runProgram.
 */
#include "common/dos/run/program.h"
#include "midnite.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered = tandem::dos::answerInfoRequest(tandem::midnite::Info, argc, argv)) {
    return *answered;
  }
  if (const auto refused = tandem::dos::refuseUnusableDrive(tandem::midnite::Info.name)) {
    return *refused;
  }
  tandem::dos::HostMachine host;
  tandem::dos::StandardError errors;
  // No finishing step is passed: Midnite writes to the machine's console and opens no screen.
  return tandem::dos::runProgram(tandem::midnite::Info.name, errors, host.console(),
                                 [&] { tandem::midnite::Midnite(host.machine()).run(); });
}
