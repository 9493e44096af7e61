// The real machine of a program, and what the program has in place before its first instruction
// of its own. Only a program builds a HostMachine, so only a program carries this file: the
// test suites, which run steps in-process, keep the signals as the test runner set them.
#include "common/dos/run/break.h"
#include "common/dos/run/program.h"

namespace tandem::dos {

namespace {

// Ctrl-Break (and SIGTERM, SIGHUP) must end a run at a step, never kill it in the middle of one.
// The handler goes in before any other initialisation of the program and before main, so a signal
// that comes while the program starts is noticed at its first step, where the run ends with exit
// code 255 having touched nothing. The highest priority a program may use runs this before the
// constructors of the C++ library and of every other file.
__attribute__((constructor(101))) void breakHandlerFromTheStart() {
  installBreakHandler();
}

}  // namespace

HostMachine::HostMachine() : files_(HostFileSystem::fromEnvironment()), console_(output_) {}

}  // namespace tandem::dos
