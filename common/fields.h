#pragma once

// Field codecs for fixed-layout records. Every call names the offset and the byte order, and
// the offset is a template argument so that a field reaching past the end of its record is a
// compile error: a record's decoder or encoder reads like its layout table.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "short_string.h"

namespace tandem {

template <std::size_t Size>
using RecordBytes = std::array<std::uint8_t, Size>;

// Microsoft Binary Format doubles, as BASIC, PCBoard and ProDoor store their reals: seven bytes of
// mantissa, least significant first, then one byte of exponent. The value is 0.1mmm... in binary
// times 2 to the power of the exponent less 128; the mantissa's leading 1 is not stored, and the
// sign takes its place, the top bit of byte 6. An exponent byte of 0 is zero, whatever the rest.
inline constexpr std::size_t MbfDoubleSize = 8;
inline constexpr int MbfExponentBias = 128;
inline constexpr int MbfMantissaBits = 56;  // the leading 1 included

// value as an MBF double. The 53 bits of an IEEE double's mantissa fit the 56 of MBF, so every
// value in MBF's range is kept exactly; one too small for it is zero, and one too large (or an
// infinity) the largest of its sign. NaN, which MBF cannot hold, is zero.
inline RecordBytes<MbfDoubleSize> mbfDouble(double value) {
  RecordBytes<MbfDoubleSize> bytes{};
  if (std::fpclassify(value) == FP_ZERO || std::isnan(value)) {
    return bytes;
  }
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // 0.5 <= fraction < 1
  std::uint64_t mantissa = 0;
  int stored = exponent + MbfExponentBias;
  if (std::isinf(value) || stored > 255) {
    stored = 255;
    mantissa = (std::uint64_t{1} << MbfMantissaBits) - 1;
  } else if (stored <= 0) {
    return bytes;
  } else {
    mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, MbfMantissaBits));
  }
  for (std::size_t i = 0; i < 7; ++i) {
    bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  }
  // The sign in place of the leading 1.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x7F) | (std::signbit(value) ? 0x80 : 0x00));
  bytes[7] = static_cast<std::uint8_t>(stored);
  return bytes;
}

// The value of an MBF double, to the 53 bits of an IEEE double.
inline double mbfDoubleValue(std::span<const std::uint8_t, MbfDoubleSize> bytes) {
  if (bytes[7] == 0) {
    return 0;
  }
  std::uint64_t mantissa = std::uint64_t{1} << (MbfMantissaBits - 1);
  for (std::size_t i = 0; i < 7; ++i) {
    const std::uint8_t b = i == 6 ? static_cast<std::uint8_t>(bytes[i] & 0x7F) : bytes[i];
    mantissa |= std::uint64_t{b} << (8 * i);
  }
  const double magnitude =
      std::ldexp(static_cast<double>(mantissa), bytes[7] - MbfExponentBias - MbfMantissaBits);
  return (bytes[6] & 0x80) != 0 ? -magnitude : magnitude;
}

template <std::size_t Size>
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t, Size> bytes) : bytes_(bytes) {}

  template <std::size_t Off>
  [[nodiscard]] std::uint8_t u8() const {
    static_assert(Off + 1 <= Size);
    return bytes_[Off];
  }
  template <std::size_t Off>
  [[nodiscard]] std::uint16_t u16le() const {
    static_assert(Off + 2 <= Size);
    return static_cast<std::uint16_t>(bytes_[Off] | (bytes_[Off + 1] << 8));
  }
  template <std::size_t Off>
  [[nodiscard]] std::int16_t i16le() const {
    return static_cast<std::int16_t>(u16le<Off>());
  }
  template <std::size_t Off>
  [[nodiscard]] std::uint32_t u32le() const {
    static_assert(Off + 4 <= Size);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      v |= static_cast<std::uint32_t>(bytes_[Off + i]) << (8 * i);
    }
    return v;
  }
  template <std::size_t Off>
  [[nodiscard]] std::int32_t i32le() const {
    return static_cast<std::int32_t>(u32le<Off>());
  }
  template <std::size_t Off>
  [[nodiscard]] float f32le() const {
    return std::bit_cast<float>(u32le<Off>());
  }
  template <std::size_t Off>
  [[nodiscard]] double f64le() const {
    static_assert(Off + 8 <= Size);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      v |= static_cast<std::uint64_t>(bytes_[Off + i]) << (8 * i);
    }
    return std::bit_cast<double>(v);
  }
  template <std::size_t Off>
  [[nodiscard]] double mbf64() const {
    static_assert(Off + MbfDoubleSize <= Size);
    return mbfDoubleValue(bytes_.template subspan<Off, MbfDoubleSize>());
  }

  // A length byte at Off followed by Capacity character bytes. A length byte beyond the
  // capacity is taken as the capacity, so the read never leaves the field; the first such length
  // byte is remembered, for a reader that wants to know the record is damaged.
  template <std::size_t Off, std::size_t Capacity>
  [[nodiscard]] ShortString<Capacity> shortString() const {
    static_assert(Off + 1 + Capacity <= Size);
    if (bytes_[Off] > Capacity && !firstOverlong_) {
      firstOverlong_ = Off;
    }
    const std::size_t length = std::min<std::size_t>(bytes_[Off], Capacity);
    return ShortString<Capacity>(chars(Off + 1, length));
  }

  // The offset of the first length byte read that was beyond its field's capacity.
  [[nodiscard]] std::optional<std::size_t> firstOverlongLength() const { return firstOverlong_; }

  // Count bytes as they are.
  template <std::size_t Off, std::size_t Count>
  [[nodiscard]] std::array<std::uint8_t, Count> bytes() const {
    static_assert(Off + Count <= Size);
    std::array<std::uint8_t, Count> values{};
    std::copy_n(bytes_.begin() + Off, Count, values.begin());
    return values;
  }

  // Width characters with no length byte.
  template <std::size_t Off, std::size_t Width>
  [[nodiscard]] std::array<char, Width> fixedText() const {
    static_assert(Off + Width <= Size);
    std::array<char, Width> text{};
    std::copy_n(bytes_.begin() + Off, Width, text.begin());
    return text;
  }

 private:
  [[nodiscard]] std::string_view chars(std::size_t off, std::size_t length) const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data() + off), length);
  }

  std::span<const std::uint8_t, Size> bytes_;
  mutable std::optional<std::size_t> firstOverlong_;
};

