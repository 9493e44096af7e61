// A USERS file of any length and content: a door call looks the caller up in it (the index set
// is rebuilt from its names, as none is there) and writes the caller's record, and the daily
// reset then runs over what the call left.
#include "fuzz/handoff/door_call.h"
#include "midnite/midnite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  fuzz::MemoryMachine machine;
  machine.files.put("EXITINFO.BBS", fuzz::exitInfoOf("JOHN DOE"));
  machine.files.put("CONFIG.RA", fuzz::Bytes(ConfigRaRecordSize, 0));
  machine.files.put("PRODOOR\\USERS", fuzz::bytesOf(data, size));
  fuzz::runDoorCall(machine);

  midnite::Midnite reset(machine.machine());
  dos::runProgram(machine.console, [&] { reset.run(); });
  return 0;
}
