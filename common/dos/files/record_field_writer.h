#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/write_behind.h"

namespace tandem::dos {

// Writes one field inside the records of a file of fixed-size records, in place: each field by
// itself, with no other byte of its record. Another program that rewrites whole records in place
// while this runs (ProDoor saving its caller on another node, without a lock) keeps every byte it
// wrote but the field's, as nothing read before its write is ever written back over it.
//
// The fields wait, as a record file's writes do (see write_behind.h), and are made in turn, a
// host write each, when a few hundred wait, before the run shows anything more and at close; so
// the console lines written among them go out together. A failure ends the run where the program
// wrote the failing field and leaves the fields before it written and of it the bytes that
// reached the file.
//
// With lastByteFirst each field is made in two writes, its last byte alone and then the whole
// field once more: a write torn part-way (a disk that fills, EIO) leaves the old field whole, or
// the new last byte before the old rest. For an MBF number, whose exponent is its last byte, the
// new exponent 0 makes the whole number 0 whatever the rest still holds, so no torn total reads
// as a number that was never written. The field goes whole in its one second write, so that a
// whole record another program writes between the two is undone in that field or kept whole,
// never mixed with it.
class RecordFieldWriter final : public PendingWriter {
 public:
  RecordFieldWriter(FileSystem& files, std::size_t recordSize, std::size_t fieldOffset,
                    std::size_t fieldSize, bool lastByteFirst = false);
  RecordFieldWriter(const RecordFieldWriter&) = delete;
  RecordFieldWriter& operator=(const RecordFieldWriter&) = delete;
  // A file still open when the run ends early: its waiting fields were made on the way out.
  ~RecordFieldWriter() override;

  // An existing file, DOS open mode 2.
  Status open(std::string_view path);
  // The field of the record at recordIndex (from 0).
  Status write(std::int64_t recordIndex, std::span<const std::uint8_t> field,
               CallSite site = CallSite::current());
  Status close();

  [[nodiscard]] std::optional<std::uint64_t> firstPending() const override;
  std::optional<WriteFailure> makePending() override;
  void dropPending() override;

 private:
  struct Waiting {
    std::int64_t offset;
    WriteStep step;
  };

  FileSystem& files_;
  std::size_t recordSize_;
  std::size_t fieldOffset_;
  std::size_t fieldSize_;
  bool lastByteFirst_;
  Handle handle_ = -1;
  bool open_ = false;
  std::vector<Waiting> waiting_;
  std::vector<std::uint8_t> values_;  // the waiting fields' bytes, one after another
};

}  // namespace tandem::dos
