#include "common/dos/files/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/dos/files/host_failure.h"

namespace tandem::dos {

namespace {

bool exists(const std::string& hostPath) {
  struct stat info {};
  return ::lstat(hostPath.c_str(), &info) == 0;
}

bool isDirectory(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when a folder on the way to hostPath is there but is a file.
bool isNonDirectoryPrefix(const std::string& hostPath) {
  for (auto slash = hostPath.find('/', 1); slash != std::string::npos;
       slash = hostPath.find('/', slash + 1)) {
    const std::string prefix = hostPath.substr(0, slash);
    if (exists(prefix) && !isDirectory(prefix)) {
      return true;
    }
  }
  return false;
}

// The entry of directory that name stands for: the name itself when present, else the first
// case-insensitive match in byte order. Listings are read afresh on every lookup.
std::optional<std::string> findEntry(const std::string& directory, const std::string& name) {
  if (exists(directory + "/" + name)) {
    return name;
  }
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == ".." || !sameNameIgnoringCase(candidate, name)) {
      continue;
    }
    if (!best || candidate < *best) {
      best = std::string(candidate);
    }
  }
  ::closedir(listing);
  return best;
}

template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || (errno != EINTR && errno != EAGAIN)) {
      return result;
    }
  }
}

}  // namespace

HostFileSystem::HostFileSystem(std::string driveRoot, std::string currentDirectory)
    : driveRoot_(std::move(driveRoot)), currentDirectory_(std::move(currentDirectory)) {
  while (driveRoot_.size() > 1 && driveRoot_.back() == '/') {
    driveRoot_.pop_back();
  }
  if (driveRoot_ == "/") {
    driveRoot_.clear();  // paths below it start with the separator we add
  }
}

HostFileSystem HostFileSystem::fromEnvironment() {
  const char* drive = std::getenv("TANDEM_DRIVE");
  return HostFileSystem(drive != nullptr && *drive != '\0' ? drive : "/", ".");
}

Status HostFileSystem::resolve(std::string_view path, bool mustExist, std::string& hostPath) const {
  std::string directory = currentDirectory_;
  if (!path.empty() && path.front() == '\\') {
    directory = driveRoot_;
    path.remove_prefix(1);
  }
  std::vector<std::string_view> components;
  for (;;) {
    const auto separator = path.find('\\');
    components.push_back(path.substr(0, separator));
    if (separator == std::string_view::npos) {
      break;
    }
    path.remove_prefix(separator + 1);
  }
  // On a failure, the rest of the path as the program spelled it.
  auto spelled = [&](std::size_t from, std::string_view first) {
    hostPath = directory;
    hostPath.append("/").append(first);
    for (std::size_t j = from + 1; j < components.size(); ++j) {
      hostPath.append("/").append(components[j]);
    }
  };
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    if (!isValidDosName(components[i])) {
      spelled(i, components[i]);
      return DosError::PathNotFound;
    }
    const std::string name(components[i]);
    const std::string parent = directory.empty() ? std::string("/") : directory;
    const std::optional<std::string> entry = findEntry(parent, name);
    if (!last) {
      if (!entry || !isDirectory(directory + "/" + *entry)) {
        spelled(i, entry ? *entry : name);
        return DosError::PathNotFound;
      }
      directory += "/" + *entry;
      continue;
    }
    if (!entry && mustExist) {
      spelled(i, name);
      return DosError::FileNotFound;
    }
    hostPath = directory + "/" + (entry ? *entry : name);
  }
  return {};
}

namespace {

// The host path as the sysop can find it from anywhere: the current directory spelled out.
std::string absolutePath(const std::string& hostPath) {
  if (hostPath.empty()) {
    return "/";
  }
  if (hostPath.front() == '/') {
    return hostPath;
  }
  std::string relative = hostPath;
  if (relative.starts_with("./")) {
    relative.erase(0, 2);
  }
  char here[4096];
  if (::getcwd(here, sizeof here) == nullptr) {
    return hostPath;
  }
  return std::string(here) + (std::string_view(here) == "/" ? "" : "/") + relative;
}

}  // namespace

