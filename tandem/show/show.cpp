#include "tandem/show/show.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

#include "common/dos/files/host_file_system.h"
#include "common/dos/screen/cp437.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/exit_codes.h"
#include "tandem/show/other_kinds.h"

namespace tandem::tool {

namespace {

std::string number(double value) {
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  return error == std::errc() ? std::string(digits, end) : std::string("?");
}

// A USERS total with what it counts and how it is stored: "5 KB (IEEE)", "1048576 bytes (MBF)".
std::string total(const nlohmann::ordered_json& value) {
  const std::string encoding = value.value("encoding", "");
  if (encoding == "zero") {
    return "0";
  }
  if (encoding == "unknown" || !value.contains("value") || !value["value"].is_number()) {
    return "? " + value.value("bytes", std::string());
  }
  return number(value["value"].get<double>()) + " " + value.value("unit", "") + " (" + encoding +
         ")";
}

// A value as the table shows it: texts in quotes, so that padding and empty fields show.
std::string cell(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
      return "(missing)";
    case nlohmann::ordered_json::value_t::string:
      return "\"" + value.get<std::string>() + "\"";
    case nlohmann::ordered_json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::ordered_json::value_t::number_float:
      return number(value.get<double>());
    case nlohmann::ordered_json::value_t::object:
      return total(value);
    case nlohmann::ordered_json::value_t::array: {
      std::string list;
      for (const auto& item : value) {
        list += list.empty() ? "" : " ";
        list += cell(item);
      }
      return list;
    }
    default:
      return value.dump();
  }
}

// Columns are counted in characters: every glyph of code page 437 takes one place.
std::size_t widthOf(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, widthOf(text)), ' ');
}

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// What the console is given in pieces of a useful size rather than a write per record. Whatever
// is kept goes out before a message on the other stream, so that the two keep their order, and
// at the end. A failed write ends the run, so it is never left to a destructor.
class Printer {
 public:
  explicit Printer(dos::Console& out) : out_(out) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void write(std::string_view text) {
    kept_ += text;
    if (kept_.size() >= 65536) {
      flush();
    }
  }
  void flush() {
    if (!kept_.empty()) {
      std::string text;
      text.swap(kept_);
      out_.write(text);
    }
  }

 private:
  dos::Console& out_;
  std::string kept_;
};

// A file as show reads it: once for its outline, then again to print it. A pipe cannot go back
// to its start, so what comes through one is kept from the first reading.
class ShownFile {
 public:
  using Block = std::function<void(std::span<const std::uint8_t>)>;

  // A file of the drive is read as the drive reads its files: plain files only.
  dos::Status open(const std::string& path, bool driveFile) {
    path_ = path;
    driveFile_ = driveFile;
    reader_.emplace();
    if (const dos::Status opened = reader_->open(path, driveFile_); !opened.ok()) {
      return opened;
    }
    pipe_ = !reader_->rewind().ok();
    return {};
  }
  // The first size bytes from the start of the file, or all of them.
  dos::Status read(const Block& take, std::size_t size = SIZE_MAX) {
    if (pipe_ && readOnce_) {
      take(std::span<const std::uint8_t>(held_).first(std::min(held_.size(), size)));
      return {};
    }
    if (!reader_) {
      reader_.emplace();
      if (const dos::Status opened = reader_->open(path_, driveFile_); !opened.ok()) {
        return opened;
      }
    } else if (!pipe_) {
      if (const dos::Status back = reader_->rewind(); !back.ok()) {
        return back;
      }
    }
    std::vector<std::uint8_t> block(65536);
    for (std::size_t left = size; left > 0;) {
      std::size_t got = 0;
      const std::size_t wanted = std::min(left, block.size());
      if (const dos::Status read = reader_->read(std::span(block).first(wanted), got); !read.ok()) {
        return read;
      }
      const auto bytes = std::span<const std::uint8_t>(block).first(got);
      if (pipe_) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
      }
      take(bytes);
      left -= got;
      if (got < wanted) {
        break;
      }
    }
    readOnce_ = true;
    return {};
  }
  // Lets go of the host file until the next reading opens it again.
  void close() {
    if (!pipe_) {
      reader_.reset();
    }
  }

 private:
  std::string path_;
  bool driveFile_ = false;
  std::optional<dos::HostFileReader> reader_;
  bool pipe_ = false;
  bool readOnce_ = false;
  std::vector<std::uint8_t> held_;
};

