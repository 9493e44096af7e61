#include "common/dos/screen/key_decoder.h"

#include <optional>

namespace tandem::dos {

namespace {

constexpr char Escape = '\x1b';
// No key sequence is anywhere near this long; bytes that go on longer are not a key.
constexpr std::size_t LongestSequence = 32;

// The scan codes of one PC key, alone and with Shift, Ctrl or Alt held down. Shift leaves the
// cursor and editing keys as they are, as on the PC.
struct PcKey {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr PcKey Up{72, 72, 141, 152};
constexpr PcKey Down{80, 80, 145, 160};
constexpr PcKey Right{77, 77, 116, 157};
constexpr PcKey Left{75, 75, 115, 155};
constexpr PcKey Home{71, 71, 119, 151};
constexpr PcKey End{79, 79, 117, 159};
constexpr PcKey PageUp{73, 73, 132, 153};
constexpr PcKey PageDown{81, 81, 118, 161};
constexpr PcKey Insert{82, 82, 146, 162};
constexpr PcKey Delete{83, 83, 147, 163};
constexpr PcKey FunctionKeys[12] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};
constexpr std::uint8_t ShiftTab = 15;

enum Modifier : int { Shift = 1, Alt = 2, Ctrl = 4, Meta = 8 };

DecodedKey ordinary(std::uint8_t code) {
  return DecodedKey{1, 1, {code, 0}};
}
DecodedKey extended(std::size_t length, std::uint8_t scanCode) {
  return DecodedKey{length, 2, {0, scanCode}};
}
DecodedKey nothing(std::size_t length) {
  return DecodedKey{length, 0, {}};
}

// xterm sends a held modifier as a parameter: 1 plus the sum of Shift 1, Alt 2, Ctrl 4, Meta 8.
std::uint8_t scanCode(const PcKey& key, int modifiers) {
  if ((modifiers & Ctrl) != 0) {
    return key.ctrl;
  }
  if ((modifiers & (Alt | Meta)) != 0) {
    return key.alt;
  }
  return (modifiers & Shift) != 0 ? key.shift : key.plain;
}

// The VT220 keys sent as ESC [ number ~ (and rxvt's $ ^ @ endings).
const PcKey* numberedKey(int number) {
  switch (number) {
    case 1:  // Find on a VT220, Home on tmux, screen and the Linux console
    case 7:  // rxvt
      return &Home;
    case 2:
      return &Insert;
    case 3:
      return &Delete;
    case 4:  // Select on a VT220, End elsewhere
    case 8:  // rxvt
      return &End;
    case 5:
      return &PageUp;
    case 6:
      return &PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return &FunctionKeys[number - 11];
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return &FunctionKeys[number - 12];
    case 23:
    case 24:
      return &FunctionKeys[number - 13];
    default:
      return nullptr;
  }
}

// The keys sent as ESC [ letter or ESC O letter.
const PcKey* letterKey(char letter) {
  switch (letter) {
    case 'A':
      return &Up;
    case 'B':
      return &Down;
    case 'C':
      return &Right;
    case 'D':
      return &Left;
    case 'H':
      return &Home;
    case 'F':
      return &End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return &FunctionKeys[letter - 'P'];
    default:
      return nullptr;
  }
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isParameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool isIntermediate(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool isFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// The numbers of a parameter text such as "1;5"; none when it holds anything else (a private
// marker such as '?', sub-parameters). An empty number counts as 1, as terminals mean it.
std::optional<std::array<int, 2>> numbers(std::string_view text) {
  std::array<int, 2> values{1, 1};
  std::size_t index = 0;
  int value = -1;
  for (const char c : text) {
    if (c == ';') {
      if (index < values.size() && value >= 0) {
        values[index] = value;
      }
      ++index;
      value = -1;
    } else if (isDigit(c)) {
      value = value < 0 ? 0 : value;
      if (value < 10000) {
        value = value * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (index < values.size() && value >= 0) {
    values[index] = value;
  }
  return values;
}

DecodedKey key(std::size_t length, const PcKey* pcKey, int modifierParameter) {
  if (pcKey == nullptr) {
    return nothing(length);
  }
  return extended(length, scanCode(*pcKey, modifierParameter > 1 ? modifierParameter - 1 : 0));
}

// What a sequence cut short becomes: wait for the rest, or, when nothing more is coming, an
// Escape key of its own followed by ordinary bytes.
DecodedKey unfinished(std::string_view bytes, bool more) {
  if (more && bytes.size() < LongestSequence) {
    return nothing(0);
  }
  if (bytes.size() >= LongestSequence) {
    return nothing(bytes.size());
  }
  return ordinary(static_cast<std::uint8_t>(Escape));
}

// ESC [ ...: the control sequences of xterm, tmux, screen, rxvt and the Linux console.
DecodedKey controlSequence(std::string_view bytes, bool more) {
  std::size_t i = 2;
  if (i == bytes.size()) {
    return unfinished(bytes, more);
  }
  // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
  if (bytes[i] == '[') {
    if (bytes.size() < 4) {
      return unfinished(bytes, more);
    }
    const char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') {
      return extended(4, FunctionKeys[letter - 'A'].plain);
    }
    return nothing(4);
  }
  while (i < bytes.size() && isParameter(bytes[i])) {
    ++i;
  }
  if (i == bytes.size()) {
    return unfinished(bytes, more);
  }
  const std::string_view parameters = bytes.substr(2, i - 2);
  const char end = bytes[i];
  // rxvt ends a key held with Shift with '$', which the standard counts as an intermediate byte.
  if (end == '$' && !parameters.empty()) {
    const auto values = numbers(parameters);
    return key(i + 1, values ? numberedKey((*values)[0]) : nullptr, 1 + Shift);
  }
  if (isIntermediate(end)) {
    while (i < bytes.size() && isIntermediate(bytes[i])) {
      ++i;
    }
    if (i == bytes.size()) {
      return unfinished(bytes, more);
    }
    return isFinal(bytes[i]) ? nothing(i + 1) : nothing(i);
  }
  if (!isFinal(end)) {
    // Not a sequence after all: drop its start and take the offending byte afresh.
    return nothing(i);
  }
  const std::size_t length = i + 1;
  const auto values = numbers(parameters);
  if (!values) {
    return nothing(length);
  }
  const int first = (*values)[0];
  const int modifier = (*values)[1];
  switch (end) {
    case '~':
      return key(length, numberedKey(first), modifier);
    case '^':  // rxvt: Ctrl
      return key(length, numberedKey(first), 1 + Ctrl);
    case '@':  // rxvt: Ctrl and Shift
      return key(length, numberedKey(first), 1 + Ctrl + Shift);
    case 'Z':
      return extended(length, ShiftTab);
    case 'a':  // rxvt: Shift and an arrow
    case 'b':
    case 'c':
    case 'd':
      return key(length, letterKey(static_cast<char>(end - 'a' + 'A')), 1 + Shift);
    default:
      return key(length, letterKey(end), modifier);
  }
}

// ESC O ...: the keys of xterm's application cursor mode and F1 to F4, optionally with a
// modifier digit as older terminals send it.
DecodedKey singleShift(std::string_view bytes, bool more) {
  std::size_t i = 2;
  while (i < bytes.size() && isDigit(bytes[i])) {
    ++i;
  }
  if (i == bytes.size()) {
    return unfinished(bytes, more);
  }
  const char end = bytes[i];
  if (!isFinal(end)) {
    return nothing(i);
  }
  const std::size_t length = i + 1;
  const int modifier = i > 2 ? (*numbers(bytes.substr(2, i - 2)))[0] : 1;
  if (end >= 'a' && end <= 'd') {  // rxvt: Ctrl and an arrow
    return key(length, letterKey(static_cast<char>(end - 'a' + 'A')), 1 + Ctrl);
  }
  return key(length, letterKey(end), modifier);
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, bool more) {
  if (bytes.empty()) {
    return nothing(0);
  }
  if (bytes[0] != Escape) {
    return ordinary(static_cast<std::uint8_t>(bytes[0]));
  }
  if (bytes.size() == 1) {
    return more ? nothing(0) : ordinary(static_cast<std::uint8_t>(Escape));
  }
  switch (bytes[1]) {
    case '[':
      return controlSequence(bytes, more);
    case 'O':
      return singleShift(bytes, more);
    default:
      return ordinary(static_cast<std::uint8_t>(Escape));
  }
}

std::vector<std::uint8_t> decodeKeys(std::string_view bytes) {
  std::vector<std::uint8_t> codes;
  while (!bytes.empty()) {
    const DecodedKey decoded = decodeKey(bytes, false);
    codes.insert(codes.end(), decoded.codes.begin(),
                 decoded.codes.begin() + static_cast<std::ptrdiff_t>(decoded.count));
    bytes.remove_prefix(decoded.length);
  }
  return codes;
}

}  // namespace tandem::dos
