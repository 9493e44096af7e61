#include "pcboard_sys.h"

#include <string>

#include "text_fields.h"

namespace tandem::handoff {

namespace {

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

PcbSys buildPcbSys(const ExitInfo& e, const ConfigRa& c, std::int16_t callerRecordNumber,
                   std::optional<std::uint8_t> node, int weekday) {
  PcbSys p;
  // The hours of the day of the call; a day the clock cannot name has none.
  const auto day = static_cast<std::size_t>(weekday);
  p.PageBell =
      day < DaysOfTheWeek && insidePagingHours(e.LogonTime, c.PageStart.at(day), c.PageEnd.at(day));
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
  // PCBoard 14.0's layout has a character here, and a digit cannot hold node 10 or above; the
  // writers of PCBoard-format files since store the node as a binary byte, which holds every node
  // from 1 to 255 whole. ProDoor reads its node from PCBOARD.DAT and never this byte, so the byte
  // is for the other doors and tools that read PCBOARD.SYS, and they get the node the byte way.
  // Without a node the byte stays the '1' of a board without a network.
  if (node) {
    p.NodeNumber = static_cast<char>(*node);
  }
  p.EventTime = e.EventStartTime;
  p.SlideEvent = e.EventForced != 0;
  p.ComPort = std::to_string(c.ComPort).front();
  return p;
}

}  // namespace tandem::handoff
