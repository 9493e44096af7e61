/*
 * Reads, writes and resizes who-is-online files in memory. The size and offset functions hold the
 * layout arithmetic, and the decoder, the encoder and the resizer all place records through
 * usernetRecordOffset, so a layout change belongs there first. Decoding tries the 14.5 header
 * before the headerless 3.1 layout. Nodes count from 1 in offsets but from 0 in bitmaps and
 * vectors, so loops pass n + 1 for a record and n for a bit.
 */
#include "common/usernet.h"

#include <algorithm>

#include "common/fields.h"

namespace tandem {

namespace {

// Status at byte 0, name at 1 to 26, city at 27 to 52: together the 53 bytes of an old record.
constexpr std::size_t OldNameOffset = 1;
constexpr std::size_t OldCityOffset = 27;
constexpr std::size_t OldTextWidth = 26;

// A C text: up to its first NUL, trailing spaces dropped.
std::string paddedText(std::span<const std::uint8_t> field) {
  // The NUL is looked for before spaces are dropped, so "BOB", two spaces, a NUL and leftovers
  // read as "BOB". A field without a NUL is taken whole.
  std::string text(field.begin(), std::find(field.begin(), field.end(), std::uint8_t{0}));
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text;
}

// A text of the 3.1 layout: a length byte (which is below any character a name holds) and its
// characters, or characters padded as a C text is.
std::string oldText(std::span<const std::uint8_t> field) {
  // A first byte of 0 is a length of zero and gives an empty text. The length is held to the bytes
  // that follow it: 31 in a 26-byte field reads 25 characters.
  if (field[0] < 0x20) {
    const std::size_t length = std::min<std::size_t>(field[0], field.size() - 1);
    return paddedText(field.subspan(1, length));
  }
  return paddedText(field);
}

// Clearing the field first leaves no old bytes behind a shorter text. A text that fills the field
// has no NUL after it, which paddedText accepts.
void putText(std::span<std::uint8_t> field, std::string_view text) {
  std::fill(field.begin(), field.end(), std::uint8_t{0});
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

UsernetNode decodeNode(std::span<const std::uint8_t, UsernetRecordSize> record) {
  const FieldReader<UsernetRecordSize> f(record);
  UsernetNode node;
  node.Status = static_cast<char>(f.u8<0>());
  node.MailWaiting = f.u8<1>() != 0;
  node.Pager = f.u16le<2>();
  node.Name = paddedText(record.subspan(4, UsernetNameWidth));
  node.City = paddedText(record.subspan(30, UsernetCityWidth));
  node.Operation = paddedText(record.subspan(55, UsernetOperationWidth));
  return node;
}

// index is from 0 and must lie inside the bitmap. Node 10 is index 9: byte 1, bit 1.
bool bit(std::span<const std::uint8_t> bitmap, std::size_t index) {
  return ((bitmap[index / 8] >> (index % 8)) & 1) != 0;
}

}  // namespace

bool usernetShowsCaller(char status) {
  return status != UsernetNoCaller && status != UsernetDown;
}

std::string usernetStatusName(char status) {
  switch (status) {
    case UsernetAvailable:
      return "available";
    case UsernetEnteringMessage:
      return "entering a message";
    case UsernetTransfer:
      return "in a transfer";
    case UsernetInDoor:
      return "in a door";
    case UsernetNoCaller:
      return "no caller";
    case UsernetDown:
      return "down";
    default:
      break;
  }
  // char may be signed, so the conversion keeps a byte such as 200 from being printed as a
  // negative number. Printable bytes are shown as the character itself.
  const auto byte = static_cast<unsigned char>(status);
  if (byte > 0x20 && byte < 0x7F) {
    return std::string("status ") + status;
  }
  return "status byte " + std::to_string(byte);
}

std::size_t usernetBitmapSize(std::size_t nodes) {
  // Rounds up to whole bytes: 8 nodes take 1 byte, 9 take 2.
  return (nodes + 7) / 8;
}

std::size_t usernetSize(std::size_t nodes) {
  // For 10 nodes: 6 + 2 * 2 + 10 * 104 = 1050 bytes.
  return UsernetHeaderSize + 2 * usernetBitmapSize(nodes) + nodes * UsernetRecordSize;
}

std::size_t largestUsernet() {
  // The header keeps the node count in a 16-bit word, so it can name no more than this.
  return usernetSize(0xFFFF);
}

std::size_t usernetRecordSizeOf(UsernetLayout layout) {
  return layout == UsernetLayout::Pcboard145 ? UsernetRecordSize : UsernetOldRecordSize;
}

// node must be at least 1, since the unsigned subtraction would wrap at 0. In the 14.5 layout the
// records follow the bitmaps, so the offset depends on the node count too: node 3 of 10 is at 6 +
// 4 + 208 = 218. The 3.1 layout ignores nodes.
std::size_t usernetRecordOffset(UsernetLayout layout, std::size_t nodes, std::size_t node) {
  if (layout == UsernetLayout::Prodoor31) {
    return (node - 1) * UsernetOldRecordSize;
  }
  return UsernetHeaderSize + 2 * usernetBitmapSize(nodes) + (node - 1) * UsernetRecordSize;
}

std::size_t usernetNodesFor(int highestNode) {
  // Zero and negative numbers count as node 1, so the smallest result is 10.
  const auto highest = static_cast<std::size_t>(std::max(highestNode, 1));
  // The division drops the remainder before the multiplication: 10 gives 10, 11 gives 20.
  return (highest + 9) / 10 * 10;
}

// Looks at the header alone: whether the named records are present is for the caller to test, and
// the version word is not compared.
std::optional<std::size_t> usernetHeaderNodes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < UsernetHeaderSize) {
    return std::nullopt;
  }
  const FieldReader<UsernetHeaderSize> header(bytes.first<UsernetHeaderSize>());
  const std::size_t nodes = header.u16le<2>();
  if (header.u16le<4>() != UsernetRecordSize || nodes == 0) {
    return std::nullopt;
  }
  return nodes;
}