// What the first reading of a file tells before anything of it is printed.
struct Outline {
  std::size_t size = 0;
  std::size_t wholeRecords = 0;
  std::size_t records = 0;
  std::vector<std::size_t> widths;  // of the table's columns, when it has rows
};

// A row is the file at a glance: its texts without the spaces that pad them to their fields'
// widths, which --record shows.
std::vector<std::string> rowOf(const RecordKind& kind, const StoredRecord& record) {
  Fields fields = fieldsOf(kind, record);
  std::vector<std::string> row{std::to_string(record.number)};
  for (const std::string_view column : kind.rowColumns) {
    nlohmann::ordered_json& value = fields[std::string(column)];
    if (value.is_string()) {
      std::string text = value.get<std::string>();
      text.erase(text.find_last_not_of(' ') + 1);
      value = text;
    }
    row.push_back(cell(value));
  }
  return row;
}

std::vector<std::string> headerOf(const RecordKind& kind) {
  std::vector<std::string> header{"#"};
  header.insert(header.end(), kind.rowColumns.begin(), kind.rowColumns.end());
  return header;
}

void widen(std::vector<std::size_t>& widths, const std::vector<std::string>& row) {
  widths.resize(std::max(widths.size(), row.size()));
  for (std::size_t i = 0; i < row.size(); ++i) {
    widths[i] = std::max(widths[i], widthOf(row[i]));
  }
}

std::string aligned(const std::vector<std::string>& row, const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    line += i + 1 < row.size() ? padded(row[i], widths[i] + 2) : row[i];
  }
  return line + "\n";
}

std::string fieldTable(const Fields& record) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> widths;
  for (const auto& [name, value] : record.items()) {
    rows.push_back({"  " + name, cell(value)});
    widen(widths, rows.back());
  }
  std::string text;
  for (const auto& row : rows) {
    text += aligned(row, widths);
  }
  return text;
}

// A file of many records shown whole is a table aligned over all its rows: their widths come
// from the first reading, which decodes every record for them and keeps nothing else.
bool tableOfRows(const RecordKind& kind, const ShowOptions& options) {
  return !options.json && kind.manyRecords && !options.record;
}

dos::Status outline(ShownFile& file, const RecordKind& kind, const ShowOptions& options,
                    Outline& result) {
  const bool rows = tableOfRows(kind, options);
  RecordWalker walker(kind, [&](const StoredRecord& record) {
    if (rows) {
      widen(result.widths, rowOf(kind, record));
    }
  });
  if (const dos::Status read = file.read([&](auto bytes) {
        result.size += bytes.size();
        walker.feed(bytes);
      });
      !read.ok()) {
    return read;
  }
  walker.finish();
  result.wholeRecords = walker.wholeRecords();
  result.records = walker.records();
  if (rows && result.records > 0) {
    widen(result.widths, headerOf(kind));
  }
  return {};
}

// The record the options ask for is not in the file: what the sysop is told.
std::optional<std::string> missingRecord(const std::string& name, const Outline& outline,
                                         const ShowOptions& options) {
  if (!options.record) {
    return std::nullopt;
  }
  const std::int64_t wanted = *options.record;
  if (wanted >= 1 && static_cast<std::size_t>(wanted) <= outline.records) {
    return std::nullopt;
  }
  return name + ": there is no record " + std::to_string(wanted) + "; the file holds " +
         plural(outline.records, "record");
}

bool wanted(const ShowOptions& options, const StoredRecord& record) {
  return !options.record || static_cast<std::int64_t>(record.number) == *options.record;
}

