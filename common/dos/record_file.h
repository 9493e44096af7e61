#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "file_system.h"

namespace tandem::dos {

// A file of fixed-size records, read and written one whole record at a time. An existing file
// is always opened for reading and writing, so a read-only file is one that cannot be opened.
class RecordFile {
 public:
  RecordFile(FileSystem& files, std::size_t recordSize);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // A file still open when the run ends early is released, nothing more.
  ~RecordFile();

  Status open(std::string_view path);    // an existing file, DOS open mode 2
  Status create(std::string_view path);  // a new empty file, truncating an existing one
  Status seek(std::int64_t recordIndex);
  Status sizeInBytes(std::int64_t& bytes);
  // The number of whole records; an incomplete tail is not counted.
  Status recordCount(std::int64_t& records);
  // True when the position has reached the end of the file.
  Status atEnd(bool& end);
  // One whole record; ReadPastEnd when fewer bytes than a record are left.
  Status read(std::span<std::uint8_t> record);
  // One whole record; DiskWriteError when fewer bytes reached the file.
  Status write(std::span<const std::uint8_t> record);
  Status close();

  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] std::size_t recordSize() const { return recordSize_; }

 private:
  FileSystem& files_;
  std::size_t recordSize_;
  Handle handle_ = -1;
  bool open_ = false;
};

}  // namespace tandem::dos
