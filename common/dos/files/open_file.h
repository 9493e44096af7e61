#pragma once

#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/dos/run/error.h"

namespace tandem::dos {

// A file opened through the seam for the calls a program makes on it itself (a lock on some of its
// bytes, a write at an offset), closed on every way out: a run that ends early lets go of it and
// of the locks on its bytes, as the end of the process would.
class OpenFile {
 public:
  explicit OpenFile(FileSystem& files) : files_(files) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (open_) {
      (void)files_.close(handle_);
    }
  }

  Status open(std::string_view path, OpenMode mode) {
    if (open_) {
      open_ = false;
      (void)files_.close(handle_);
    }
    const Status opened = files_.open(path, mode, handle_);
    open_ = opened.ok();
    return opened;
  }
  Status close() {
    open_ = false;
    return files_.close(handle_);
  }
  [[nodiscard]] Handle handle() const { return handle_; }

 private:
  FileSystem& files_;
  Handle handle_ = -1;
  bool open_ = false;
};

}  // namespace tandem::dos
