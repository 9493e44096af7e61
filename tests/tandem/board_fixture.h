#pragma once

// A small board on a temporary drive, laid out with the programs' own encoders: USERS records
// holding names, and index files holding entries.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/fields.h"
#include "common/user_index.h"
#include "common/users_record.h"
#include "support/temp_drive.h"

namespace tandem::testing {

inline Bytes usersFile(const std::vector<std::string>& names) {
  Bytes bytes;
  for (const std::string& name : names) {
    UsersRecord record;
    record.Name = name;
    record.City = "SPRINGFIELD";
    RecordBytes<UsersRecordSize> encoded{};
    encodeUsersRecord(record, encoded);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

inline Bytes indexFile(const std::vector<std::pair<std::int16_t, std::string>>& entries) {
  Bytes bytes;
  for (const auto& [number, name] : entries) {
    RecordBytes<IndexRecordSize> encoded{};
    encodeIndexRecord(IndexRecord{number, name}, encoded);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

// Three users: SAMPLE USER (1) and SAM SPADE (3) in PCBNDX.S, ANN ARCHER (2) in PCBNDX.A, and a
// correct index for them; every other index file is empty.
inline void writeConsistentBoard(const TempDrive& drive) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE"}));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, Bytes{});
  }
  drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SAMPLE USER"}, {3, "SAM SPADE"}}));
  drive.write("PRODOOR/PCBNDX.A", indexFile({{2, "ANN ARCHER"}}));
}

}  // namespace tandem::testing
