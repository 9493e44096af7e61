#include "tandem/check/list_source_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "common/dos/files/text_file.h"
#include "common/list_records.h"
#include "common/sysop_lists.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

// The records of a list a block at a time, as the check reads every list: without asking for
// write access, and without holding more than a block of a list of any size.
class ListRecords {
 public:
  ListRecords(dos::FileSystem& files, std::size_t recordSize)
      : files_(files), recordSize_(recordSize), block_(recordSize * 2048) {}
  ListRecords(const ListRecords&) = delete;
  ListRecords& operator=(const ListRecords&) = delete;
  ~ListRecords() {
    if (open_) {
      (void)files_.close(handle_);
    }
  }

  dos::Status open(std::string_view path) {
    const dos::Status opened = files_.open(path, dos::OpenMode::Read, handle_);
    open_ = opened.ok();
    return opened;
  }

  // The next whole record; got is false at the end of the list.
  dos::Status next(std::span<const std::uint8_t>& record, bool& got) {
    got = false;
    if (next_ + recordSize_ > used_) {
      if (last_) {
        return {};
      }
      std::size_t read = 0;
      if (const dos::Status status = files_.read(handle_, block_, read); !status.ok()) {
        return status;
      }
      // Every block but the last is a whole number of records.
      last_ = read < block_.size();
      used_ = read;
      next_ = 0;
      if (recordSize_ > used_) {
        return {};
      }
    }
    record = std::span<const std::uint8_t>(block_.data() + next_, recordSize_);
    next_ += recordSize_;
    got = true;
    return {};
  }

 private:
  dos::FileSystem& files_;
  std::size_t recordSize_;
  std::vector<std::uint8_t> block_;
  dos::Handle handle_ = -1;
  bool open_ = false;
  std::size_t used_ = 0;
  std::size_t next_ = 0;
  bool last_ = false;
};

// What the lines of a source hold that its builder cannot take as the sysop meant them.
class LineNotes {
 public:
  // A line of the source, its number and the room its field has for it.
  void look(const MeasuredLine& line, std::size_t number, std::size_t room,
            std::string_view field) {
    // A line that holds an LF is the run of several lines saved with LF alone: its length is
    // theirs together, and the line end is what to mend.
    if (line.view().find('\n') != std::string_view::npos) {
      if (!lineFeedAt_) {
        lineFeedAt_ = number;
      }
      return;
    }
    if (line.length <= room) {
      return;
    }
    if (long_) {
      ++moreLong_;
      return;
    }
    long_ = Long{number, line.length, room, std::string(field)};
  }

  // A source whose first LF stood past what was read of its line: all its lines end so.
  void lineFeedsAlone() {
    if (!lineFeedAt_) {
      lineFeedAt_ = 1;
    }
  }

  [[nodiscard]] bool lineFeedSeen() const { return lineFeedAt_.has_value(); }

  // name is the source's name on the host, for the command that mends it in its folder.
  void report(const ListAndSource& pair, std::string_view name, std::vector<Finding>& found) const {
    const std::string file = shown(pair.source);
    const std::string builder = pair.areas ? "AREAGEN" : "NEWSGEN";
    if (lineFeedAt_) {
      found.push_back(findingAt(file, "list-source-lf", " line " + std::to_string(*lineFeedAt_),
                                "ends with LF alone, where DOS needs CR LF: " + builder +
                                    " reads it and the lines after it as one line; mend the line "
                                    "ends (" +
                                    lineEndMendCommand(name) + " in that folder) and " +
                                    pair.rebuild));
    }
    if (long_) {
      const std::string length = long_->length > LongestListLine
                                     ? "more than " + std::to_string(LongestListLine)
                                     : std::to_string(long_->length);
      const std::string more = moreLong_ == 0
                                   ? std::string()
                                   : " (" + std::to_string(moreLong_) +
                                         (moreLong_ == 1 ? " more line is" : " more lines are") +
                                         " too long)";
      const std::string what = pair.areas
                                   ? "AREAGEN keeps the first " + std::to_string(long_->room)
                                   : "NEWSGEN leaves BLT.LST as it was while a line is too long";
      found.push_back(findingAt(file, "list-source-long", " line " + std::to_string(long_->number),
                                length + " characters, where " + long_->field + " has room for " +
                                    std::to_string(long_->room) + ": " + what + more +
                                    "; shorten it and " + pair.rebuild));
    }
  }

