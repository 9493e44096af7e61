#pragma once

#include <string>

namespace tandem::listgen {

// The banners as the real programs write them without a terminal: plain lines ended by CR LF,
// then the empty line.
inline const std::string AreaGenBanner =
    "AREAGEN - Makes a DIR.LST File for ProDoor File Areas\r\n"
    "Version 1.00, May 19, 1990 - by the TANDEM developers\r\n"
    "Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n";
inline const std::string NewsGenBanner =
    "NEWSGEN - Makes a BLT.LST File for ProDoor Bulletins\r\n"
    "Version 1.00 - May 10, 1990 - by the TANDEM developers\r\n"
    "Copyright (C) 2026 The TANDEM developers\r\n"
    "\r\n";

}  // namespace tandem::listgen
