#include "common/dos/files/text_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/dos/run/break.h"

namespace tandem::dos {

namespace {
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t CtrlZ = 0x1A;
// A whole number of 128-byte parts.
constexpr std::size_t BlockSize = std::size_t{64} * 1024;
static_assert(BlockSize % TextFile::BufferSize == 0);
}  // namespace

TextFile::TextFile(FileSystem& files) : files_(files) {}

TextFile::~TextFile() {
  write_behind::leave(*this);
  if (mode_ != Mode::Closed) {
    (void)files_.close(handle_);
  }
}

void TextFile::release() {
  if (mode_ != Mode::Closed) {
    if (!filled_.empty()) {
      write_behind::makeAll();
    }
    (void)files_.close(handle_);
    mode_ = Mode::Closed;
  }
  write_behind::leave(*this);
  filled_.clear();
  fileOffset_ = 0;
  partReadsUntil_ = 0;
  repositioned_ = true;
  used_ = next_ = 0;
  if (block_.empty()) {
    block_.resize(BlockSize);
  }
}

Status TextFile::create(std::string_view path) {
  return startOutput(path, false);
}

Status TextFile::createNew(std::string_view path) {
  return startOutput(path, true);
}

Status TextFile::startOutput(std::string_view path, bool mustBeNew) {
  checkBreak();
  release();
  const Status status = mustBeNew ? files_.createNew(path, handle_) : files_.create(path, handle_);
  if (status.ok()) {
    mode_ = Mode::Output;
  }
  return status;
}

Status TextFile::openRead(std::string_view path) {
  checkBreak();
  release();
  sawCr_ = sawLf_ = lineHeldLf_ = false;
  const Status status = files_.open(path, OpenMode::Read, handle_);
  if (status.ok()) {
    mode_ = Mode::Input;
  }
  return status;
}

Status TextFile::append(std::string_view path) {
  checkBreak();
  release();
  Handle handle = -1;
  if (const Status status = files_.open(path, OpenMode::ReadWrite, handle); !status.ok()) {
    return status;
  }
  // From here on a failure leaves the file closed again, as the run-time does.
  auto fail = [&](Status status) {
    (void)files_.close(handle);
    return status;
  };
  std::int64_t size = 0;
  if (const Status status = files_.size(handle, size); !status.ok()) {
    return fail(status);
  }
  const std::int64_t tailStart = std::max<std::int64_t>(0, size - std::int64_t{BufferSize});
  std::array<std::uint8_t, BufferSize> tail{};
  std::size_t got = 0;
  if (const Status status = files_.seek(handle, tailStart); !status.ok()) {
    return fail(status);
  }
  if (const Status status = files_.read(
          handle, std::span(tail).first(static_cast<std::size_t>(size - tailStart)), got);
      !status.ok()) {
    return fail(status);
  }
  std::int64_t end = tailStart + static_cast<std::int64_t>(got);
  const auto* ctrlZ = std::find(tail.begin(), tail.begin() + got, CtrlZ);
  if (ctrlZ != tail.begin() + got) {
    end = tailStart + (ctrlZ - tail.begin());
    if (const Status status = files_.seek(handle, end); !status.ok()) {
      return fail(status);
    }
    if (const Status status = files_.truncate(handle); !status.ok()) {
      return fail(status);
    }
  }
  if (const Status status = files_.seek(handle, end); !status.ok()) {
    return fail(status);
  }
  handle_ = handle;
  mode_ = Mode::Output;
  fileOffset_ = end;
  return {};
}

Status TextFile::writeParts(std::string_view text, CallSite site) {
  checkBreak();
  if (mode_ != Mode::Output) {
    return DosError::FileNotOpenForOutput;
  }
  std::optional<WriteStep> step;
  // The 128-byte parts this write fills are written, as far as the run can tell, by this write.
  const auto noteFilled = [&] {
    const std::size_t filledEnd = used_ - used_ % BufferSize;
    if (filledEnd > (filled_.empty() ? 0 : filled_.back().first)) {
      if (filled_.empty()) {
        write_behind::enlist(*this);
      }
      if (!step) {
        step = write_behind::nextStep(site);
      }
      if (!filled_.empty() && filled_.back().second.order == step->order) {
        filled_.back().first = filledEnd;
      } else {
        filled_.emplace_back(filledEnd, *step);
      }
    }
  };
  while (!text.empty()) {
    const std::size_t take = std::min(text.size(), block_.size() - used_);
    std::memcpy(block_.data() + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
    noteFilled();
    if (used_ == block_.size()) {
      write_behind::makeAll();
    }
  }
  return {};
}

Status TextFile::writeLine(std::string_view text, CallSite site) {
  if (const Status status = write(text, site); !status.ok()) {
    return status;
  }
  return write("\r\n", site);
}

Status TextFile::refill(bool& end) {
  // The block's bytes have all been read: the next come from just after them.
  fileOffset_ += static_cast<std::int64_t>(used_);
  used_ = next_ = 0;
  end = false;
  if (!repositioned_) {
    if (const Status status = files_.seek(handle_, fileOffset_); !status.ok()) {
      return status;
    }
    repositioned_ = true;
  }
  // Where a read of a whole block failed, the file is read a 128-byte part at a time as far as
  // that block went, as the run-time reads it: a file system that fails a whole request (a
  // network drive's EIO) then gives the parts before the bad spot, and fails the read of the part
  // where it lies.
  const std::size_t wanted = fileOffset_ < partReadsUntil_ ? BufferSize : block_.size();
  std::size_t got = 0;
  const Status status = files_.read(handle_, std::span(block_).first(wanted), got);
  if (!status.ok()) {
    // Whatever the failed read moved, the next starts where its whole parts end.
    repositioned_ = false;
    if (wanted == BufferSize) {
      return status;
    }
    partReadsUntil_ = fileOffset_ + static_cast<std::int64_t>(wanted);
    used_ = got - got % BufferSize;
    return used_ > 0 ? Status() : refill(end);
  }
  used_ = got;
  end = got == 0;
  return {};
}

Status TextFile::readLine(std::string& line, std::size_t capacity) {
  line.resize(capacity);
  std::size_t length = 0;
  const Status status = readLine(std::span(line), length);
  line.resize(length);
  return status;
}

Status TextFile::readWholeLine(std::string& line) {
  checkBreak();
  line.clear();
  std::size_t length = 0;
  return readAnyLine({}, length, &line);
}

Status TextFile::readAnyLine(std::span<char> into, std::size_t& length, std::string* whole) {
  length = 0;
  lineHeldLf_ = false;
  if (mode_ != Mode::Input) {
    return DosError::FileNotOpenForInput;
  }
  bool end = false;
  for (;;) {
    if (const Status status = fill(end); !status.ok() || end) {
      return status;
    }
    // The line's bytes in the buffer, up to its CR or the buffer's end.
    const auto* from = reinterpret_cast<const char*>(block_.data() + next_);
    const std::size_t left = used_ - next_;
    const auto* cr = static_cast<const char*>(std::memchr(from, CarriageReturn, left));
    const std::size_t lineBytes = cr != nullptr ? static_cast<std::size_t>(cr - from) : left;
    if (std::memchr(from, LineFeed, lineBytes) != nullptr) {
      sawLf_ = true;
      lineHeldLf_ = true;
    }
    const std::size_t take = std::min(lineBytes, into.size() - length);
    if (take > 0) {
      std::memcpy(into.data() + length, from, take);
    }
    length += take;
    if (whole != nullptr) {
      whole->append(from, lineBytes);
    }
    next_ += lineBytes;
    if (cr != nullptr) {
      ++next_;
      sawCr_ = true;
      break;
    }
  }
  if (const Status status = fill(end); !status.ok() || end) {
    return status;
  }
  if (block_[next_] == LineFeed) {
    sawLf_ = true;
    ++next_;
  }
  return {};
}

Status TextFile::close(CallSite site) {
  checkBreak();
  if (mode_ == Mode::Closed) {
    return DosError::FileNotOpen;
  }
  if (mode_ == Mode::Output && used_ > (filled_.empty() ? 0 : filled_.back().first)) {
    // The last part, full or not, is written by the close.
    if (filled_.empty()) {
      write_behind::enlist(*this);
    }
    filled_.emplace_back(used_, write_behind::nextStep(site));
  }
  if (!filled_.empty()) {
    write_behind::makeAll();
  }
  write_behind::leave(*this);
  mode_ = Mode::Closed;
  used_ = next_ = 0;
  return files_.close(handle_);
}

std::optional<std::uint64_t> TextFile::firstPending() const {
  if (filled_.empty()) {
    return std::nullopt;
  }
  return filled_.front().second.order;
}

std::optional<WriteFailure> TextFile::makePending() {
  if (filled_.empty()) {
    return std::nullopt;
  }
  const std::size_t bytes = filled_.back().first;
  // Writes the block's bytes from..to in one host call, from where they belong; how many reached
  // the file, and the error when not all did.
  const auto put = [&](std::size_t from, std::size_t to, std::size_t& moved) -> Status {
    moved = 0;
    if (!repositioned_) {
      if (const Status status = files_.seek(handle_, fileOffset_ + static_cast<std::int64_t>(from));
          !status.ok()) {
        return status;
      }
      repositioned_ = true;
    }
    const Status status = files_.write(handle_, std::span(block_).subspan(from, to - from), moved);
    if (!status.ok() || moved < to - from) {
      repositioned_ = false;
      return status.ok() ? Status(DosError::DiskWriteError) : status;
    }
    return {};
  };
  // The write that filled the part starting at offset in the block ends the run with status.
  const auto fail = [&](std::size_t offset, Status status) {
    const WriteStep step = std::find_if(filled_.begin(), filled_.end(), [&](const auto& part) {
                             return part.first > offset;
                           })->second;
    dropPending();
    return WriteFailure{step, status};
  };
  std::size_t moved = 0;
  if (const Status status = put(0, bytes, moved); !status.ok()) {
    // Where the first part that is not on disk whole starts.
    const std::size_t firstPart = std::min(moved, bytes - 1) / BufferSize * BufferSize;
    if (bytes - firstPart <= BufferSize) {
      return fail(firstPart, status);
    }
    // A local disk writes what fits before it fails, but a file system may fail the whole
    // request (a network drive's EIO) and so lose parts that fitted. The parts from the one that
    // did not reach the file whole are written again one at a time, as the run-time writes them:
    // the first that fails ends the run at the write that filled it.
    for (std::size_t part = firstPart; part < bytes; part += BufferSize) {
      if (const Status single = put(part, std::min(part + BufferSize, bytes), moved);
          !single.ok()) {
        return fail(part, single);
      }
    }
  }
  fileOffset_ += static_cast<std::int64_t>(bytes);
  std::memmove(block_.data(), block_.data() + bytes, used_ - bytes);
  used_ -= bytes;
  filled_.clear();
  return std::nullopt;
}

void TextFile::dropPending() {
  // The run ends before these parts: they and the part still filling never reach the disk.
  filled_.clear();
  if (mode_ == Mode::Output) {
    used_ = 0;
  }
}

}  // namespace tandem::dos
