#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fields.h"
#include "short_string.h"

namespace tandem {

// EXITINFO.BBS, the drop file RemoteAccess writes for the caller who opens the door: one
// 476-byte record, of which these fields are read. Times are HH:MM and dates MM-DD-YY as
// RemoteAccess writes them; nothing is checked or converted when the record is loaded.
inline constexpr std::size_t ExitInfoRecordSize = 476;

struct ExitInfo {
  std::uint16_t ConnectSpeed = 0;  // bits per second, 0 for a local call
  ShortString<35> UserName;
  ShortString<25> UserCity;
  ShortString<15> UserPassword;
  ShortString<12> DataPhone;
  ShortString<12> VoicePhone;
  std::array<char, 5> LastCallTime{};  // the five character bytes, whatever the length byte says
  ShortString<8> LastCallDate;
  std::uint8_t UserFlags = 0;  // bit 3: ANSI graphics
  std::uint16_t SecurityLevel = 0;
  std::uint16_t TimesCalled = 0;
  std::uint16_t UploadCount = 0;
  std::uint16_t DownloadCount = 0;
  std::uint16_t UploadKb = 0;
  std::uint16_t DownloadKb = 0;
  std::int16_t TodayDownloadKb = 0;
  std::uint16_t MinutesUsedToday = 0;
  std::uint16_t ScreenLines = 0;
  std::array<char, 5> EventStartTime{};  // the five character bytes, whatever the length byte says
  std::uint8_t EventForced = 0;
  ShortString<5> LogonTime;
  std::array<char, 5> LogonTimeChars{};  // the same field's five character bytes
  std::uint16_t MinutesAllowed = 0;
  std::uint16_t DownloadLimitKb = 0;
};

ExitInfo decodeExitInfo(std::span<const std::uint8_t, ExitInfoRecordSize> bytes);
// RemoteAccess never writes a text longer than its field: the offset of the first length byte
// that says otherwise, in a damaged record.
std::optional<std::size_t> exitInfoOverlongText(
    std::span<const std::uint8_t, ExitInfoRecordSize> bytes);

// CONFIG.RA, the RemoteAccess configuration: one 3186-byte record, of which these fields are read.
inline constexpr std::size_t ConfigRaRecordSize = 3186;

struct ConfigRa {
  std::uint8_t ComPort = 0;  // 1 is COM1
  std::int32_t PortSpeed = 0;
  ShortString<5> PageStart;
  ShortString<5> PageEnd;
  ShortString<40> SysopName;  // a longer name is read as its first 40 characters
  std::uint8_t Line5Switch = 0;
};

ConfigRa decodeConfigRa(std::span<const std::uint8_t, ConfigRaRecordSize> bytes);

}  // namespace tandem