Status HostFileSystem::failed(DosError error, std::string_view dosPath, const std::string& hostPath,
                              std::string reason) const {
  host_failure::note(error, dosPath, absolutePath(hostPath), std::move(reason));
  return error;
}

Status HostFileSystem::failedOn(Handle handle, DosError error, std::string_view doing,
                                int hostError) const {
  const auto file = openFiles_.find(handle);
  if (file != openFiles_.end()) {
    host_failure::note(error, file->second.dosPath, absolutePath(file->second.hostPath),
                       std::string(doing) + ": " + std::strerror(hostError));
  }
  return error;
}

void HostFileSystem::noteFailure(Handle handle, DosError error, std::string_view reason) {
  const auto file = openFiles_.find(handle);
  if (file != openFiles_.end()) {
    host_failure::note(error, file->second.dosPath, absolutePath(file->second.hostPath),
                       std::string(reason));
  }
}

Status HostFileSystem::find(std::string_view path, bool mustExist, std::string& hostPath) const {
  const Status found = resolve(path, mustExist, hostPath);
  if (!found.ok()) {
    const bool badName = !isValidDosPath(path);
    std::string reason = badName ? "that is no DOS path on the drive" : std::strerror(ENOENT);
    if (!badName && found.error() == DosError::PathNotFound && isNonDirectoryPrefix(hostPath)) {
      reason = std::strerror(ENOTDIR);
    }
    return failed(found.error(), path, hostPath, std::move(reason));
  }
  return found;
}

void HostFileSystem::opened(Handle handle, std::string_view dosPath, std::string hostPath) {
  // Kept as given: the current directory is spelled out only when a failure is told.
  openFiles_[handle] = OpenFile{std::string(dosPath), std::move(hostPath)};
}

