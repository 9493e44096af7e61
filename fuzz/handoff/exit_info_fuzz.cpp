// EXITINFO.BBS from RemoteAccess, of any length and content (2,363 bytes is 2.x's layout), through
// a whole door call.
#include "fuzz/handoff/door_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  if (size >= ExitInfoRecordSize) {
    // The decoder alone, on the first record's worth.
    (void)decodeExitInfo(
        std::span<const std::uint8_t, ExitInfoRecordSize>(data, ExitInfoRecordSize));
  }
  if (size >= ExitInfoV2RecordSize) {
    (void)decodeExitInfoV2(
        std::span<const std::uint8_t, ExitInfoV2RecordSize>(data, ExitInfoV2RecordSize));
  }
  fuzz::MemoryMachine machine;
  machine.files.put("EXITINFO.BBS", fuzz::bytesOf(data, size));
  machine.files.put("CONFIG.RA", fuzz::Bytes(ConfigRaRecordSize, 0));
  fuzz::runDoorCall(machine);
  return 0;
}
