/*
 * Decodes board files named by host paths and prints them as aligned tables or as JSON. showFiles
 * settles each file's kind, reads its bytes into memory and hands them to viewFile, which cuts
 * them into records and notes the first problem. showTable or showJson renders that view, and both
 * pick records through chosen, so a record out of range gets the same message in either form.
 * Tables go out file by file, while JSON is gathered and written once at the end. A file that
 * cannot be read is reported and the next one still gets its turn.
 */
#include "show.h"

#include <algorithm>
#include <charconv>

#include "board.h"
#include "common/dos/cp437.h"
#include "common/dos/host_file_system.h"
#include "exit_codes.h"

namespace tandem::tool {

namespace {

// Without a format or precision, to_chars gives the shortest digits that read back as the same
// double, so 0.1 shows as 0.1.
std::string number(double value) {
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  return error == std::errc() ? std::string(digits, end) : std::string("?");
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
    case nlohmann::ordered_json::value_t::array: {
      std::string list;
      // Items go through cell again, so texts inside a list keep their quotes.
      for (const auto& item : value) {
        list += list.empty() ? "" : " ";
        list += cell(item);
      }
      return list;
    }
    default:
      // Integers come here and print as plain digits.
      return value.dump();
  }
}

// Columns are counted in characters: every glyph of code page 437 takes one place.
std::size_t widthOf(std::string_view utf8) {
  // In UTF-8 every byte after a character's first has the form 10xxxxxx. Leaving those out counts
  // é (C3 A9) as one place, not two.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  // The min keeps the unsigned subtraction from wrapping: a text wider than width gets no padding
  // instead of a huge count.
  return text + std::string(width - std::min(width, widthOf(text)), ' ');
}

// Takes two passes, since no row can be padded before the widest cell of each column is known.
// Rows may differ in length.
std::string alignedRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], widthOf(row[i]));
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The last cell of a row is left unpadded, so lines carry no trailing blanks. A column 5
      // wide puts the next one 7 places on.
      line += i + 1 < row.size() ? padded(row[i], widths[i] + 2) : row[i];
    }
    text += line + "\n";
  }
  return text;
}

std::string fieldTable(const Fields& record) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& [name, value] : record.items()) {
    rows.push_back({"  " + name, cell(value)});
  }
  return alignedRows(rows);
}

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// Which records the options ask for, as indexes into view.records; an error when the one asked
// for is not there.
std::vector<std::size_t> chosen(const std::string& name, const FileView& view,
                                const ShowOptions& options, std::string& error) {
  std::vector<std::size_t> picks;
  if (!options.record) {
    for (std::size_t i = 0; i < view.records.size(); ++i) {
      picks.push_back(i);
    }
    return picks;
  }
  const std::int64_t wanted = *options.record;
  // view.records includes an incomplete last record, so a file of two whole records and a piece of
  // a third accepts 3 and refuses 4.
  if (wanted < 1 || static_cast<std::size_t>(wanted) > view.records.size()) {
    error = name + ": there is no record " + std::to_string(wanted) + "; the file holds " +
            plural(view.records.size(), "record");
    return picks;
  }
  picks.push_back(static_cast<std::size_t>(wanted - 1));
  return picks;
}

}  // namespace

// Takes what it can from a damaged or short file instead of giving up. With records of 400 bytes,
// a file of 1000 gives two whole records and a partial one of 200 bytes, and the problem stands at
// offset 1000. The view keeps a pointer to kind, which must outlive it, and recordSize must not be
// 0.
FileView viewFile(const RecordKind& kind, std::span<const std::uint8_t> bytes) {
  FileView view;
  view.kind = &kind;
  const std::size_t size = kind.recordSize;
  // For a kind of one record, bytes beyond that record are neither decoded nor reported.
  const std::size_t whole = kind.manyRecords ? bytes.size() / size : (bytes.size() >= size ? 1 : 0);
  for (std::size_t r = 0; r < whole; ++r) {
    const auto record = bytes.subspan(r * size, size);
    view.records.push_back(kind.decode(record));
    // Only the first damage is kept, though later records are still decoded. The offset is turned
    // from the record's into the file's: byte 10 of the third 400-byte record is 2 * 400 + 10 =
    // 810.
    if (const auto damage = findDamage(kind, record); damage && !view.problem) {
      const std::size_t offset = r * size + damage->offset;
      std::string where = kind.manyRecords ? "record " + std::to_string(r + 1) + " goes wrong at "
                                           : "goes wrong at ";
      where += "offset " + std::to_string(offset);
      if (kind.manyRecords) {
        where += " (its byte " + std::to_string(damage->offset) + ")";
      }
      view.problem = FileView::Problem{offset, where + ": it holds " + damage->what};
    }
  }
  view.wholeRecords = whole;
  const std::size_t used = whole * size;
  if (used < bytes.size() && kind.manyRecords) {
    view.records.push_back(decodePartial(kind, bytes.subspan(used)));
    // Damage found in a whole record lies earlier in the file than its end, so it stays the
    // problem reported.
    if (!view.problem) {
      view.problem = FileView::Problem{
          bytes.size(), "ends at offset " + std::to_string(bytes.size()) + ", " +
                            plural(bytes.size() - used, "byte") + " into record " +
                            std::to_string(whole + 1) + " of " + std::to_string(size) + " bytes"};
    }
  } else if (whole == 0 && !kind.manyRecords) {
    // An empty file has no record to show here but is still a problem, at offset 0. For a kind of
    // many records, an empty file is simply one with no records.
    if (!bytes.empty()) {
      view.records.push_back(decodePartial(kind, bytes));
    }
    view.problem = FileView::Problem{
        bytes.size(), "ends at offset " + std::to_string(bytes.size()) + ", within its record of " +
                          std::to_string(size) + " bytes"};
  }
  return view;
}

