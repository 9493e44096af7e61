#pragma once

#include <string_view>

namespace tandem::handoff {

// Where HANDOFF's files stand: ProDoor's under \PRODOOR at the root of the current drive, RA.LOG
// in the current directory beside EXITINFO.BBS.
inline constexpr std::string_view UsersPath = "\\PRODOOR\\USERS";
inline constexpr std::string_view PcboardSysPath = "\\PRODOOR\\PCBOARD.SYS";
inline constexpr std::string_view IndexDirectory = "\\PRODOOR\\";
inline constexpr std::string_view IndexStem = "PCBNDX.";
inline constexpr std::string_view CallerLogPath = "\\PRODOOR\\CALLER";
inline constexpr std::string_view RaLogPath = "RA.LOG";

}  // namespace tandem::handoff
