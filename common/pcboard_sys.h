#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tandem {

// PCBOARD.SYS, the door information file PCBoard writes before it starts a door: one 128-byte
// record. Text fields are plain characters with no length byte, cut or padded with spaces on the
// right to their width; two-character flags are "-1" (on) and " 0" (off); integers are
// little-endian. A fresh record encodes to the values HANDOFF writes for fields that come from
// neither RemoteAccess file.
inline constexpr std::size_t PcbSysRecordSize = 128;

struct PcbSys {
  bool Display = true;
  bool Printer = false;
  bool PageBell = false;
  bool CallerAlarm = false;
  char SysopNext = ' ';
  bool ErrorCorrected = false;
  char GraphicsMode = 'N';         // 'Y' for ANSI graphics
  char NodeChat = 'A';             // available
  std::string PortSpeed;           // 5, the serial port's speed
  std::string ConnectSpeed;        // 5, the caller's speed or "Local"
  std::uint16_t RecordNumber = 0;  // the caller's USERS record, from 1
  std::string FirstName;           // 15
  std::string Password;            // 12, case kept
  std::int16_t LogonMinutes = 0;   // minutes since midnight
  std::uint16_t TimeUsed = 0;
  std::array<char, 5> LogonTime{' ', ' ', ' ', ' ', ' '};  // HH:MM
  std::uint16_t MinutesAllowed = 0;
  std::uint16_t DownloadLimitKb = 0;
  std::uint8_t Conference = 0;
  std::array<std::uint8_t, 5> ConferencesJoined{' ', ' ', ' ', ' ', ' '};
  std::array<std::uint8_t, 5> ConferencesScanned{' ', ' ', ' ', ' ', ' '};
  std::uint16_t ConferenceAddTime = 0;
  std::uint16_t CreditMinutes = 0;
  std::string LanguageExtension;  // 4
  std::string FullName;           // 25, upper case
  std::uint16_t MinutesUsedToday = 0;
  char NodeNumber = '1';
  std::array<char, 5> EventTime{' ', ' ', ' ', ' ', ' '};  // HH:MM
  bool EventActive = true;
  bool SlideEvent = false;
  float MessageNumber = 0;
  char ComPort = '1';
  std::string Filler;  // 2
};

// The record ProDoor leaves when its caller logs off: "-1", three " 0" and spaces. A ProDoor
// started on it serves nobody ("Not Logged In").
std::array<std::uint8_t, PcbSysRecordSize> loggedOffPcbSys();

// Sets every one of the 128 bytes.
void encodePcbSys(const PcbSys& record, std::span<std::uint8_t, PcbSysRecordSize> bytes);

// Decodes every field as it stands. A flag holding anything but "-1" reads as off, so a record
// that does not encode back to its own bytes holds a value that PCBoard's layout does not allow.
PcbSys decodePcbSys(std::span<const std::uint8_t, PcbSysRecordSize> bytes);

}  // namespace tandem
