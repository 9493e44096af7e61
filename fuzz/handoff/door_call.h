#pragma once

#include <cstdint>
#include <string_view>

#include "common/remote_access.h"
#include "common/users_record.h"
#include "fuzz/memory_drive.h"
#include "handoff/handoff.h"

namespace tandem::fuzz {

// An EXITINFO.BBS of a caller named name, everything else zero.
inline Bytes exitInfoOf(std::string_view name) {
  Bytes bytes(ExitInfoRecordSize, 0);
  bytes[241] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), bytes.begin() + 242);
  return bytes;
}

// A USERS record whose name field holds name, blank-padded, the rest spaces.
inline Bytes usersRecordOf(std::string_view name) {
  Bytes bytes(UsersRecordSize, ' ');
  std::copy(name.begin(), name.end(), bytes.begin() + UsersNameOffset);
  return bytes;
}

// A whole door call on the drive; any outcome but a crash, a hang or a sanitizer report is fine.
inline int runDoorCall(MemoryMachine& machine) {
  handoff::Handoff run(machine.machine());
  return dos::runProgram(machine.console, [&] { run.run(); });
}

}  // namespace tandem::fuzz
