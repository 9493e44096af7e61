/*
 * Checks the node and PCBOARD.SYS settings, words their refusals, and reads the node out of a
 * PCBOARD.DAT. The setting and the file's number line go through separate parsers, the setting's
 * being the stricter. readPcboardDatNode walks the file line by line and hands the two lines it
 * wants to networkFlagOf and nodeNumberOf.
 */
#include "node_setting.h"

#include "common/dos/files/host_file_system.h"
#include "common/dos/files/text_file.h"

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
  // With one to three digits, stoi can neither throw nor overflow: "256" gets this far and fails
  // the range, while "1000" and "07" are already refused.
  const int number = std::stoi(text);
  if (number < FirstNode || number > LastNode) {
    return NodeSetting{true, std::nullopt};
  }
  return NodeSetting{false, static_cast<std::uint8_t>(number)};
}

std::string nodeRefusedWhy(std::string_view value) {
  return std::string(NodeSettingName) + " is " + std::string(value) +
         ", which is no node number: it must be a number from 1 to 255 in plain digits, as 2 "
         "is; nothing was touched";
}

std::string pcboardSysRefusedWhy(std::string_view value) {
  return "TANDEM_PCBOARD_SYS is " + std::string(value) +
         ", which names no PCBOARD.SYS on this drive: it must be a DOS path ending in "
         "PCBOARD.SYS, as \\NODE2\\PCBOARD.SYS is; nothing was touched";
}

std::string nodeText(std::uint8_t node) {
  return std::to_string(node);
}

std::string besideFile(std::string_view path, std::string_view name) {
  const auto separator = path.rfind('\\');
  if (separator == std::string_view::npos) {
    return std::string(name);
  }
  // The + 1 keeps the backslash, so a file in the root, "\PCBOARD.SYS", still gives a path from
  // the root.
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

std::optional<bool> networkFlagOf(std::string_view line) {
  // An exact match of both characters: "0" without its space is neither flag.
  if (line == "-1") {
    return true;
  }
  if (line == " 0") {
    return false;
  }
  return std::nullopt;
}

std::optional<int> nodeNumberOf(std::string_view line) {
  // Only spaces are trimmed, and leading zeros pass here: " 007 " gives 7, though nodeFromSetting
  // refuses "007".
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

dos::Status readPcboardDatNode(dos::FileSystem& files, std::string_view path,
                               PcboardDatNode& node) {
  // Cleared first, so a file that can't be opened leaves both values none.
  node = PcboardDatNode{};
  // A pipe or a device would hold the read up for as long as nothing writes to it.
  if (dos::FileInfo info; files.fileInfo(path, info).ok() && info.device) {
    return dos::DosError::AccessDenied;
  }
  dos::TextFile file(files);
  if (const dos::Status opened = file.openRead(path); !opened.ok()) {
    return opened;
  }
  String255 line;
  std::optional<bool> network;
  for (std::size_t number = 1; number <= PcboardDatNodeLine; ++number) {
    bool end = false;
    dos::Status status = file.atEnd(end);
    if (status.ok() && end) {
      // A file that ends early is no error; the lines not reached stay none.
      break;
    }
    if (status.ok()) {
      status = file.readLine(line);
    }
    if (!status.ok()) {
      (void)file.close();
      return status;
    }
    // Without a Ctrl-Z, find gives npos and substr keeps the whole line.
    const std::string_view text = line.view().substr(0, line.view().find('\x1a'));
    if (number == PcboardDatNetworkLine) {
      network = networkFlagOf(text);
    } else if (number == PcboardDatNodeLine) {
      node.number = nodeNumberOf(text);
    }
    // Shorter text means a Ctrl-Z was cut off. The check comes after the line is used, so a flag
    // of "-1" right before the Ctrl-Z still counts.
    if (text.size() < line.size()) {
      break;
    }
  }
  node.network = network;
  return file.close();
}

}  // namespace tandem
