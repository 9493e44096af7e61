#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tandem {

// The PCBoard USERS file: 400-byte records, one per user, no header; record n (from 1) starts at
// byte (n - 1) x 400. HANDOFF appends records and writes fields of a returning caller's in place;
// MIDNITE rewrites each one's day's total in place.
inline constexpr std::size_t UsersRecordSize = 400;

// The transfer totals: DownloadK, the day's downloads, which MIDNITE zeroes; TotalDownloadK, all
// downloads; TotalUploadK, all uploads. Whatever the names say, PCBoard's layout counts them in
// bytes, as 8-byte Microsoft Binary Format doubles, and that is what ProDoor reads and writes.
inline constexpr std::size_t UsersDownloadKOffset = 115;
inline constexpr std::size_t UsersDownloadKSize = 8;
inline constexpr std::size_t UsersTotalDownloadKOffset = 208;
inline constexpr std::size_t UsersTotalUploadKOffset = 216;
inline constexpr std::size_t UsersTotalSize = 8;

// What the eight bytes of a total hold. HANDOFF before this release wrote IEEE doubles that count
// kilobytes, which ProDoor reads as about zero; ProDoor, and HANDOFF now, write MBF doubles that
// count bytes. The last byte tells them apart: it holds the sign and the top of the exponent of an
// IEEE double, 3Fh to 41h for a count from 1/2 up to many millions and BFh to C1h for the same
// counts below zero (a day's total of -1, read as signed), and the exponent of an MBF double, 81h
// or more for a count of 1 or more. Eight zero bytes are zero in both. Anything else is Unknown.
enum class TotalEncoding : std::uint8_t { Zero, Ieee, Mbf, Unknown };
struct StoredTotal {
  TotalEncoding encoding = TotalEncoding::Zero;
  double value = 0;  // kilobytes for Ieee, bytes for Mbf, 0 otherwise
};
StoredTotal storedTotal(std::span<const std::uint8_t, UsersTotalSize> bytes);

// Record numbers are 16-bit signed throughout PCBoard, so the file holds at most 32767 users.
inline constexpr std::int64_t UsersMaxRecords = 32767;

// The user's name stands first in the record, 25 characters.
inline constexpr std::size_t UsersNameOffset = 0;
inline constexpr std::size_t UsersNameWidth = 25;

// The security level at offset 107 and the expired-registration level at 191, one byte each, and
// PCBoard's delete flag at 224: 'Y' marks a deleted user, 'N' a live one. PCBoard's maintenance
// deletes a user by marking, both levels 0 and the flag 'Y', and a later pack removes the record.
inline constexpr std::size_t UsersSecurityOffset = 107;
inline constexpr std::size_t UsersExpiredSecurityOffset = 191;
inline constexpr std::size_t UsersDeleteFlagOffset = 224;
inline constexpr char UsersDeleted = 'Y';

// Whether a whole record is marked deleted: such a record belongs to nobody, and no search by name
// may find it again.
inline bool usersRecordDeleted(std::span<const std::uint8_t> record) {
  return record.size() > UsersDeleteFlagOffset &&
         record[UsersDeleteFlagOffset] == static_cast<std::uint8_t>(UsersDeleted);
}

