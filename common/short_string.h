#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tandem {

// A string of at most Capacity one-byte characters, as stored in records behind a length
// byte. Assigning a longer value keeps its first Capacity characters; nothing else is
// ever changed. Characters are plain bytes: no code page is assumed.
template <std::size_t Capacity>
class ShortString {
  static_assert(Capacity <= 255, "a length byte counts to 255");

 public:
  // The standard containers' names, so generic code (std::back_inserter) takes a short string.
  static constexpr std::size_t capacity = Capacity;  // NOLINT(readability-identifier-naming)

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}
  ShortString(const std::string& text) : ShortString(std::string_view(text)) {}  // NOLINT

  template <std::size_t Other>
  constexpr ShortString(const ShortString<Other>& other) {  // NOLINT: keeps the first Capacity
    assign(other.view());
  }

  constexpr void assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
    std::copy_n(text.begin(), length_, chars_.begin());
  }

  // Appends as much of text as still fits.
  constexpr void append(std::string_view text) {
    const std::size_t room = Capacity - length_;
    const std::size_t take = std::min(room, text.size());
    std::copy_n(text.begin(), take, chars_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + take);
  }
  constexpr void push_back(char c) {  // NOLINT(readability-identifier-naming)
    append(std::string_view(&c, 1));
  }
  constexpr void pop_back() {  // NOLINT(readability-identifier-naming)
    if (length_ > 0) {
      --length_;
    }
  }

  // The characters' room, for a reader that fills it in place and then says how many it put
  // there. What lies past the length is never part of the value.
  constexpr std::span<char, Capacity> storage() { return chars_; }
  [[nodiscard]] constexpr std::span<const char, Capacity> storage() const { return chars_; }
  constexpr void setLength(std::size_t length) {
    length_ = static_cast<std::uint8_t>(std::min(length, Capacity));
  }

  [[nodiscard]] constexpr std::size_t size() const { return length_; }
  [[nodiscard]] constexpr bool empty() const { return length_ == 0; }
  [[nodiscard]] constexpr std::string_view view() const {
    return std::string_view(chars_.data(), length_);
  }
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] constexpr char operator[](std::size_t i) const { return chars_[i]; }

  template <std::size_t Other>
  constexpr bool operator==(const ShortString<Other>& other) const {
    return view() == other.view();
  }
  constexpr bool operator==(std::string_view other) const { return view() == other; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};

// The general short string of the run-time: up to 255 characters.
using String255 = ShortString<255>;

}  // namespace tandem
