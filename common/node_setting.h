#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos/files/file_system.h"

namespace tandem {

// TANDEM_NODE: the node of a board of several that a run is for. ProDoor takes its node from
// PCBOARD.DAT (the network flag on line 90, the number on line 91) and then keeps a caller log,
// work folders and a who-is-online record of that node's own; SEEDCONF and HANDOFF follow it.
inline constexpr std::string_view NodeSettingName = "TANDEM_NODE";
inline constexpr int FirstNode = 1;
inline constexpr int LastNode = 255;

// What the programs say, before anything is touched, when the setting is not a node number.
inline constexpr std::string_view NodeRefusedLine =
    "TANDEM_NODE must be a node number from 1 to 255.";

// The line for standard error that tells the sysop on the host why value, the setting's own, is
// refused: which setting holds which value and what it must hold.
std::string nodeRefusedWhy(std::string_view value);

// The setting as read: a node, no node (a board without a network), or a value refused.
struct NodeSetting {
  bool refused = false;
  std::optional<std::uint8_t> node;
};

// Unset or empty is no node. A node is the number in plain decimal digits, 1 to 255, with no
// sign, space or leading zero: the text the setting holds is then the very text that goes into
// PCBOARD.DAT and after the CALLER name, so that no two spellings can name one node. Anything
// else is refused.
NodeSetting nodeFromSetting(const std::optional<std::string>& setting);

// The node's number in decimal, as ProDoor appends it to its file names.
std::string nodeText(std::uint8_t node);

// What HANDOFF says, before anything is written, when the PCBOARD.DAT beside its PCBOARD.SYS is
// another node's or runs no network.
inline constexpr std::string_view NodeMixedUpLine =
    "TANDEM_NODE must be the node of the PCBOARD.DAT beside PCBOARD.SYS.";

// What the programs say, before anything is touched, when TANDEM_PCBOARD_SYS names no PCBOARD.SYS.
inline constexpr std::string_view PcboardSysRefusedLine =
    "TANDEM_PCBOARD_SYS must name a file on this drive, as \\NODE2\\PCBOARD.SYS does.";

// The line for standard error that tells why value, TANDEM_PCBOARD_SYS's own, is refused.
std::string pcboardSysRefusedWhy(std::string_view value);

// TANDEM_PCBOARD_SYS names a PCBOARD.SYS on the drive: a DOS path of the drive whose last part
// is PCBOARD.SYS (any case), without a control character. ProDoor reads its door file under that
// one name, so a setting that ends in any other name could only make a run write over some other
// file of the board (USERS, an index file, a log).
bool namesAPcboardSys(std::string_view path);

// The DOS path of a file called name in the folder of path: "\NODE2\PCBOARD.SYS" and
// "PCBOARD.DAT" give "\NODE2\PCBOARD.DAT"; a path without a folder gives name alone.
std::string besideFile(std::string_view path, std::string_view name);

// Lines of PCBOARD.DAT, counted from its header as line 1, from which ProDoor takes its node: the
// "running a network" flag and the node number.
inline constexpr std::size_t PcboardDatNetworkLine = 90;
inline constexpr std::size_t PcboardDatNodeLine = 91;

// What a PCBOARD.DAT says about its node's place in a network, as ProDoor reads the file: only CR
// ends a line, and a Ctrl-Z ends the text. Each is none when its line is missing or reads as
// neither: the flag "-1" (running a network) or " 0" (a single node); the number 1 to 255 in
// digits, spaces around it allowed, which ProDoor takes for its node only with the flag on.
struct PcboardDatNode {
  std::optional<bool> network;
  std::optional<int> number;
};

// The flag line and the number line as ProDoor takes them.
std::optional<bool> networkFlagOf(std::string_view line);
std::optional<int> nodeNumberOf(std::string_view line);

// Reads lines 90 and 91 of the PCBOARD.DAT at path.
dos::Status readPcboardDatNode(dos::FileSystem& files, std::string_view path, PcboardDatNode& node);

}  // namespace tandem
