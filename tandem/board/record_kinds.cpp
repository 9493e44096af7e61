/*
 * Turns the raw records of a board's files into named fields that can be printed, and looks for
 * records that do not survive being read. A table built once ties each file name to its record
 * size, its decoder and, for some kinds, a check of its text lengths or a re-encoder. kindForName
 * finds the entry by name alone, and where a name has several layouts the size functions pick the
 * entry that fits. decodePartial and findDamage then work only through the pointers in the entry
 * they are given, so they know nothing of a particular format.
 */
#include "tandem/board/record_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "common/dos/screen/cp437.h"
#include "common/fields.h"
#include "common/list_records.h"
#include "common/pcboard_sys.h"
#include "common/remote_access.h"
#include "common/user_index.h"
#include "common/users_record.h"

namespace tandem::tool {

namespace {

// The codecs take records of their fixed size; the toolbox hands them exactly that many bytes.
template <std::size_t Size>
std::span<const std::uint8_t, Size> fixed(std::span<const std::uint8_t> record) {
  // The span must hold at least Size bytes, or first is undefined behaviour. A record cut short
  // therefore has to go through filled, as decodePartial does, before it reaches a decoder.
  return record.first<Size>();
}

// The overloads below end here, so text from a record becomes UTF-8 in one place. Raw CP437 bytes
// above 7Fh would not do in JSON: nlohmann's dump throws by default on invalid UTF-8.
std::string shown(std::string_view text) {
  return dos::cp437ToUtf8(text);
}

// Bytes as the PC shows them and in hexadecimal, for a message about damage.
std::string bytesShown(const std::vector<std::uint8_t>& bytes) {
  // The bytes 41h 42h come out as "AB" (41 42h): the text first, then the hexadecimal with a space
  // between bytes and one h at the end.
  std::string hex;
  for (const std::uint8_t b : bytes) {
    // Two digits and the terminating zero need three characters, so a byte always fits.
    char two[4];
    std::snprintf(two, sizeof two, "%02X", b);
    hex += hex.empty() ? "" : " ";
    hex += two;
  }
  // Built from the two iterators, so a 00h among the bytes does not end the text early.
  const std::string text(bytes.begin(), bytes.end());
  // Built by appending: GCC's -O3 takes a literal + std::string for an overlapping copy.
  std::string out = "\"";
  out += dos::cp437ToUtf8(text);
  out += "\" (";
  out += hex;
  out += "h)";
  return out;
}
// Takes all N characters: padding and zero bytes stay in the result, since nothing here looks for
// an end.
template <std::size_t N>
std::string shown(const std::array<char, N>& chars) {
  return shown(std::string_view(chars.data(), N));
}
template <std::size_t N>
std::string shown(const ShortString<N>& text) {
  return shown(text.view());
}
// Without this a char put into JSON would become a number. The view points at the parameter
// itself, which is enough because the returned string is a copy.
std::string shown(char c) {
  return shown(std::string_view(&c, 1));
}

template <typename T, std::size_t N>
nlohmann::ordered_json numbers(const std::array<T, N>& values) {
  // Starting from array() makes the result a list even when there are no values; a default-made
  // value would be null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const T value : values) {
    list.push_back(value);
  }
  return list;
}

// Both layouts decode into ExitInfo, so this one list gives them the same field names. A field
// added here shows up for both.
Fields exitInfoShown(const ExitInfo& e) {
  Fields f;
  f["ConnectSpeed"] = e.ConnectSpeed;
  f["UserName"] = shown(e.UserName);
  f["UserCity"] = shown(e.UserCity);
  f["UserPassword"] = shown(e.UserPassword);
  f["DataPhone"] = shown(e.DataPhone);
  f["VoicePhone"] = shown(e.VoicePhone);
  f["LastCallTime"] = shown(e.LastCallTime);
  f["LastCallDate"] = shown(e.LastCallDate);
  f["UserFlags"] = e.UserFlags;
  f["SecurityLevel"] = e.SecurityLevel;
  f["TimesCalled"] = e.TimesCalled;
  f["UploadCount"] = e.UploadCount;
  f["DownloadCount"] = e.DownloadCount;
  f["UploadKb"] = e.UploadKb;
  f["DownloadKb"] = e.DownloadKb;
  f["TodayDownloadKb"] = e.TodayDownloadKb;
  f["MinutesUsedToday"] = e.MinutesUsedToday;
  f["ScreenLines"] = e.ScreenLines;
  f["EventStartTime"] = shown(e.EventStartTime);
  f["EventForced"] = e.EventForced;
  f["LogonTime"] = shown(e.LogonTime);
  f["MinutesAllowed"] = e.MinutesAllowed;
  f["DownloadLimitKb"] = e.DownloadLimitKb;
  return f;
}

Fields exitInfoFields(std::span<const std::uint8_t> record) {
  return exitInfoShown(decodeExitInfo(fixed<ExitInfoRecordSize>(record)));
}

Fields exitInfoV2Fields(std::span<const std::uint8_t> record) {
  return exitInfoShown(decodeExitInfoV2(fixed<ExitInfoV2RecordSize>(record)));
}

// Gives the offset of the length byte at fault, not of the text; findDamage reads the record at
// that offset for its message.
std::optional<std::size_t> exitInfoOverlong(std::span<const std::uint8_t> record) {
  return exitInfoOverlongText(fixed<ExitInfoRecordSize>(record));
}

std::optional<std::size_t> exitInfoV2Overlong(std::span<const std::uint8_t> record) {
  return exitInfoV2OverlongText(fixed<ExitInfoV2RecordSize>(record));
}

// PageStart and PageEnd are single texts here, from the first element of the decoded arrays, while
// configRaV2Fields gives a list under the same names. Code that reads these fields has to take
// either form.
Fields configRaFields(std::span<const std::uint8_t> record) {
  const ConfigRa c = decodeConfigRa(fixed<ConfigRaRecordSize>(record));
  Fields f;
  f["ComPort"] = c.ComPort;
  f["PortSpeed"] = c.PortSpeed;
  f["PageStart"] = shown(c.PageStart[0]);
  f["PageEnd"] = shown(c.PageEnd[0]);
  f["SysopName"] = shown(c.SysopName);
  f["Line5Switch"] = c.Line5Switch;
  return f;
}

// The paging hours of each day of the week, Sunday first.
nlohmann::ordered_json days(const std::array<ShortString<5>, DaysOfTheWeek>& hours) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ShortString<5>& time : hours) {
    list.push_back(shown(time));
  }
  return list;
}

