#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/host_file_system.h"

namespace tandem::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text);
std::string textOf(const Bytes& bytes);

// A small DOS drive in a temporary host directory: the drive root, and the current directory
// RA below it where RemoteAccess keeps its files. Removed with everything in it at the end.
class TempDrive {
 public:
  TempDrive();
  // A drive in a folder of its own below parent rather than the temporary folder: a drive on a
  // file system the test has mounted.
  explicit TempDrive(const std::string& parent);
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;
  ~TempDrive();

  // Host paths; relative names are below the drive root ("PRODOOR/USERS", "RA/EXITINFO.BBS").
  [[nodiscard]] const std::string& root() const { return root_; }
  [[nodiscard]] std::string currentDirectory() const { return root_ + "/RA"; }
  [[nodiscard]] std::string path(std::string_view relative) const;

  void makeDirectory(std::string_view relative) const;
  void write(std::string_view relative, const Bytes& bytes) const;
  void write(std::string_view relative, std::string_view text) const;
  [[nodiscard]] Bytes read(std::string_view relative) const;
  [[nodiscard]] std::string readText(std::string_view relative) const;
  [[nodiscard]] bool exists(std::string_view relative) const;
  void remove(std::string_view relative) const;
  // The DOS read-only attribute: the owner write bit.
  void setReadOnly(std::string_view relative, bool readOnly = true) const;
  // The names in a directory, sorted.
  [[nodiscard]] std::vector<std::string> list(std::string_view relative) const;
  // Every file and folder of the drive with its bytes (none for a folder), by relative name: two
  // snapshots are equal when nothing was made, removed or changed in between.
  [[nodiscard]] std::map<std::string, Bytes> snapshot() const;

  // The DOS machine's view of this drive.
  [[nodiscard]] dos::HostFileSystem fileSystem() const;

 private:
  std::string root_;
};

}  // namespace tandem::testing