std::optional<Usernet> decodeUsernet(std::span<const std::uint8_t> bytes, std::string* why) {
  // Each refusal goes through here, so a caller that wants no reason can pass a null why.
  auto refuse = [&](std::string reason) -> std::optional<Usernet> {
    if (why != nullptr) {
      *why = std::move(reason);
    }
    return std::nullopt;
  };
  Usernet file;
  if (const std::optional<std::size_t> headerNodes = usernetHeaderNodes(bytes)) {
    const std::size_t nodes = *headerNodes;
    // Bytes beyond the needed size are accepted and not looked at.
    if (bytes.size() < usernetSize(nodes)) {
      return refuse("a PCBoard 14.5 file cut short: its header names " + std::to_string(nodes) +
                    (nodes == 1 ? " node of " : " nodes of ") + std::to_string(UsernetRecordSize) +
                    "-byte records, " + std::to_string(usernetSize(nodes)) +
                    " bytes in all, but it holds " + std::to_string(bytes.size()) + " bytes");
    }
    const FieldReader<UsernetHeaderSize> header(bytes.first<UsernetHeaderSize>());
    file.layout = UsernetLayout::Pcboard145;
    file.Version = header.u16le<0>();
    const auto attention = bytes.subspan(UsernetHeaderSize, usernetBitmapSize(nodes));
    const auto up =
        bytes.subspan(UsernetHeaderSize + usernetBitmapSize(nodes), usernetBitmapSize(nodes));
    for (std::size_t n = 0; n < nodes; ++n) {
      file.Attention.push_back(bit(attention, n));
      file.Up.push_back(bit(up, n));
      const std::size_t at = usernetRecordOffset(UsernetLayout::Pcboard145, nodes, n + 1);
      file.Nodes.push_back(decodeNode(bytes.subspan(at).first<UsernetRecordSize>()));
    }
    return file;
  }
  // Zero is a multiple of 53, so an empty file needs its own test or it would decode as a file
  // without nodes.
  if (bytes.empty() || bytes.size() % UsernetOldRecordSize != 0) {
    return refuse("neither PCBoard 14.5's layout (a header of " +
                  std::to_string(UsernetHeaderSize) + " bytes naming " +
                  std::to_string(UsernetRecordSize) +
                  "-byte records, and the records it names) nor ProDoor 3.1's (whole " +
                  std::to_string(UsernetOldRecordSize) +
                  "-byte records): " + std::to_string(bytes.size()) + " bytes");
  }
  // The old layout has no bitmaps, so Attention and Up stay empty; the mail flag, pager and
  // operation keep their defaults.
  file.layout = UsernetLayout::Prodoor31;
  file.Version = 0;
  for (std::size_t at = 0; at < bytes.size(); at += UsernetOldRecordSize) {
    const auto record = bytes.subspan(at, UsernetOldRecordSize);
    UsernetNode node;
    node.Status = static_cast<char>(record[0]);
    node.Name = oldText(record.subspan(OldNameOffset, OldTextWidth));
    node.City = oldText(record.subspan(OldCityOffset, OldTextWidth));
    file.Nodes.push_back(std::move(node));
  }
  return file;
}