// 2.x keeps no port in CONFIG.RA: MODEM.RA has it.
Fields configRaV2Fields(std::span<const std::uint8_t> record) {
  const ConfigRa c = decodeConfigRaV2(fixed<ConfigRaV2RecordSize>(record));
  Fields f;
  f["PageStart"] = days(c.PageStart);
  f["PageEnd"] = days(c.PageEnd);
  f["SysopName"] = shown(c.SysopName);
  f["Line5Switch"] = c.Line5Switch;
  return f;
}

Fields modemRaFields(std::span<const std::uint8_t> record) {
  const ModemRa m = decodeModemRa(fixed<ModemRaRecordSize>(record));
  Fields f;
  f["ComPort"] = m.ComPort;
  f["MaxSpeed"] = m.MaxSpeed;
  return f;
}

// NodeNumber is cast to unsigned char so that a byte of 200 is shown as 200, and not as -56 where
// char is signed.
Fields pcbSysFields(std::span<const std::uint8_t> record) {
  const PcbSys p = decodePcbSys(fixed<PcbSysRecordSize>(record));
  Fields f;
  f["Display"] = p.Display;
  f["Printer"] = p.Printer;
  f["PageBell"] = p.PageBell;
  f["CallerAlarm"] = p.CallerAlarm;
  f["SysopNext"] = shown(p.SysopNext);
  f["ErrorCorrected"] = p.ErrorCorrected;
  f["GraphicsMode"] = shown(p.GraphicsMode);
  f["NodeChat"] = shown(p.NodeChat);
  f["PortSpeed"] = shown(p.PortSpeed);
  f["ConnectSpeed"] = shown(p.ConnectSpeed);
  f["RecordNumber"] = p.RecordNumber;
  f["FirstName"] = shown(p.FirstName);
  f["Password"] = shown(p.Password);
  f["LogonMinutes"] = p.LogonMinutes;
  f["TimeUsed"] = p.TimeUsed;
  f["LogonTime"] = shown(p.LogonTime);
  f["MinutesAllowed"] = p.MinutesAllowed;
  f["DownloadLimitKb"] = p.DownloadLimitKb;
  f["Conference"] = p.Conference;
  f["ConferencesJoined"] = numbers(p.ConferencesJoined);
  f["ConferencesScanned"] = numbers(p.ConferencesScanned);
  f["ConferenceAddTime"] = p.ConferenceAddTime;
  f["CreditMinutes"] = p.CreditMinutes;
  f["LanguageExtension"] = shown(p.LanguageExtension);
  f["FullName"] = shown(p.FullName);
  f["MinutesUsedToday"] = p.MinutesUsedToday;
  // A number: HANDOFF writes the node of a board with a network as a binary byte, as the later
  // writers of PCBoard-format files do, and the character 1 (49) without one.
  f["NodeNumber"] = static_cast<unsigned char>(p.NodeNumber);
  f["EventTime"] = shown(p.EventTime);
  f["EventActive"] = p.EventActive;
  f["SlideEvent"] = p.SlideEvent;
  f["MessageNumber"] = p.MessageNumber;
  f["ComPort"] = shown(p.ComPort);
  f["Filler"] = shown(p.Filler);
  return f;
}

