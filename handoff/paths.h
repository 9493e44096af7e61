#pragma once

#include <string_view>

#include "common/board_paths.h"

namespace tandem::handoff {

// Where HANDOFF's files stand: ProDoor's under \PRODOOR at the root of the current drive (USERS
// and the index with the other programs), RA.LOG in the current directory beside EXITINFO.BBS.
inline constexpr std::string_view PcboardSysPath = "\\PRODOOR\\PCBOARD.SYS";
inline constexpr std::string_view CallerLogPath = "\\PRODOOR\\CALLER";
inline constexpr std::string_view RaLogPath = "RA.LOG";

}  // namespace tandem::handoff
