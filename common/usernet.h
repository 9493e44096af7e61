#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tandem {

// The who-is-online file that ProDoor keeps with the network flag on, one entry per node.
//
// PCBoard 14.5's layout, which ProDoor 3.4x writes as USERNET.XXX: a 6-byte header (the version
// 145, the number of nodes and the record size 104, each a little-endian word), an "attention"
// and an "up" bitmap of one bit per node (node 1 in the low bit of the first byte), then one
// 104-byte record per node: the status, a mail-waiting flag, the paging node (a word), the
// caller's name (26), city (25) and current operation (49), texts padded with NUL.
//
// ProDoor 3.1's layout, USERNET.DAT: 53-byte records at (node - 1) x 53 and no header. Only its
// status byte at the record's start is certain; the name and the city are read from the 26 bytes
// after it and the 26 after those, as a length byte and text or as text padded with NUL or spaces.
inline constexpr std::size_t UsernetHeaderSize = 6;
inline constexpr std::size_t UsernetRecordSize = 104;
inline constexpr std::uint16_t UsernetVersion = 145;
inline constexpr std::size_t UsernetOldRecordSize = 53;

inline constexpr std::size_t UsernetNameWidth = 26;
inline constexpr std::size_t UsernetCityWidth = 25;
inline constexpr std::size_t UsernetOperationWidth = 49;

// The status byte of a node's entry.
inline constexpr char UsernetAvailable = 'A';
inline constexpr char UsernetEnteringMessage = 'E';
inline constexpr char UsernetTransfer = 'T';
inline constexpr char UsernetInDoor = 'D';
inline constexpr char UsernetNoCaller = ' ';
inline constexpr char UsernetDown = '\0';

enum class UsernetLayout : std::uint8_t { Pcboard145, Prodoor31 };

struct UsernetNode {
  char Status = UsernetNoCaller;
  bool MailWaiting = false;
  std::uint16_t Pager = 0;
  std::string Name;  // as stored, without its padding
  std::string City;
  std::string Operation;  // empty in the 3.1 layout
};

struct Usernet {
  UsernetLayout layout = UsernetLayout::Pcboard145;
  std::uint16_t Version = UsernetVersion;
  std::vector<bool> Attention;  // one per node, 14.5 layout only
  std::vector<bool> Up;
  std::vector<UsernetNode> Nodes;  // node 1 first
};

// Whether a node's status shows somebody on it: anything but "no caller" and "down", so that a
// status this code does not know counts as a caller.
bool usernetShowsCaller(char status);

// The status as a word: "available", "in a door", "no caller", ...
std::string usernetStatusName(char status);

// The bytes of one bitmap, and where the 14.5 layout keeps each part for a file of nodes.
std::size_t usernetBitmapSize(std::size_t nodes);
std::size_t usernetSize(std::size_t nodes);
// The largest file either layout can be: 65535 nodes of 14.5's records and their bitmaps. A
// bigger file is no who-is-online file, and need not be read to be told so.
std::size_t largestUsernet();
// Where node (from 1) has its record in a file of that layout and size.
std::size_t usernetRecordOffset(UsernetLayout layout, std::size_t nodes, std::size_t node);
// The record size of a layout.
std::size_t usernetRecordSizeOf(UsernetLayout layout);

// The nodes a new file holds so that no ProDoor of the board finds it too small and rewrites it:
// the highest node rounded up to a multiple of 10, as ProDoor itself sizes the file.
std::size_t usernetNodesFor(int highestNode);

// The number of nodes when the bytes begin with a 14.5 header: one that names 104-byte records
// and at least one node.
std::optional<std::size_t> usernetHeaderNodes(std::span<const std::uint8_t> bytes);

// Decodes either layout, or says why the bytes are neither: a 14.5 header and no fewer bytes
// than its nodes need, else whole 53-byte records. A 14.5 header over too few bytes is a file cut
// short, never read as 53-byte records.
std::optional<Usernet> decodeUsernet(std::span<const std::uint8_t> bytes, std::string* why);

// One node's record in a layout, every byte set: texts cut at their width, padded with NUL.
std::vector<std::uint8_t> encodeUsernetNode(UsernetLayout layout, const UsernetNode& node);

// A whole file in the 14.5 layout.
std::vector<std::uint8_t> encodeUsernet(const Usernet& file);

// A file of the 14.5 layout made over for more nodes, the header's version kept: every bit of the
// two bitmaps and every record of the nodes it held, byte for byte, where the new size puts them,
// and zeros for the nodes it lacked. bytes must begin with a 14.5 header; records beyond its end
// are zeros, and of one it cuts in two the bytes it holds are kept.
std::vector<std::uint8_t> resizedUsernet(std::span<const std::uint8_t> bytes, std::size_t nodes);

}  // namespace tandem
