#pragma once

#include <cstdint>

#include "common/remote_access.h"
#include "temp_drive.h"

namespace tandem::testing {

// EXITINFO.BBS, CONFIG.RA and MODEM.RA records as RemoteAccess would write them, for fixtures,
// laid out from each layout's own offsets. Bytes that no program reads hold filler, so that a
// field read from the wrong offset shows. A 1.x record holds what its narrower fields can: the
// low 16 bits of a count, the first 12 characters of a phone, Sunday's paging hours.
Bytes exitInfoBytes(const ExitInfo& exitInfo, std::uint8_t filler = 0xEE);
Bytes exitInfoV2Bytes(const ExitInfo& exitInfo, std::uint8_t filler = 0xEE);
Bytes configRaBytes(const ConfigRa& configRa, std::uint8_t filler = 0xEE);
// The port is MODEM.RA's in 2.x: the obsolete bytes where 1.x keeps it hold filler.
Bytes configRaV2Bytes(const ConfigRa& configRa, std::uint8_t filler = 0xEE);
Bytes modemRaBytes(const ModemRa& modem, std::uint8_t filler = 0xEE);

// The records of one layout, for a table of cases run over both.
Bytes exitInfoBytesOf(RaVersion version, const ExitInfo& exitInfo, std::uint8_t filler = 0xEE);
Bytes configRaBytesOf(RaVersion version, const ConfigRa& configRa, std::uint8_t filler = 0xEE);

// A caller and a board for tests and the sample drive; the sample modem has the sample board's
// port.
ExitInfo sampleCaller();
ConfigRa sampleConfig();
// A second caller, whose values take the other branch of most field rules: a local call outside
// the paging hours, a long city and password, a short phone and date, 65535 downloads and a day's
// total of -1.
ExitInfo annArcher();
ModemRa sampleModem();

}  // namespace tandem::testing