// Decodes the record and writes it out anew, for findDamage to compare with what was stored. The
// buffer starts zeroed, so a byte the encoder did not set would compare as 00h and not as chance
// memory. The result is as long as the record, which that comparison needs.
std::vector<std::uint8_t> pcbSysAgain(std::span<const std::uint8_t> record) {
  RecordBytes<PcbSysRecordSize> bytes{};
  encodePcbSys(decodePcbSys(fixed<PcbSysRecordSize>(record)), bytes);
  return {bytes.begin(), bytes.end()};
}

// A download or upload total of USERS as its writer stored it (common/users_record.h): an IEEE
// double of kilobytes as HANDOFF wrote it before, an MBF double of bytes as ProDoor and HANDOFF
// write it now. Anything else is shown as its bytes.
nlohmann::ordered_json storedTotalFields(std::span<const std::uint8_t, UsersTotalSize> bytes) {
  nlohmann::ordered_json total;
  const StoredTotal stored = storedTotal(bytes);
  // There is no default, and an encoding without a case here would leave total null.
  switch (stored.encoding) {
    case TotalEncoding::Zero:
      total["value"] = 0;
      // Nothing is the same amount in kilobytes and in bytes, so a zero names no unit.
      total["unit"] = nullptr;
      total["encoding"] = "zero";
      break;
    case TotalEncoding::Ieee:
      total["value"] = stored.value;
      total["unit"] = "KB";
      total["encoding"] = "IEEE";
      break;
    case TotalEncoding::Mbf:
      total["value"] = stored.value;
      total["unit"] = "bytes";
      total["encoding"] = "MBF";
      break;
    case TotalEncoding::Unknown:
      total["value"] = nullptr;
      total["unit"] = nullptr;
      total["encoding"] = "unknown";
      // Only this case adds the bytes: with value and unit both null they are all there is to go
      // by.
      total["bytes"] = bytesShown(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      break;
  }
  return total;
}

Fields usersFields(std::span<const std::uint8_t> record) {
  const UsersRecord u = decodeUsersRecord(fixed<UsersRecordSize>(record));
  Fields f;
  f["Name"] = shown(u.Name);
  f["City"] = shown(u.City);
  f["Password"] = shown(u.Password);
  f["BusinessPhone"] = shown(u.BusinessPhone);
  f["HomePhone"] = shown(u.HomePhone);
  f["LastDateOn"] = shown(u.LastDateOn);
  f["LastTimeOn"] = shown(u.LastTimeOn);
  f["ExpertMode"] = shown(u.ExpertMode);
  f["Protocol"] = shown(u.Protocol);
  f["PackedFlags"] = shown(u.PackedFlags);
  f["LastDirScanDate"] = shown(u.LastDirScanDate);
  f["SecurityLevel"] = u.SecurityLevel;
  f["TimesOn"] = u.TimesOn;
  f["PageLength"] = u.PageLength;
  f["Uploads"] = u.Uploads;
  f["Downloads"] = u.Downloads;
  // Read from the record's own bytes and not from u, because the encoding and the unit are judged
  // from the stored form. TotalDownloadK and TotalUploadK below are handled in the same way.
  f["DownloadK"] = storedTotalFields(record.subspan<UsersDownloadKOffset, UsersTotalSize>());
  f["Comment1"] = shown(u.Comment1);
  f["Comment2"] = shown(u.Comment2);
  f["MinutesUsed"] = u.MinutesUsed;
  f["RegistrationExpires"] = shown(u.RegistrationExpires);
  f["ExpiredSecurityLevel"] = u.ExpiredSecurityLevel;
  f["LastConference"] = u.LastConference;
  f["ConferencesRegistered"] = numbers(u.ConferencesRegistered);
  f["ConferencesExpired"] = numbers(u.ConferencesExpired);
  f["ConferencesScanned"] = numbers(u.ConferencesScanned);
  f["TotalDownloadK"] =
      storedTotalFields(record.subspan<UsersTotalDownloadKOffset, UsersTotalSize>());
  f["TotalUploadK"] = storedTotalFields(record.subspan<UsersTotalUploadKOffset, UsersTotalSize>());
  f["DeleteFlag"] = shown(u.DeleteFlag);
  f["LastMessageRead"] = numbers(u.LastMessageRead);
  f["Reserved"] = shown(u.Reserved);
  f["ReservedFlag"] = shown(u.ReservedFlag);
  f["ReservedChar"] = shown(u.ReservedChar);
  f["ReservedByte1"] = u.ReservedByte1;
  f["ReservedByte2"] = u.ReservedByte2;
  f["ReservedWord1"] = u.ReservedWord1;
  f["ReservedWord2"] = u.ReservedWord2;
  return f;
}

Fields indexFields(std::span<const std::uint8_t> record) {
  const IndexRecord entry = decodeIndexRecord(fixed<IndexRecordSize>(record));
  Fields f;
  f["RecordNumber"] = entry.RecordNumber;
  f["Name"] = shown(entry.Name);
  return f;
}

Fields dirLstFields(std::span<const std::uint8_t> record) {
  const DirLstRecord area = decodeDirLstRecord(fixed<DirLstRecordSize>(record));
  Fields f;
  f["FirstLine"] = shown(area.FirstLine);
  f["SecondLine"] = shown(area.SecondLine);
  f["ThirdLine"] = shown(area.ThirdLine);
  return f;
}

std::vector<std::uint8_t> dirLstAgain(std::span<const std::uint8_t> record) {
  const auto bytes = encodeDirLstRecord(decodeDirLstRecord(fixed<DirLstRecordSize>(record)));
  return {bytes.begin(), bytes.end()};
}

Fields bltLstFields(std::span<const std::uint8_t> record) {
  Fields f;
  // There is no codec for this kind: the whole record is one text of fixed width, trailing spaces
  // included. The view reads BltLstEntryWidth bytes whatever the span's length, so the record must
  // be full size.
  f["Line"] =
      shown(std::string_view(reinterpret_cast<const char*>(record.data()), BltLstEntryWidth));
  return f;
}

// Declared ahead because the table in kinds points at these functions, while they search that
// table through layoutOf. The table only stores their addresses, so building it calls none of
// them.
const RecordKind* exitInfoLayoutOfSize(std::uint64_t size);
const RecordKind* configRaLayoutOfSize(std::uint64_t size);
const RecordKind* modemRaLayoutOfSize(std::uint64_t size);

// A kind of several layouts stands first under its name, as its first layout; the others follow
// it, and the file's size picks among them.
const std::array<RecordKind, 10>& kinds() {
  // Being static, the table lasts until the program ends, and the pointers into it that
  // kindForName and layoutOf return stay good. The order matters: kindForName takes the first
  // entry of a name, and kindNames needs the layouts of one name side by side. A null re-encoder
  // or length check means that findDamage skips that step for the kind.
  static const std::array<RecordKind, 10> All = {{
      {"EXITINFO.BBS",
       ExitInfoRecordSize,
       false,
       exitInfoFields,
       nullptr,
       {},
       exitInfoOverlong,
       "RemoteAccess 1.x",
       exitInfoLayoutOfSize,
       exitInfoSizeUnknown},
      {"EXITINFO.BBS",
       ExitInfoV2RecordSize,
       false,
       exitInfoV2Fields,
       nullptr,
       {},
       exitInfoV2Overlong,
       "RemoteAccess 2.x",
       exitInfoLayoutOfSize,
       exitInfoSizeUnknown},
      {"CONFIG.RA",
       ConfigRaRecordSize,
       false,
       configRaFields,
       nullptr,
       {},
       nullptr,
       "RemoteAccess 1.x",
       configRaLayoutOfSize,
       configRaSizeUnknown},
      {"CONFIG.RA",
       ConfigRaV2RecordSize,
       false,
       configRaV2Fields,
       nullptr,
       {},
       nullptr,
       "RemoteAccess 2.x",
       configRaLayoutOfSize,
       configRaSizeUnknown},
      {"MODEM.RA",
       ModemRaRecordSize,
       false,
       modemRaFields,
       nullptr,
       {},
       nullptr,
       "RemoteAccess 2.x",
       modemRaLayoutOfSize,
       modemRaSizeUnknown},
      {"PCBOARD.SYS",
       PcbSysRecordSize,
       false,
       pcbSysFields,
       pcbSysAgain,
       {},
       nullptr,
       {},
       nullptr,
       nullptr},
      {"USERS",
       UsersRecordSize,
       true,
       usersFields,
       nullptr,
       {"Name", "City", "SecurityLevel", "LastDateOn", "DownloadK", "DeleteFlag"},
       nullptr,
       {},
       nullptr,
       nullptr},
      {"PCBNDX",
       IndexRecordSize,
       true,
       indexFields,
       nullptr,
       {"RecordNumber", "Name"},
       nullptr,
       {},
       nullptr,
       nullptr},
      {"DIR.LST",
       DirLstRecordSize,
       true,
       dirLstFields,
       dirLstAgain,
       {"FirstLine", "SecondLine", "ThirdLine"},
       nullptr,
       {},
       nullptr,
       nullptr},
      {"BLT.LST",
       BltLstEntryWidth,
       true,
       bltLstFields,
       nullptr,
       {"Line"},
       nullptr,
       {},
       nullptr,
       nullptr},
  }};
  return All;
}

// The layout of a kind whose records are of recordSize bytes.
const RecordKind* layoutOf(std::string_view name, std::size_t recordSize) {
  // Name and size together single out a layout, so two layouts of one name must differ in record
  // size or the second is never found. The name is compared exactly, in the table's spelling.
  for (const RecordKind& kind : kinds()) {
    if (kind.name == name && kind.recordSize == recordSize) {
      return &kind;
    }
  }
  return nullptr;
}

// The programs' own rules tell the layout (common/remote_access.h). A file shorter than the
// smallest layout's record is shown as far as it goes, as that layout.
const RecordKind* exitInfoLayoutOfSize(std::uint64_t size) {
  const auto version = exitInfoVersionOfSize(static_cast<std::int64_t>(size));
  // The version is turned into a record size and that into a table entry, so exitInfoRecordSize
  // and the sizes in the table must agree; otherwise this gives null, as it does for a size that
  // no version has.
  return version ? layoutOf("EXITINFO.BBS", exitInfoRecordSize(*version)) : nullptr;
}

const RecordKind* configRaLayoutOfSize(std::uint64_t size) {
  // A file even one byte short of the 1.x record is taken as 1.x without asking further. From
  // exactly that size up configRaVersionOfSize decides, and when it has no answer the result is
  // null.
  const auto version = size < ConfigRaRecordSize
                           ? std::optional(RaVersion::V1)
                           : configRaVersionOfSize(static_cast<std::int64_t>(size));
  return version ? layoutOf("CONFIG.RA", configRaRecordSize(*version)) : nullptr;
}

const RecordKind* modemRaLayoutOfSize(std::uint64_t size) {
  // With a single layout, a file of up to one record is accepted, and one byte more gives null.
  return size <= ModemRaRecordSize ? layoutOf("MODEM.RA", ModemRaRecordSize) : nullptr;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // The form of equal with both ends given returns false for texts of different length and does
  // not read past the shorter one. Only a to z are folded, so other characters must match exactly.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return fold(x) == fold(y);
  });
}

