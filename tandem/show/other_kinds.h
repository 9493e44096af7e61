#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/usernet.h"
#include "tandem/board/record_kinds.h"

namespace tandem::tool {

// The files of a board that show reads and that are no files of fixed records: the text files
// that ProDoor reads (PCBOARD.DAT, CNAMES) or writes (a caller log), shown line by line, and the
// who-is-online file, whose header or size tells which of its two layouts it has.
enum class OtherForm : std::uint8_t { Text, Usernet };

struct OtherKind {
  std::string_view name;  // as such a file is named: "PCBOARD.DAT", "CALLER", "USERNET.DAT"
  OtherForm form = OtherForm::Text;
};

// The kind a file's name says, without regard to case; only the last component of a path (after
// a slash or a backslash) counts. A caller log is CALLER, or CALLER and the digits of the node
// that ProDoor puts after it on a board with a network (CALLER3, CALLER12); the who-is-online
// file is USERNET.DAT, or USERNET.XXX as ProDoor 3.4x names it in PCBoard 14.5's layout.
const OtherKind* otherKindForName(std::string_view name);

// The names otherKindForName knows, for messages and the help.
std::string otherKindNames();

// The most of a line that is shown: what a DOS program reads of a line into a string.
inline constexpr std::size_t ShownLineLength = 255;

// One line of a text file, its number from 1, its first ShownLineLength characters and how many
// more it holds.
struct TextLine {
  std::size_t number = 0;
  std::string text;
  std::size_t more = 0;
};

// Cuts a text file into lines as the DOS programs read it, however the blocks fall: only CR ends a
// line, an LF straight after it belongs to the line end, and a Ctrl-Z ends the text. A last line
// without its CR is a line too. Each line is handed on when it is complete, holding no more than
// ShownLineLength characters, so that a file of any size takes the same memory.
class LineWalker {
 public:
  using Take = std::function<void(const TextLine&)>;
  explicit LineWalker(Take take);

  void feed(std::span<const std::uint8_t> bytes);
  void finish();

  [[nodiscard]] std::size_t lines() const { return lines_; }
  // Where the first LF stands when the text holds LF bytes and not one CR: lines saved by a Unix
  // editor, which a DOS program reads as one.
  [[nodiscard]] std::optional<std::size_t> lineFeedsAlone() const {
    return carriageReturns_ ? std::nullopt : firstLineFeed_;
  }
  // Where the Ctrl-Z that ends the text stands, and how many bytes the file holds after it.
  [[nodiscard]] std::optional<std::size_t> end() const { return end_; }
  [[nodiscard]] std::size_t bytesAfterEnd() const { return end_ ? size_ - *end_ - 1 : 0; }

 private:
  void endLine();

  Take take_;
  TextLine line_;
  bool open_ = false;  // a line has begun and not ended
  bool afterCarriageReturn_ = false;
  std::optional<std::size_t> firstLineFeed_;
  bool carriageReturns_ = false;
  std::size_t lines_ = 0;
  std::size_t size_ = 0;
  std::optional<std::size_t> end_;
};

// The layout of a who-is-online file as a line shows it: "PCBoard 14.5's layout (version 145)".
std::string usernetLayoutName(const Usernet& file);
// The fields of one node's entry (from 1): those the file's layout holds.
Fields usernetFields(const Usernet& file, std::size_t node);
// The fields a file of that layout shows as the columns of its one-line rows.
std::vector<std::string_view> usernetColumns(UsernetLayout layout);

}  // namespace tandem::tool
