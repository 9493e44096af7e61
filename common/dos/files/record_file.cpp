#include "common/dos/files/record_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>
#include <string>

#include "common/dos/files/host_failure.h"
#include "common/dos/run/break.h"

namespace tandem::dos {

namespace {
constexpr std::size_t BlockBytes = std::size_t{64} * 1024;
constexpr std::size_t PageBytes = 4096;

// A whole number of records of about 64 KB, and where a record size allows it a whole number of
// the host's cache pages too, so that every block read or written covers whole pages. Best is a
// whole number of 64 KB (up to four): a file written in such blocks gets large pieces of cache,
// and Linux then writes it twice as fast. DIR.LST's 96-byte records fill 192 KB blocks that way;
// a USERS block of 256 records is 25 pages.
std::size_t blockBytesFor(std::size_t recordSize) {
  if (const std::size_t large = std::lcm(recordSize, BlockBytes); large <= 4 * BlockBytes) {
    return large;
  }
  const std::size_t both = std::lcm(recordSize, PageBytes);
  if (both <= 2 * BlockBytes) {
    return both * std::max<std::size_t>(1, BlockBytes / both);
  }
  return recordSize * std::max<std::size_t>(1, BlockBytes / recordSize);
}
}  // namespace

RecordFile::RecordFile(FileSystem& files, std::size_t recordSize)
    : files_(files), recordSize_(recordSize) {}

RecordFile::~RecordFile() {
  if (!waiting_.empty()) {
    // Only a file that a program left open in the middle of its work gets here with writes
    // waiting; each of them was as good as on disk, so they go out, failure or not.
    (void)makePending();
  }
  write_behind::leave(*this);
  if (open_) {
    (void)files_.close(handle_);
  }
}

void RecordFile::release() {
  if (open_) {
    if (!waiting_.empty()) {
      write_behind::makeAll();
    }
    (void)files_.close(handle_);
    open_ = false;
  }
  write_behind::leave(*this);
  waiting_.clear();
  singleReadsUntil_ = 0;
  blockStart_ = 0;
  blockBytes_ = 0;
  position_ = 0;
  size_ = 0;
  sizeKnown_ = false;
  writtenEnd_ = 0;
  hostPosition_ = 0;
  hostPositionKnown_ = true;  // a file opened or created starts at its first byte
}

Status RecordFile::open(std::string_view path) {
  checkBreak();
  release();
  const Status status = files_.open(path, OpenMode::ReadWrite, handle_);
  open_ = status.ok();
  if (!open_) {
    host_failure::noteRecordFileOpen();
  }
  return status;
}

Status RecordFile::create(std::string_view path) {
  checkBreak();
  release();
  const Status status = files_.create(path, handle_);
  open_ = status.ok();
  sizeKnown_ = open_;
  return status;
}

Status RecordFile::createNew(std::string_view path) {
  checkBreak();
  release();
  const Status status = files_.createNew(path, handle_);
  open_ = status.ok();
  sizeKnown_ = open_;
  return status;
}

Status RecordFile::seek(std::int64_t recordIndex) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  const std::int64_t offset = recordIndex * static_cast<std::int64_t>(recordSize_);
  if (offset < 0) {
    // The host says what a position before the start is.
    hostPositionKnown_ = false;
    return files_.seek(handle_, offset);
  }
  position_ = offset;
  return {};
}

Status RecordFile::knownSize(std::int64_t& bytes) {
  if (!sizeKnown_) {
    std::int64_t hostSize = 0;
    if (const Status status = files_.size(handle_, hostSize); !status.ok()) {
      return status;
    }
    size_ = std::max(hostSize, writtenEnd_);
    sizeKnown_ = true;
  }
  bytes = size_;
  return {};
}

Status RecordFile::sizeInBytes(std::int64_t& bytes) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  return knownSize(bytes);
}

Status RecordFile::recordCount(std::int64_t& records) {
  std::int64_t bytes = 0;
  const Status status = sizeInBytes(bytes);
  records = status.ok() ? bytes / static_cast<std::int64_t>(recordSize_) : 0;
  return status;
}

