#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fields.h"
#include "short_string.h"

namespace tandem {

// Which RemoteAccess laid a record out: V1 is 1.x (whose EXITINFO.BBS record QuickBBS writes too),
// V2 is 2.00 to 2.5x. The files carry no version number that a document here gives, so their size
// tells, as door kits tell them. 2.60 and later changed the records again for the year 2000, and
// their layout is not known here: a size that no layout has is refused, never read at guessed
// offsets.
enum class RaVersion : std::uint8_t { V1, V2 };

// EXITINFO.BBS, the drop file RemoteAccess writes for the caller who opens the door: one record,
// of which these fields are read. 1.x writes a basic record of 476 bytes and an extension after
// it, 2.x one record of 2,363 bytes that moves most fields and widens the phones and counters.
// Times are HH:MM and dates MM-DD-YY as RemoteAccess writes them; nothing is checked or converted
// when the record is loaded. Every field holds the widest value either layout can give.
inline constexpr std::size_t ExitInfoRecordSize = 476;
inline constexpr std::size_t ExitInfoV2RecordSize = 2363;
// A file of up to this size is 1.x's: its basic record, and whatever extension follows it.
inline constexpr std::int64_t ExitInfoV1LargestSize = ExitInfoV2RecordSize - 1;

struct ExitInfo {
  // Which layout the record was read from: 2.x keeps a caller's plain password only from 2.50 on,
  // and only when the sysop lets it, so an empty one there may be one RemoteAccess did not keep.
  RaVersion Layout = RaVersion::V1;
  std::uint16_t ConnectSpeed = 0;  // bits per second, 0 for a local call
  ShortString<35> UserName;
  ShortString<25> UserCity;
  ShortString<15> UserPassword;
  ShortString<15> DataPhone;  // 1.x holds 12 characters, 2.x 15
  ShortString<15> VoicePhone;
  std::array<char, 5> LastCallTime{};  // the five character bytes, whatever the length byte says
  ShortString<8> LastCallDate;
  std::uint8_t UserFlags = 0;  // bit 3: ANSI graphics
  std::uint16_t SecurityLevel = 0;
  // 16 bits in 1.x, 32 in 2.x; the totals unsigned, the day's count signed, in either.
  std::uint32_t TimesCalled = 0;
  std::uint32_t UploadCount = 0;
  std::uint32_t DownloadCount = 0;
  std::uint32_t UploadKb = 0;
  std::uint32_t DownloadKb = 0;
  std::int32_t TodayDownloadKb = 0;
  std::uint16_t MinutesUsedToday = 0;
  std::uint16_t ScreenLines = 0;
  std::array<char, 5> EventStartTime{};  // the five character bytes, whatever the length byte says
  std::uint8_t EventForced = 0;
  ShortString<5> LogonTime;
  std::array<char, 5> LogonTimeChars{};  // the same field's five character bytes
  std::uint16_t MinutesAllowed = 0;
  std::uint16_t DownloadLimitKb = 0;
};

// The record of each layout.
ExitInfo decodeExitInfo(std::span<const std::uint8_t, ExitInfoRecordSize> bytes);
ExitInfo decodeExitInfoV2(std::span<const std::uint8_t, ExitInfoV2RecordSize> bytes);
// RemoteAccess never writes a text longer than its field: the offset of the first length byte
// that says otherwise, in a damaged record.
std::optional<std::size_t> exitInfoOverlongText(
    std::span<const std::uint8_t, ExitInfoRecordSize> bytes);
std::optional<std::size_t> exitInfoV2OverlongText(
    std::span<const std::uint8_t, ExitInfoV2RecordSize> bytes);

// The layout of an EXITINFO.BBS of size bytes: 2,363 is 2.x's, anything smaller 1.x's (a file
// shorter than 1.x's basic record cannot be read whole), anything larger none known.
std::optional<RaVersion> exitInfoVersionOfSize(std::int64_t size);
std::size_t exitInfoRecordSize(RaVersion version);

// CONFIG.RA, the RemoteAccess configuration: one record, 3,186 bytes in 1.x and 6,331 in 2.x, of
// which these fields are read. 2.x keeps paging hours for each day of the week, and keeps its COM
// port and speed in MODEM.RA: its bytes 2 to 6, where 1.x has them, are obsolete.
inline constexpr std::size_t ConfigRaRecordSize = 3186;
inline constexpr std::size_t ConfigRaV2RecordSize = 6331;
inline constexpr std::size_t DaysOfTheWeek = 7;

struct ConfigRa {
  RaVersion Layout = RaVersion::V1;
  std::uint8_t ComPort = 0;  // 1 is COM1
  std::int32_t PortSpeed = 0;
  // A 2.x configuration whose MODEM.RA could not be read names no port: ComPort and PortSpeed
  // are then 0, and no number is taken from anywhere else.
  bool NoPort = false;
  // The hours in which callers may page the sysop, by the day of the week, 0 for Sunday as DOS
  // counts the days. 1.x has one pair for every day.
  std::array<ShortString<5>, DaysOfTheWeek> PageStart{};
  std::array<ShortString<5>, DaysOfTheWeek> PageEnd{};
  ShortString<40> SysopName;  // a longer name is read as its first 40 characters
  std::uint8_t Line5Switch = 0;
};

ConfigRa decodeConfigRa(std::span<const std::uint8_t, ConfigRaRecordSize> bytes);
// Names no port until takePort gives it MODEM.RA's.
ConfigRa decodeConfigRaV2(std::span<const std::uint8_t, ConfigRaV2RecordSize> bytes);

// The layout of a CONFIG.RA of size bytes: 3,186 is 1.x's, 6,331 2.x's, any other none known.
std::optional<RaVersion> configRaVersionOfSize(std::int64_t size);
std::size_t configRaRecordSize(RaVersion version);
// The record of a whole CONFIG.RA, of the layout its size tells; none for a size no layout has.
std::optional<ConfigRa> configRaOfFile(std::span<const std::uint8_t> file);

// MODEM.RA, where RemoteAccess 2.x keeps the COM port and its speed: one 1,287-byte record.
inline constexpr std::size_t ModemRaRecordSize = 1287;

struct ModemRa {
  std::uint8_t ComPort = 0;  // 1 is COM1
  std::int32_t MaxSpeed = 0;
};

ModemRa decodeModemRa(std::span<const std::uint8_t, ModemRaRecordSize> bytes);

// A 2.x configuration with the port of its MODEM.RA.
void takePort(ConfigRa& config, const ModemRa& modem);

// What a message says of a file of a size that no layout known here has, after the file's name:
// its size, and the sizes of the layouts known.
std::string exitInfoSizeUnknown(std::int64_t size);
std::string configRaSizeUnknown(std::int64_t size);
std::string modemRaSizeUnknown(std::int64_t size);

// What a version's files are, as a message names them.
std::string_view raVersionName(RaVersion version);

}  // namespace tandem
