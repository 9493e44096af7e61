#pragma once

#include <cstdint>

#include "common/remote_access.h"
#include "temp_drive.h"

namespace tandem::testing {

// EXITINFO.BBS and CONFIG.RA records as RemoteAccess would write them, for fixtures. Bytes that
// no program reads hold filler, so that a field read from the wrong offset shows.
Bytes exitInfoBytes(const ExitInfo& exitInfo, std::uint8_t filler = 0xEE);
Bytes configRaBytes(const ConfigRa& configRa, std::uint8_t filler = 0xEE);

// A caller and a board for tests and the sample drive.
ExitInfo sampleCaller();
ConfigRa sampleConfig();

}  // namespace tandem::testing