template <std::size_t Size>
class FieldWriter {
 public:
  explicit FieldWriter(std::span<std::uint8_t, Size> bytes) : bytes_(bytes) {}

  template <std::size_t Off>
  void u8(std::uint8_t v) {
    static_assert(Off + 1 <= Size);
    bytes_[Off] = v;
  }
  template <std::size_t Off>
  void u16le(std::uint16_t v) {
    static_assert(Off + 2 <= Size);
    bytes_[Off] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[Off + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  template <std::size_t Off>
  void i16le(std::int16_t v) {
    u16le<Off>(static_cast<std::uint16_t>(v));
  }
  template <std::size_t Off>
  void u32le(std::uint32_t v) {
    static_assert(Off + 4 <= Size);
    for (std::size_t i = 0; i < 4; ++i) {
      bytes_[Off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  }
  template <std::size_t Off>
  void i32le(std::int32_t v) {
    u32le<Off>(static_cast<std::uint32_t>(v));
  }
  template <std::size_t Off>
  void f32le(float v) {
    u32le<Off>(std::bit_cast<std::uint32_t>(v));
  }
  template <std::size_t Off>
  void f64le(double v) {
    static_assert(Off + 8 <= Size);
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < 8; ++i) {
      bytes_[Off + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
  }
  template <std::size_t Off>
  void mbf64(double v) {
    static_assert(Off + MbfDoubleSize <= Size);
    const RecordBytes<MbfDoubleSize> encoded = mbfDouble(v);
    std::copy(encoded.begin(), encoded.end(), bytes_.begin() + Off);
  }

  // Width characters with no length byte: text cut at Width, or padded on the right with
  // spaces to Width.
  template <std::size_t Off, std::size_t Width>
  void fixedText(std::string_view text) {
    static_assert(Off + Width <= Size);
    // The spaces first, at the field's fixed width, then the text over them: a list of 100,000
    // entries is written through here, and a fill of known width costs a store or two.
    std::memset(bytes_.data() + Off, ' ', Width);
    if (!text.empty()) {
      std::memcpy(bytes_.data() + Off, text.data(), std::min(text.size(), Width));
    }
  }

  // The same for a short string of the field's own width: its whole room is copied at a width
  // known here, and spaces then go over whatever lies past its length.
  template <std::size_t Off, std::size_t Width, std::size_t Capacity>
  requires(Capacity == Width) void fixedText(const ShortString<Capacity>& text) {
    static_assert(Off + Width <= Size);
    std::memcpy(bytes_.data() + Off, text.storage().data(), Width);
    std::memset(bytes_.data() + Off + text.size(), ' ', Width - text.size());
  }

  // A length byte and Capacity character bytes, the unused ones zero.
  template <std::size_t Off, std::size_t Capacity>
  void shortString(const ShortString<Capacity>& text) {
    static_assert(Off + 1 + Capacity <= Size);
    bytes_[Off] = static_cast<std::uint8_t>(text.size());
    std::fill_n(bytes_.begin() + Off + 1, Capacity, std::uint8_t{0});
    std::copy_n(text.view().begin(), text.size(), bytes_.begin() + Off + 1);
  }

  // Count bytes copied as they are.
  template <std::size_t Off, std::size_t Count>
  void bytes(std::span<const std::uint8_t, Count> values) {
    static_assert(Off + Count <= Size);
    std::copy_n(values.begin(), Count, bytes_.begin() + Off);
  }

  template <std::size_t Off, std::size_t Count>
  void fill(std::uint8_t value) {
    static_assert(Off + Count <= Size);
    std::fill_n(bytes_.begin() + Off, Count, value);
  }

 private:
  std::span<std::uint8_t, Size> bytes_;
};

}  // namespace tandem