// The record with the missing bytes set to filler.
std::vector<std::uint8_t> filled(const RecordKind& kind, std::span<const std::uint8_t> available,
                                 std::uint8_t filler) {
  // The result is recordSize bytes long whatever comes in: missing bytes keep the filler, and
  // bytes beyond the record are dropped by the min below.
  std::vector<std::uint8_t> record(kind.recordSize, filler);
  std::copy_n(available.begin(), std::min(available.size(), kind.recordSize), record.begin());
  return record;
}

}  // namespace

const RecordKind* kindForName(std::string_view name) {
  if (const auto separator = name.find_last_of("/\\"); separator != std::string_view::npos) {
    name.remove_prefix(separator + 1);
  }
  for (const RecordKind& kind : kinds()) {
    if (sameIgnoringCase(name, kind.name)) {
      return &kind;
    }
  }
  // The copies of USERS the programs make: the old file a pack keeps, the new one it writes.
  if (sameIgnoringCase(name, "USERS.BAK") || sameIgnoringCase(name, "USERS.NEW")) {
    // Goes back in with the table's own spelling, which the loop above finds at once, so this does
    // not recurse further.
    return kindForName("USERS");
  }
  // An index file is named by its letter: PCBNDX.A to PCBNDX.Z.
  const std::string_view stem = "PCBNDX.";
  // The length is tested first, so exactly one character follows the stem. For "pcbndx.q" the
  // first seven characters match and "q" goes to indexLetter, while "PCBNDX.AB" is one too long.
  if (name.size() == stem.size() + 1 && sameIgnoringCase(name.substr(0, stem.size()), stem) &&
      indexLetter(name.substr(stem.size()))) {
    return kindForName("PCBNDX");
  }
  return nullptr;
}

