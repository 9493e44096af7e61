#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"
#include "common/short_string.h"

namespace tandem::dos {

// A text file of lines ended by CR LF, through a 128-byte buffer as the run-time keeps it: the
// buffer goes to disk when it is full and at close, and nowhere else, so text still in the buffer
// when a run ends early is lost. Closing adds no Ctrl-Z.
//
// The host sees larger blocks: reading fills about 64 KB at a time, and each 128-byte part that
// fills up waits in a block of that size to be written with the others (see write_behind.h). A
// run that ends early still leaves every full 128-byte part on disk and no more, and a part that
// cannot be written ends the run at the write that filled it. A block that the host fails whole,
// as a network file system may, is written (or read) again a 128-byte part at a time to keep
// that true.
class TextFile final : public PendingWriter {
 public:
  static constexpr std::size_t BufferSize = 128;

  explicit TextFile(FileSystem& files);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // Releases the file without writing what is still buffered.
  ~TextFile() override;

  // A new empty file for writing, truncating an existing one.
  Status create(std::string_view path);
  // A new empty file for writing where none is there yet; an existing file is AccessDenied.
  Status createNew(std::string_view path);
  // An existing file for reading, read access only.
  Status openRead(std::string_view path);
  // An existing file for writing at its end: opened for reading and writing, and cut at the
  // first Ctrl-Z in its last 128 bytes. A missing file is FileNotFound.
  Status append(std::string_view path);

  Status write(std::string_view text, CallSite site = CallSite::current()) {
    if (mode_ == Mode::Output && text.size() < BufferSize - used_ % BufferSize) {
      // Within the 128-byte part still filling: nothing is ready to be written yet.
      checkBreak();
      if (!text.empty()) {
        std::memcpy(block_.data() + used_, text.data(), text.size());
      }
      used_ += text.size();
      return {};
    }
    return writeParts(text, site);
  }
  Status writeLine(std::string_view text = {}, CallSite site = CallSite::current());

  // Reads a line into a short string: at most N characters, stopping before the CR; the rest of
  // a longer line, the CR and one LF straight after it are skipped. Only CR ends a line. At the
  // end of the file every read gives an empty string and no error.
  template <std::size_t N>
  Status readLine(ShortString<N>& line) {
    std::size_t length = 0;
    const Status status = readLine(line.storage(), length);
    line.setLength(length);
    return status;
  }
  Status readLine(std::string& line, std::size_t capacity);
  // A line whole, however long, for a program that writes the lines it read back as they were.
  Status readWholeLine(std::string& line);
  // The same into a buffer of into.size() characters, of which length are the line's.
  Status readLine(std::span<char> into, std::size_t& length) {
    checkBreak();
    // Once both line ends have been seen, a line that lies in the block whole, with the byte
    // after its CR, is read here; every other line by the general reader.
    if (mode_ == Mode::Input && sawCr_ && sawLf_ && next_ < used_) {
      const auto* from = reinterpret_cast<const char*>(block_.data() + next_);
      const std::size_t left = used_ - next_;
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', left));
      if (cr != nullptr && static_cast<std::size_t>(cr - from) + 1 < left) {
        const auto lineBytes = static_cast<std::size_t>(cr - from);
        lineHeldLf_ = std::memchr(from, '\n', lineBytes) != nullptr;
        length = std::min(lineBytes, into.size());
        if (next_ + into.size() <= block_.size()) {
          // The whole room at once, a copy of a width known where the string's type is: only
          // the line's own characters count.
          std::memcpy(into.data(), from, into.size());
        } else {
          std::memcpy(into.data(), from, length);
        }
        next_ += lineBytes + 1;
        if (block_[next_] == '\n') {
          ++next_;
        }
        return {};
      }
    }
    return readAnyLine(into, length);
  }

  // True when no byte is left to read.
  Status atEnd(bool& end) {
    checkBreak();
    end = true;
    if (mode_ != Mode::Input) {
      return DosError::FileNotOpenForInput;
    }
    return fill(end);
  }
  // What the bytes read so far held, for telling a sysop how a list's lines end.
  [[nodiscard]] bool sawCarriageReturn() const { return sawCr_; }
  [[nodiscard]] bool sawLineFeed() const { return sawLf_; }
  // The line read last held an LF before its CR, in the part read or in the part skipped: on
  // DOS a line ends with CR LF, so such a line is several lines of a file saved with LF alone.
  [[nodiscard]] bool lineHeldLineFeed() const { return lineHeldLf_; }

  // What is still buffered goes to disk, then the file is closed. A write that fails here ends
  // the run with the run-time error report.
  Status close(CallSite site = CallSite::current());

  [[nodiscard]] bool isOpen() const { return mode_ != Mode::Closed; }

  [[nodiscard]] std::optional<std::uint64_t> firstPending() const override;
  std::optional<WriteFailure> makePending() override;
  void dropPending() override;

 private:
  enum class Mode : std::uint8_t { Closed, Input, Output };

  Status startOutput(std::string_view path, bool mustBeNew);
  // Any line, a piece at a time across the blocks, noting which line ends the file uses; with
  // whole, every character of it goes there too.
  Status readAnyLine(std::span<char> into, std::size_t& length, std::string* whole = nullptr);
  // A write that fills one 128-byte part or more.
  Status writeParts(std::string_view text, CallSite site);
  // Closes an open file as the run-time does when the file is opened again unclosed: its full
  // 128-byte parts are on disk, the part still filling is lost.
  void release();
  // Makes sure a byte is in the buffer unless the file is at its end.
  Status fill(bool& end) {
    end = false;
    return next_ < used_ ? Status() : refill(end);
  }
  Status refill(bool& end);

  FileSystem& files_;
  Handle handle_ = -1;
  Mode mode_ = Mode::Closed;
  std::vector<std::uint8_t> block_;
  std::size_t used_ = 0;         // bytes in the block
  std::size_t next_ = 0;         // next byte to read
  std::int64_t fileOffset_ = 0;  // where in the file the block's first byte belongs
  // Up to here the file is read a 128-byte part at a time: a block read there failed.
  std::int64_t partReadsUntil_ = 0;
  // The host's position is where the block's bytes go or come from; false after a failed call.
  bool repositioned_ = true;
  // Writing: the block holds the bytes not yet written, from a 128-byte boundary. Each write that
  // filled 128-byte parts is kept with where those parts end in the block.
  std::vector<std::pair<std::size_t, WriteStep>> filled_;
  bool sawCr_ = false;
  bool sawLf_ = false;
  bool lineHeldLf_ = false;
};

}  // namespace tandem::dos