 private:
  struct Long {
    std::size_t number;
    std::size_t length;
    std::size_t room;
    std::string field;
  };
  std::optional<std::size_t> lineFeedAt_;
  std::optional<Long> long_;
  std::size_t moreLong_ = 0;
};

// The list's entries held against those the source gives, one at a time.
class EntryComparison {
 public:
  EntryComparison(dos::FileSystem& files, const ListAndSource& pair)
      : records_(files, pair.areas ? DirLstRecordSize : BltLstEntryWidth),
        comparing_(pair.compareEntries && records_.open(pair.list).ok()) {}

  // The next entry the source gives, made of its lines from firstLine to lastLine.
  void expect(std::span<const std::uint8_t> entry, std::size_t firstLine, std::size_t lastLine) {
    if (!comparing_) {
      return;
    }
    ++expected_;
    std::span<const std::uint8_t> record;
    bool got = false;
    if (!records_.next(record, got).ok()) {
      comparing_ = false;
      return;
    }
    if (!got) {
      return;
    }
    ++held_;
    if (!differing_ && !std::equal(entry.begin(), entry.end(), record.begin())) {
      differing_ = Differing{held_, firstLine, lastLine};
    }
  }

  void report(const ListAndSource& pair, std::vector<Finding>& found, bool& differs) {
    if (!comparing_) {
      return;
    }
    // What the list holds past the entries the source gives; nothing when it ended before them.
    std::span<const std::uint8_t> record;
    for (bool got = true; got;) {
      if (!records_.next(record, got).ok()) {
        return;
      }
      held_ += got ? 1 : 0;
    }
    const std::string unit = pair.areas ? "record" : "entry";
    const std::string source(pair.source.substr(pair.source.rfind('\\') + 1));
    const std::string file = shown(pair.list);
    if (differing_) {
      const std::string lines = differing_->firstLine == differing_->lastLine
                                    ? "line " + std::to_string(differing_->firstLine)
                                    : "lines " + std::to_string(differing_->firstLine) + " to " +
                                          std::to_string(differing_->lastLine);
      found.push_back(findingAt(
          file, "list-differs", " " + unit + " " + std::to_string(differing_->number),
          "differs from what " + source + " beside it gives (its " + lines + "): " + pair.rebuild));
      differs = true;
    } else if (held_ != expected_) {
      const auto count = [&](std::size_t n) {
        return std::to_string(n) + " " + (n == 1 ? unit : pair.areas ? "records" : "entries");
      };
      found.push_back(findingAt(file, "list-differs", "",
                                "holds " + count(held_) + ", where " + source +
                                    " beside it gives " + count(expected_) + ": " + pair.rebuild));
      differs = true;
    }
  }

 private:
  struct Differing {
    std::size_t number;
    std::size_t firstLine;
    std::size_t lastLine;
  };
  ListRecords records_;
  bool comparing_;
  std::size_t expected_ = 0;
  std::size_t held_ = 0;
  std::optional<Differing> differing_;
};

constexpr std::array<std::string_view, 3> AreaFields = {
    "an area's first line (its file list)",
    "an area's second line (its download folder)",
    "an area's third line (its name)",
};

// How a source ended as its builder read it: at its END line or not, and whether the builder
// takes it for a damaged one, whose old list it leaves as it was.
struct SourceEnd {
  bool endLineSeen = false;
  bool damaged = false;
};