std::string kindNames() {
  std::string names;
  std::string_view last;
  for (const RecordKind& kind : kinds()) {
    // Compares with the name just before only, so the two EXITINFO.BBS entries are listed once
    // because they are neighbours in the table.
    if (kind.name == last) {
      continue;  // another layout of the same kind
    }
    last = kind.name;
    if (!names.empty()) {
      names += ", ";
    }
    names += kind.name;
  }
  return names;
}

// A field depends on a missing byte when its value changes with what that byte holds: the
// record is decoded with the missing bytes all 00h and all FFh, and what differs is not shown.
// Every field is one of the codec's own, so no offset table is kept here beside it.
Fields decodePartial(const RecordKind& kind, std::span<const std::uint8_t> available) {
  // Take a two-byte number, low byte first, of which only 05h is there: it decodes as 0005h and as
  // FF05h, the two differ, and the field becomes null. When no byte is missing, both decodes work
  // on the same record.
  Fields low = kind.decode(filled(kind, available, 0x00));
  const Fields high = kind.decode(filled(kind, available, 0xFF));
  for (auto& [name, value] : low.items()) {
    // high is const, so the name must exist in it. It does, because a decoder sets the same
    // top-level names whatever the bytes are. A USERS total is compared as a whole, so if any part
    // of it differs the entire total becomes null.
    if (value != high[name]) {
      value = nullptr;
    }
  }
  return low;
}

