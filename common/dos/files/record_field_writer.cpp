#include "common/dos/files/record_field_writer.h"

#include <cassert>

#include "common/dos/run/break.h"

namespace tandem::dos {

namespace {
// About one block of USERS records read: the fields of a usual night wait a few blocks at most.
constexpr std::size_t WaitingLimit = 256;
}  // namespace

RecordFieldWriter::RecordFieldWriter(FileSystem& files, std::size_t recordSize,
                                     std::size_t fieldOffset, std::size_t fieldSize,
                                     bool lastByteFirst)
    : files_(files),
      recordSize_(recordSize),
      fieldOffset_(fieldOffset),
      fieldSize_(fieldSize),
      lastByteFirst_(lastByteFirst) {
  assert(fieldOffset + fieldSize <= recordSize);
  assert(!lastByteFirst || fieldSize > 1);
}

namespace {

// Writes bytes at offset whole: a write that moved fewer is a full disk.
Status writeWholeAt(FileSystem& files, Handle handle, std::int64_t offset,
                    std::span<const std::uint8_t> bytes) {
  std::size_t put = 0;
  const Status status = files.writeAt(handle, offset, bytes, put);
  return status.ok() && put < bytes.size() ? Status(DosError::DiskWriteError) : status;
}

}  // namespace

RecordFieldWriter::~RecordFieldWriter() {
  if (!waiting_.empty()) {
    // Only a file that a program left open in the middle of its work gets here with fields
    // waiting; each was as good as on disk, so they go out, failure or not.
    (void)makePending();
  }
  write_behind::leave(*this);
  if (open_) {
    (void)files_.close(handle_);
  }
}

Status RecordFieldWriter::open(std::string_view path) {
  checkBreak();
  if (open_) {
    if (!waiting_.empty()) {
      write_behind::makeAll();
    }
    (void)files_.close(handle_);
  }
  const Status status = files_.open(path, OpenMode::ReadWrite, handle_);
  open_ = status.ok();
  return status;
}

Status RecordFieldWriter::write(std::int64_t recordIndex, std::span<const std::uint8_t> field,
                                CallSite site) {
  assert(field.size() == fieldSize_);
  checkBreak();
  if (!open_) {
    return DosError::FileNotOpen;
  }
  if (waiting_.empty()) {
    write_behind::enlist(*this);
  }
  waiting_.push_back(Waiting{recordIndex * static_cast<std::int64_t>(recordSize_) +
                                 static_cast<std::int64_t>(fieldOffset_),
                             write_behind::nextStep(site)});
  values_.insert(values_.end(), field.begin(), field.end());
  if (waiting_.size() >= WaitingLimit) {
    write_behind::makeAll();
  }
  return {};
}

std::optional<std::uint64_t> RecordFieldWriter::firstPending() const {
  if (waiting_.empty()) {
    return std::nullopt;
  }
  return waiting_.front().step.order;
}

std::optional<WriteFailure> RecordFieldWriter::makePending() {
  std::size_t made = 0;
  std::optional<WriteFailure> failure;
  for (; made < waiting_.size(); ++made) {
    const std::span<const std::uint8_t> field =
        std::span(values_).subspan(made * fieldSize_, fieldSize_);
    const std::int64_t offset = waiting_[made].offset;
    Status status;
    if (lastByteFirst_) {
      const auto last = static_cast<std::int64_t>(fieldSize_ - 1);
      status = writeWholeAt(files_, handle_, offset + last, field.last(1));
      if (status.ok()) {
        status = writeWholeAt(files_, handle_, offset, field);
      }
    } else {
      status = writeWholeAt(files_, handle_, offset, field);
    }
    if (!status.ok()) {
      failure = WriteFailure{waiting_[made].step, status};
      break;
    }
  }
  if (failure) {
    // The fields after the failing one are the run's that it never got to.
    dropPending();
    return failure;
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(made));
  values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(made * fieldSize_));
  return std::nullopt;
}

void RecordFieldWriter::dropPending() {
  waiting_.clear();
  values_.clear();
}

Status RecordFieldWriter::close() {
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
