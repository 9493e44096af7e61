// The caller's index file PCBNDX.J of any length and content, beside a USERS file that holds the
// caller as record 1: a door call searches the index and follows the record number it finds.
#include "common/user_index.h"
#include "fuzz/handoff/door_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  for (std::size_t at = 0; at + IndexRecordSize <= size; at += IndexRecordSize) {
    (void)decodeIndexRecord(
        std::span<const std::uint8_t, IndexRecordSize>(data + at, IndexRecordSize));
  }
  fuzz::MemoryMachine machine;
  machine.files.put("EXITINFO.BBS", fuzz::exitInfoOf("JOHN DOE"));
  machine.files.put("CONFIG.RA", fuzz::Bytes(ConfigRaRecordSize, 0));
  fuzz::Bytes users = fuzz::usersRecordOf("JOHN DOE");
  const fuzz::Bytes second = fuzz::usersRecordOf("JANE ROE");
  users.insert(users.end(), second.begin(), second.end());
  machine.files.put("PRODOOR\\USERS", users);
  machine.files.put("PRODOOR\\PCBNDX.J", fuzz::bytesOf(data, size));
  fuzz::runDoorCall(machine);
  return 0;
}