Status RecordFile::atEnd(bool& end) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  std::int64_t size = 0;
  if (const Status status = knownSize(size); !status.ok()) {
    return status;
  }
  end = position_ >= size;
  return {};
}

Status RecordFile::load() {
  if (!waiting_.empty()) {
    write_behind::makeAll();
  }
  if (block_.empty()) {
    block_.resize(blockBytesFor(recordSize_));
  }
  // Where a read of a whole block failed, the records are read one at a time as far as that block
  // went: a file system that fails a whole request (a network drive's EIO) gives one record at a
  // time the records before the bad spot, and fails the read of the record where it lies.
  const std::size_t wanted = position_ < singleReadsUntil_ ? recordSize_ : block_.size();
  blockStart_ = position_;
  blockBytes_ = 0;
  if (!hostPositionKnown_ || hostPosition_ != position_) {
    if (const Status status = files_.seek(handle_, position_); !status.ok()) {
      hostPositionKnown_ = false;
      return status;
    }
    hostPosition_ = position_;
    hostPositionKnown_ = true;
  }
  std::size_t got = 0;
  if (const Status status = files_.read(handle_, std::span(block_).first(wanted), got);
      !status.ok()) {
    hostPositionKnown_ = false;
    if (wanted == recordSize_) {
      return status;
    }
    // The whole records that came are read as they are; the rest one at a time.
    singleReadsUntil_ = position_ + static_cast<std::int64_t>(wanted);
    blockBytes_ = got - got % recordSize_;
    return blockBytes_ > 0 ? Status() : load();
  }
  hostPosition_ += static_cast<std::int64_t>(got);
  blockBytes_ = got;
  if (got < wanted) {
    // A short read is the end of the file, so its size is known without asking.
    size_ = std::max(position_ + static_cast<std::int64_t>(got), writtenEnd_);
    sizeKnown_ = true;
  }
  return {};
}

Status RecordFile::read(std::span<std::uint8_t> record) {
  assert(record.size() == recordSize_);
  std::span<const std::uint8_t> view;
  const Status status = readView(view);
  if (status.ok()) {
    std::memcpy(record.data(), view.data(), recordSize_);
  }
  return status;
}

Status RecordFile::readView(std::span<const std::uint8_t>& record) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  const auto blockEnd = [&] { return blockStart_ + static_cast<std::int64_t>(blockBytes_); };
  const auto wanted = static_cast<std::int64_t>(recordSize_);
  if (position_ < blockStart_ || position_ + wanted > blockEnd()) {
    const Status status = load();
    if (!status.ok()) {
      return status;
    }
    if (position_ + wanted > blockEnd()) {
      files_.noteFailure(handle_, DosError::ReadPastEnd,
                         "fewer than the " + std::to_string(recordSize_) +
                             " bytes of a record are left in the file");
      return DosError::ReadPastEnd;
    }
  }
  record =
      std::span(block_).subspan(static_cast<std::size_t>(position_ - blockStart_), recordSize_);
  position_ += wanted;
  return {};
}

Status RecordFile::writeAnyRecord(std::span<const std::uint8_t> record, CallSite site) {
  assert(record.size() == recordSize_);
  if (!open_) {
    return DosError::FileNotOpen;
  }
  const auto wanted = static_cast<std::int64_t>(recordSize_);
  // Waiting writes stay one run of records, each after the one before.
  if (!waiting_.empty() &&
      position_ != dirtyStart_ + static_cast<std::int64_t>(waiting_.size()) * wanted) {
    write_behind::makeAll();
  }
  if (block_.empty()) {
    block_.resize(blockBytesFor(recordSize_));
  }
  // The block holds the file's bytes without a gap, so a write beyond them or past its capacity
  // starts a new block there.
  if (position_ < blockStart_ || position_ > blockStart_ + static_cast<std::int64_t>(blockBytes_) ||
      position_ + wanted > blockStart_ + static_cast<std::int64_t>(block_.size())) {
    if (!waiting_.empty()) {
      write_behind::makeAll();
    }
    blockStart_ = position_;
    blockBytes_ = 0;
  }
  if (waiting_.empty()) {
    write_behind::enlist(*this);
    dirtyStart_ = position_;
  }
  const auto at = static_cast<std::size_t>(position_ - blockStart_);
  std::memcpy(block_.data() + at, record.data(), recordSize_);
  blockBytes_ = std::max(blockBytes_, at + recordSize_);
  waiting_.push_back(write_behind::nextStep(site));
  position_ += wanted;
  writtenEnd_ = std::max(writtenEnd_, position_);
  if (sizeKnown_) {
    size_ = std::max(size_, position_);
  }
  if (blockStart_ + static_cast<std::int64_t>(block_.size()) == position_) {
    // The block is full.
    write_behind::makeAll();
  }
  return {};
}

