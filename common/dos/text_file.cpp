#include "text_file.h"

#include <algorithm>

#include "break.h"

namespace tandem::dos {

namespace {
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t CtrlZ = 0x1A;
}  // namespace

TextFile::TextFile(FileSystem& files) : files_(files) {}

TextFile::~TextFile() {
  if (mode_ != Mode::Closed) {
    (void)files_.close(handle_);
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
  if (mode_ != Mode::Closed) {
    (void)files_.close(handle_);
    mode_ = Mode::Closed;
  }
  used_ = next_ = 0;
  const Status status = mustBeNew ? files_.createNew(path, handle_) : files_.create(path, handle_);
  if (status.ok()) {
    mode_ = Mode::Output;
  }
  return status;
}

Status TextFile::openRead(std::string_view path) {
  checkBreak();
  if (mode_ != Mode::Closed) {
    (void)files_.close(handle_);
    mode_ = Mode::Closed;
  }
  used_ = next_ = 0;
  sawCr_ = sawLf_ = false;
  const Status status = files_.open(path, OpenMode::Read, handle_);
  if (status.ok()) {
    mode_ = Mode::Input;
  }
  return status;
}

Status TextFile::append(std::string_view path) {
  checkBreak();
  if (mode_ != Mode::Closed) {
    (void)files_.close(handle_);
    mode_ = Mode::Closed;
  }
  used_ = next_ = 0;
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

Status TextFile::flushBuffer() {
  if (used_ == 0) {
    return {};
  }
  const std::size_t wanted = used_;
  std::size_t put = 0;
  const Status status = files_.write(handle_, std::span(buffer_).first(wanted), put);
  used_ = 0;
  if (!status.ok()) {
    return status;
  }
  return put == wanted ? Status() : Status(DosError::DiskWriteError);
}

Status TextFile::write(std::string_view text) {
  checkBreak();
  if (mode_ != Mode::Output) {
    return DosError::FileNotOpenForOutput;
  }
  for (const char c : text) {
    buffer_[used_++] = static_cast<std::uint8_t>(c);
    if (used_ == BufferSize) {
      if (const Status status = flushBuffer(); !status.ok()) {
        return status;
      }
    }
  }
  return {};
}

Status TextFile::writeLine(std::string_view text) {
  if (const Status status = write(text); !status.ok()) {
    return status;
  }
  return write("\r\n");
}

Status TextFile::fill(bool& end) {
  end = false;
  if (next_ < used_) {
    return {};
  }
  std::size_t got = 0;
  const Status status = files_.read(handle_, buffer_, got);
  used_ = got;
  next_ = 0;
  end = got == 0;
  return status;
}

Status TextFile::readLine(std::string& line, std::size_t capacity) {
  checkBreak();
  line.clear();
  if (mode_ != Mode::Input) {
    return DosError::FileNotOpenForInput;
  }
  bool end = false;
  for (;;) {
    if (const Status status = fill(end); !status.ok() || end) {
      return status;
    }
    const std::uint8_t c = buffer_[next_++];
    if (c == CarriageReturn) {
      sawCr_ = true;
      break;
    }
    if (c == LineFeed) {
      sawLf_ = true;
    }
    if (line.size() < capacity) {
      line.push_back(static_cast<char>(c));
    }
  }
  if (const Status status = fill(end); !status.ok() || end) {
    return status;
  }
  if (buffer_[next_] == LineFeed) {
    sawLf_ = true;
    ++next_;
  }
  return {};
}

Status TextFile::atEnd(bool& end) {
  checkBreak();
  end = true;
  if (mode_ != Mode::Input) {
    return DosError::FileNotOpenForInput;
  }
  return fill(end);
}

Status TextFile::close() {
  checkBreak();
  if (mode_ == Mode::Closed) {
    return DosError::FileNotOpen;
  }
  Status status;
  if (mode_ == Mode::Output) {
    status = flushBuffer();
  }
  mode_ = Mode::Closed;
  const Status closed = files_.close(handle_);
  return status.ok() ? closed : status;
}

}  // namespace tandem::dos
