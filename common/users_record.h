#pragma once

#include <cstddef>
#include <cstdint>

namespace tandem {

// The PCBoard USERS file: 400-byte records, one per user, no header; record n (from 1) starts at
// byte (n - 1) x 400. HANDOFF appends records; MIDNITE rewrites each one in place.
inline constexpr std::size_t UsersRecordSize = 400;

// DownloadK: the day's download total in kilobytes, an 8-byte little-endian double.
inline constexpr std::size_t UsersDownloadKOffset = 115;
inline constexpr std::size_t UsersDownloadKSize = 8;

// Record numbers are 16-bit signed throughout PCBoard, so the file holds at most 32767 users.
inline constexpr std::int64_t UsersMaxRecords = 32767;

}  // namespace tandem
