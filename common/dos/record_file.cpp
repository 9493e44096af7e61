/*
 * Keeps one file of equal-sized records open on a FileSystem and turns record numbers into byte
 * offsets. Until open or create succeeds, the other operations return FileNotOpen. Reads and
 * writes go on from the current position, which seek sets. A pending break is noticed before an
 * operation touches the file.
 */
#include "record_file.h"

#include <cassert>

#include "break.h"

namespace tandem::dos {

RecordFile::RecordFile(FileSystem& files, std::size_t recordSize)
    : files_(files), recordSize_(recordSize) {}

RecordFile::~RecordFile() {
  if (open_) {
    (void)files_.close(handle_);
  }
}

Status RecordFile::open(std::string_view path) {
  checkBreak();
  // A file still open is closed first and the result of that close dropped; if the new open then
  // fails, no file is held.
  if (open_) {
    (void)files_.close(handle_);
    open_ = false;
  }
  const Status status = files_.open(path, OpenMode::ReadWrite, handle_);
  open_ = status.ok();
  return status;
}

Status RecordFile::create(std::string_view path) {
  checkBreak();
  if (open_) {
    (void)files_.close(handle_);
    open_ = false;
  }
  const Status status = files_.create(path, handle_);
  open_ = status.ok();
  return status;
}

Status RecordFile::seek(std::int64_t recordIndex) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  // Records count from 0: with 128-byte records, index 3 is byte 384.
  return files_.seek(handle_, recordIndex * static_cast<std::int64_t>(recordSize_));
}

Status RecordFile::sizeInBytes(std::int64_t& bytes) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  return files_.size(handle_, bytes);
}

Status RecordFile::recordCount(std::int64_t& records) {
  std::int64_t bytes = 0;
  const Status status = sizeInBytes(bytes);
  // With 128-byte records, 1000 bytes give 7. The record size must not be 0 here, and a failure
  // sets the count to 0.
  records = status.ok() ? bytes / static_cast<std::int64_t>(recordSize_) : 0;
  return status;
}

Status RecordFile::atEnd(bool& end) {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  std::int64_t at = 0;
  std::int64_t size = 0;
  if (const Status status = files_.position(handle_, at); !status.ok()) {
    return status;
  }
  if (const Status status = files_.size(handle_, size); !status.ok()) {
    return status;
  }
  // A seek can go beyond the end, so the position may exceed the size.
  end = at >= size;
  return {};
}

Status RecordFile::read(std::span<std::uint8_t> record) {
  assert(record.size() == recordSize_);
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  std::size_t got = 0;
  if (const Status status = files_.read(handle_, record, got); !status.ok()) {
    return status;
  }
  return got == record.size() ? Status() : Status(DosError::ReadPastEnd);
}

Status RecordFile::write(std::span<const std::uint8_t> record) {
  assert(record.size() == recordSize_);
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  std::size_t put = 0;
  if (const Status status = files_.write(handle_, record, put); !status.ok()) {
    return status;
  }
  return put == record.size() ? Status() : Status(DosError::DiskWriteError);
}

Status RecordFile::close() {
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  // Lowered before the close, so the destructor does not close the handle again when this one
  // fails.
  open_ = false;
  return files_.close(handle_);
}

}  // namespace tandem::dos
