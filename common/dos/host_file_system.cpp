#include "host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace tandem::dos {

DosError dosErrorFromErrno(int error, HostCall call) {
  const bool opening =
      call == HostCall::Open || call == HostCall::Create || call == HostCall::MakeDirectory;
  switch (error) {
    case ENOENT:
      return DosError::FileNotFound;
    case ENOTDIR:
      return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
      return DosError::AccessDenied;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return opening ? DosError::AccessDenied : DosError::DiskWriteError;
    case EROFS:
      return call == HostCall::Open ? DosError::AccessDenied : DosError::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return DosError::DriveNotReady;
    case EIO:
      if (call == HostCall::Write) {
        return DosError::WriteFault;
      }
      if (call == HostCall::Read) {
        return DosError::ReadFault;
      }
      return DosError::GeneralFailure;
    default:
      return opening ? DosError::AccessDenied : DosError::GeneralFailure;
  }
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

bool isValidDosName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool isValidDosPath(std::string_view path) {
  if (!path.empty() && path.front() == '\\') {
    path.remove_prefix(1);
  }
  for (;;) {
    const auto separator = path.find('\\');
    if (!isValidDosName(path.substr(0, separator))) {
      return false;
    }
    if (separator == std::string_view::npos) {
      return true;
    }
    path.remove_prefix(separator + 1);
  }
}

namespace {

bool exists(const std::string& hostPath) {
  struct stat info {};
  return ::lstat(hostPath.c_str(), &info) == 0;
}

bool isDirectory(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    if (!isValidDosName(components[i])) {
      return DosError::PathNotFound;
    }
    const std::string name(components[i]);
    const std::string parent = directory.empty() ? std::string("/") : directory;
    const std::optional<std::string> entry = findEntry(parent, name);
    if (!last) {
      if (!entry || !isDirectory(directory + "/" + *entry)) {
        return DosError::PathNotFound;
      }
      directory += "/" + *entry;
      continue;
    }
    if (!entry && mustExist) {
      return DosError::FileNotFound;
    }
    hostPath = directory + "/" + (entry ? *entry : name);
  }
  return {};
}

namespace {

// What a file of the drive may be. A DOS drive holds directories and files, nothing else: a FIFO,
// a device or a link to one (/dev/null) under a board file's name would swallow its writes, give
// back no records or hang the run, so it is refused as DOS refuses a directory.
enum class Kind : std::uint8_t { DriveFile, AnyReadable };

// The read-only attribute and the directory test of DOS, which the host would not give a root
// process: a directory is never a file, and a clear owner write bit refuses every write.
Status checkAttributes(const std::string& hostPath, bool forWriting, Kind kind = Kind::DriveFile) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0) {
    return errno == ENOENT ? DosError::None : dosErrorFromErrno(errno, HostCall::Open);
  }
  if (S_ISDIR(info.st_mode) || (kind == Kind::DriveFile && !S_ISREG(info.st_mode))) {
    return DosError::AccessDenied;
  }
  if (forWriting && (info.st_mode & S_IWUSR) == 0) {
    return DosError::AccessDenied;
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
  if (const Status found = resolve(path, true, hostPath); !found.ok()) {
    return found;
  }
  const bool writing = mode == OpenMode::ReadWrite;
  if (const Status allowed = checkAttributes(hostPath, writing); !allowed.ok()) {
    return allowed;
  }
  const int flags = (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  const int fd = openDriveFile(hostPath, flags);
  if (fd < 0) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  handle = fd;
  return {};
}

Status HostFileSystem::create(std::string_view path, Handle& handle) {
  std::string hostPath;
  if (const Status found = resolve(path, false, hostPath); !found.ok()) {
    return found;
  }
  if (const Status allowed = checkAttributes(hostPath, true); !allowed.ok()) {
    return allowed;
  }
  const int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
  const int fd = openDriveFile(hostPath, flags);
  if (fd < 0) {
    return dosErrorFromErrno(errno, HostCall::Create);
  }
  handle = fd;
  return {};
}

Status HostFileSystem::createNew(std::string_view path, Handle& handle) {
  std::string hostPath;
  if (const Status found = resolve(path, false, hostPath); !found.ok()) {
    return found;
  }
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
  const int fd = retryInterrupted([&] { return ::open(hostPath.c_str(), flags, 0666); });
  if (fd < 0) {
    return dosErrorFromErrno(errno, HostCall::Create);
  }
  handle = fd;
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
  return readFully(handle, bytes, got);
}

Status HostFileSystem::write(Handle handle, std::span<const std::uint8_t> bytes, std::size_t& put) {
  put = 0;
  while (put < bytes.size()) {
    const ssize_t n =
        retryInterrupted([&] { return ::write(handle, bytes.data() + put, bytes.size() - put); });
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
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  return {};
}

Status HostFileSystem::position(Handle handle, std::int64_t& offset) {
  const off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  offset = at;
  return {};
}

Status HostFileSystem::size(Handle handle, std::int64_t& bytes) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  bytes = info.st_size;
  return {};
}

Status HostFileSystem::truncate(Handle handle) {
  const off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  if (retryInterrupted([&] { return ::ftruncate(handle, at); }) != 0) {
    return dosErrorFromErrno(errno, HostCall::Write);
  }
  return {};
}

Status HostFileSystem::close(Handle handle) {
  // Linux releases the descriptor even when close reports EINTR, so it is not retried.
  if (::close(handle) != 0 && errno != EINTR) {
    return dosErrorFromErrno(errno, HostCall::Write);
  }
  return {};
}

Status HostFileSystem::makeDirectory(std::string_view path) {
  std::string hostPath;
  if (const Status found = resolve(path, false, hostPath); !found.ok()) {
    return found;
  }
  if (exists(hostPath)) {
    return DosError::AccessDenied;
  }
  if (retryInterrupted([&] { return ::mkdir(hostPath.c_str(), 0777); }) != 0) {
    return dosErrorFromErrno(errno, HostCall::MakeDirectory);
  }
  return {};
}

namespace {

// The board lock covers one byte beyond 4 GB: no DOS program can address it, so the locks that
// ProDoor and other DOS programs take on records never meet it.
constexpr off_t LockOffset = off_t{1} << 32;

}  // namespace

Status HostFileSystem::tryLock(std::string_view path, bool createMissing, Handle& lock,
                               LockState& state) {
  for (;;) {
    std::string hostPath;
    if (const Status found = resolve(path, !createMissing, hostPath); !found.ok()) {
      return found;
    }
    // Taking the lock writes nothing, so the read-only attribute does not stand in its way; the
    // steps that write meet it themselves. A USERS that is no plain file cannot be locked.
    if (const Status allowed = checkAttributes(hostPath, false); !allowed.ok()) {
      return allowed;
    }
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | (createMissing ? O_CREAT : 0);
    const int fd = openDriveFile(hostPath, flags);
    if (fd < 0) {
      return dosErrorFromErrno(errno, HostCall::Open);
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
          return dosErrorFromErrno(error, HostCall::Other);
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
  if (const Status found = resolve(from, true, hostFrom); !found.ok()) {
    return found;
  }
  if (const Status found = resolve(to, false, hostTo); !found.ok()) {
    return found;
  }
  if (const Status allowed = checkAttributes(hostFrom, false); !allowed.ok()) {
    return allowed;
  }
  if (const Status allowed = checkAttributes(hostTo, true); !allowed.ok()) {
    return allowed;
  }
  if (flush == Flush::ToDisk) {
    syncToDisk(hostFrom, O_RDONLY);
  }
  if (std::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
    return dosErrorFromErrno(errno, HostCall::Create);
  }
  return {};
}

Status HostFileSystem::remove(std::string_view path) {
  std::string hostPath;
  if (const Status found = resolve(path, true, hostPath); !found.ok()) {
    return found;
  }
  if (const Status allowed = checkAttributes(hostPath, true); !allowed.ok()) {
    return allowed;
  }
  if (::unlink(hostPath.c_str()) != 0) {
    return dosErrorFromErrno(errno, HostCall::Create);
  }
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
  if (const Status allowed = checkAttributes(hostPath, false, Kind::AnyReadable); !allowed.ok()) {
    return allowed;
  }
  const int fd =
      retryInterrupted([&] { return ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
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
