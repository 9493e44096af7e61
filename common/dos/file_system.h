#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "error.h"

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

// The DOS file services the programs use, on DOS paths: "\PRODOOR\USERS" starts at the root of
// the current drive, "EXITINFO.BBS" is in the current directory, and names are matched without
// regard to case. Every call answers with the DOS error code of its failure; nothing here ends
// the run. This is the seam that tests replace to make any call fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file.
  virtual Status open(std::string_view path, OpenMode mode, Handle& handle) = 0;
  // Creates a file for reading and writing, truncating an existing one.
  virtual Status create(std::string_view path, Handle& handle) = 0;
  // Creates a file that is not there yet, as DOS's create-new-file does: an existing file (in any
  // letter case) is left alone and the call fails with AccessDenied.
  virtual Status createNew(std::string_view path, Handle& handle) = 0;
  // Reads up to bytes.size() bytes; fewer (got) only at the end of the file.
  virtual Status read(Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) = 0;
  // Writes bytes; put tells how many reached the file.
  virtual Status write(Handle handle, std::span<const std::uint8_t> bytes, std::size_t& put) = 0;
  // Positions at a byte offset from the start.
  virtual Status seek(Handle handle, std::int64_t offset) = 0;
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
  // A read-only file or a directory under the new name is not replaced.
  virtual Status rename(std::string_view from, std::string_view to,
                        Flush flush = Flush::ToDisk) = 0;
  // Deletes a file; a read-only file is not deleted.
  virtual Status remove(std::string_view path) = 0;
};

}  // namespace tandem::dos