// DIRLST.BBS as AREAGEN reads it, each line measured.
dos::Status readAreas(dos::TextFile& source, LineNotes& notes, EntryComparison& entries,
                      SourceEnd& ended) {
  DirListReader reader(source);
  std::array<MeasuredLine, 3> lines;
  for (;;) {
    bool got = false;
    if (const dos::Status status = reader.next(lines[0], lines[1], lines[2], got); !status.ok()) {
      return status;
    }
    if (!got) {
      ended.endLineSeen = reader.endLineSeen();
      ended.damaged = !ended.endLineSeen;
      return {};
    }
    const std::size_t first = reader.lineNumber() - 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      notes.look(lines[i], first + i, DirListLineWidths[i], AreaFields[i]);
    }
    DirLstRecord record;
    record.FirstLine = lines[0].view();
    record.SecondLine = lines[1].view();
    record.ThirdLine = lines[2].view();
    entries.expect(encodeDirLstRecord(record), first, first + 2);
  }
}

// BLTLST.BBS as NEWSGEN reads it: the entries up to the first line too long, none after it.
dos::Status readBulletins(dos::TextFile& source, LineNotes& notes, EntryComparison& entries,
                          SourceEnd& ended) {
  BltListReader reader(source);
  MeasuredLine line;
  bool tooLong = false;
  for (;;) {
    bool got = false;
    if (const dos::Status status = reader.next(line, got); !status.ok()) {
      return status;
    }
    if (!got) {
      ended.endLineSeen = reader.endLineSeen();
      ended.damaged = tooLong || !ended.endLineSeen;
      return {};
    }
    notes.look(line, reader.lineNumber(), BltLstEntryWidth, "a bulletin line");
    tooLong = tooLong || line.length > BltLstEntryWidth;
    if (!tooLong) {
      const BltLstEntry entry = bltLstEntry(line.view());
      entries.expect(std::span(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size()),
                     reader.lineNumber(), reader.lineNumber());
    }
  }
}

}  // namespace

SourceFindings checkListSource(dos::FileSystem& files, const ListAndSource& pair) {
  SourceFindings result;
  const std::string file = shown(pair.source);
  // A pipe or a device would hold the read up for as long as nothing writes to it.
  if (dos::FileInfo info; files.fileInfo(pair.source, info).ok() && info.device) {
    result.findings.push_back(findingAt(file, "list-source-unreadable", "",
                                        "is no file, where the list's builder reads it"));
    return result;
  }
  dos::TextFile source(files);
  dos::Status status = source.openRead(pair.source);
  LineNotes notes;
  EntryComparison entries(files, pair);
  SourceEnd ended;
  if (status.ok()) {
    status = pair.areas ? readAreas(source, notes, entries, ended)
                        : readBulletins(source, notes, entries, ended);
    if (source.sawLineFeed() && !source.sawCarriageReturn()) {
      notes.lineFeedsAlone();
    }
    (void)source.close();
  }
  if (!status.ok()) {
    result.findings.push_back(
        findingAt(file, "list-source-unreadable", "", "cannot be read (" + describe(status) + ")"));
    return result;
  }
  std::string hostPath;
  const std::string name = files.hostPathOf(pair.source, hostPath).ok()
                               ? hostPath.substr(hostPath.rfind('/') + 1)
                               : pair.source.substr(pair.source.rfind('\\') + 1);
  notes.report(pair, name, result.findings);
  if (!ended.damaged) {
    entries.report(pair, result.findings, result.differs);
    return result;
  }
  // The builder keeps the old list of a damaged source, so the list is not held against it: what
  // is wrong with the source says more.
  result.differs = true;
  if (!ended.endLineSeen && !notes.lineFeedSeen()) {
    const std::string builder = pair.areas ? "AREAGEN" : "NEWSGEN";
    const std::string list(pair.list.substr(pair.list.rfind('\\') + 1));
    result.findings.push_back(findingAt(
        file, "list-source-no-end", "",
        "has no END line, so " + builder + " takes the list for one cut short and leaves " + list +
            " as it was: end the list with a line END and " + pair.rebuild));
  }
  return result;
}

}  // namespace tandem::tool
