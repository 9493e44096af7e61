#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/file_system.h"

namespace tandem::testing {

// Wraps a file system, records every call, and fails the calls a test picks with the DOS error
// it picks. A failed call does nothing: a failed write puts no byte.
class FaultyFileSystem final : public dos::FileSystem {
 public:
  enum class Op { Open, Create, Read, Write, Seek, Position, Size, Truncate, Close, MakeDirectory };

  struct Call {
    Op op;
    std::string path;  // the DOS path of the file the call works on
  };

  explicit FaultyFileSystem(dos::FileSystem& inner) : inner_(inner) {}

  // Fails the call with this 0-based number (counting every call) with error.
  void failCall(std::size_t number, dos::DosError error) {
    failAt_ = number;
    error_ = error;
  }
  // Fails every call of op on a path (compared without regard to case) with error.
  void failOn(Op op, std::string path, dos::DosError error) {
    rules_.push_back(Rule{op, std::move(path), error});
  }

  // A read or write of path that reaches the byte at offset moves the bytes before it and then
  // fails with error, as a disk that fills there or a bad spot on it does.
  void failAtByte(Op op, std::string path, std::int64_t offset, dos::DosError error) {
    byteRules_.push_back(ByteRule{op, std::move(path), offset, error});
  }

  [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
  [[nodiscard]] bool failed() const { return failed_; }

  dos::Status open(std::string_view path, dos::OpenMode mode, dos::Handle& handle) override;
  dos::Status create(std::string_view path, dos::Handle& handle) override;
  dos::Status read(dos::Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) override;
  dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& put) override;
  dos::Status seek(dos::Handle handle, std::int64_t offset) override;
  dos::Status position(dos::Handle handle, std::int64_t& offset) override;
  dos::Status size(dos::Handle handle, std::int64_t& bytes) override;
  dos::Status truncate(dos::Handle handle) override;
  dos::Status close(dos::Handle handle) override;
  dos::Status makeDirectory(std::string_view path) override;

 private:
  struct Rule {
    Op op;
    std::string path;
    dos::DosError error;
  };

  struct ByteRule {
    Op op;
    std::string path;
    std::int64_t offset;
    dos::DosError error;
  };

  std::string pathOf(dos::Handle handle) const;
  // How many of size bytes from the file's position come before a failing byte, if one does.
  std::optional<std::pair<std::size_t, dos::DosError>> bytesBeforeFault(Op op, dos::Handle handle,
                                                                        std::size_t size);
  // Records the call; the error to fail it with, if any.
  std::optional<dos::DosError> enter(Op op, const std::string& path);

  dos::FileSystem& inner_;
  std::vector<Call> calls_;
  std::vector<Rule> rules_;
  std::vector<ByteRule> byteRules_;
  std::vector<std::pair<dos::Handle, std::string>> openFiles_;
  std::optional<std::size_t> failAt_;
  dos::DosError error_ = dos::DosError::None;
  bool failed_ = false;
};

}  // namespace tandem::testing
