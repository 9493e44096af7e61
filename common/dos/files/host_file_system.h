#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/dos/files/dos_names.h"
#include "common/dos/files/errno_table.h"
#include "common/dos/files/file_system.h"
#include "common/dos/files/volume_kinds.h"

namespace tandem::dos {

// A file named by a host path, read from its start a block at a time without asking for write
// access: how the toolbox reads a file the sysop names on its command line, whatever its size. A
// directory is refused with AccessDenied. The file is closed when the reader goes.
class HostFileReader {
 public:
  HostFileReader() = default;
  HostFileReader(const HostFileReader&) = delete;
  HostFileReader& operator=(const HostFileReader&) = delete;
  ~HostFileReader();

  // A file the sysop names may be a pipe, read as it comes. A file of the drive (driveFile, the
  // host path of a DOS path) is one only when it is a plain file, as the drive opens it: a pipe,
  // a socket or a device there is access denied, and no open waits on a FIFO.
  Status open(const std::string& hostPath, bool driveFile);
  // Up to bytes.size() bytes from where the last read ended; fewer (got) only at the end.
  Status read(std::span<std::uint8_t> bytes, std::size_t& got);
  // Back to the start, to read the file again. A pipe or a terminal cannot go back.
  Status rewind();

 private:
  int fd_ = -1;
};

// The whole of a file named by a host path, read as HostFileReader reads it.
Status readHostFile(const std::string& hostPath, std::vector<std::uint8_t>& bytes);

// The DOS drive on the host file system. The root of the current drive is a host directory
// (TANDEM_DRIVE, else the host root) and the current directory is the process's own, unless
// given. A name that is not present as spelled is found by a case-insensitive match, the first in
// byte order; a file created where a case-variant exists reuses that entry. The read-only
// attribute is the owner write bit, honoured also when running as root. Only a plain file (or a
// link to one) is a file: a directory, a FIFO, a device or a link to one cannot be opened,
// created over, locked, renamed over or removed (AccessDenied), and no open waits on a FIFO. A
// link whose target is not there is a name that cannot be followed, never a missing file: it too
// is AccessDenied, and nothing is made at its target.
//
// Files and folders made on the drive belong to the owner of the folder they are made in, and a
// file renamed over another takes that one's owner, group and mode, so that a run as root leaves
// the board usable by the user it belongs to.
class HostFileSystem final : public FileSystem {
 public:
  HostFileSystem(std::string driveRoot, std::string currentDirectory);
  // The drive of the TANDEM_DRIVE setting and the process's working directory.
  static HostFileSystem fromEnvironment();

  Status open(std::string_view path, OpenMode mode, Handle& handle) override;
  Status create(std::string_view path, Handle& handle) override;
  Status createNew(std::string_view path, Handle& handle) override;
  Status read(Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) override;
  Status write(Handle handle, std::span<const std::uint8_t> bytes, std::size_t& put) override;
  Status seek(Handle handle, std::int64_t offset) override;
  Status writeAt(Handle handle, std::int64_t offset, std::span<const std::uint8_t> bytes,
                 std::size_t& put) override;
  Status position(Handle handle, std::int64_t& offset) override;
  Status size(Handle handle, std::int64_t& bytes) override;
  Status truncate(Handle handle) override;
  Status close(Handle handle) override;
  Status makeDirectory(std::string_view path) override;
  Status tryLock(std::string_view path, bool createMissing, Handle& lock,
                 LockState& state) override;
  Status unlock(Handle lock) override;
  Status stillNamed(Handle lock, std::string_view path, bool& named) override;
  Status rename(std::string_view from, std::string_view to, Flush flush = Flush::ToDisk) override;
  Status takeOwnerAndModeOf(std::string_view path, std::string_view model) override;
  Status remove(std::string_view path) override;
  Status link(std::string_view path, std::string_view newPath) override;
  Status fileInfo(std::string_view path, FileInfo& info) override;
  Status listFolders(std::string_view path, std::vector<std::string>& names) override;
  Status listNames(std::string_view path, std::vector<std::string>& names) override;
  Status volumeKind(std::string_view path, VolumeKind& kind) override;
  Status otherBoardName(std::string_view path, std::string& other) override;
  Status ownerOf(std::string_view path, HostOwner& owner) override;
  Status writableBy(std::string_view path, const HostOwner& owner, bool& writable) override;
  Status hostPathOf(std::string_view path, std::string& hostPath) override;
  Status lockBytes(Handle handle, std::int64_t offset, std::int64_t length,
                   LockState& state) override;

  // The host path a DOS path names. With mustExist the last component has to be present;
  // otherwise a missing last component is spelled as given. Middle components must be present
  // directories (PathNotFound otherwise); a missing last component is FileNotFound. On a failure
  // hostPath is the path the DOS path would stand for, its missing part spelled as given.
  Status resolve(std::string_view path, bool mustExist, std::string& hostPath) const;

  // Every failure is noted with its DOS path, host path and the host's reason (host_failure.h),
  // for the line that tells the sysop which host file ended a run.
  void noteFailure(Handle handle, DosError error, std::string_view reason) override;

 private:
  struct OpenFile {
    std::string dosPath;
    std::string hostPath;
  };
  // A board lock this run holds: the DOS path it was taken by and the file it is on.
  struct HeldLock {
    std::string dosPath;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };
  // Notes a failure of a call on a path and gives its error.
  Status failed(DosError error, std::string_view dosPath, const std::string& hostPath,
                std::string reason) const;
  // Notes a failure of a call on an open file, with errno's text after what was being done.
  Status failedOn(Handle handle, DosError error, std::string_view doing, int hostError) const;
  // Resolves and notes the failure.
  Status find(std::string_view path, bool mustExist, std::string& hostPath) const;
  void opened(Handle handle, std::string_view dosPath, std::string hostPath);
  // resolve for a name that must exist, where "\" is the drive's root itself.
  Status resolveExisting(std::string_view path, std::string& hostPath) const;
  // The lock this run holds on the file at path, if it holds one.
  [[nodiscard]] const HeldLock* lockOn(std::string_view path) const;
  // Whether fd, just opened at path, is the file this run locked by that path, if it locked one;
  // else closes fd and fails with LockViolation.
  Status mustBeLockedFile(std::string_view path, const std::string& hostPath, int fd) const;
  // The DOS path of a board file of another name that the open file fd at path is; empty if none.
  [[nodiscard]] std::string boardFileOf(std::string_view path, const std::string& hostPath,
                                        int fd) const;
  // Refuses writing through fd, just opened at path, when the name does not stand for the file:
  // a link made by someone but the file's owner, or another board file. Closes fd then.
  Status mayBeWritten(std::string_view path, const std::string& hostPath, int fd) const;

  std::string driveRoot_;
  std::string currentDirectory_;
  std::unordered_map<Handle, OpenFile> openFiles_;
  std::unordered_map<Handle, HeldLock> locks_;
};

}  // namespace tandem::dos
