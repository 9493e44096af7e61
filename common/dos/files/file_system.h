#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/run/error.h"

namespace tandem::dos {

// DOS open modes: 0 asks for read access only, 2 for reading and writing.
enum class OpenMode : std::uint8_t { Read = 0, ReadWrite = 2 };

using Handle = int;

// What a rename waits for. ToDisk puts the renamed file's contents on the disk first, so that not
// even a power cut can leave the new name on data never written. Unflushed gives the same promise
// for a run that is killed or meets a full disk, without the wait for the disk: for a file that
// the next run writes afresh whenever it finds it wrong.
enum class Flush : std::uint8_t { ToDisk, Unflushed };

// How a try for a file's lock came out: held by this run now, held by another run, or not
// possible because the file system keeps no locks.
enum class LockState : std::uint8_t { Locked, Busy, Unsupported };

// What DOS's find-first tells of one name on the drive: a folder or a file, the read-only
// attribute, the size and when it was last written.
struct FileInfo {
  bool folder = false;
  bool device = false;  // neither a file nor a folder: a pipe, a socket or a device, no DOS file
  bool readOnly = false;
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;  // since 1970, as finely as the host keeps it
  bool link = false;  // the name is a link to what the rest tells of, no file of its own
};

// Where the drive's files live, as far as a board shared between nodes cares: on a disk of this
// host, on a network file system, or in a file system run by a program (FUSE), which may be a
// network one too. Unknown when the host does not say.
enum class VolumeReach : std::uint8_t { Local, Network, UserSpace, Unknown };

struct VolumeKind {
  std::string name;  // the host's name for the file system: "ext4", "nfs", "fuse"
  VolumeReach reach = VolumeReach::Unknown;
};

// Who owns a file or folder on the host: the user and group numbers, and their names where the
// host has names for them (else the numbers again), as a sysop types them in a chown command.
struct HostOwner {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::string userName;
  std::string groupName;
};

// The DOS file services the programs use, on DOS paths: "\PRODOOR\USERS" starts at the root of
// the current drive, "EXITINFO.BBS" is in the current directory, and names are matched without
// regard to case. Every call answers with the DOS error code of its failure; nothing here ends
// the run. This is the seam that tests replace to make any call fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file. While this run holds the board lock on a file (tryLock), opening it
  // by that path gives that very file or fails with LockViolation: a file renamed into its place
  // since, or none, is another run's to lock.
  virtual Status open(std::string_view path, OpenMode mode, Handle& handle) = 0;
  // Creates a file for reading and writing, truncating an existing one. A file made anew belongs
  // to the owner and group of the folder it is made in, also when root makes it, and is never
  // made through a link. A locked file is truncated as open finds it, never made anew.
  virtual Status create(std::string_view path, Handle& handle) = 0;
  // Creates a file that is not there yet, as DOS's create-new-file does: an existing file (in any
  // letter case) is left alone and the call fails with AccessDenied. A link under that name, even
  // one whose target is missing, is such a file: nothing is ever made through one. The new file
  // belongs to the owner and group of its folder, as create makes it.
  virtual Status createNew(std::string_view path, Handle& handle) = 0;
  // Reads up to bytes.size() bytes; fewer (got) only at the end of the file.
  virtual Status read(Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) = 0;
  // Writes bytes; put tells how many reached the file.
  virtual Status write(Handle handle, std::span<const std::uint8_t> bytes, std::size_t& put) = 0;
  // Positions at a byte offset from the start.
  virtual Status seek(Handle handle, std::int64_t offset) = 0;
  // Writes bytes at a byte offset from the start, as seek and write do; the position afterwards
  // is not to be relied on. A host that can do both in one call does.
  virtual Status writeAt(Handle handle, std::int64_t offset, std::span<const std::uint8_t> bytes,
                         std::size_t& put) {
    put = 0;
    if (const Status status = seek(handle, offset); !status.ok()) {
      return status;
    }
    return write(handle, bytes, put);
  }
  virtual Status position(Handle handle, std::int64_t& offset) = 0;
  virtual Status size(Handle handle, std::int64_t& bytes) = 0;
  // Cuts the file at the current position.
  virtual Status truncate(Handle handle) = 0;
  virtual Status close(Handle handle) = 0;
  virtual Status makeDirectory(std::string_view path) = 0;
  // Takes an exclusive advisory lock on the file at path without waiting. The lock is one that
  // other hosts sharing the drive and DOS emulators mapping DOS locks onto the host honour, and
  // it covers no byte a DOS program can lock, so it never stands in ProDoor's way. With
  // createMissing a file that does not exist is created empty first. It lasts until unlock or the
  // end of the process. Busy and Unsupported leave nothing held.
  virtual Status tryLock(std::string_view path, bool createMissing, Handle& lock,
                         LockState& state) = 0;
  virtual Status unlock(Handle lock) = 0;
  // Whether the file that lock holds is still the one path names (named). A file put in its place
  // by a rename (a restored backup, an outside packer) is one that the next run locks afresh, so a
  // lock on the old one no longer keeps that run out. A path that names nothing any more is not
  // named either.
  virtual Status stillNamed(Handle lock, std::string_view path, bool& named) = 0;
  // Gives a closed file a new name, replacing a file of that name in one step: whatever happens,
  // the new name holds either what it held before or the whole renamed file, never part of one.
  // A read-only file or a directory under the new name is not replaced. The renamed file takes
  // the owner, group and mode of the file it replaces, as a file rewritten for its owner keeps
  // them; only a plain file of its own (no link) is renamed.
  virtual Status rename(std::string_view from, std::string_view to,
                        Flush flush = Flush::ToDisk) = 0;
  // Gives the closed file at path, one this run made, the owner, group and mode of the file at
  // model, as a rename of it over model would: for a file that takes the place of one put aside
  // by a rename first, where no file stands at the rename that would give them. A model that is
  // no plain file gives nothing.
  virtual Status takeOwnerAndModeOf(std::string_view /*path*/, std::string_view /*model*/) {
    return {};
  }
  // Deletes a file; a read-only file is not deleted. A link is deleted as a name: its target
  // stays as it is, whatever it is.
  virtual Status remove(std::string_view path) = 0;
  // Gives the file at path a second name, newPath, where nothing stands yet: the two names are one
  // file, whose bytes stay on the disk while either name does, so that a rename over path leaves
  // the old file under newPath without a byte copied. A drive that holds a file under one name
  // only (FAT, many network shares) refuses, and so does a drive that does not say. A rename of
  // one such name over the other changes nothing and leaves both.
  virtual Status link(std::string_view /*path*/, std::string_view /*newPath*/) {
    return DosError::AccessDenied;
  }
  // A failure that the caller found itself on an open file (a record cut short), not the host:
  // noted beside the host's own failures, so that the end of the run can name the file.
  virtual void noteFailure(Handle /*handle*/, DosError /*error*/, std::string_view /*reason*/) {}
  // What the name at path is, without opening it. "\" is the drive's root.
  virtual Status fileInfo(std::string_view path, FileInfo& info) = 0;
  // The names of the folders directly inside the folder at path ("\" is the drive's root), in
  // byte order, spelled as the drive spells them.
  virtual Status listFolders(std::string_view path, std::vector<std::string>& names) = 0;
  // The names of everything directly inside the folder at path, files and folders alike, in byte
  // order, spelled as the drive spells them: two that differ in case alone are both there.
  virtual Status listNames(std::string_view path, std::vector<std::string>& names) = 0;
  // The kind of file system that holds the folder at path.
  virtual Status volumeKind(std::string_view path, VolumeKind& kind) = 0;
  // The board file of another name (USERS, an index file, a caller log or RA.LOG, CNAMES or
  // PCBOARD.DAT) that the file at path is, through a link or a second name of the same file;
  // empty when it is none. Opening such a file for writing, or creating over it, fails with
  // AccessDenied, so that no write meant for one file lands in another. A drive that cannot tell
  // gives empty.
  virtual Status otherBoardName(std::string_view /*path*/, std::string& other) {
    other.clear();
    return {};
  }
  // Who owns the file or folder at path ("\" is the drive's root).
  virtual Status ownerOf(std::string_view /*path*/, HostOwner& /*owner*/) {
    return DosError::GeneralFailure;
  }
  // Whether a process of owner could write the file at path, or make and remove files in the
  // folder at path, by the host's permission bits and owner's groups. The read-only attribute
  // aside: it is the owner write bit, which the owner of a file has set or cleared itself.
  virtual Status writableBy(std::string_view /*path*/, const HostOwner& /*owner*/,
                            bool& /*writable*/) {
    return DosError::GeneralFailure;
  }
  // The host's path of the file or folder at path, whole from the host's root, as a sysop types
  // it into a shell. When there is none, the failure, and the path that was tried.
  virtual Status hostPathOf(std::string_view /*path*/, std::string& /*hostPath*/) {
    return DosError::GeneralFailure;
  }
  // Takes an exclusive lock on length bytes of a file open for reading and writing, from
  // offset, without waiting: the lock a DOS region lock (INT 21h function 5Ch) becomes where an
  // emulator maps DOS locks onto the host's, so that it keeps out other runs and the DOS
  // programs of every node. It lasts until the file is closed. Busy and Unsupported leave
  // nothing held. A file system that keeps no such locks says Unsupported.
  virtual Status lockBytes(Handle /*handle*/, std::int64_t /*offset*/, std::int64_t /*length*/,
                           LockState& state) {
    state = LockState::Unsupported;
    return {};
  }
};

}  // namespace tandem::dos
