#pragma once

// Bytes of PCBoard files put together by hand in tests, piece by piece as the layout tables give
// them, so that no golden value comes from the code it checks.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_drive.h"

namespace tandem::testing {

class ByteBuilder {
 public:
  ByteBuilder& text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  // text padded on the right with spaces to width (the text is never longer in these tests).
  ByteBuilder& padded(std::string_view text, std::size_t width) {
    this->text(text);
    return repeat(' ', width - text.size());
  }
  ByteBuilder& repeat(std::uint8_t value, std::size_t count) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }
  ByteBuilder& raw(std::initializer_list<std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return *this;
  }
  ByteBuilder& append(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ByteBuilder& word(std::uint16_t value) {
    return raw({static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
  }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A USERS file whose records hold these names at offset 0 and filler elsewhere.
inline Bytes usersFile(const std::vector<std::string>& names, std::uint8_t filler = 'u') {
  ByteBuilder b;
  for (const std::string& name : names) {
    b.padded(name, 25).repeat(filler, 375);
  }
  return b.bytes();
}

// The sample caller's record as the first door call writes it, laid out by hand, under name.
inline Bytes sampleUsersRecord(std::string_view name = "SAMPLE USER") {
  return ByteBuilder()
      .padded(name, 25)                     // 0 name
      .padded("SPRINGFIELD, IL", 24)        // 25 city
      .padded("Secret", 12)                 // 49 password
      .text("(217)555-0100")                // 61 data phone
      .text("(217)555-0199")                // 74 voice phone
      .text("900306")                       // 87 last call 03-06-90
      .text("19:45")                        // 93 last call time
      .text("N")                            // 98
      .text("N")                            // 99
      .text(" ")                            // 100
      .text("900306")                       // 101
      .raw({20})                            // 107 security level
      .raw({12, 0})                         // 108 times called
      .raw({24})                            // 110 screen lines
      .raw({3, 0})                          // 111 uploads
      .raw({7, 0})                          // 113 downloads
      .raw({0, 0, 0, 0, 0, 0, 0x0C, 0x90})  // 115 35 KB today
      .repeat(' ', 30)                      // 123
      .repeat(' ', 30)                      // 153
      .raw({14, 0})                         // 183 minutes today
      .text("991231")                       // 185
      .raw({20})                            // 191 security level
      .raw({0})                             // 192
      .repeat(0, 15)                        // 193, 198, 203
      .raw({0, 0, 0, 0, 0, 0, 0x52, 0x93})  // 208 420 KB down
      .raw({0, 0, 0, 0, 0, 0, 0x16, 0x92})  // 216 150 KB up
      .text("N")                            // 224
      .repeat(0, 160)                       // 225 forty singles
      .repeat(' ', 7)                       // 385
      .text("N")                            // 392
      .text(" ")                            // 393
      .raw({0, 0})                          // 394, 395
      .raw({0, 0, 0, 0})                    // 396, 398
      .bytes();
}

// A USERS file whose records are each the sample caller's under one of these names: what door
// calls of the sample caller by those names wrote, which their next calls find up to date.
inline Bytes sampleUsersFile(const std::vector<std::string>& names) {
  ByteBuilder b;
  for (const std::string& name : names) {
    b.append(sampleUsersRecord(name));
  }
  return b.bytes();
}

// An index file of (record number, name) entries.
inline Bytes indexFile(const std::vector<std::pair<std::int16_t, std::string>>& entries) {
  ByteBuilder b;
  for (const auto& [number, name] : entries) {
    b.word(static_cast<std::uint16_t>(number)).padded(name, 25);
  }
  return b.bytes();
}

// The caller's USERS record number that a PCBOARD.SYS record carries (offset 23).
inline std::int16_t pcboardSysRecordNumber(const Bytes& pcboardSys) {
  return pcboardSys.size() < 25 ? std::int16_t{0}
                                : static_cast<std::int16_t>(pcboardSys[23] | (pcboardSys[24] << 8));
}

}  // namespace tandem::testing
