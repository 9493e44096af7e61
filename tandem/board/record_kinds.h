#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tandem::tool {

// A decoded record as the toolbox shows it: the record's fields in offset order, each under the
// name the code gives it. Texts are what the PC shows (code page 437 as UTF-8); numbers are
// numbers; a field whose bytes are not in the file is null.
using Fields = nlohmann::ordered_json;

// One kind of file the toolbox can read, with the codec the programs use for its records.
struct RecordKind {
  std::string_view name;       // as the file is named: "USERS", "PCBNDX", "DIR.LST", ...
  std::size_t recordSize = 0;  // bytes in one record
  bool manyRecords = false;    // a file of records, or one record and whatever follows it
  // The fields of one whole record.
  Fields (*decode)(std::span<const std::uint8_t> record) = nullptr;
  // The record encoded again from its decoded fields, for kinds whose every byte a field sets:
  // a record that does not come back as it was holds a value its layout cannot.
  std::vector<std::uint8_t> (*reencode)(std::span<const std::uint8_t> record) = nullptr;
  // The fields that a file of many records shows as the columns of its one-line rows.
  std::vector<std::string_view> rowColumns;
  // For kinds with bytes no field sets: the offset of a length byte beyond its text's capacity.
  std::optional<std::size_t> (*overlongText)(std::span<const std::uint8_t> record) = nullptr;
  // For a kind whose writer laid it out differently over its versions: which layout this is,
  // as a line names it ("RemoteAccess 2.x"); the layout of a file of size bytes, none when no
  // layout known has that size; and what is said of such a size, after the file's name.
  std::string_view layout;
  const RecordKind* (*layoutOfSize)(std::uint64_t size) = nullptr;
  std::string (*sizeUnknown)(std::int64_t size) = nullptr;
};

// The kind a file's name says, the name compared without regard to case: EXITINFO.BBS,
// CONFIG.RA, MODEM.RA, PCBOARD.SYS, USERS, PCBNDX.A to PCBNDX.Z (or PCBNDX alone, for --as),
// DIR.LST and BLT.LST. Only the last component of a path (after a slash or a backslash) counts.
// A kind of several layouts is given as its first; the file's size picks its layout.
const RecordKind* kindForName(std::string_view name);

// The names kindForName knows, for messages and the help.
std::string kindNames();

// A record of which only the first available bytes are in the file: the fields whose bytes are all
// there, the others null.
Fields decodePartial(const RecordKind& kind, std::span<const std::uint8_t> available);

// Where a whole record first holds what its layout cannot: a run of bytes that does not encode
// back to itself, or a text's length byte beyond the text's capacity. Nothing when it is sound.
struct Damage {
  std::size_t offset = 0;  // within the record
  std::string what;        // what the bytes there hold, and why that cannot be
};
std::optional<Damage> findDamage(const RecordKind& kind, std::span<const std::uint8_t> record);

}  // namespace tandem::tool
