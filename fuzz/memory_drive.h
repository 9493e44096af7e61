#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/run/clock.h"
#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"

namespace tandem::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::uint8_t* data, std::size_t size) {
  return Bytes(data, data + size);
}

// A DOS drive held in memory, so that a fuzz run spends its time in the decoders and not in the
// host's file calls. Paths are matched without regard to case, and "\PRODOOR\USERS" and
// "PRODOOR\USERS" are the same file, as the current directory is the root here.
class MemoryFileSystem final : public dos::FileSystem {
 public:
  std::map<std::string, Bytes> files;

  void put(std::string_view path, Bytes bytes) { files[key(path)] = std::move(bytes); }

  dos::Status open(std::string_view path, dos::OpenMode /*mode*/, dos::Handle& handle) override {
    const auto found = files.find(key(path));
    if (found == files.end()) {
      return dos::DosError::FileNotFound;
    }
    return openHandle(found->first, handle);
  }
  dos::Status create(std::string_view path, dos::Handle& handle) override {
    const std::string name = key(path);
    files[name].clear();
    return openHandle(name, handle);
  }
  dos::Status read(dos::Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) override {
    OpenFile* file = find(handle);
    got = 0;
    if (file == nullptr) {
      return dos::DosError::FileNotOpen;
    }
    const Bytes& data = files[file->name];
    if (file->position < data.size()) {
      got = std::min(bytes.size(), data.size() - file->position);
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(file->position), got, bytes.begin());
      file->position += got;
    }
    return {};
  }
  dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& put) override {
    OpenFile* file = find(handle);
    put = 0;
    if (file == nullptr) {
      return dos::DosError::FileNotOpen;
    }
    Bytes& data = files[file->name];
    if (data.size() < file->position + bytes.size()) {
      data.resize(file->position + bytes.size());
    }
    std::copy(bytes.begin(), bytes.end(),
              data.begin() + static_cast<std::ptrdiff_t>(file->position));
    file->position += bytes.size();
    put = bytes.size();
    return {};
  }
  dos::Status seek(dos::Handle handle, std::int64_t offset) override {
    OpenFile* file = find(handle);
    if (file == nullptr || offset < 0) {
      return dos::DosError::FileNotOpen;
    }
    file->position = static_cast<std::size_t>(offset);
    return {};
  }
  dos::Status position(dos::Handle handle, std::int64_t& offset) override {
    OpenFile* file = find(handle);
    if (file == nullptr) {
      return dos::DosError::FileNotOpen;
    }
    offset = static_cast<std::int64_t>(file->position);
    return {};
  }
  dos::Status size(dos::Handle handle, std::int64_t& bytes) override {
    OpenFile* file = find(handle);
    if (file == nullptr) {
      return dos::DosError::FileNotOpen;
    }
    bytes = static_cast<std::int64_t>(files[file->name].size());
    return {};
  }
  dos::Status truncate(dos::Handle handle) override {
    OpenFile* file = find(handle);
    if (file == nullptr) {
      return dos::DosError::FileNotOpen;
    }
    files[file->name].resize(file->position);
    return {};
  }
  dos::Status close(dos::Handle handle) override {
    return open_.erase(handle) == 1 ? dos::Status{} : dos::Status{dos::DosError::FileNotOpen};
  }
  dos::Status makeDirectory(std::string_view /*path*/) override { return {}; }
  dos::Status createNew(std::string_view path, dos::Handle& handle) override {
    if (files.contains(key(path))) {
      return dos::DosError::AccessDenied;
    }
    return create(path, handle);
  }
  // One run at a time: the lock is always had, and it creates a missing file as the host's does.
  dos::Status tryLock(std::string_view path, bool createMissing, dos::Handle& lock,
                      dos::LockState& state) override {
    const std::string name = key(path);
    if (!files.contains(name)) {
      if (!createMissing) {
        return dos::DosError::FileNotFound;
      }
      files[name];
    }
    lock = next_++;
    state = dos::LockState::Locked;
    return {};
  }
  dos::Status unlock(dos::Handle /*lock*/) override { return {}; }
  // Nothing renames a file of this drive behind a run's back.
  dos::Status stillNamed(dos::Handle /*lock*/, std::string_view path, bool& named) override {
    named = files.contains(key(path));
    return {};
  }
  dos::Status rename(std::string_view from, std::string_view to,
                     dos::Flush /*flush*/ = dos::Flush::ToDisk) override {
    const auto found = files.find(key(from));
    if (found == files.end()) {
      return dos::DosError::FileNotFound;
    }
    Bytes bytes = std::move(found->second);
    files.erase(found);
    files[key(to)] = std::move(bytes);
    return {};
  }
  dos::Status remove(std::string_view path) override {
    return files.erase(key(path)) == 1 ? dos::Status{} : dos::Status{dos::DosError::FileNotFound};
  }
  // The drive holds files alone, all written at one moment.
  dos::Status fileInfo(std::string_view path, dos::FileInfo& info) override {
    const auto found = files.find(key(path));
    if (found == files.end()) {
      return dos::DosError::FileNotFound;
    }
    info = dos::FileInfo{false, false, false, static_cast<std::int64_t>(found->second.size()), 0};
    return {};
  }
  dos::Status listFolders(std::string_view /*path*/, std::vector<std::string>& names) override {
    names.clear();
    return {};
  }
  // A name is kept in one spelling here, so no two differ in case alone; nothing reads a folder's
  // names from this drive.
  dos::Status listNames(std::string_view /*path*/, std::vector<std::string>& names) override {
    names.clear();
    return {};
  }
  dos::Status volumeKind(std::string_view /*path*/, dos::VolumeKind& kind) override {
    kind = dos::VolumeKind{"memory", dos::VolumeReach::Local};
    return {};
  }

 private:
  struct OpenFile {
    std::string name;
    std::size_t position = 0;
  };

  static std::string key(std::string_view path) {
    std::string name;
    for (const char c : path) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    name.erase(0, name.find_first_not_of('\\'));
    return name;
  }
  dos::Status openHandle(const std::string& name, dos::Handle& handle) {
    handle = next_++;
    open_[handle] = OpenFile{name, 0};
    return {};
  }
  OpenFile* find(dos::Handle handle) {
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second;
  }

  std::map<dos::Handle, OpenFile> open_;
  dos::Handle next_ = 5;
};

// A machine on a memory drive with a captured console and a fixed clock.
struct MemoryMachine {
  MemoryFileSystem files;
  dos::CapturedOutput output;
  dos::Console console{output};
  dos::FixedClock clock{dos::Date{1990, 3, 7, 3}, dos::Time{9, 5, 0, 0}};

  dos::Machine machine() { return dos::Machine{files, console, clock}; }
};

}  // namespace tandem::fuzz
