#include "node_setting.h"

#include "common/dos/files/host_file_system.h"

namespace tandem {

NodeSetting nodeFromSetting(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) {
    return {};
  }
  const std::string& text = *setting;
  // Three digits at most, the first not a zero: 1 to 999 before the range is checked.
  if (text.size() > 3 || text.front() == '0' ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return NodeSetting{true, std::nullopt};
  }
  const int number = std::stoi(text);
  if (number < FirstNode || number > LastNode) {
    return NodeSetting{true, std::nullopt};
  }
  return NodeSetting{false, static_cast<std::uint8_t>(number)};
}

std::string nodeText(std::uint8_t node) {
  return std::to_string(node);
}

std::optional<int> nodeNumberOfLine(std::string_view line) {
  while (!line.empty() && line.front() == ' ') {
    line.remove_prefix(1);
  }
  while (!line.empty() && line.back() == ' ') {
    line.remove_suffix(1);
  }
  if (line.empty() || line.size() > 3 ||
      line.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(line));
  return number >= FirstNode && number <= LastNode ? std::optional(number) : std::nullopt;
}

std::string besideFile(std::string_view path, std::string_view name) {
  const auto separator = path.rfind('\\');
  if (separator == std::string_view::npos) {
    return std::string(name);
  }
  return std::string(path.substr(0, separator + 1)) + std::string(name);
}

bool namesAPcboardSys(std::string_view path) {
  if (!dos::isValidDosPath(path)) {
    return false;
  }
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
      return false;
    }
  }
  const auto separator = path.rfind('\\');
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  return dos::sameNameIgnoringCase(name, "PCBOARD.SYS");
}

}  // namespace tandem