// The second reading, printing the table of a file as its records come.
dos::Status printTable(ShownFile& file, const std::string& name, const RecordKind& kind,
                       const Outline& outline, const ShowOptions& options, Printer& out,
                       bool& problem) {
  std::string head = name + ": " + std::string(kind.name) +
                     (kind.layout.empty() ? std::string() : " of " + std::string(kind.layout)) +
                     ", ";
  head += kind.manyRecords ? plural(outline.wholeRecords, "record") + " of " +
                                 std::to_string(kind.recordSize) + " bytes"
                           : "one record of " + std::to_string(kind.recordSize) + " bytes";
  out.write(head + "\n");
  const bool rows = tableOfRows(kind, options);
  if (rows && outline.records > 0) {
    out.write(aligned(headerOf(kind), outline.widths));
  }
  RecordWalker walker(kind, [&](const StoredRecord& record) {
    if (rows) {
      out.write(aligned(rowOf(kind, record), outline.widths));
    } else if (wanted(options, record)) {
      if (kind.manyRecords) {
        out.write("record " + std::to_string(record.number) + "\n");
      }
      out.write(fieldTable(fieldsOf(kind, record)));
    }
  });
  const dos::Status read = file.read([&](auto bytes) { walker.feed(bytes); }, outline.size);
  if (!read.ok()) {
    return read;
  }
  walker.finish();
  if (walker.problem()) {
    out.write(name + ": " + walker.problem()->text + "\n");
    problem = true;
  }
  return {};
}

// Text laid out as dump(2) lays out the whole document, for a value nested depth places in.
std::string nested(const nlohmann::ordered_json& value, std::size_t depth) {
  const std::string text = value.dump(2);
  std::string shown;
  shown.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    shown += c;
    if (c == '\n') {
      shown.append(depth, ' ');
    }
  }
  return shown;
}

// A host path as a JSON string. A name is bytes and need not be UTF-8; a byte that is not shows
// as U+FFFD rather than ending the run.
std::string jsonText(const std::string& name) {
  return nlohmann::ordered_json(name).dump(-1, ' ', false,
                                           nlohmann::ordered_json::error_handler_t::replace);
}

// The second reading, printing a file's JSON object as its records come, depth places in: the
// object dump(2) gives for the whole file, with the array's brackets and commas written here.
dos::Status printJson(ShownFile& file, const std::string& name, const RecordKind& kind,
                      const Outline& outline, const ShowOptions& options, std::size_t depth,
                      Printer& out, bool& problem) {
  const std::string pad(depth, ' ');
  const std::string inner(depth + 2, ' ');
  const std::string item(depth + 4, ' ');
  out.write(pad + "{\n" + inner + "\"file\": " + jsonText(name) + ",\n" + inner +
            "\"kind\": " + nlohmann::ordered_json(kind.name).dump() + ",\n");
  if (!kind.layout.empty()) {
    out.write(inner + "\"layout\": " + nlohmann::ordered_json(kind.layout).dump() + ",\n");
  }
  out.write(inner + "\"records\": [");
  bool any = false;
  RecordWalker walker(kind, [&](const StoredRecord& record) {
    if (!wanted(options, record)) {
      return;
    }
    nlohmann::ordered_json shown;
    if (kind.manyRecords) {
      shown["record"] = record.number;
    }
    shown.update(fieldsOf(kind, record));
    out.write((any ? ",\n" : "\n") + item + nested(shown, depth + 4));
    any = true;
  });
  const dos::Status read = file.read([&](auto bytes) { walker.feed(bytes); }, outline.size);
  if (read.ok()) {
    walker.finish();
  }
  out.write(any ? "\n" + inner + "]" : std::string("]"));
  if (read.ok() && walker.problem()) {
    const nlohmann::ordered_json where = {{"offset", walker.problem()->offset},
                                          {"text", walker.problem()->text}};
    out.write(",\n" + inner + "\"problem\": " + nested(where, depth + 2));
    problem = true;
  }
  out.write("\n" + pad + "}");
  return read;
}