namespace {

// What a file of the drive may be. A DOS drive holds directories and files, nothing else: a FIFO,
// a device or a link to one (/dev/null) under a board file's name would swallow its writes, give
// back no records or hang the run, so it is refused as DOS refuses a directory.
enum class Kind : std::uint8_t { DriveFile, AnyReadable };

// The read-only attribute and the directory test of DOS, which the host would not give a root
// process: a directory is never a file, and a clear owner write bit refuses every write. why
// tells what failed: what the call would have done, and what stood in its way.
Status checkAttributes(const std::string& hostPath, bool forWriting, std::string_view doing,
                       std::string* why = nullptr, Kind kind = Kind::DriveFile) {
  struct stat info {};
  auto refuse = [&](DosError error, std::string reason) {
    if (why != nullptr) {
      *why = std::move(reason);
    }
    return error;
  };
  if (::stat(hostPath.c_str(), &info) != 0) {
    return errno == ENOENT ? Status()
                           : refuse(dosErrorFromErrno(errno, HostCall::Open), std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    return refuse(DosError::AccessDenied, std::strerror(EISDIR));
  }
  if (kind == Kind::DriveFile && !S_ISREG(info.st_mode)) {
    return refuse(DosError::AccessDenied,
                  std::string(doing) + ": it is no plain file but a pipe, a socket or a device");
  }
  if (forWriting && (info.st_mode & S_IWUSR) == 0) {
    return refuse(DosError::AccessDenied, std::string(doing) + ": the file is read-only");
  }
  return {};
}

// Opens a file of the drive. O_NONBLOCK keeps a FIFO put in the file's place since the check from
// opening, and so hanging the run until a writer comes; what was opened must then be a plain file
// still. A plain file takes no notice of O_NONBLOCK, and it is cleared all the same.
int openDriveFile(const std::string& hostPath, int flags) {
  const int fd =
      retryInterrupted([&] { return ::open(hostPath.c_str(), flags | O_NONBLOCK, 0666); });
  if (fd < 0) {
    return fd;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

}  // namespace

Status HostFileSystem::open(std::string_view path, OpenMode mode, Handle& handle) {
  std::string hostPath;
  if (const Status found = find(path, true, hostPath); !found.ok()) {
    return found;
  }
  const bool writing = mode == OpenMode::ReadWrite;
  const std::string_view doing = writing ? "opened for reading and writing" : "opened for reading";
  std::string why;
  if (const Status allowed = checkAttributes(hostPath, writing, doing, &why); !allowed.ok()) {
    return failed(allowed.error(), path, hostPath, why);
  }
  const int flags = (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  const int fd = openDriveFile(hostPath, flags);
  if (fd < 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Open), path, hostPath,
                  std::string(doing) + ": " + std::strerror(errno));
  }
  forgetOtherHostsOldPages(fd);
  handle = fd;
  opened(handle, path, hostPath);
  return {};
}

Status HostFileSystem::create(std::string_view path, Handle& handle) {
  std::string hostPath;
  if (const Status found = find(path, false, hostPath); !found.ok()) {
    return found;
  }
  std::string why;
  if (const Status allowed = checkAttributes(hostPath, true, "created afresh", &why);
      !allowed.ok()) {
    return failed(allowed.error(), path, hostPath, why);
  }
  const int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
  const int fd = openDriveFile(hostPath, flags);
  if (fd < 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                  std::string("created afresh: ") + std::strerror(errno));
  }
  handle = fd;
  opened(handle, path, hostPath);
  return {};
}

Status HostFileSystem::createNew(std::string_view path, Handle& handle) {
  std::string hostPath;
  if (const Status found = find(path, false, hostPath); !found.ok()) {
    return found;
  }
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
  const int fd = retryInterrupted([&] { return ::open(hostPath.c_str(), flags, 0666); });
  if (fd < 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                  std::string("created new: ") + std::strerror(errno));
  }
  handle = fd;
  opened(handle, path, hostPath);
  return {};
}

namespace {

// Reads until bytes is full or the file ends.
Status readFully(int fd, std::span<std::uint8_t> bytes, std::size_t& got) {
  got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        retryInterrupted([&] { return ::read(fd, bytes.data() + got, bytes.size() - got); });
    if (n < 0) {
      return dosErrorFromErrno(errno, HostCall::Read);
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Status HostFileSystem::read(Handle handle, std::span<std::uint8_t> bytes, std::size_t& got) {
  const Status status = readFully(handle, bytes, got);
  return status.ok() ? status : failedOn(handle, status.error(), "reading", errno);
}

Status HostFileSystem::write(Handle handle, std::span<const std::uint8_t> bytes, std::size_t& put) {
  put = 0;
  while (put < bytes.size()) {
    const ssize_t n =
        retryInterrupted([&] { return ::write(handle, bytes.data() + put, bytes.size() - put); });
    if (n < 0) {
      return failedOn(handle, dosErrorFromErrno(errno, HostCall::Write), "writing", errno);
    }
    if (n == 0) {
      return failedOn(handle, DosError::DiskWriteError, "writing", ENOSPC);
    }
    put += static_cast<std::size_t>(n);
  }
  return {};
}

// One call where seek and write would take two: the daily reset makes one such write per total.
Status HostFileSystem::writeAt(Handle handle, std::int64_t offset,
                               std::span<const std::uint8_t> bytes, std::size_t& put) {
  put = 0;
  while (put < bytes.size()) {
    const ssize_t n = retryInterrupted([&] {
      return ::pwrite(handle, bytes.data() + put, bytes.size() - put,
                      static_cast<off_t>(offset) + static_cast<off_t>(put));
    });
    if (n < 0) {
      return dosErrorFromErrno(errno, HostCall::Write);
    }
    if (n == 0) {
      return DosError::DiskWriteError;
    }
    put += static_cast<std::size_t>(n);
  }
  return {};
}

Status HostFileSystem::seek(Handle handle, std::int64_t offset) {
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return failedOn(handle, dosErrorFromErrno(errno, HostCall::Other), "seeking", errno);
  }
  return {};
}

Status HostFileSystem::position(Handle handle, std::int64_t& offset) {
  const off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) {
    return failedOn(handle, dosErrorFromErrno(errno, HostCall::Other), "seeking", errno);
  }
  offset = at;
  return {};
}

Status HostFileSystem::size(Handle handle, std::int64_t& bytes) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    return failedOn(handle, dosErrorFromErrno(errno, HostCall::Other), "reading its size", errno);
  }
  bytes = info.st_size;
  return {};
}

