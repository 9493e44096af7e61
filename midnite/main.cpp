#include "common/dos/program.h"
#include "midnite.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered = tandem::dos::answerInfoRequest(tandem::midnite::Info, argc, argv)) {
    return *answered;
  }
  tandem::dos::HostMachine host;
  return tandem::dos::runProgram(host.console(),
                                 [&] { tandem::midnite::Midnite(host.machine()).run(); });
}