std::string showTable(const std::string& name, const FileView& view, const ShowOptions& options,
                      std::string& error) {
  const RecordKind& kind = *view.kind;
  const std::vector<std::size_t> picks = chosen(name, view, options, error);
  // error must be empty on entry, since any text in it is taken as a failure of chosen.
  if (!error.empty()) {
    return {};
  }
  std::string text = name + ": " + std::string(kind.name) + ", ";
  text += kind.manyRecords ? plural(view.wholeRecords, "record") + " of " +
                                 std::to_string(kind.recordSize) + " bytes"
                           : "one record of " + std::to_string(kind.recordSize) + " bytes";
  text += "\n";
  // A single record has room for all its fields, one to a line; many records get a row each, with
  // only the kind's rowColumns.
  if (!kind.manyRecords || options.record) {
    for (const std::size_t i : picks) {
      if (kind.manyRecords) {
        text += "record " + std::to_string(i + 1) + "\n";
      }
      text += fieldTable(view.records[i]);
    }
  } else if (!picks.empty()) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header{"#"};
    header.insert(header.end(), kind.rowColumns.begin(), kind.rowColumns.end());
    rows.push_back(header);
    for (const std::size_t i : picks) {
      std::vector<std::string> row{std::to_string(i + 1)};
      for (const std::string_view column : kind.rowColumns) {
        // view is const, so the lookup cannot add a field: each name in rowColumns must be present
        // in every record, a partial one included.
        row.push_back(cell(view.records[i][std::string(column)]));
      }
      rows.push_back(row);
    }
    text += alignedRows(rows);
  }
  // The problem concerns the whole file, so it is shown even when the one record asked for is
  // sound.
  if (view.problem) {
    text += name + ": " + view.problem->text + "\n";
  }
  return text;
}

nlohmann::ordered_json showJson(const std::string& name, const FileView& view,
                                const ShowOptions& options, std::string& error) {
  // When chosen fails, the object is still returned, with an empty records array.
  const std::vector<std::size_t> picks = chosen(name, view, options, error);
  nlohmann::ordered_json file;
  file["file"] = name;
  file["kind"] = view.kind->name;
  file["records"] = nlohmann::ordered_json::array();
  for (const std::size_t i : picks) {
    nlohmann::ordered_json record;
    if (view.kind->manyRecords) {
      // Set ahead of the fields so that the number comes first in the ordered object.
      record["record"] = i + 1;
    }
    record.update(view.records[i]);
    file["records"].push_back(record);
  }
  if (view.problem) {
    file["problem"] = {{"offset", view.problem->offset}, {"text", view.problem->text}};
  }
  return file;
}

int showFiles(const std::vector<std::string>& paths, const ShowOptions& options, dos::Console& out,
              dos::Console& err) {
  int code = Clean;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  // An unknown kind in options.as ends the run before any file is read.
  const RecordKind* asKind = options.as ? kindForName(*options.as) : nullptr;
  if (options.as && asKind == nullptr) {
    err.write("tandem show: " + *options.as +
              " is no kind of file this tool knows; the kinds are " + kindNames() + "\n");
    return CouldNotRead;
  }
  for (const std::string& path : paths) {
    const RecordKind* kind = asKind != nullptr ? asKind : kindForName(path);
    if (kind == nullptr) {
      err.write("tandem show: " + path + ": the name does not say what the file holds; give --as " +
                "KIND, one of " + kindNames() + "\n");
      // code is not set back to Clean, so one bad file decides the result whatever follows it.
      code = CouldNotRead;
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (const dos::Status read = dos::readHostFile(path, bytes); !read.ok()) {
      err.write("tandem show: " + path + ": cannot be read (" + describe(read) + ")\n");
      code = CouldNotRead;
      continue;
    }
    const FileView view = viewFile(*kind, bytes);
    std::string error;
    if (options.json) {
      all.push_back(showJson(path, view, options, error));
    } else {
      out.write(showTable(path, view, options, error));
    }
    if (!error.empty()) {
      err.write("tandem show: " + error + "\n");
    }
    if (view.problem || !error.empty()) {
      code = CouldNotRead;
    }
  }
  if (options.json && !all.empty()) {
    // The shape follows how many paths were given, not how many could be read: two paths with one
    // unreadable still give an array, of one object. When no file was read, nothing is written.
    const nlohmann::ordered_json& shownJson = paths.size() == 1 ? all.front() : all;
    out.write(shownJson.dump(2) + "\n");
  }
  return code;
}

}  // namespace tandem::tool
