/*
 * Reads and writes CR LF text through one 64 KB block while keeping to the 128-byte parts in which
 * errors are reported. Output gathers in the block, and filled_ notes where each write's completed
 * parts end and which step they belong to; write_behind later has makePending put them on disk in
 * that order. Input fills the same block and takes lines out of it up to each CR. Both directions
 * share block_, used_ and next_, so every open first calls release, and the last part of an output
 * file is written only through close.
 */
#include "text_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "break.h"

namespace tandem::dos {

namespace {
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t CtrlZ = 0x1A;
// A whole number of 128-byte parts.
constexpr std::size_t BlockSize = std::size_t{64} * 1024;
// A full block splits into whole parts: a full output block can be emptied entirely, and the block
// read after a full one starts on a part boundary.
static_assert(BlockSize % TextFile::BufferSize == 0);
}  // namespace

TextFile::TextFile(FileSystem& files) : files_(files) {}

TextFile::~TextFile() {
  write_behind::leave(*this);
  if (mode_ != Mode::Closed) {
    (void)files_.close(handle_);
  }
}

// Makes the object ready for another open. Held parts are made while the handle is still open; a
// part not yet full is let go. The block is allocated at the first open and kept, so its size
// stays the same from then on.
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
  readFault_.reset();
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
  sawCr_ = sawLf_ = false;
  const Status status = files_.open(path, OpenMode::Read, handle_);
  if (status.ok()) {
    mode_ = Mode::Input;
  }
  return status;
}

// Opens for writing at the end of the text, which is the first Ctrl-Z in the last 128 bytes or
// else the end of the file. With 300 bytes, reading starts at 172; a Ctrl-Z at index 100 of the
// tail makes the end 272, and the file is cut there. The handle stays local until all has worked,
// so a failure leaves the object closed.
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
    // Rounds down to whole parts: with used_ at 300 this is 256, and the last 44 bytes wait for
    // more text or for close.
    const std::size_t filledEnd = used_ - used_ % BufferSize;
    if (filledEnd > (filled_.empty() ? 0 : filled_.back().first)) {
      // A step is taken only once a part fills, so a write that merely adds to an unfinished part
      // uses none.
      if (!step) {
        step = write_behind::nextStep(site);
      }
      // Each entry holds the end offset of its step's last part, so one entry can cover many parts
      // and the offsets rise along filled_.
      if (!filled_.empty() && filled_.back().second.order == step->order) {
        filled_.back().first = filledEnd;
      } else {
        filled_.emplace_back(filledEnd, *step);
      }
      write_behind::enlist(*this);
    }
  };
  while (!text.empty()) {
    const std::size_t take = std::min(text.size(), block_.size() - used_);
    std::memcpy(block_.data() + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
    noteFilled();
    // Without this the next take would be 0 and the loop would never end; a full block is all
    // whole parts, so making them brings used_ back to 0.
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

// A failed read that still gave 300 bytes hands out 256 and keeps the failure for the next call,
// which then returns it until release clears it. end is not set on that path, so callers must test
// the status first.
Status TextFile::refill(bool& end) {
  if (readFault_) {
    return *readFault_;
  }
  std::size_t got = 0;
  const Status status = files_.read(handle_, block_, got);
  next_ = 0;
  if (!status.ok()) {
    // The run-time reads 128 bytes at a time: the parts before a bad spot read as before, and
    // the failure comes with the part where it lies.
    used_ = got - got % BufferSize;
    end = false;
    if (used_ == 0) {
      return status;
    }
    readFault_ = status;
    return {};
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

// Gathers one line, which may span several blocks. What does not fit in into is skipped, not left
// for the next call: with room for 5, ABCDEFG gives ABCDE. A file that ends without a CR gives its
// last characters with a good status.
Status TextFile::readAnyLine(std::span<char> into, std::size_t& length) {
  length = 0;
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
    if (!sawLf_ && std::memchr(from, LineFeed, lineBytes) != nullptr) {
      sawLf_ = true;
    }
    const std::size_t take = std::min(lineBytes, into.size() - length);
    std::memcpy(into.data() + length, from, take);
    length += take;
    next_ += lineBytes;
    if (cr != nullptr) {
      ++next_;
      sawCr_ = true;
      break;
    }
  }
  // The LF may lie in the next block, so the buffer is filled again before looking for it.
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
  // Bytes beyond the last noted part still need a step: with used_ at 300 and the last entry at
  // 256, an entry ending at 300 is added.
  if (mode_ == Mode::Output && used_ > (filled_.empty() ? 0 : filled_.back().first)) {
    // The last part, full or not, is written by the close.
    filled_.emplace_back(used_, write_behind::nextStep(site));
    write_behind::enlist(*this);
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

// Writes the parts of steps below limit with a single call. With entries ending at 128 for step 5
// and 384 for step 9, a limit of 9 writes 128 bytes, moves the rest to the front and leaves one
// entry ending at 256.
std::optional<WriteFailure> TextFile::makePending(std::uint64_t limit) {
  const auto count = static_cast<std::size_t>(
      std::find_if(filled_.begin(), filled_.end(),
                   [&](const auto& part) { return part.second.order >= limit; }) -
      filled_.begin());
  if (count == 0) {
    return std::nullopt;
  }
  const std::size_t bytes = filled_[count - 1].first;
  std::size_t put = 0;
  const Status status = files_.write(handle_, std::span(block_).first(bytes), put);
  if (!status.ok() || put < bytes) {
    // What fitted is on disk; the write whose part did not fit ends the run.
    const auto failed =
        std::find_if(filled_.begin(), filled_.begin() + static_cast<std::ptrdiff_t>(count),
                     [&](const auto& part) { return part.first > put; });
    // Copied first, because dropPending empties the list that failed points into.
    const WriteStep step = failed->second;
    dropPending();
    return WriteFailure{step, status.ok() ? Status(DosError::DiskWriteError) : status};
  }
  std::memmove(block_.data(), block_.data() + bytes, used_ - bytes);
  used_ -= bytes;
  filled_.erase(filled_.begin(), filled_.begin() + static_cast<std::ptrdiff_t>(count));
  for (auto& part : filled_) {
    part.first -= bytes;
  }
  return std::nullopt;
}

void TextFile::dropPending() {
  // The run ends before these parts: they and the part still filling never reach the disk.
  filled_.clear();
  // For an input file used_ counts bytes read, which must stay.
  if (mode_ == Mode::Output) {
    used_ = 0;
  }
}

}  // namespace tandem::dos
