#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/dos/files/file_system.h"

namespace tandem::testing {

// Wraps a file system, records every call, and fails the calls a test picks with the DOS error
// it picks. A failed call does nothing: a failed write puts no byte.
class FaultyFileSystem final : public dos::FileSystem {
 public:
  enum class Op {
    Open,
    Create,
    CreateNew,
    Read,
    Write,
    Seek,
    Position,
    Size,
    Truncate,
    Close,
    MakeDirectory,
    Lock,
    Unlock,
    Rename,
    Remove,
    FileInfo,
    ListFolders,
    VolumeKind,
    StillNamed,
    ListNames,
    Link,
    LockBytes,
    TakeOwnerAndMode,
  };

  // Thrown by the call a test kills the run at. Nothing in a program catches it, so the run stops
  // there as a killed process or a power cut would stop it.
  struct Killed {};

  struct Call {
    Op op;
    std::string path;          // the DOS path of the file the call works on
    std::string newPath = {};  // a rename's or a link's new name; the model of TakeOwnerAndMode
  };

  explicit FaultyFileSystem(dos::FileSystem& inner) : inner_(inner) {}

  // Fails the call with this 0-based number (counting every call) with error. A read or write so
  // failed leaves its bytes as a bad spot: every later read (or write) of that file that reaches
  // any of them fails whole with the same error, so that making the same request again in smaller
  // pieces meets the fault where it was.
  void failCall(std::size_t number, dos::DosError error) {
    failAt_ = number;
    error_ = error;
  }
  // Stops the run dead at the call with this 0-based number: that call and every later one does
  // nothing, as when the process is killed, except that handles are released as the kernel
  // releases a dead process's files and locks.
  void killAtCall(std::size_t number) { killAt_ = number; }
  [[nodiscard]] bool killed() const { return dead_; }
  // Runs before each call from then on, with the call: what another program does to the drive at
  // that moment.
  void beforeCall(std::function<void(const Call&)> hook) { beforeCall_ = std::move(hook); }
  // Answers every lock as a drive without file locks does.
  void withoutLocks() { noLocks_ = true; }
  // Grants every lock, also one another run holds, as a drive does whose locks reach no further
  // than the open file that took them.
  void withLocksNotKept() { locksNotKept_ = true; }
  // Tells this kind for every volume, as a drive on another file system would.
  void onVolume(dos::VolumeKind kind) { volume_ = std::move(kind); }

  // Fails every call of op on a path (compared without regard to case) with error.
  void failOn(Op op, std::string path, dos::DosError error) {
    rules_.push_back(Rule{op, std::move(path), error});
  }

  // A read or write of path that reaches the byte at offset, or goes past it, moves the bytes
  // before it and then fails with error, as a disk that fills there does.
  void failAtByte(Op op, std::string path, std::int64_t offset, dos::DosError error) {
    byteRules_.push_back(ByteRule{op, std::move(path), offset, EndOfEveryFile, error, false});
  }
  // A read or write of path that reaches the byte at offset, or goes past it, fails whole with
  // error and moves nothing, as a network file system fails a request (EIO) where a local disk
  // moves what it can.
  void failWholeAtByte(Op op, std::string path, std::int64_t offset, dos::DosError error) {
    byteRules_.push_back(ByteRule{op, std::move(path), offset, EndOfEveryFile, error, true});
  }

  [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
  [[nodiscard]] bool failed() const { return failed_; }

  dos::Status open(std::string_view path, dos::OpenMode mode, dos::Handle& handle) override;
  dos::Status create(std::string_view path, dos::Handle& handle) override;
  dos::Status createNew(std::string_view path, dos::Handle& handle) override;
  dos::Status read(dos::Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) override;
  dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& put) override;
  dos::Status seek(dos::Handle handle, std::int64_t offset) override;
  dos::Status position(dos::Handle handle, std::int64_t& offset) override;
  dos::Status size(dos::Handle handle, std::int64_t& bytes) override;
  dos::Status truncate(dos::Handle handle) override;
  dos::Status close(dos::Handle handle) override;
  dos::Status makeDirectory(std::string_view path) override;
  dos::Status tryLock(std::string_view path, bool createMissing, dos::Handle& lock,
                      dos::LockState& state) override;
  dos::Status unlock(dos::Handle lock) override;
  dos::Status stillNamed(dos::Handle lock, std::string_view path, bool& named) override;
  dos::Status rename(std::string_view from, std::string_view to,
                     dos::Flush flush = dos::Flush::ToDisk) override;
  dos::Status takeOwnerAndModeOf(std::string_view path, std::string_view model) override;
  dos::Status remove(std::string_view path) override;
  dos::Status link(std::string_view path, std::string_view newPath) override;
  dos::Status fileInfo(std::string_view path, dos::FileInfo& info) override;
  dos::Status listFolders(std::string_view path, std::vector<std::string>& names) override;
  dos::Status listNames(std::string_view path, std::vector<std::string>& names) override;
  dos::Status volumeKind(std::string_view path, dos::VolumeKind& kind) override;
  dos::Status lockBytes(dos::Handle handle, std::int64_t offset, std::int64_t length,
                        dos::LockState& state) override;
  // Asked of the drive as it stands, never failed.
  dos::Status otherBoardName(std::string_view path, std::string& other) override {
    return inner_.otherBoardName(path, other);
  }
  // Only noted, as the host notes it: no call of the drive's.
  void noteFailure(dos::Handle handle, dos::DosError error, std::string_view reason) override {
    inner_.noteFailure(handle, error, reason);
  }

 private:
  struct Rule {
    Op op;
    std::string path;
    dos::DosError error;
  };

  static constexpr std::int64_t EndOfEveryFile = std::numeric_limits<std::int64_t>::max();

  // A fault on the bytes from..to of a file.
  struct ByteRule {
    Op op;
    std::string path;
    std::int64_t from;
    std::int64_t to;
    dos::DosError error;
    bool whole;  // a request that reaches them moves nothing, not the bytes before them
  };

  std::string pathOf(dos::Handle handle) const;
  // How many of size bytes from the file's position come before a failing byte, if one does.
  std::optional<std::pair<std::size_t, dos::DosError>> bytesBeforeFault(Op op, dos::Handle handle,
                                                                        std::size_t size);
  // Records the call; the error to fail it with, if any.
  std::optional<dos::DosError> enter(Op op, const std::string& path,
                                     const std::string& newPath = {});
  // The same for a read or write of size bytes: the error, and how many bytes to move first.
  std::optional<std::pair<std::size_t, dos::DosError>> enterTransfer(Op op, dos::Handle handle,
                                                                     std::size_t size);
  // The same for a call that gives a handle back: a kill there still releases it.
  std::optional<dos::DosError> enterReleasing(Op op, const std::string& path,
                                              const std::function<void()>& release);

  dos::FileSystem& inner_;
  std::vector<Call> calls_;
  std::vector<Rule> rules_;
  std::vector<ByteRule> byteRules_;
  std::vector<std::pair<dos::Handle, std::string>> openFiles_;
  std::optional<std::size_t> failAt_;
  std::optional<std::size_t> killAt_;
  bool dead_ = false;
  bool noLocks_ = false;
  bool locksNotKept_ = false;
  std::optional<dos::VolumeKind> volume_;
  std::function<void(const Call&)> beforeCall_;
  dos::DosError error_ = dos::DosError::None;
  bool failed_ = false;
};

}  // namespace tandem::testing