// A text file's line as a row shows it: its number right-aligned in width, then the text in
// quotes, and what is left of a line longer than a DOS program reads.
std::string lineRow(const TextLine& line, std::size_t width) {
  const std::string number = std::to_string(line.number);
  std::string row = std::string(width - std::min(width, number.size()), ' ') + number + "  \"" +
                    dos::cp437ToUtf8(line.text) + "\"";
  if (line.more > 0) {
    row += " and " + plural(line.more, "character") + " more";
  }
  return row + "\n";
}

// What is wrong with a text file once it is read, and what is worth a word that is not wrong: a
// Ctrl-Z that ends the text before the file ends.
std::optional<Problem> textProblem(const LineWalker& walker) {
  if (const auto lineFeed = walker.lineFeedsAlone()) {
    return Problem{*lineFeed,
                   "its lines end with LF alone, where DOS needs CR LF: a DOS program reads the "
                   "whole file as one line"};
  }
  return std::nullopt;
}
std::optional<std::string> textNote(const LineWalker& walker) {
  if (!walker.end() || walker.bytesAfterEnd() == 0) {
    return std::nullopt;
  }
  return "the text ends at the Ctrl-Z at offset " + std::to_string(*walker.end()) +
         ", and what follows it (" + plural(walker.bytesAfterEnd(), "byte") + ") is never read";
}

dos::Status outlineText(ShownFile& file, Outline& result) {
  LineWalker walker([](const TextLine&) {});
  if (const dos::Status read = file.read([&](auto bytes) {
        result.size += bytes.size();
        walker.feed(bytes);
      });
      !read.ok()) {
    return read;
  }
  walker.finish();
  result.records = result.wholeRecords = walker.lines();
  result.widths = {std::to_string(walker.lines()).size()};
  return {};
}

dos::Status printTextTable(ShownFile& file, const std::string& name, const OtherKind& kind,
                           const Outline& outline, const ShowOptions& options, Printer& out,
                           bool& problem) {
  out.write(name + ": " + std::string(kind.name) + ", text of " + plural(outline.records, "line") +
            "\n");
  LineWalker walker([&](const TextLine& line) {
    if (!options.record || static_cast<std::int64_t>(line.number) == *options.record) {
      out.write(lineRow(line, outline.widths.at(0) + 2));
    }
  });
  const dos::Status read = file.read([&](auto bytes) { walker.feed(bytes); }, outline.size);
  if (!read.ok()) {
    return read;
  }
  walker.finish();
  if (const auto wrong = textProblem(walker)) {
    out.write(name + ": " + wrong->text + "\n");
    problem = true;
  }
  if (const auto note = textNote(walker)) {
    out.write(name + ": " + *note + "\n");
  }
  return {};
}

dos::Status printTextJson(ShownFile& file, const std::string& name, const OtherKind& kind,
                          const Outline& outline, const ShowOptions& options, std::size_t depth,
                          Printer& out, bool& problem) {
  const std::string pad(depth, ' ');
  const std::string inner(depth + 2, ' ');
  const std::string item(depth + 4, ' ');
  out.write(pad + "{\n" + inner + "\"file\": " + jsonText(name) + ",\n" + inner + "\"kind\": " +
            nlohmann::ordered_json(kind.name).dump() + ",\n" + inner + "\"lines\": [");
  bool any = false;
  LineWalker walker([&](const TextLine& line) {
    if (options.record && static_cast<std::int64_t>(line.number) != *options.record) {
      return;
    }
    nlohmann::ordered_json shown = {{"line", line.number}, {"text", dos::cp437ToUtf8(line.text)}};
    if (line.more > 0) {
      shown["more"] = line.more;
    }
    out.write((any ? ",\n" : "\n") + item + nested(shown, depth + 4));
    any = true;
  });
  const dos::Status read = file.read([&](auto bytes) { walker.feed(bytes); }, outline.size);
  if (read.ok()) {
    walker.finish();
  }
  out.write(any ? "\n" + inner + "]" : std::string("]"));
  if (read.ok()) {
    if (const auto wrong = textProblem(walker)) {
      const nlohmann::ordered_json where = {{"offset", wrong->offset}, {"text", wrong->text}};
      out.write(",\n" + inner + "\"problem\": " + nested(where, depth + 2));
      problem = true;
    }
    if (const auto note = textNote(walker)) {
      const nlohmann::ordered_json where = {{"offset", *walker.end()}, {"text", *note}};
      out.write(",\n" + inner + "\"end\": " + nested(where, depth + 2));
    }
  }
  out.write("\n" + pad + "}");
  return read;
}

