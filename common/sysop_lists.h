#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/text_file.h"
#include "common/shell_quote.h"
#include "common/short_string.h"

namespace tandem {

// The text lists the sysop keeps, DIRLST.BBS and BLTLST.BBS, read as the list builders read
// them: line by line through the run-time's text file, where only CR ends a line, up to a line
// that is exactly END or the end of the file. AREAGEN and NEWSGEN build their lists through these
// readers and tandem check reads the same lists through them, so what the check expects of a
// list is what the builder writes.

inline constexpr std::string_view DirListBbsName = "DIRLST.BBS";
inline constexpr std::string_view BltListBbsName = "BLTLST.BBS";

// The fields of an area's three lines in DIR.LST: a longer line is cut to its field.
inline constexpr std::array<std::size_t, 3> DirListLineWidths = {30, 30, 35};

// The most characters of a line that NEWSGEN reads; the rest of a longer line is skipped.
inline constexpr std::size_t LongestListLine = 255;

// A list ends at a line that is exactly END: upper case, nothing before or after it.
[[nodiscard]] inline bool isEndLine(std::string_view line) {
  return line == "END";
}

// The command that ends every line of the text file at hostPath with CR LF, as DOS needs, with
// what every Linux host has: GNU sed. A line that ends with CR LF already is left as it is.
// unix2dos would do it too, but few hosts have it.
[[nodiscard]] inline std::string lineEndMendCommand(std::string_view hostPath) {
  return "sed -i 's/\\r*$/\\r/' " + shellQuoted(hostPath);
}

// A line of a list that held an LF, as far as it was read: its number, its text and how many
// characters of it were read at most.
struct LineFeedLine {
  std::size_t number = 0;
  std::string text;
  std::size_t room = 0;
};

// A line read far enough to tell how long it is: a length of 256 stands for more than the 255
// characters any builder reads of it.
struct MeasuredLine {
  std::array<char, LongestListLine + 1> chars{};
  std::size_t length = 0;
  [[nodiscard]] std::string_view view() const { return {chars.data(), length}; }
};

// What the two readers share: the lines, counted as the builders count them.
class ListLines {
 public:
  explicit ListLines(dos::TextFile& list) : list_(list) {}

  // The number of the line read last, from 1.
  [[nodiscard]] std::size_t lineNumber() const { return lines_; }
  // The list ended at its END line rather than at the end of the file.
  [[nodiscard]] bool endLineSeen() const { return endLineSeen_; }

  // The lines read into short strings, as the builders read them, that held an LF, in the part
  // read or the part skipped: on DOS a line ends with CR LF, so each is some lines of the list
  // that an editor on Linux saved with LF alone, which the builder reads as one. The first few
  // are kept, and all are counted.
  static constexpr std::size_t LineFeedLinesKept = 10;
  [[nodiscard]] const std::vector<LineFeedLine>& lineFeedLines() const { return lineFeedLines_; }
  [[nodiscard]] std::size_t lineFeedLineCount() const { return lineFeedLineCount_; }

 protected:
  // Every read past the end of a file gives an empty line, so a list without its END line would
  // never end: the end of the file ends it instead.
  dos::Status atEnd(bool& end) { return list_.atEnd(end); }
  template <std::size_t N>
  dos::Status read(ShortString<N>& line) {
    ++lines_;
    const dos::Status status = list_.readLine(line);
    if (list_.lineHeldLineFeed()) [[unlikely]] {
      noteLineFeed(line.view(), N);
    }
    return status;
  }
  // The check measures its lines and tells of an LF in them itself.
  dos::Status read(MeasuredLine& line) {
    ++lines_;
    return list_.readLine(std::span<char>(line.chars), line.length);
  }
  void sawEndLine() { endLineSeen_ = true; }

 private:
  void noteLineFeed(std::string_view text, std::size_t room) {
    if (lineFeedLines_.size() < LineFeedLinesKept) {
      lineFeedLines_.push_back({lines_, std::string(text), room});
    }
    ++lineFeedLineCount_;
  }

  dos::TextFile& list_;
  std::size_t lines_ = 0;
  bool endLineSeen_ = false;
  std::vector<LineFeedLine> lineFeedLines_;
  std::size_t lineFeedLineCount_ = 0;
};

// DIRLST.BBS entry by entry, as AREAGEN reads it: three lines an area, the first of which may be
// the END line. Each line is read into its string as far as the string holds it; AREAGEN reads
// them into their fields.
class DirListReader : public ListLines {
 public:
  using ListLines::ListLines;

  // The next entry's lines; got is false once the list has ended, at its END line or at the end
  // of the file.
  template <typename First, typename Second, typename Third>
  dos::Status next(First& first, Second& second, Third& third, bool& got) {
    got = false;
    bool end = false;
    if (const dos::Status status = atEnd(end); !status.ok() || end) {
      return status;
    }
    if (const dos::Status status = read(first); !status.ok()) {
      return status;
    }
    if (isEndLine(first.view())) {
      sawEndLine();
      return {};
    }
    // An entry cut short by the end of the file gets empty lines for its missing ones.
    if (const dos::Status status = read(second); !status.ok()) {
      return status;
    }
    if (const dos::Status status = read(third); !status.ok()) {
      return status;
    }
    got = true;
    return {};
  }
};

// BLTLST.BBS line by line, as NEWSGEN reads it. NEWSGEN writes the lines up to the first one
// longer than a BLT.LST entry and none after it.
class BltListReader : public ListLines {
 public:
  using ListLines::ListLines;

  // The next bulletin line; got is false once the list has ended, at its END line or at the end
  // of the file.
  template <typename Line>
  dos::Status next(Line& line, bool& got) {
    got = false;
    bool end = false;
    if (const dos::Status status = atEnd(end); !status.ok() || end) {
      return status;
    }
    if (const dos::Status status = read(line); !status.ok()) {
      return status;
    }
    if (isEndLine(line.view())) {
      sawEndLine();
      return {};
    }
    got = true;
    return {};
  }
};

}  // namespace tandem
