/*
 * Wraps another file system, inner_, for tests: it records the calls a program makes and makes
 * chosen ones fail or end the run as a kill would. An operation first goes through enter, which
 * logs the call, runs the test's hook and decides on a fault; without one, the call goes on to
 * inner_ or gets the answer of a set lock or volume mode. Reads and writes may also stop part way,
 * at a byte range. Calls on a handle are matched by path, so openFiles_ must follow each
 * successful open, create, lock, close and unlock. Once killed, the object stays dead: handles can
 * still be released, but calls report failure.
 */
#include "faulty_file_system.h"

#include <algorithm>
#include <exception>

#include "common/dos/files/host_file_system.h"

namespace tandem::testing {

// Gives the path as it was passed when the handle was opened; a handle that is not in openFiles_
// gives an empty string.
std::string FaultyFileSystem::pathOf(dos::Handle handle) const {
  for (const auto& [open, path] : openFiles_) {
    if (open == handle) {
      return path;
    }
  }
  return {};
}

// Decides the fate of one call; an empty result means it may go ahead. The order counts: the call
// is logged and shown to the hook before any fault, so a hook can change the drive just ahead of a
// kill.
std::optional<dos::DosError> FaultyFileSystem::enter(Op op, const std::string& path,
                                                     const std::string& newPath) {
  // After the kill nothing more is logged and the hook stays quiet, so cleanup during unwinding
  // adds no calls.
  if (dead_) {
    return dos::DosError::GeneralFailure;
  }
  // Taken before the hook runs, so calls a hook might make through this object do not change which
  // number this one has.
  const std::size_t number = calls_.size();
  calls_.push_back(Call{op, path, newPath});
  if (beforeCall_) {
    // A copy, because a hook that calls back into this object would grow calls_ and could move the
    // element.
    const Call call = calls_.back();
    beforeCall_(call);
  }
  if (killAt_ && *killAt_ == number) {
    // Set before the throw, so that destructors closing files on the way out already find the
    // process dead.
    dead_ = true;
    // A call made while the stack already unwinds cannot throw; it just finds the process dead.
    if (std::uncaught_exceptions() > 0) {
      // A second exception leaving a destructor during unwinding would end the whole test program.
      return dos::DosError::GeneralFailure;
    }
    throw Killed{};
  }
  // Hits a single call by its number from 0, while the rules below hit every matching call; the
  // first rule that matches gives the error.
  if (failAt_ && *failAt_ == number) {
    failed_ = true;
    return error_;
  }
  for (const Rule& rule : rules_) {
    if (rule.op == op && dos::sameNameIgnoringCase(rule.path, path)) {
      failed_ = true;
      return rule.error;
    }
  }
  return std::nullopt;
}

// Finds a fault on the bytes a transfer would touch, and how many may pass before it. With a rule
// from 100 to 200, a write of 50 bytes at 80 passes 20 and then fails; one of 20 bytes at 80 ends
// at 100 and is not touched; one at 150 passes none.
std::optional<std::pair<std::size_t, dos::DosError>> FaultyFileSystem::bytesBeforeFault(
    Op op, dos::Handle handle, std::size_t size) {
  const std::string path = pathOf(handle);
  for (const ByteRule& rule : byteRules_) {
    if (rule.op != op || !dos::sameNameIgnoringCase(rule.path, path)) {
      continue;
    }
    std::int64_t at = 0;
    // Asks inner_ directly: going through position() would log a call the program never made and
    // shift the numbers after it.
    if (!inner_.position(handle, at).ok() || at + static_cast<std::int64_t>(size) <= rule.from ||
        at >= rule.to) {
      continue;
    }
    failed_ = true;
    const std::int64_t before = rule.whole ? 0 : std::max<std::int64_t>(0, rule.from - at);
    return std::pair{static_cast<std::size_t>(before), rule.error};
  }
  return std::nullopt;
}

std::optional<std::pair<std::size_t, dos::DosError>> FaultyFileSystem::enterTransfer(
    Op op, dos::Handle handle, std::size_t size) {
  const std::string path = pathOf(handle);
  // Worked out before enter, which adds this call to calls_ and so changes the size.
  const bool picked = failAt_ && *failAt_ == calls_.size();
  if (const auto error = enter(op, path)) {
    std::int64_t at = 0;
    if (picked && size > 0 && inner_.position(handle, at).ok()) {
      // Keeps the fault on these bytes, so that trying them again, in pieces or through another
      // handle on the path, fails too. A failed write of 512 bytes at 1024 leaves a rule for 1024
      // to 1536; as it is whole, a later write overlapping that range passes nothing at all.
      byteRules_.push_back(
          ByteRule{op, path, at, at + static_cast<std::int64_t>(size), *error, true});
    }
    return std::pair{std::size_t{0}, *error};
  }
  return bytesBeforeFault(op, handle, size);
}

// Like enter, for calls that give up a handle: on a kill, release runs before the exception goes
// on, so the next run on the drive does not meet a lock left by the dead one.
std::optional<dos::DosError> FaultyFileSystem::enterReleasing(
    Op op, const std::string& path, const std::function<void()>& release) {
  try {
    return enter(op, path);
  } catch (const Killed&) {
    // The kernel gives back a killed process's files and locks.
    release();
    throw;
  }
}

dos::Status FaultyFileSystem::open(std::string_view path, dos::OpenMode mode, dos::Handle& handle) {
  if (auto error = enter(Op::Open, std::string(path))) {
    return *error;
  }
  const dos::Status status = inner_.open(path, mode, handle);
  if (status.ok()) {
    // Noted only on success, since a failed open gives no handle to look up later.
    openFiles_.emplace_back(handle, std::string(path));
  }
  return status;
}

dos::Status FaultyFileSystem::create(std::string_view path, dos::Handle& handle) {
  if (auto error = enter(Op::Create, std::string(path))) {
    return *error;
  }
  const dos::Status status = inner_.create(path, handle);
  if (status.ok()) {
    openFiles_.emplace_back(handle, std::string(path));
  }
  return status;
}

dos::Status FaultyFileSystem::createNew(std::string_view path, dos::Handle& handle) {
  if (auto error = enter(Op::CreateNew, std::string(path))) {
    return *error;
  }
  const dos::Status status = inner_.createNew(path, handle);
  if (status.ok()) {
    openFiles_.emplace_back(handle, std::string(path));
  }
  return status;
}

dos::Status FaultyFileSystem::read(dos::Handle handle, std::span<std::uint8_t> bytes,
                                   std::size_t& got) {
  got = 0;
  // The bytes ahead of the fault are still read and counted in got, but the caller gets the
  // fault's error whatever inner_ returned.
  if (const auto fault = enterTransfer(Op::Read, handle, bytes.size())) {
    (void)inner_.read(handle, bytes.first(fault->first), got);
    return fault->second;
  }
  return inner_.read(handle, bytes, got);
}

dos::Status FaultyFileSystem::write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                                    std::size_t& put) {
  put = 0;
  // As in read, the part before the fault does reach the file, leaving it as a write broken off
  // midway would.
  if (const auto fault = enterTransfer(Op::Write, handle, bytes.size())) {
    (void)inner_.write(handle, bytes.first(fault->first), put);
    return fault->second;
  }
  return inner_.write(handle, bytes, put);
}

