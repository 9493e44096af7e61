#pragma once

#include <cstddef>
#include <cstdint>

#include "common/users_record.h"
#include "support/temp_drive.h"

namespace tandem::midnite {

// A USERS file whose every byte tells its record and offset apart, so that a byte written to the
// wrong place or left out shows. Each record's DownloadK holds a non-zero day's total, except
// every fifth record, where it is already zero.
inline testing::Bytes usersFile(std::size_t records) {
  testing::Bytes bytes(records * UsersRecordSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] =
        static_cast<std::uint8_t>((i / UsersRecordSize) * 37 + (i % UsersRecordSize) * 11 + 1);
  }
  for (std::size_t record = 0; record < records; record += 5) {
    for (std::size_t k = 0; k < UsersDownloadKSize; ++k) {
      bytes[record * UsersRecordSize + UsersDownloadKOffset + k] = 0;
    }
  }
  return bytes;
}

// bytes with DownloadK of the first records records set to zero.
inline testing::Bytes withDownloadKCleared(testing::Bytes bytes, std::size_t records) {
  for (std::size_t record = 0; record < records; ++record) {
    for (std::size_t k = 0; k < UsersDownloadKSize; ++k) {
      bytes.at(record * UsersRecordSize + UsersDownloadKOffset + k) = 0;
    }
  }
  return bytes;
}

}  // namespace tandem::midnite
