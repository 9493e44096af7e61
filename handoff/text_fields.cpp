/*
 * Reshapes short strings for fixed-width record fields and an 80-column console. Each function
 * builds its result from its argument alone and keeps no state.
 */
#include "text_fields.h"

#include <string>

namespace tandem::handoff {

String255 padOrCut(const String255& text, std::int16_t width) {
  const int length = static_cast<int>(text.size());
  if (width > length) {
    String255 padded = text;
    padded.append(std::string(static_cast<std::size_t>(width - length), ' '));
    return padded;
  }
  if (width <= 0) {
    return {};
  }
  return String255(text.view().substr(0, static_cast<std::size_t>(width)));
}

// The year goes first: 05-19-90 is taken as 90, 05 and 19, giving 900519.
ShortString<6> dateToYymmdd(const String255& date) {
  const std::string_view value = date.view().substr(0, 8);
  // A slice of two characters from a 1-based position; what lies past the end is left out.
  auto slice = [&](std::size_t position) {
    // substr throws when its start lies past the end, so the test comes first: 05-19 has no year
    // and gives 0519.
    return position - 1 < value.size() ? value.substr(position - 1, 2) : std::string_view();
  };
  String255 result;
  result.append(slice(7));
  result.append(slice(1));
  result.append(slice(4));
  return ShortString<6>(result);
}

String255 upperCase(const String255& text) {
  std::string upper(text.view());
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  return String255(upper);
}

String255 centerLine(const String255& text) {
  // The division drops a half: 75 characters get 2 spaces. From 79 up the result is below 1,
  // negative past 81, and the text stays as it is.
  const int spaces = (80 - static_cast<int>(text.size())) / 2;
  if (spaces < 1) {
    return text;
  }
  String255 centred(std::string(static_cast<std::size_t>(spaces), ' '));
  centred.append(text.view());
  return centred;
}

}  // namespace tandem::handoff
