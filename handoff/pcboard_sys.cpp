#include "pcboard_sys.h"

#include <string>

#include "common/fields.h"
#include "text_fields.h"

namespace tandem::handoff {

namespace {

constexpr std::string_view flagText(bool on) {
  return on ? "-1" : " 0";
}

std::string_view charsOf(const std::array<char, 5>& chars) {
  return std::string_view(chars.data(), chars.size());
}

// The paging window is open strictly between its start and its end. Short strings compare byte by
// byte as unsigned values, a prefix before the longer text: string_view's comparison does that.
bool insidePagingHours(const ShortString<5>& logon, const ShortString<5>& start,
                       const ShortString<5>& end) {
  return start.view() < logon.view() && logon.view() < end.view();
}

// The characters in front of the first space; a name without a space is its own first name.
std::string_view firstNameOf(std::string_view name) {
  return name.substr(0, name.find(' '));
}

// A slice of up to two characters from a 1-based position; what lies past the end is left out.
std::string_view slice(std::string_view text, std::size_t position) {
  return position - 1 < text.size() ? text.substr(position - 1, 2) : std::string_view();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

int pascalValue(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return 0;
  }
  long value = 0;
  for (const char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0 || digit >= base) {
      return 0;
    }
    value = value * base + digit;
    if (value > 32768) {
      return 0;  // beyond a 16-bit integer: Val reports an error
    }
  }
  if (!negative && value > 32767) {
    return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

PcbSys buildPcbSys(const ExitInfo& e, const ConfigRa& c, std::int16_t callerRecordNumber) {
  PcbSys p;
  p.PageBell = insidePagingHours(e.LogonTime, c.PageStart, c.PageEnd);
  p.GraphicsMode = (e.UserFlags & 0x08) != 0 ? 'Y' : 'N';
  p.PortSpeed = padOrCut(std::to_string(c.PortSpeed), 5).str();
  const std::string connect = std::to_string(e.ConnectSpeed);
  p.ConnectSpeed = padOrCut(connect == "0" ? "Local" : connect, 5).str();
  p.RecordNumber = static_cast<std::uint16_t>(callerRecordNumber);
  p.FirstName = padOrCut(firstNameOf(e.UserName.view()), 15).str();
  p.Password = padOrCut(e.UserPassword, 12).str();
  const std::string_view logon = e.LogonTime.view();
  p.LogonMinutes =
      static_cast<std::int16_t>(pascalValue(slice(logon, 1)) * 60 + pascalValue(slice(logon, 4)));
  p.LogonTime = e.LogonTimeChars;
  p.MinutesAllowed = e.MinutesAllowed;
  p.DownloadLimitKb = e.DownloadLimitKb;
  p.FullName = padOrCut(upperCase(e.UserName), 25).str();
  p.MinutesUsedToday = e.MinutesUsedToday;
  p.EventTime = e.EventStartTime;
  p.SlideEvent = e.EventForced != 0;
  p.ComPort = std::to_string(c.ComPort).front();
  return p;
}

void encodePcbSys(const PcbSys& p, std::span<std::uint8_t, PcbSysRecordSize> bytes) {
  FieldWriter<PcbSysRecordSize> w(bytes);
  w.fixedText<0, 2>(flagText(p.Display));
  w.fixedText<2, 2>(flagText(p.Printer));
  w.fixedText<4, 2>(flagText(p.PageBell));
  w.fixedText<6, 2>(flagText(p.CallerAlarm));
  w.u8<8>(static_cast<std::uint8_t>(p.SysopNext));
  w.fixedText<9, 2>(flagText(p.ErrorCorrected));
  w.u8<11>(static_cast<std::uint8_t>(p.GraphicsMode));
  w.u8<12>(static_cast<std::uint8_t>(p.NodeChat));
  w.fixedText<13, 5>(p.PortSpeed);
  w.fixedText<18, 5>(p.ConnectSpeed);
  w.u16le<23>(p.RecordNumber);
  w.fixedText<25, 15>(p.FirstName);
  w.fixedText<40, 12>(p.Password);
  w.i16le<52>(p.LogonMinutes);
  w.u16le<54>(p.TimeUsed);
  w.fixedText<56, 5>(charsOf(p.LogonTime));
  w.u16le<61>(p.MinutesAllowed);
  w.u16le<63>(p.DownloadLimitKb);
  w.u8<65>(p.Conference);
  w.bytes<66, 5>(p.ConferencesJoined);
  w.bytes<71, 5>(p.ConferencesScanned);
  w.u16le<76>(p.ConferenceAddTime);
  w.u16le<78>(p.CreditMinutes);
  w.fixedText<80, 4>(p.LanguageExtension);
  w.fixedText<84, 25>(p.FullName);
  w.u16le<109>(p.MinutesUsedToday);
  w.u8<111>(static_cast<std::uint8_t>(p.NodeNumber));
  w.fixedText<112, 5>(charsOf(p.EventTime));
  w.fixedText<117, 2>(flagText(p.EventActive));
  w.fixedText<119, 2>(flagText(p.SlideEvent));
  w.f32le<121>(p.MessageNumber);
  w.u8<125>(static_cast<std::uint8_t>(p.ComPort));
  w.fixedText<126, 2>(p.Filler);
  static_assert(126 + 2 == PcbSysRecordSize, "the last field ends the record");
}

}  // namespace tandem::handoff
