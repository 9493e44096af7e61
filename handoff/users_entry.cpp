#include "users_entry.h"

#include "text_fields.h"

namespace tandem::handoff {

std::string phoneText(const ShortString<15>& phone) {
  String255 text("(");
  text.append(phone.view());
  std::string result = text.str();
  if (result.size() >= 5) {
    result[4] = ')';
  }
  return padOrCut(result, 13).str();
}

namespace {

// RemoteAccess counts transfers in kilobytes, PCBoard's USERS in bytes.
constexpr double BytesPerKb = 1024;

// A count that PCBoard keeps in 16 bits, of one that RemoteAccess 2.x keeps in 32: held at the
// most 16 bits hold, never wrapped round to a small one.
std::uint16_t heldTo16Bits(std::uint32_t count) {
  constexpr std::uint32_t most = 0xFFFF;
  return static_cast<std::uint16_t>(count > most ? most : count);
}

}  // namespace

UsersRecord buildUsersRecord(const ExitInfo& e, const PcbSys& pcbSys) {
  // A date of fewer than eight characters gives fewer than six: the rest of the field is spaces.
  const std::string lastDate = padOrCut(dateToYymmdd(e.LastCallDate), 6).str();
  const auto securityLevel = static_cast<std::uint8_t>(e.SecurityLevel & 0xFF);
  UsersRecord u;
  u.Name = pcbSys.FullName;
  u.City = padOrCut(upperCase(e.UserCity), 24).str();
  u.Password = pcbSys.Password;
  u.BusinessPhone = phoneText(e.DataPhone);
  u.HomePhone = phoneText(e.VoicePhone);
  u.LastDateOn = lastDate;
  u.LastTimeOn = e.LastCallTime;
  u.LastDirScanDate = lastDate;
  u.SecurityLevel = securityLevel;
  u.TimesOn = heldTo16Bits(e.TimesCalled);
  u.PageLength = static_cast<std::uint8_t>(e.ScreenLines & 0xFF);
  u.Uploads = heldTo16Bits(e.UploadCount);
  u.Downloads = heldTo16Bits(e.DownloadCount);
  // The day's count is read as signed, the totals as unsigned: in 1.x's 16 bits, the bits 65535
  // are -1 KB today and 65535 KB in all. A double holds every such count of bytes exactly.
  u.DownloadK = static_cast<double>(e.TodayDownloadKb) * BytesPerKb;
  u.MinutesUsed = e.MinutesUsedToday;
  u.ExpiredSecurityLevel = securityLevel;
  u.TotalDownloadK = static_cast<double>(e.DownloadKb) * BytesPerKb;
  u.TotalUploadK = static_cast<double>(e.UploadKb) * BytesPerKb;
  return u;
}

}  // namespace tandem::handoff