// A who-is-online file of a board of up to 65535 nodes, the most its header can count, is no
// larger than this; a larger file is none, and is not read whole to find that out.
std::size_t usernetMostBytes() {
  return usernetSize(65535);
}

// A who-is-online file is a few kilobytes, read whole: its layout is told by its header or its
// size, and the header says how many nodes it holds.
struct UsernetShown {
  std::optional<Usernet> file;
  std::optional<Problem> problem;
};

dos::Status loadUsernet(ShownFile& file, Outline& outline, UsernetShown& result) {
  std::vector<std::uint8_t> bytes;
  const dos::Status read =
      file.read([&](auto block) { bytes.insert(bytes.end(), block.begin(), block.end()); },
                usernetMostBytes() + 1);
  if (!read.ok()) {
    return read;
  }
  outline.size = bytes.size();
  if (bytes.size() > usernetMostBytes()) {
    result.problem =
        Problem{usernetMostBytes(), "holds more than the " + plural(usernetMostBytes(), "byte") +
                                        " of a who-is-online file of 65535 nodes"};
    return {};
  }
  std::string why;
  result.file = decodeUsernet(bytes, &why);
  if (!result.file) {
    result.problem = Problem{0, "holds " + why};
    return {};
  }
  outline.records = outline.wholeRecords = result.file->Nodes.size();
  return {};
}

std::string usernetHead(const std::string& name, const OtherKind& kind, const UsernetShown& shown,
                        const Outline& outline) {
  std::string head = name + ": " + std::string(kind.name) + ", ";
  if (!shown.file) {
    return head + plural(outline.size, "byte") + "\n";
  }
  return head + usernetLayoutName(*shown.file) + ", " + plural(shown.file->Nodes.size(), "node") +
         " of " + std::to_string(usernetRecordSizeOf(shown.file->layout)) + " bytes\n";
}

void printUsernetTable(const std::string& name, const OtherKind& kind, const UsernetShown& shown,
                       const Outline& outline, const ShowOptions& options, Printer& out,
                       bool& problem) {
  out.write(usernetHead(name, kind, shown, outline));
  if (shown.file) {
    const Usernet& file = *shown.file;
    const std::vector<std::string_view> columns = usernetColumns(file.layout);
    auto row = [&](std::size_t node) {
      const Fields fields = usernetFields(file, node);
      std::vector<std::string> cells{std::to_string(node)};
      for (const std::string_view column : columns) {
        cells.push_back(cell(fields[std::string(column)]));
      }
      return cells;
    };
    if (options.record) {
      const auto node = static_cast<std::size_t>(*options.record);
      out.write("node " + std::to_string(node) + "\n" + fieldTable(usernetFields(file, node)));
    } else if (!file.Nodes.empty()) {
      std::vector<std::string> header{"#"};
      header.insert(header.end(), columns.begin(), columns.end());
      std::vector<std::size_t> widths;
      widen(widths, header);
      for (std::size_t node = 1; node <= file.Nodes.size(); ++node) {
        widen(widths, row(node));
      }
      out.write(aligned(header, widths));
      for (std::size_t node = 1; node <= file.Nodes.size(); ++node) {
        out.write(aligned(row(node), widths));
      }
    }
  }
  if (shown.problem) {
    out.write(name + ": " + shown.problem->text + "\n");
    problem = true;
  }
}