dos::Status FaultyFileSystem::seek(dos::Handle handle, std::int64_t offset) {
  if (auto error = enter(Op::Seek, pathOf(handle))) {
    return *error;
  }
  return inner_.seek(handle, offset);
}

dos::Status FaultyFileSystem::position(dos::Handle handle, std::int64_t& offset) {
  if (auto error = enter(Op::Position, pathOf(handle))) {
    return *error;
  }
  return inner_.position(handle, offset);
}

dos::Status FaultyFileSystem::size(dos::Handle handle, std::int64_t& bytes) {
  if (auto error = enter(Op::Size, pathOf(handle))) {
    return *error;
  }
  return inner_.size(handle, bytes);
}

dos::Status FaultyFileSystem::truncate(dos::Handle handle) {
  if (auto error = enter(Op::Truncate, pathOf(handle))) {
    return *error;
  }
  return inner_.truncate(handle);
}

dos::Status FaultyFileSystem::close(dos::Handle handle) {
  // Looked up before the entry is erased, as pathOf would find nothing afterwards.
  const std::string path = pathOf(handle);
  // A stale entry would give the wrong path if the same handle value were handed out again,
  // because pathOf takes the first match.
  std::erase_if(openFiles_, [&](const auto& open) { return open.first == handle; });
  // Dead or not, the inner handle must be let go, or it would stay open in the test process.
  if (dead_) {
    (void)inner_.close(handle);
    return dos::DosError::GeneralFailure;
  }
  if (auto error = enterReleasing(Op::Close, path, [&] { (void)inner_.close(handle); })) {
    // The handle is released all the same, as DOS does when a close reports an error.
    (void)inner_.close(handle);
    return *error;
  }
  return inner_.close(handle);
}

dos::Status FaultyFileSystem::makeDirectory(std::string_view path) {
  if (auto error = enter(Op::MakeDirectory, std::string(path))) {
    return *error;
  }
  return inner_.makeDirectory(path);
}