Status HostFileSystem::truncate(Handle handle) {
  const off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) {
    return failedOn(handle, dosErrorFromErrno(errno, HostCall::Other), "seeking", errno);
  }
  if (retryInterrupted([&] { return ::ftruncate(handle, at); }) != 0) {
    return failedOn(handle, dosErrorFromErrno(errno, HostCall::Write), "cutting it short", errno);
  }
  return {};
}

Status HostFileSystem::close(Handle handle) {
  // Linux releases the descriptor even when close reports EINTR, so it is not retried.
  const bool closed = ::close(handle) == 0 || errno == EINTR;
  const int error = errno;
  Status status;
  if (!closed) {
    status = failedOn(handle, dosErrorFromErrno(error, HostCall::Write), "closing", error);
  }
  openFiles_.erase(handle);
  return status;
}

Status HostFileSystem::makeDirectory(std::string_view path) {
  std::string hostPath;
  if (const Status found = find(path, false, hostPath); !found.ok()) {
    return found;
  }
  if (exists(hostPath)) {
    return failed(DosError::AccessDenied, path, hostPath, "made as a folder: it is there already");
  }
  if (retryInterrupted([&] { return ::mkdir(hostPath.c_str(), 0777); }) != 0) {
    return failed(dosErrorFromErrno(errno, HostCall::MakeDirectory), path, hostPath,
                  std::string("made as a folder: ") + std::strerror(errno));
  }
  return {};
}

namespace {

// The board lock covers the one byte at 8 GiB (2^33), which nothing a DOS program does can reach.
// A DOS program addresses bytes below 4 GiB, and a DOS region lock has a 32-bit start and a
// 32-bit length, so even one from 0xFFFFFFFF for 0xFFFFFFFF bytes, mapped onto the host as
// dosemu2 maps them, ends two bytes short of 8 GiB. DOSBox-X tests a write lock on the byte at
// 4 GiB (2^32) of a file before it lets a DOS program open it, and on 0x7FFFFFFF where the host
// lacks 64-bit locks: a board lock there would keep ProDoor on every other node out of USERS
// while a door call runs, and DOSBox-X holding it would hold up the door calls.
constexpr off_t LockOffset = off_t{1} << 33;

}  // namespace

Status HostFileSystem::tryLock(std::string_view path, bool createMissing, Handle& lock,
                               LockState& state) {
  for (;;) {
    std::string hostPath;
    if (const Status found = find(path, !createMissing, hostPath); !found.ok()) {
      return found;
    }
    // Taking the lock writes nothing, so the read-only attribute does not stand in its way; the
    // steps that write meet it themselves. A USERS that is no plain file cannot be locked.
    std::string why;
    if (const Status allowed =
            checkAttributes(hostPath, false, "opened to take the board lock", &why);
        !allowed.ok()) {
      return failed(allowed.error(), path, hostPath, why);
    }
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (createMissing ? O_CREAT : 0);
    const int fd = openDriveFile(hostPath, flags);
    if (fd < 0) {
      return failed(dosErrorFromErrno(errno, HostCall::Open), path, hostPath,
                    std::string("opened to take the board lock: ") + std::strerror(errno));
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = LockOffset;
    range.l_len = 1;
    int result = 0;
    do {
      result = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      const int error = errno;
      ::close(fd);
      switch (error) {
        case EAGAIN:
        case EACCES:
          state = LockState::Busy;
          return {};
        case ENOLCK:
        case EOPNOTSUPP:
        case EINVAL:
        case ENOSYS:
          state = LockState::Unsupported;
          return {};
        default:
          return failed(dosErrorFromErrno(error, HostCall::Other), path, hostPath,
                        std::string("locked: ") + std::strerror(error));
      }
    }
    // A file put in the place of the one locked (a tool that rewrote it and renamed it over)
    // would leave this lock guarding nothing: the lock must be on the file the path names now.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(hostPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      lock = fd;
      state = LockState::Locked;
      return {};
    }
    ::close(fd);
  }
}