void printUsernetJson(const std::string& name, const OtherKind& kind, const UsernetShown& shown,
                      const ShowOptions& options, std::size_t depth, Printer& out, bool& problem) {
  const std::string pad(depth, ' ');
  const std::string inner(depth + 2, ' ');
  const std::string item(depth + 4, ' ');
  out.write(pad + "{\n" + inner + "\"file\": " + jsonText(name) + ",\n" + inner +
            "\"kind\": " + nlohmann::ordered_json(kind.name).dump() + ",\n");
  if (shown.file) {
    out.write(inner + "\"layout\": " +
              nlohmann::ordered_json(usernetLayoutName(*shown.file)).dump() + ",\n");
  }
  out.write(inner + "\"records\": [");
  bool any = false;
  const std::size_t nodes = shown.file ? shown.file->Nodes.size() : 0;
  for (std::size_t node = 1; node <= nodes; ++node) {
    if (options.record && static_cast<std::int64_t>(node) != *options.record) {
      continue;
    }
    nlohmann::ordered_json entry = {{"node", node}};
    entry.update(usernetFields(*shown.file, node));
    out.write((any ? ",\n" : "\n") + item + nested(entry, depth + 4));
    any = true;
  }
  out.write(any ? "\n" + inner + "]" : std::string("]"));
  if (shown.problem) {
    const nlohmann::ordered_json where = {{"offset", shown.problem->offset},
                                          {"text", shown.problem->text}};
    out.write(",\n" + inner + "\"problem\": " + nested(where, depth + 2));
    problem = true;
  }
  out.write("\n" + pad + "}");
}

}  // namespace

Fields fieldsOf(const RecordKind& kind, const StoredRecord& record) {
  return record.whole ? kind.decode(record.bytes) : decodePartial(kind, record.bytes);
}

RecordWalker::RecordWalker(const RecordKind& kind, Take take)
    : kind_(kind), take_(std::move(take)) {}

void RecordWalker::feed(std::span<const std::uint8_t> bytes) {
  const std::size_t size = kind_.recordSize;
  size_ += bytes.size();
  if (!pending_.empty() && wantsMore()) {
    const std::size_t needed = std::min(size - pending_.size(), bytes.size());
    pending_.insert(pending_.end(), bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(needed));
    bytes = bytes.subspan(needed);
    if (pending_.size() == size) {
      takeWhole(pending_);
      pending_.clear();
    }
  }
  while (bytes.size() >= size && wantsMore()) {
    takeWhole(bytes.first(size));
    bytes = bytes.subspan(size);
  }
  if (wantsMore()) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  }
}

void RecordWalker::takeWhole(std::span<const std::uint8_t> record) {
  const std::size_t r = whole_++;
  ++records_;
  if (const auto damage = problem_ ? std::nullopt : findDamage(kind_, record)) {
    const std::size_t offset = r * kind_.recordSize + damage->offset;
    std::string where = kind_.manyRecords ? "record " + std::to_string(r + 1) + " goes wrong at "
                                          : "goes wrong at ";
    where += "offset " + std::to_string(offset);
    if (kind_.manyRecords) {
      where += " (its byte " + std::to_string(damage->offset) + ")";
    }
    problem_ = Problem{offset, where + ": it holds " + damage->what};
  }
  take_(StoredRecord{r + 1, record, true});
}

void RecordWalker::finish() {
  const std::size_t size = kind_.recordSize;
  if (kind_.manyRecords && !pending_.empty()) {
    ++records_;
    take_(StoredRecord{whole_ + 1, pending_, false});
    if (!problem_) {
      problem_ = Problem{size_, "ends at offset " + std::to_string(size_) + ", " +
                                    plural(pending_.size(), "byte") + " into record " +
                                    std::to_string(whole_ + 1) + " (a record is " +
                                    std::to_string(size) + " bytes)"};
    }
  } else if (!kind_.manyRecords && whole_ == 0) {
    if (!pending_.empty()) {
      ++records_;
      take_(StoredRecord{1, pending_, false});
    }
    problem_ = Problem{size_, "ends at offset " + std::to_string(size_) +
                                  ", within its record of " + std::to_string(size) + " bytes"};
  }
  pending_.clear();
}

