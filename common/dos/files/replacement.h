#pragma once

#include <string>
#include <string_view>

#include "common/dos/files/file_system.h"

namespace tandem::dos {

// A file that takes another's place whole: it is written under a name of its own and then renamed
// over the file it replaces, so that a run killed or failing half-way (a full disk) leaves under
// that name the old file or the whole new one, never part of one. The new file is removed on every
// way out that did not put it in place, a run-time error included; only a killed process leaves
// it behind, and the next replacement removes it before it makes its own.
//
// The new file is made where no name stands (createNew), never through what stands there: a
// leftover that is a link (to a file off the drive, say) is removed as a name, and one put there
// between the removal and the making is refused, not written through. create is the way every
// program makes such a file; a run that clears every leftover of its kind before it begins (a
// pack, a rebuild of the whole index) makes it with createNew alone.
class Replacement {
 public:
  Replacement(FileSystem& files, std::string newPath, std::string path, Flush flush)
      : files_(files), newPath_(std::move(newPath)), path_(std::move(path)), flush_(flush) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() { discard(); }

  [[nodiscard]] const std::string& newPath() const { return newPath_; }
  // Removes what an earlier run left under the new file's name. Nothing there is no failure.
  Status removeLeftover() {
    const Status removed = files_.remove(newPath_);
    return removed.error() == DosError::FileNotFound ? Status{} : removed;
  }
  // Makes the new file, empty, in file (a record or text file, opened for writing), after what an
  // earlier run left under its name is removed.
  template <typename File>
  Status create(File& file) {
    if (const Status removed = removeLeftover(); !removed.ok()) {
      return removed;
    }
    return file.createNew(newPath_);
  }
  // Renames the closed new file over the old one.
  Status putInPlace() {
    const Status renamed = files_.rename(newPath_, path_, flush_);
    placed_ = renamed.ok();
    return renamed;
  }
  // Removes the new file, unless it was put in place; the old one stays as it was.
  void discard() { (void)removeNew(); }
  // The same, for a run that goes on or ends in order after it: how the removal went.
  Status removeNew() {
    if (placed_) {
      return {};
    }
    placed_ = true;
    return files_.remove(newPath_);
  }

 private:
  FileSystem& files_;
  std::string newPath_;
  std::string path_;
  Flush flush_;
  bool placed_ = false;
};

}  // namespace tandem::dos