std::vector<std::uint8_t> encodeUsernetNode(UsernetLayout layout, const UsernetNode& node) {
  if (layout == UsernetLayout::Prodoor31) {
    std::vector<std::uint8_t> record(UsernetOldRecordSize, 0);
    record[0] = static_cast<std::uint8_t>(node.Status);
    // Texts go out padded with NUL and without a length byte. oldText tells the forms apart by the
    // first byte, so a name starting with a printable character reads back as text.
    putText(std::span(record).subspan(OldNameOffset, OldTextWidth), node.Name);
    putText(std::span(record).subspan(OldCityOffset, OldTextWidth), node.City);
    return record;
  }
  std::vector<std::uint8_t> record(UsernetRecordSize, 0);
  FieldWriter<UsernetRecordSize> f{std::span(record).first<UsernetRecordSize>()};
  f.u8<0>(static_cast<std::uint8_t>(node.Status));
  f.u8<1>(node.MailWaiting ? 1 : 0);
  f.u16le<2>(node.Pager);
  putText(std::span(record).subspan(4, UsernetNameWidth), node.Name);
  putText(std::span(record).subspan(30, UsernetCityWidth), node.City);
  putText(std::span(record).subspan(55, UsernetOperationWidth), node.Operation);
  return record;
}

// Writes the 14.5 layout whatever file.layout says. The number of nodes must fit the header's
// 16-bit count.
std::vector<std::uint8_t> encodeUsernet(const Usernet& file) {
  const std::size_t nodes = file.Nodes.size();
  std::vector<std::uint8_t> bytes(usernetSize(nodes), 0);
  FieldWriter<UsernetHeaderSize> header{std::span(bytes).first<UsernetHeaderSize>()};
  header.u16le<0>(file.Version);
  header.u16le<2>(static_cast<std::uint16_t>(nodes));
  header.u16le<4>(static_cast<std::uint16_t>(UsernetRecordSize));
  const std::size_t bitmap = usernetBitmapSize(nodes);
  for (std::size_t n = 0; n < nodes; ++n) {
    const auto mark = [&](const std::vector<bool>& bits, std::size_t start) {
      // Bitmaps shorter than the node list are allowed, as after decoding a 3.1 file: a missing
      // bit counts as clear.
      if (n < bits.size() && bits[n]) {
        // Eight nodes share a byte, so the bit is added to those already set; the buffer starts as
        // zeros.
        bytes[start + n / 8] |= static_cast<std::uint8_t>(1U << (n % 8));
      }
    };
    mark(file.Attention, UsernetHeaderSize);
    mark(file.Up, UsernetHeaderSize + bitmap);
    const auto record = encodeUsernetNode(UsernetLayout::Pcboard145, file.Nodes[n]);
    std::copy(record.begin(), record.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(
                                  usernetRecordOffset(UsernetLayout::Pcboard145, nodes, n + 1)));
  }
  return bytes;
}

std::vector<std::uint8_t> resizedUsernet(std::span<const std::uint8_t> bytes, std::size_t nodes) {
  const std::size_t had = usernetHeaderNodes(bytes).value_or(0);
  std::vector<std::uint8_t> resized(usernetSize(nodes), 0);
  // Copies version and record size along with the old count, which is then overwritten. This needs
  // at least 6 bytes of input.
  std::copy_n(bytes.begin(), UsernetHeaderSize, resized.begin());
  FieldWriter<UsernetHeaderSize> header{std::span(resized).first<UsernetHeaderSize>()};
  header.u16le<2>(static_cast<std::uint16_t>(nodes));
  // Whatever of the old file the new one holds: the byte at the old offset, when it is there.
  const auto copy = [&](std::size_t from, std::size_t to, std::size_t count) {
    for (std::size_t i = 0; i < count && from + i < bytes.size(); ++i) {
      resized[to + i] = bytes[from + i];
    }
  };
  // With a smaller count the nodes past the new end are dropped.
  const std::size_t kept = std::min(had, nodes);
  for (std::size_t n = 0; n < kept; ++n) {
    // Map 0 is attention, map 1 is up. Growing from 8 to 10 nodes widens each bitmap from 1 byte
    // to 2, so the up bitmap moves from byte 7 to byte 8. Going bit by bit also leaves behind
    // stray bits past the old node count.
    for (const std::size_t map : {std::size_t{0}, std::size_t{1}}) {
      const std::size_t from = UsernetHeaderSize + map * usernetBitmapSize(had) + n / 8;
      const std::size_t to = UsernetHeaderSize + map * usernetBitmapSize(nodes) + n / 8;
      if (from < bytes.size() && ((bytes[from] >> (n % 8)) & 1) != 0) {
        resized[to] |= static_cast<std::uint8_t>(1U << (n % 8));
      }
    }
    // The records move with the bitmaps: from 8 to 10 nodes, node 1 goes from byte 8 to byte 10.
    copy(usernetRecordOffset(UsernetLayout::Pcboard145, had, n + 1),
         usernetRecordOffset(UsernetLayout::Pcboard145, nodes, n + 1), UsernetRecordSize);
  }
  return resized;
}

}  // namespace tandem
