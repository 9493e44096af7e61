#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/pcboard_sys.h"
#include "common/remote_access.h"

namespace tandem::handoff {

// The record for a caller: built from the two RemoteAccess records, the caller's USERS record
// number, the node of the door call, if the board has a network, and the day of the week of the
// call (0 for Sunday, as DOS counts the days), whose paging hours count.
PcbSys buildPcbSys(const ExitInfo& exitInfo, const ConfigRa& configRa,
                   std::int16_t callerRecordNumber, std::optional<std::uint8_t> node = {},
                   int weekday = 0);

// A number as the run-time's Val reads it: leading spaces, an optional sign, then decimal digits
// (or '$' and hexadecimal digits) to the end of the text; anything else is 0.
int pascalValue(std::string_view text);

}  // namespace tandem::handoff
