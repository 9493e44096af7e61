// CONFIG.RA from RemoteAccess, of any length and content, through a whole door call.
#include "fuzz/handoff/door_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  if (size >= ConfigRaRecordSize) {
    (void)decodeConfigRa(
        std::span<const std::uint8_t, ConfigRaRecordSize>(data, ConfigRaRecordSize));
  }
  fuzz::MemoryMachine machine;
  machine.files.put("EXITINFO.BBS", fuzz::exitInfoOf("JOHN DOE"));
  machine.files.put("CONFIG.RA", fuzz::bytesOf(data, size));
  fuzz::runDoorCall(machine);
  return 0;
}
