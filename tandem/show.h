#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/dos/console.h"
#include "record_kinds.h"

namespace tandem::tool {

// What a file holds, record by record: the whole records, then what there is of an incomplete
// last one. A file that ends early or holds a value its layout cannot has a problem: the first
// place where it ends or goes wrong.
struct FileView {
  const RecordKind* kind = nullptr;
  std::vector<Fields> records;
  std::size_t wholeRecords = 0;
  struct Problem {
    std::size_t offset = 0;
    std::string text;
  };
  std::optional<Problem> problem;
};

FileView viewFile(const RecordKind& kind, std::span<const std::uint8_t> bytes);

struct ShowOptions {
  std::optional<std::string> as;       // the kind, when the name does not say it
  std::optional<std::int64_t> record;  // one record, from 1
  bool json = false;
};

// What tandem show prints for one file (named name): a table, or a JSON object. Empty text and
// a message in error when the record asked for is not in the file.
std::string showTable(const std::string& name, const FileView& view, const ShowOptions& options,
                      std::string& error);
nlohmann::ordered_json showJson(const std::string& name, const FileView& view,
                                const ShowOptions& options, std::string& error);

// tandem show: each file named by a host path, decoded by the kind its name (or options.as) says,
// on out; a file that cannot be read or whose kind is unknown is reported on err. Gives 0 when
// every file was whole, 2 otherwise.
int showFiles(const std::vector<std::string>& paths, const ShowOptions& options, dos::Console& out,
              dos::Console& err);

}  // namespace tandem::tool
