// CONFIG.RA from RemoteAccess, of any length and content (6,331 bytes is 2.x's layout, which reads
// MODEM.RA), through a whole door call.
#include "fuzz/handoff/door_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  if (size >= ConfigRaRecordSize) {
    (void)decodeConfigRa(
        std::span<const std::uint8_t, ConfigRaRecordSize>(data, ConfigRaRecordSize));
  }
  if (size >= ConfigRaV2RecordSize) {
    (void)decodeConfigRaV2(
        std::span<const std::uint8_t, ConfigRaV2RecordSize>(data, ConfigRaV2RecordSize));
  }
  if (size >= ModemRaRecordSize) {
    (void)decodeModemRa(std::span<const std::uint8_t, ModemRaRecordSize>(data, ModemRaRecordSize));
  }
  fuzz::MemoryMachine machine;
  machine.files.put("EXITINFO.BBS", fuzz::exitInfoOf("JOHN DOE"));
  machine.files.put("CONFIG.RA", fuzz::bytesOf(data, size));
  // The first bytes as the MODEM.RA of a 2.x board, when there are enough.
  if (size >= ModemRaRecordSize) {
    machine.files.put("MODEM.RA", fuzz::bytesOf(data, ModemRaRecordSize));
  }
  fuzz::runDoorCall(machine);
  return 0;
}