// Expects a full record. The length check comes first and, if it finds something, is the only one
// reported. An empty result means no more than that the checks this kind has found nothing; a kind
// with neither check always gives one.
std::optional<Damage> findDamage(const RecordKind& kind, std::span<const std::uint8_t> record) {
  if (kind.overlongText != nullptr) {
    if (const std::optional<std::size_t> at = kind.overlongText(record)) {
      return Damage{*at, "a text's length byte of " + std::to_string(record[*at]) +
                             ", more than the text's field holds"};
    }
  }
  if (kind.reencode == nullptr) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t> again = kind.reencode(record);
  // This form of mismatch is told only where the record ends, so the re-encoded bytes must be at
  // least as many as the record's or it would read past them.
  const auto [stored, encoded] = std::mismatch(record.begin(), record.end(), again.begin());
  if (stored == record.end()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> held;
  std::vector<std::uint8_t> written;
  auto other = encoded;
  // Collects the first unbroken run of differing bytes and no later ones. With 41 00 00 42 stored
  // and 41 20 20 42 written back, the run starts at offset 1, held gets 00 00, written gets 20 20,
  // and the equal 42 ends it.
  for (auto at = stored; at != record.end() && *at != *other; ++at, ++other) {
    held.push_back(*at);
    written.push_back(*other);
  }
  return Damage{static_cast<std::size_t>(stored - record.begin()),
                bytesShown(held) + ", which is written as " + bytesShown(written)};
}

}  // namespace tandem::tool