std::optional<std::uint64_t> RecordFile::firstPending() const {
  if (waiting_.empty()) {
    return std::nullopt;
  }
  return waiting_.front().order;
}

std::optional<WriteFailure> RecordFile::makePending() {
  if (waiting_.empty()) {
    return std::nullopt;
  }
  const std::size_t count = waiting_.size();
  const auto fail = [&](std::size_t record, Status status) {
    const WriteStep step = waiting_[record];
    dropPending();
    return WriteFailure{step, status};
  };
  // Puts the host at the first of the records from first on.
  const auto seekTo = [&](std::size_t first) -> Status {
    const std::int64_t at = dirtyStart_ + static_cast<std::int64_t>(first * recordSize_);
    if (!hostPositionKnown_ || hostPosition_ != at) {
      if (const Status status = files_.seek(handle_, at); !status.ok()) {
        hostPositionKnown_ = false;
        return status;
      }
      hostPosition_ = at;
      hostPositionKnown_ = true;
    }
    return {};
  };
  // Writes the records from first on in one host call; how many of them reached the file whole,
  // and the error of the one that did not.
  const auto put = [&](std::size_t first, std::size_t records, std::size_t& whole) -> Status {
    whole = 0;
    const std::int64_t at = dirtyStart_ + static_cast<std::int64_t>(first * recordSize_);
    const std::size_t bytes = records * recordSize_;
    const auto from = static_cast<std::size_t>(at - blockStart_);
    std::size_t moved = 0;
    const Status status = files_.write(handle_, std::span(block_).subspan(from, bytes), moved);
    hostPosition_ += static_cast<std::int64_t>(moved);
    whole = moved / recordSize_;
    if (!status.ok() || moved < bytes) {
      hostPositionKnown_ = false;
      return status.ok() ? Status(DosError::DiskWriteError) : status;
    }
    return {};
  };
  if (const Status status = seekTo(0); !status.ok()) {
    return fail(0, status);
  }
  std::size_t whole = 0;
  if (const Status status = put(0, count, whole); !status.ok()) {
    const std::size_t first = std::min(whole, count - 1);  // the first record not on disk whole
    if (first == count - 1) {
      return fail(first, status);
    }
    // A local disk writes what fits before it fails, but a file system may fail the whole
    // request (a network drive's EIO) and so lose records that fitted. The records from the one
    // that did not reach the file whole are written again one at a time, as the program wrote
    // them: the first that fails ends the run as it would have then.
    for (std::size_t record = first; record < count; ++record) {
      std::size_t one = 0;
      if (const Status single = seekTo(record); !single.ok()) {
        return fail(record, single);
      }
      if (const Status single = put(record, 1, one); !single.ok()) {
        return fail(record, single);
      }
    }
  }
  waiting_.clear();
  dirtyStart_ += static_cast<std::int64_t>(count * recordSize_);
  return std::nullopt;
}

void RecordFile::dropPending() {
  if (waiting_.empty()) {
    return;
  }
  waiting_.clear();
  // The block holds records that never reached the file: nothing of it can be read again.
  blockBytes_ = 0;
  hostPositionKnown_ = false;
  sizeKnown_ = false;
  writtenEnd_ = 0;
}

void RecordFile::noteFailure(DosError error, std::string_view reason) {
  if (open_) {
    files_.noteFailure(handle_, error, reason);
  }
}

Status RecordFile::close() {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  if (!waiting_.empty()) {
    write_behind::makeAll();
  }
  write_behind::leave(*this);
  open_ = false;
  return files_.close(handle_);
}

}  // namespace tandem::dos