Status HostFileSystem::stillNamed(Handle lock, std::string_view path, bool& named) {
  named = false;
  std::string hostPath;
  if (const Status found = resolve(path, true, hostPath); !found.ok()) {
    return found.error() == DosError::FileNotFound || found.error() == DosError::PathNotFound
               ? Status{}
               : found;
  }
  struct stat held {};
  if (::fstat(lock, &held) != 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  struct stat now {};
  if (::stat(hostPath.c_str(), &now) != 0) {
    return errno == ENOENT ? Status{} : dosErrorFromErrno(errno, HostCall::Other);
  }
  named = held.st_dev == now.st_dev && held.st_ino == now.st_ino;
  return {};
}

Status HostFileSystem::lockBytes(Handle handle, std::int64_t offset, std::int64_t length,
                                 LockState& state) {
  // An open-file-description lock, as dosemu2 maps a DOS region lock: it conflicts with those and
  // with the classic POSIX locks other programs take, and across hosts on a network drive.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  int result = 0;
  do {
    result = ::fcntl(handle, F_OFD_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state = LockState::Locked;
    return {};
  }
  const int error = errno;
  switch (error) {
    case EAGAIN:
    case EACCES:
      state = LockState::Busy;
      return {};
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
    case ENOSYS:
      state = LockState::Unsupported;
      return {};
    default:
      return failedOn(handle, dosErrorFromErrno(error, HostCall::Other),
                      "locking some of its bytes", error);
  }
}

Status HostFileSystem::unlock(Handle lock) {
  // Closing the one descriptor that holds an open-file-description lock releases it.
  if (::close(lock) != 0 && errno != EINTR) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  return {};
}

namespace {

// Puts a file's contents on the disk, so that a crash after the rename cannot leave the name
// pointing at data never written. The rename itself need not reach the disk at once: lost in a
// crash, it leaves the old file under the name, which is whole too.
void syncToDisk(const std::string& hostPath, int flags) {
  const int fd = retryInterrupted([&] { return ::open(hostPath.c_str(), flags | O_CLOEXEC); });
  if (fd >= 0) {
    (void)::fsync(fd);
    (void)::close(fd);
  }
}

}  // namespace

Status HostFileSystem::rename(std::string_view from, std::string_view to, Flush flush) {
  std::string hostFrom;
  std::string hostTo;
  if (const Status found = find(from, true, hostFrom); !found.ok()) {
    return found;
  }
  if (const Status found = find(to, false, hostTo); !found.ok()) {
    return found;
  }
  std::string why;
  if (const Status allowed = checkAttributes(hostFrom, false, "renamed", &why); !allowed.ok()) {
    return failed(allowed.error(), from, hostFrom, why);
  }
  if (const Status allowed = checkAttributes(hostTo, true, "replaced by a rename", &why);
      !allowed.ok()) {
    return failed(allowed.error(), to, hostTo, why);
  }
  if (flush == Flush::ToDisk) {
    syncToDisk(hostFrom, O_RDONLY);
  }
  if (std::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), to, hostTo,
                  std::string("replaced by a rename: ") + std::strerror(errno));
  }
  return {};
}

