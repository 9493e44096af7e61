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
