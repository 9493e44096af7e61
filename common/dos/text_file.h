#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/short_string.h"
#include "file_system.h"

namespace tandem::dos {

// A text file of lines ended by CR LF, through a 128-byte buffer as the run-time keeps it: the
// buffer goes to disk when it is full and at close, and nowhere else, so text still in the buffer
// when a run ends early is lost. Closing adds no Ctrl-Z.
class TextFile {
 public:
  static constexpr std::size_t BufferSize = 128;

  explicit TextFile(FileSystem& files);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // Releases the file without writing what is still buffered.
  ~TextFile();

  // A new empty file for writing, truncating an existing one.
  Status create(std::string_view path);
  // A new empty file for writing where none is there yet; an existing file is AccessDenied.
  Status createNew(std::string_view path);
  // An existing file for reading, read access only.
  Status openRead(std::string_view path);
  // An existing file for writing at its end: opened for reading and writing, and cut at the
  // first Ctrl-Z in its last 128 bytes. A missing file is FileNotFound.
  Status append(std::string_view path);

  Status write(std::string_view text);
  Status writeLine(std::string_view text = {});

  // Reads a line into a short string: at most N characters, stopping before the CR; the rest of
  // a longer line, the CR and one LF straight after it are skipped. Only CR ends a line. At the
  // end of the file every read gives an empty string and no error.
  template <std::size_t N>
  Status readLine(ShortString<N>& line) {
    std::string text;
    const Status status = readLine(text, N);
    line.assign(text);
    return status;
  }
  Status readLine(std::string& line, std::size_t capacity);

  // True when no byte is left to read.
  Status atEnd(bool& end);
  // What the bytes read so far held, for telling a sysop how a list's lines end.
  [[nodiscard]] bool sawCarriageReturn() const { return sawCr_; }
  [[nodiscard]] bool sawLineFeed() const { return sawLf_; }

  Status close();

  [[nodiscard]] bool isOpen() const { return mode_ != Mode::Closed; }

 private:
  enum class Mode : std::uint8_t { Closed, Input, Output };

  Status startOutput(std::string_view path, bool mustBeNew);
  Status flushBuffer();
  // Makes sure a byte is in the buffer unless the file is at its end.
  Status fill(bool& end);

  FileSystem& files_;
  Handle handle_ = -1;
  Mode mode_ = Mode::Closed;
  std::array<std::uint8_t, BufferSize> buffer_{};
  std::size_t used_ = 0;  // bytes in the buffer
  std::size_t next_ = 0;  // next byte to read
  bool sawCr_ = false;
  bool sawLf_ = false;
};

}  // namespace tandem::dos