bool isDosPath(std::string_view path) {
  if (!path.empty() && path[0] == '\\') {
    return true;
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 2 && letter(path[0]) && path[1] == ':') {
    return true;
  }
  return path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos;
}

std::string shownKindNames() {
  return kindNames() + ", " + otherKindNames();
}

int showFiles(const std::vector<std::string>& paths, const ShowOptions& options, dos::Console& out,
              dos::Console& err) {
  int code = Clean;
  const RecordKind* asKind = options.as ? kindForName(*options.as) : nullptr;
  const OtherKind* asOther = options.as ? otherKindForName(*options.as) : nullptr;
  if (options.as && asKind == nullptr && asOther == nullptr) {
    err.write("tandem show: " + *options.as +
              " is no kind of file this tool knows; the kinds are " + shownKindNames() + "\n");
    return CouldNotRead;
  }
  Printer printer(out);
  auto report = [&](const std::string& message) {
    printer.flush();
    err.write("tandem show: " + message + "\n");
    code = CouldNotRead;
  };

  // A file that is shown: its kind and what its first reading told. A DOS path is read at the host
  // path it stands for on the drive, which its messages name.
  struct Shown {
    const std::string* path;
    std::string label;
    const RecordKind* kind = nullptr;
    const OtherKind* other = nullptr;
    Outline outline;
    ShownFile file;
    UsernetShown usernet;
  };
  auto hostPathOf = [&](const std::string& path, Shown& shown, std::string& host) {
    if (!isDosPath(path)) {
      host = path;
      return true;
    }
    const std::optional<std::string> onDrive = drivePath(path, "");
    if (!onDrive || options.drive == nullptr) {
      // Which folder of the drive the current directory is, show does not know: a path from it
      // cannot climb out of it.
      const std::string_view afterLetter =
          path.size() >= 2 && path[1] == ':' ? std::string_view(path).substr(2) : path;
      const bool rooted = !afterLetter.empty() && afterLetter.front() == '\\';
      report(path + ": names no file on the drive: the path climbs above " +
             (rooted ? "the drive's root" : "the current directory") +
             " or holds a name DOS cannot hold; give it from the drive's root, as "
             "\\PRODOOR\\USERS");
      return false;
    }
    const dos::Status found = options.drive->resolve(*onDrive, true, host);
    shown.label = path + " is " + host;
    if (!found.ok()) {
      report(shown.label + ": cannot be read (" + describe(found) + ")");
      return false;
    }
    return true;
  };
  auto missing = [&](const Shown& shown) -> std::optional<std::string> {
    if (shown.other == nullptr) {
      return missingRecord(*shown.path, shown.outline, options);
    }
    if (!options.record || (*options.record >= 1 &&
                            static_cast<std::size_t>(*options.record) <= shown.outline.records)) {
      return std::nullopt;
    }
    const std::string wanted = std::to_string(*options.record);
    if (shown.other->form == OtherForm::Text) {
      return *shown.path + ": there is no line " + wanted + "; the file holds " +
             plural(shown.outline.records, "line");
    }
    if (!shown.usernet.file) {
      return std::nullopt;  // the file's problem says what it holds
    }
    return *shown.path + ": there is no node " + wanted + "; the file holds the entries of " +
           plural(shown.outline.records, "node");
  };
  auto first = [&](const std::string& path, Shown& shown) {
    shown.path = &path;
    shown.label = path;
    if (asKind != nullptr || asOther != nullptr) {
      shown.kind = asKind;
      shown.other = asOther;
    } else {
      shown.kind = kindForName(path);
      shown.other = otherKindForName(path);
    }
    if (shown.kind == nullptr && shown.other == nullptr) {
      report(path + ": the name does not say what the file holds; give --as KIND, one of " +
             shownKindNames());
      return false;
    }
    std::string host;
    if (!hostPathOf(path, shown, host)) {
      return false;
    }
    dos::Status read = shown.file.open(host, isDosPath(path));
    if (read.ok() && shown.kind != nullptr && shown.kind->layoutOfSize != nullptr) {
      // The file's size tells its layout, as it does to the programs.
      std::uint64_t size = 0;
      read = shown.file.read([&](auto bytes) { size += bytes.size(); });
      if (read.ok()) {
        const RecordKind* layout = shown.kind->layoutOfSize(size);
        if (layout == nullptr) {
          report(shown.label + ": " + shown.kind->sizeUnknown(static_cast<std::int64_t>(size)));
          return false;
        }
        shown.kind = layout;
      }
    }
    if (read.ok()) {
      if (shown.kind != nullptr) {
        read = outline(shown.file, *shown.kind, options, shown.outline);
      } else if (shown.other->form == OtherForm::Text) {
        read = outlineText(shown.file, shown.outline);
      } else {
        read = loadUsernet(shown.file, shown.outline, shown.usernet);
      }
    }
    if (!read.ok()) {
      report(shown.label + ": cannot be read (" + describe(read) + ")");
      return false;
    }
    if (const auto absent = missing(shown)) {
      report(*absent);
    }
    return true;
  };

  if (!options.json) {
    for (const std::string& path : paths) {
      Shown shown;
      if (!first(path, shown) || missing(shown)) {
        continue;
      }
      bool problem = false;
      dos::Status read;
      if (shown.kind != nullptr) {
        read = printTable(shown.file, path, *shown.kind, shown.outline, options, printer, problem);
      } else if (shown.other->form == OtherForm::Text) {
        read = printTextTable(shown.file, path, *shown.other, shown.outline, options, printer,
                              problem);
      } else {
        printUsernetTable(path, *shown.other, shown.usernet, shown.outline, options, printer,
                          problem);
      }
      if (problem) {
        code = CouldNotRead;
      }
      if (!read.ok()) {
        report(shown.label + ": cannot be read (" + describe(read) + ")");
      }
    }
    printer.flush();
    return code;
  }

  // The messages all come ahead of the JSON, so that one who reads both streams as one finds the
  // document in one piece: every file is read for its outline before any JSON is printed, and let
  // go of until its turn comes.
  std::vector<std::unique_ptr<Shown>> files;
  for (const std::string& path : paths) {
    auto shown = std::make_unique<Shown>();
    const bool readable = first(path, *shown);
    shown->file.close();
    if (readable) {
      files.push_back(std::move(shown));
    }
  }
  if (files.empty()) {
    return code;
  }
  const bool several = paths.size() > 1;
  if (several) {
    printer.write("[\n");
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    Shown& shown = *files[i];
    if (i > 0) {
      printer.write(",\n");
    }
    bool problem = false;
    const std::size_t depth = several ? 2 : 0;
    dos::Status read;
    if (shown.kind != nullptr) {
      read = printJson(shown.file, *shown.path, *shown.kind, shown.outline, options, depth, printer,
                       problem);
    } else if (shown.other->form == OtherForm::Text) {
      read = printTextJson(shown.file, *shown.path, *shown.other, shown.outline, options, depth,
                           printer, problem);
    } else {
      printUsernetJson(*shown.path, *shown.other, shown.usernet, options, depth, printer, problem);
    }
    shown.file.close();
    if (problem) {
      code = CouldNotRead;
    }
    if (!read.ok()) {
      report(shown.label + ": cannot be read (" + describe(read) + ")");
    }
  }
  printer.write(several ? "\n]\n" : "\n");
  printer.flush();
  return code;
}

}  // namespace tandem::tool
