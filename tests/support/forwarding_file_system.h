/*
 * Passes file-system calls through to a wrapped dos::FileSystem and hands back its status and
 * out-parameters unchanged. The class keeps no handle table, path or count of its own, only the
 * reference to the inner system, so the order of calls matters just as far as the inner system
 * cares. A derived fake overrides a method, does its own work around it and calls the base version
 * to reach the drive.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"

namespace tandem::testing {

// Hands every call to another file system, so that a test's fake overrides only the calls it
// watches or stages something around. writeAt is left to the seek and write it is made of, so a
// fake that watches write sees every write.
class ForwardingFileSystem : public dos::FileSystem {
 public:
  // The inner system is borrowed, not copied or owned, so it must outlive this object.
  explicit ForwardingFileSystem(dos::FileSystem& inner) : inner_(inner) {}

  // The handle the caller gets is the inner system's own, with no translation. A fake that gives
  // out handles of its own here must therefore also override the methods that take a handle, or
  // the inner system would be passed handles it never issued.
  dos::Status open(std::string_view path, dos::OpenMode mode, dos::Handle& handle) override {
    return inner_.open(path, mode, handle);
  }
  dos::Status create(std::string_view path, dos::Handle& handle) override {
    return inner_.create(path, handle);
  }
  dos::Status createNew(std::string_view path, dos::Handle& handle) override {
    return inner_.createNew(path, handle);
  }
  // The inner system writes got directly, so a short read reaches the caller as it happened;
  // nothing here retries or tops it up.
  dos::Status read(dos::Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) override {
    return inner_.read(handle, bytes, got);
  }
  dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& put) override {
    return inner_.write(handle, bytes, put);
  }
  dos::Status seek(dos::Handle handle, std::int64_t offset) override {
    return inner_.seek(handle, offset);
  }
  dos::Status position(dos::Handle handle, std::int64_t& offset) override {
    return inner_.position(handle, offset);
  }
  dos::Status size(dos::Handle handle, std::int64_t& bytes) override {
    return inner_.size(handle, bytes);
  }
  dos::Status truncate(dos::Handle handle) override { return inner_.truncate(handle); }
  dos::Status close(dos::Handle handle) override { return inner_.close(handle); }
  dos::Status makeDirectory(std::string_view path) override { return inner_.makeDirectory(path); }
  // The outcome comes back in two places, the returned status and state, and both are the inner
  // system's. A fake that stages a lock held elsewhere has to set state as well as choose the
  // status.
  dos::Status tryLock(std::string_view path, bool createMissing, dos::Handle& lock,
                      dos::LockState& state) override {
    return inner_.tryLock(path, createMissing, lock, state);
  }
  dos::Status unlock(dos::Handle lock) override { return inner_.unlock(lock); }
  dos::Status stillNamed(dos::Handle lock, std::string_view path, bool& named) override {
    return inner_.stillNamed(lock, path, named);
  }
  // A default argument is taken from the static type of the call, not from the override that runs.
  // Passing flush on explicitly keeps the caller's choice, where leaving it out would make the
  // inner call use the default again.
  dos::Status rename(std::string_view from, std::string_view to,
                     dos::Flush flush = dos::Flush::ToDisk) override {
    return inner_.rename(from, to, flush);
  }
  dos::Status takeOwnerAndModeOf(std::string_view path, std::string_view model) override {
    return inner_.takeOwnerAndModeOf(path, model);
  }
  dos::Status remove(std::string_view path) override { return inner_.remove(path); }
  dos::Status link(std::string_view path, std::string_view newPath) override {
    return inner_.link(path, newPath);
  }
  void noteFailure(dos::Handle handle, dos::DosError error, std::string_view reason) override {
    inner_.noteFailure(handle, error, reason);
  }
  dos::Status fileInfo(std::string_view path, dos::FileInfo& info) override {
    return inner_.fileInfo(path, info);
  }
  dos::Status listFolders(std::string_view path, std::vector<std::string>& names) override {
    return inner_.listFolders(path, names);
  }
  dos::Status listNames(std::string_view path, std::vector<std::string>& names) override {
    return inner_.listNames(path, names);
  }
  dos::Status volumeKind(std::string_view path, dos::VolumeKind& kind) override {
    return inner_.volumeKind(path, kind);
  }
  dos::Status lockBytes(dos::Handle handle, std::int64_t offset, std::int64_t length,
                        dos::LockState& state) override {
    return inner_.lockBytes(handle, offset, length, state);
  }
  dos::Status otherBoardName(std::string_view path, std::string& other) override {
    return inner_.otherBoardName(path, other);
  }

 private:
  // Private, so a derived fake reaches the drive through this class's methods, or keeps a
  // reference of its own.
  dos::FileSystem& inner_;
};

}  // namespace tandem::testing