Status HostFileSystem::remove(std::string_view path) {
  std::string hostPath;
  if (const Status found = find(path, true, hostPath); !found.ok()) {
    return found;
  }
  std::string why;
  if (const Status allowed = checkAttributes(hostPath, true, "deleted", &why); !allowed.ok()) {
    return failed(allowed.error(), path, hostPath, why);
  }
  if (::unlink(hostPath.c_str()) != 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                  std::string("deleted: ") + std::strerror(errno));
  }
  return {};
}

Status HostFileSystem::resolveExisting(std::string_view path, std::string& hostPath) const {
  if (path == "\\") {
    hostPath = driveRoot_.empty() ? std::string("/") : driveRoot_;
    return {};
  }
  return resolve(path, true, hostPath);
}

Status HostFileSystem::fileInfo(std::string_view path, FileInfo& info) {
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  info.folder = S_ISDIR(status.st_mode);
  info.device = !info.folder && !S_ISREG(status.st_mode);
  info.readOnly = (status.st_mode & S_IWUSR) == 0;
  info.size = status.st_size;
  info.modifiedNanoseconds =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return {};
}

Status HostFileSystem::listFolders(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  if (!isDirectory(hostPath)) {
    return DosError::PathNotFound;
  }
  DIR* listing = ::opendir(hostPath.c_str());
  if (listing == nullptr) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    std::string entryPath = hostPath;
    entryPath += '/';
    entryPath += name;
    if (name != "." && name != ".." && isValidDosName(name) && isDirectory(entryPath)) {
      names.push_back(name);
    }
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return {};
}

Status HostFileSystem::volumeKind(std::string_view path, VolumeKind& kind) {
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  struct statfs volume {};
  if (retryInterrupted([&] { return ::statfs(hostPath.c_str(), &volume); }) != 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  // f_type is signed on some ABIs; the magic numbers are 32-bit patterns.
  kind = volumeKindOfMagic(static_cast<std::uint64_t>(volume.f_type) & 0xFFFFFFFFu);
  return {};
}

HostFileReader::~HostFileReader() {
  if (fd_ >= 0) {
    (void)::close(fd_);
  }
}

Status HostFileReader::open(const std::string& hostPath) {
  if (fd_ >= 0) {
    (void)::close(fd_);
    fd_ = -1;
  }
  // A file the sysop names may be a pipe: show reads it as it comes.
  if (const Status allowed =
          checkAttributes(hostPath, false, "opened for reading", nullptr, Kind::AnyReadable);
      !allowed.ok()) {
    return allowed;
  }
  const int fd =
      retryInterrupted([&] { return ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    // As on the drive: a missing folder on the way is a path not found, a missing file in a
    // folder that is there a file not found.
    if (errno == ENOENT) {
      const auto slash = hostPath.find_last_of('/');
      const std::string folder = slash == std::string::npos ? std::string(".")
                                 : slash == 0               ? std::string("/")
                                                            : hostPath.substr(0, slash);
      return isDirectory(folder) ? DosError::FileNotFound : DosError::PathNotFound;
    }
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  forgetOtherHostsOldPages(fd);
  fd_ = fd;
  return {};
}

Status HostFileReader::read(std::span<std::uint8_t> bytes, std::size_t& got) {
  return readFully(fd_, bytes, got);
}

Status HostFileReader::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  return {};
}

Status readHostFile(const std::string& hostPath, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  HostFileReader reader;
  if (const Status opened = reader.open(hostPath); !opened.ok()) {
    return opened;
  }
  std::uint8_t buffer[16384];
  for (;;) {
    std::size_t got = 0;
    if (const Status read = reader.read(buffer, got); !read.ok()) {
      return read;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (got < sizeof buffer) {
      return {};
    }
  }
}

}  // namespace tandem::dos
