#include "common/dos/run/error.h"

#include <cstdio>
#include <string_view>

#include "common/dos/files/write_behind.h"

namespace tandem::dos {

ErrorAddress errorAddress(CallSite site) {
  std::string_view file = site.file;
  if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  // FNV-1a over the base name, folded to 16 bits.
  std::uint32_t hash = 2166136261U;
  for (const char c : file) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619U;
  }
  return ErrorAddress{static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
                      static_cast<std::uint16_t>(site.line & 0xFFFF)};
}

std::string runtimeErrorReport(int code, ErrorAddress address) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X\r\n", code, address.segment,
                address.offset);
  return text;
}

void endProgram(int code) {
  // Writes still waiting in a file's block were made before this end, so they reach the disk
  // first; one of them failing ends the run there instead.
  write_behind::makeAll();
  throw ProgramExit{code, false, 0, 0};
}

void runtimeError(int code, CallSite site) {
  write_behind::makeAll();
  const ErrorAddress address = errorAddress(site);
  throw ProgramExit{code, true, address.segment, address.offset};
}

}  // namespace tandem::dos