// One USERS record as ProDoor reads it. Text fields are fixed-width characters with no length
// byte: a value is cut at the field's width or padded with spaces on the right when the record is
// encoded. Integers are little-endian; the three transfer totals are MBF doubles of bytes, the
// last message read in each conference IEEE singles (the zeros HANDOFF writes are the same in
// both). A fresh record encodes to the bytes HANDOFF writes for every field it does not take
// from the caller.
struct UsersRecord {
  std::string Name;                                         // 25, upper case
  std::string City;                                         // 24, upper case
  std::string Password;                                     // 12, case kept
  std::string BusinessPhone;                                // 13, "(NNN)NNN-NNNN"
  std::string HomePhone;                                    // 13
  std::string LastDateOn;                                   // 6, YYMMDD
  std::array<char, 5> LastTimeOn{' ', ' ', ' ', ' ', ' '};  // HH:MM
  char ExpertMode = 'N';
  char Protocol = 'N';
  char PackedFlags = ' ';
  std::string LastDirScanDate;  // 6, YYMMDD
  std::uint8_t SecurityLevel = 0;
  std::uint16_t TimesOn = 0;
  std::uint8_t PageLength = 0;
  std::uint16_t Uploads = 0;
  std::uint16_t Downloads = 0;
  double DownloadK = 0;  // bytes: the day's downloads; MIDNITE zeroes it
  std::string Comment1;  // 30
  std::string Comment2;  // 30
  std::uint16_t MinutesUsed = 0;
  std::string RegistrationExpires = "991231";  // 6, YYMMDD
  std::uint8_t ExpiredSecurityLevel = 0;
  std::uint8_t LastConference = 0;
  std::array<std::uint8_t, 5> ConferencesRegistered{};
  std::array<std::uint8_t, 5> ConferencesExpired{};
  std::array<std::uint8_t, 5> ConferencesScanned{};
  double TotalDownloadK = 0;  // bytes
  double TotalUploadK = 0;    // bytes
  char DeleteFlag = 'N';
  std::array<float, 40> LastMessageRead{};
  std::string Reserved;  // 7
  char ReservedFlag = 'N';
  char ReservedChar = ' ';
  std::uint8_t ReservedByte1 = 0;
  std::uint8_t ReservedByte2 = 0;
  std::uint16_t ReservedWord1 = 0;
  std::uint16_t ReservedWord2 = 0;
};

// A field of the record: where it starts and how many bytes it holds.
struct UsersField {
  std::size_t offset;
  std::size_t size;
};

// The fields of a caller's record that RemoteAccess keeps, which the caller or the sysop changes
// there and ProDoor only reads: HANDOFF writes them again from EXITINFO.BBS at every door call of
// a returning caller. Every other field is ProDoor's (its transfer counts and totals, the dates,
// times and minutes of the last call, expert mode, protocol, conferences and message pointers),
// PCBoard's (the comments, the registration's expiry, the delete flag, the reserved bytes) or the
// caller's name, which found the record; a door call leaves them as they are.
inline constexpr UsersField UsersCityField{25, 24};
inline constexpr UsersField UsersPasswordField{49, 12};
inline constexpr UsersField UsersBusinessPhoneField{61, 13};
inline constexpr UsersField UsersHomePhoneField{74, 13};
inline constexpr UsersField UsersSecurityField{UsersSecurityOffset, 1};
inline constexpr UsersField UsersTimesOnField{108, 2};
inline constexpr UsersField UsersPageLengthField{110, 1};
inline constexpr UsersField UsersExpiredSecurityField{UsersExpiredSecurityOffset, 1};
inline constexpr std::array<UsersField, 8> RemoteAccessFields = {
    UsersCityField,     UsersPasswordField, UsersBusinessPhoneField, UsersHomePhoneField,
    UsersSecurityField, UsersTimesOnField,  UsersPageLengthField,    UsersExpiredSecurityField,
};

// The three transfer totals, in offset order.
inline constexpr std::array<UsersField, 3> UsersTotalFields = {
    UsersField{UsersDownloadKOffset, UsersTotalSize},
    UsersField{UsersTotalDownloadKOffset, UsersTotalSize},
    UsersField{UsersTotalUploadKOffset, UsersTotalSize},
};

// New bytes for one field of a record, to be written by themselves.
struct UsersFieldChange {
  UsersField field;
  std::vector<std::uint8_t> bytes;
};

// Each of fields whose bytes in stored differ from those in fresh, with fresh's bytes.
std::vector<UsersFieldChange> changedFields(std::span<const std::uint8_t, UsersRecordSize> stored,
                                            std::span<const std::uint8_t, UsersRecordSize> fresh,
                                            std::span<const UsersField> fields);

// Each total of stored that HANDOFF of an earlier release wrote, an IEEE double of kilobytes, as
// the MBF double of the same amount in bytes that ProDoor reads. A total of any other form stays:
// an MBF one is ProDoor's count, and one of no form known is nobody's to guess at.
std::vector<UsersFieldChange> ieeeTotalChanges(
    std::span<const std::uint8_t, UsersRecordSize> stored);

// Sets every one of the 400 bytes.
void encodeUsersRecord(const UsersRecord& record, std::span<std::uint8_t, UsersRecordSize> bytes);
// Every field as it stands, text fields at their full width with their padding.
UsersRecord decodeUsersRecord(std::span<const std::uint8_t, UsersRecordSize> bytes);

}  // namespace tandem
