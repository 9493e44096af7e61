/*
 * Turns a PcbSys into the 128 bytes of PCBOARD.SYS and back. encodePcbSys and decodePcbSys go
 * through the same fields at the same offsets and widths, so a change to a field in one must be
 * made in the other. loggedOffPcbSys writes its record directly, without a PcbSys.
 */
#include "pcboard_sys.h"

#include "fields.h"

namespace tandem {

namespace {

constexpr std::string_view flagText(bool on) {
  return on ? "-1" : " 0";
}

// Only an exact "-1" is on: two spaces read as off, and encoding that flag again writes " 0".
template <std::size_t Width>
bool isOn(const std::array<char, Width>& flag) {
  return std::string_view(flag.data(), flag.size()) == flagText(true);
}

// Keeps the padding, so a FirstName comes back as 15 characters, which encodePcbSys writes out
// unchanged.
template <std::size_t Width>
std::string textOf(const std::array<char, Width>& chars) {
  return std::string(chars.begin(), chars.end());
}

// The view points into the caller's array, which must outlive it.
std::string_view charsOf(const std::array<char, 5>& chars) {
  return std::string_view(chars.data(), chars.size());
}

}  // namespace

std::array<std::uint8_t, PcbSysRecordSize> loggedOffPcbSys() {
  std::array<std::uint8_t, PcbSysRecordSize> record{};
  // Spaces go in first because the text below covers only bytes 0 to 7. Number fields decode from
  // them too: RecordNumber reads 2020h, which is 8224, not 0.
  record.fill(' ');
  FieldWriter<PcbSysRecordSize> w(record);
  w.fixedText<0, 8>(std::string_view("-1 0 0 0"));
  return record;
}

void encodePcbSys(const PcbSys& p, std::span<std::uint8_t, PcbSysRecordSize> bytes) {
  FieldWriter<PcbSysRecordSize> w(bytes);
  w.fixedText<0, 2>(flagText(p.Display));
  w.fixedText<2, 2>(flagText(p.Printer));
  w.fixedText<4, 2>(flagText(p.PageBell));
  w.fixedText<6, 2>(flagText(p.CallerAlarm));
  // The char fields are stored as characters: a NodeNumber of '1' becomes byte 31h, not 01h.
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
  // Each offset is the one before plus its width, as 25 + 15 = 40 for Password; only the end of
  // the last field is checked here.
  static_assert(126 + 2 == PcbSysRecordSize, "the last field ends the record");
}

PcbSys decodePcbSys(std::span<const std::uint8_t, PcbSysRecordSize> bytes) {
  const FieldReader<PcbSysRecordSize> r(bytes);
  PcbSys p;
  p.Display = isOn(r.fixedText<0, 2>());
  p.Printer = isOn(r.fixedText<2, 2>());
  p.PageBell = isOn(r.fixedText<4, 2>());
  p.CallerAlarm = isOn(r.fixedText<6, 2>());
  p.SysopNext = static_cast<char>(r.u8<8>());
  p.ErrorCorrected = isOn(r.fixedText<9, 2>());
  p.GraphicsMode = static_cast<char>(r.u8<11>());
  p.NodeChat = static_cast<char>(r.u8<12>());
  p.PortSpeed = textOf(r.fixedText<13, 5>());
  p.ConnectSpeed = textOf(r.fixedText<18, 5>());
  p.RecordNumber = r.u16le<23>();
  p.FirstName = textOf(r.fixedText<25, 15>());
  p.Password = textOf(r.fixedText<40, 12>());
  p.LogonMinutes = r.i16le<52>();
  p.TimeUsed = r.u16le<54>();
  // The times stay raw characters and are not parsed, so blanks come back out unchanged.
  p.LogonTime = r.fixedText<56, 5>();
  p.MinutesAllowed = r.u16le<61>();
  p.DownloadLimitKb = r.u16le<63>();
  p.Conference = r.u8<65>();
  p.ConferencesJoined = r.bytes<66, 5>();
  p.ConferencesScanned = r.bytes<71, 5>();
  p.ConferenceAddTime = r.u16le<76>();
  p.CreditMinutes = r.u16le<78>();
  p.LanguageExtension = textOf(r.fixedText<80, 4>());
  p.FullName = textOf(r.fixedText<84, 25>());
  p.MinutesUsedToday = r.u16le<109>();
  p.NodeNumber = static_cast<char>(r.u8<111>());
  p.EventTime = r.fixedText<112, 5>();
  p.EventActive = isOn(r.fixedText<117, 2>());
  p.SlideEvent = isOn(r.fixedText<119, 2>());
  p.MessageNumber = r.f32le<121>();
  p.ComPort = static_cast<char>(r.u8<125>());
  p.Filler = textOf(r.fixedText<126, 2>());
  return p;
}

}  // namespace tandem
