#pragma once

#include <string_view>

namespace tandem {

// The maker's notice that follows each program's version and date, and the rights line.
inline constexpr std::string_view MakerNotice = "by the TANDEM developers";
inline constexpr std::string_view RightsLine = "Copyright (C) 2026 The TANDEM developers";

}  // namespace tandem
