#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"

namespace tandem::dos {

// A file of fixed-size records, read and written one whole record at a time. An existing file
// is always opened for reading and writing, so a read-only file is one that cannot be opened.
//
// The records pass through a block of about 64 KB: reading fills the block from the file, and
// writes are gathered in it and made when the block is full, before a read or seek that leaves
// it, before the run shows anything more and at close (see write_behind.h). The file's size and
// position are kept here, so that the end-of-file test asks nothing of the host. A write made
// late still fails as it would have at once: the record that did not fit ends the run at the
// place where the program wrote it, and the file holds the records before it and the part of it
// that fitted. A block that the host fails whole, as a network file system may, is written again
// a record at a time, and a block read that fails is read again so, to keep that true.
class RecordFile final : public PendingWriter {
 public:
  RecordFile(FileSystem& files, std::size_t recordSize);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // A file still open when the run ends early is released, nothing more: its writes were made
  // on the way out, before the report.
  ~RecordFile() override;

  Status open(std::string_view path);    // an existing file, DOS open mode 2
  Status create(std::string_view path);  // a new empty file, truncating an existing one
  // A new empty file where no name stands yet (FileSystem::createNew); anything there is
  // AccessDenied.
  Status createNew(std::string_view path);
  Status seek(std::int64_t recordIndex);
  Status sizeInBytes(std::int64_t& bytes);
  // The number of whole records; an incomplete tail is not counted.
  Status recordCount(std::int64_t& records);
  // True when the position has reached the end of the file.
  Status atEnd(bool& end);
  // One whole record; ReadPastEnd when fewer bytes than a record are left.
  Status read(std::span<std::uint8_t> record);
  // The same record where it stands in the block, for a scan that only looks: valid until the
  // next call on this file.
  Status readView(std::span<const std::uint8_t>& record);
  // One whole record; DiskWriteError when fewer bytes reached the file.
  Status write(std::span<const std::uint8_t> record, CallSite site = CallSite::current()) {
    checkBreak();
    // The next record of a run of waiting writes at the end of the block's bytes, with room
    // after it: it only joins the run. Every other write is placed by the general writer.
    const auto wanted = static_cast<std::int64_t>(recordSize_);
    const std::int64_t blockEnd = blockStart_ + static_cast<std::int64_t>(blockBytes_);
    if (open_ && !waiting_.empty() && record.size() == recordSize_ && position_ == blockEnd &&
        position_ == dirtyStart_ + static_cast<std::int64_t>(waiting_.size()) * wanted &&
        blockBytes_ + 2 * recordSize_ <= block_.size()) {
      std::memcpy(block_.data() + blockBytes_, record.data(), recordSize_);
      blockBytes_ += recordSize_;
      waiting_.push_back(write_behind::nextStep(site));
      position_ += wanted;
      writtenEnd_ = std::max(writtenEnd_, position_);
      if (sizeKnown_) {
        size_ = std::max(size_, position_);
      }
      return {};
    }
    return writeAnyRecord(record, site);
  }
  Status close();
  // A fault that the program found in the open file's bytes (a size that no layout has), noted
  // beside the host's own failures, so that the end of the run can name the file.
  void noteFailure(DosError error, std::string_view reason);

  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] std::size_t recordSize() const { return recordSize_; }

  [[nodiscard]] std::optional<std::uint64_t> firstPending() const override;
  std::optional<WriteFailure> makePending() override;
  void dropPending() override;

 private:
  Status writeAnyRecord(std::span<const std::uint8_t> record, CallSite site);
  // Forgets an open file, without making what it still holds.
  void release();
  Status knownSize(std::int64_t& bytes);
  // Fills the block from the file, starting at the position.
  Status load();

  FileSystem& files_;
  std::size_t recordSize_;
  Handle handle_ = -1;
  bool open_ = false;

  std::vector<std::uint8_t> block_;  // its capacity, a whole number of records
  std::int64_t blockStart_ = 0;      // the file offset of the block's first byte
  std::size_t blockBytes_ = 0;       // the file's bytes the block holds from there
  // Up to here the file is read a record at a time: a block read there failed.
  std::int64_t singleReadsUntil_ = 0;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  bool sizeKnown_ = false;
  std::int64_t writtenEnd_ = 0;  // the end of the furthest write, made or waiting
  std::int64_t hostPosition_ = 0;
  bool hostPositionKnown_ = false;
  // The waiting writes: whole records one after another from dirtyStart_, in the order made.
  std::int64_t dirtyStart_ = 0;
  std::vector<WriteStep> waiting_;
};

}  // namespace tandem::dos
