#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/dos/files/host_file_system.h"
#include "common/dos/screen/console.h"
#include "tandem/board/record_kinds.h"

namespace tandem::tool {

// Where a file ends early or first holds a value its layout cannot, and what is wrong there.
struct Problem {
  std::size_t offset = 0;
  std::string text;
};

// One record as the file holds it: its number from 1 and its bytes, all of them when whole, or
// what there is of an incomplete last record.
struct StoredRecord {
  std::size_t number = 0;
  std::span<const std::uint8_t> bytes;
  bool whole = true;
};

// The fields of a record, those of an incomplete one as far as its bytes go.
Fields fieldsOf(const RecordKind& kind, const StoredRecord& record);

// Cuts a file into its records as its bytes arrive, however the blocks fall, and hands each record
// on as soon as it is complete; an incomplete last record is handed on at the end. Only one record
// is ever held, so a file of any size takes the same memory. A kind of one record ignores what
// follows it. The problem is the file's first: damage in a whole record, or an early end.
class RecordWalker {
 public:
  using Take = std::function<void(const StoredRecord&)>;
  RecordWalker(const RecordKind& kind, Take take);

  // The next bytes of the file.
  void feed(std::span<const std::uint8_t> bytes);
  // The end of the file.
  void finish();

  [[nodiscard]] std::size_t wholeRecords() const { return whole_; }
  // The records handed on, the incomplete last one counted.
  [[nodiscard]] std::size_t records() const { return records_; }
  [[nodiscard]] const std::optional<Problem>& problem() const { return problem_; }

 private:
  void takeWhole(std::span<const std::uint8_t> record);
  [[nodiscard]] bool wantsMore() const { return kind_.manyRecords || whole_ == 0; }

  const RecordKind& kind_;
  Take take_;
  std::vector<std::uint8_t> pending_;  // the start of a record that a block boundary cut
  std::size_t size_ = 0;
  std::size_t whole_ = 0;
  std::size_t records_ = 0;
  std::optional<Problem> problem_;
};

struct ShowOptions {
  std::optional<std::string> as;       // the kind, when the name does not say it
  std::optional<std::int64_t> record;  // one record (a line of a text file, a node), from 1
  bool json = false;
  // The board's drive, where a DOS path is read; none when no path given is one.
  const dos::HostFileSystem* drive = nullptr;
};

// Whether a path given to show is a DOS path, to be read on the board's drive: one that starts
// at the drive's root (\PRODOOR\USERS) or with a drive letter (C:\PRODOOR\USERS), or one that
// holds a backslash and no slash (PRODOOR\USERS, from the current directory).
bool isDosPath(std::string_view path);

// Every kind show reads, for messages and the help: the record kinds, then the text files and
// the who-is-online file.
std::string shownKindNames();

// tandem show: each file, named by a host path or by a DOS path on options.drive, decoded by the
// kind its name (or options.as) says, on out, as a table or (options.json) as JSON; a file that
// cannot be read or whose kind is unknown is reported on err, a DOS path with the host path it
// stands for. The files are read a block at a time and each record or line is printed as it is
// decoded. Gives 0 when every file was whole, 2 otherwise.
int showFiles(const std::vector<std::string>& paths, const ShowOptions& options, dos::Console& out,
              dos::Console& err);

}  // namespace tandem::tool