dos::Status FaultyFileSystem::tryLock(std::string_view path, bool createMissing, dos::Handle& lock,
                                      dos::LockState& state) {
  if (auto error = enter(Op::Lock, std::string(path))) {
    return *error;
  }
  // The call itself succeeds and state carries the answer; lock is not set and nothing is added to
  // openFiles_.
  if (noLocks_) {
    state = dos::LockState::Unsupported;
    return {};
  }
  if (locksNotKept_) {
    // An open without a lock stands for the lock that holds nothing; unlocking closes it.
    const dos::Status opened = inner_.open(path, dos::OpenMode::Read, lock);
    if (opened.ok()) {
      state = dos::LockState::Locked;
      openFiles_.emplace_back(lock, std::string(path));
    }
    return opened;
  }
  const dos::Status status = inner_.tryLock(path, createMissing, lock, state);
  // An ok status alone does not mean the lock was taken, so state is checked before the handle is
  // noted.
  if (status.ok() && state == dos::LockState::Locked) {
    openFiles_.emplace_back(lock, std::string(path));
  }
  return status;
}

dos::Status FaultyFileSystem::unlock(dos::Handle lock) {
  const std::string path = pathOf(lock);
  std::erase_if(openFiles_, [&](const auto& open) { return open.first == lock; });
  if (dead_) {
    (void)inner_.unlock(lock);
    return dos::DosError::GeneralFailure;
  }
  if (auto error = enterReleasing(Op::Unlock, path, [&] { (void)inner_.unlock(lock); })) {
    (void)inner_.unlock(lock);
    return *error;
  }
  return inner_.unlock(lock);
}

dos::Status FaultyFileSystem::stillNamed(dos::Handle lock, std::string_view path, bool& named) {
  if (auto error = enter(Op::StillNamed, std::string(path))) {
    return *error;
  }
  // Without locks there is nothing to ask inner_ about, so the name is reported as still standing.
  if (noLocks_) {
    named = true;
    return {};
  }
  return inner_.stillNamed(lock, path, named);
}

dos::Status FaultyFileSystem::rename(std::string_view from, std::string_view to, dos::Flush flush) {
  // Both names are logged, but rules are compared with the old name only; a rule on the target's
  // path does not fire here. takeOwnerAndModeOf and link likewise match on their first path.
  const auto error = enter(Op::Rename, std::string(from), std::string(to));
  if (error) {
    return *error;
  }
  return inner_.rename(from, to, flush);
}

dos::Status FaultyFileSystem::remove(std::string_view path) {
  if (auto error = enter(Op::Remove, std::string(path))) {
    return *error;
  }
  return inner_.remove(path);
}

dos::Status FaultyFileSystem::takeOwnerAndModeOf(std::string_view path, std::string_view model) {
  const auto error = enter(Op::TakeOwnerAndMode, std::string(path), std::string(model));
  if (error) {
    return *error;
  }
  return inner_.takeOwnerAndModeOf(path, model);
}

dos::Status FaultyFileSystem::link(std::string_view path, std::string_view newPath) {
  const auto error = enter(Op::Link, std::string(path), std::string(newPath));
  if (error) {
    return *error;
  }
  return inner_.link(path, newPath);
}

dos::Status FaultyFileSystem::fileInfo(std::string_view path, dos::FileInfo& info) {
  if (auto error = enter(Op::FileInfo, std::string(path))) {
    return *error;
  }
  return inner_.fileInfo(path, info);
}

dos::Status FaultyFileSystem::listFolders(std::string_view path, std::vector<std::string>& names) {
  if (auto error = enter(Op::ListFolders, std::string(path))) {
    return *error;
  }
  return inner_.listFolders(path, names);
}

dos::Status FaultyFileSystem::listNames(std::string_view path, std::vector<std::string>& names) {
  if (auto error = enter(Op::ListNames, std::string(path))) {
    return *error;
  }
  return inner_.listNames(path, names);
}

dos::Status FaultyFileSystem::volumeKind(std::string_view path, dos::VolumeKind& kind) {
  if (auto error = enter(Op::VolumeKind, std::string(path))) {
    return *error;
  }
  // The set kind replaces the drive's own, but only after enter, so the call is still logged and
  // can still fail.
  if (volume_) {
    kind = *volume_;
    return {};
  }
  return inner_.volumeKind(path, kind);
}

dos::Status FaultyFileSystem::lockBytes(dos::Handle handle, std::int64_t offset,
                                        std::int64_t length, dos::LockState& state) {
  if (auto error = enter(Op::LockBytes, pathOf(handle))) {
    return *error;
  }
  if (noLocks_) {
    state = dos::LockState::Unsupported;
    return {};
  }
  // Reports the lock as held though inner_ was never asked, so another program can still lock the
  // same bytes.
  if (locksNotKept_) {
    state = dos::LockState::Locked;
    return {};
  }
  return inner_.lockBytes(handle, offset, length, state);
}

}  // namespace tandem::testing
