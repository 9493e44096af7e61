#include "common/dos/files/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "common/board_paths.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/run/program.h"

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

bool isLink(const std::string& hostPath) {
  struct stat info {};
  return ::lstat(hostPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder a host path stands in.
std::string folderOf(const std::string& hostPath) {
  const auto slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

// Whether two host paths are one name of one folder, however each spells the way to it.
bool sameEntry(const std::string& a, const std::string& b) {
  if (a == b) {
    return true;
  }
  if (a.substr(a.find_last_of('/') + 1) != b.substr(b.find_last_of('/') + 1)) {
    return false;
  }
  struct stat folderA {};
  struct stat folderB {};
  return ::stat(folderOf(a).c_str(), &folderA) == 0 && ::stat(folderOf(b).c_str(), &folderB) == 0 &&
         sameFile(folderA, folderB);
}

// Makes a new file at hostPath for reading and writing: only where no name stands, never through
// a link, not even one whose target is missing (O_EXCL refuses every name that is there).
int makeNewFile(const std::string& hostPath) {
  return retryInterrupted([&] {
    return ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  0666);
  });
}

// Gives a file (fd) the owner and group of another file or folder. A run as root would otherwise
// leave files of root's on a board that another user runs, files that user can no longer write.
// A run that may not give a file away (every user but root) keeps it as the host made it.
void takeOwner(int fd, const struct stat& owner) {
  (void)::fchown(fd, owner.st_uid, owner.st_gid);
}

// Gives a file or folder just made on the drive (fd) the owner and group of the folder it was
// made in.
void takeFolderOwner(int fd, const std::string& hostPath) {
  struct stat folder {};
  if (::stat(folderOf(hostPath).c_str(), &folder) == 0) {
    takeOwner(fd, folder);
  }
}

// Gives a file (fd) that is to take the place of another the owner, group and permission bits of
// that one, as a file rewritten on its owner's behalf keeps them. Set-user and set-group bits
// stay off: a board file is never a program.
void takeOwnerAndMode(int fd, const struct stat& replaced) {
  takeOwner(fd, replaced);
  (void)::fchmod(fd, replaced.st_mode & 0777);
}

// What a link points at, for the sysop who has to mend it.
std::string linkTarget(const std::string& hostPath) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(hostPath, error);
  return error ? std::string("?") : target.string();
}

// The DOS path of the folder a DOS path stands in, ending in a backslash; empty for a name in
// the current directory.
std::string_view dosFolderOf(std::string_view path) {
  const auto cut = path.rfind('\\');
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

constexpr std::string_view ReplacedSinceLocked =
    "replaced by another file (a rename) since this run took the board lock on it: the next run "
    "locks that one";
constexpr std::string_view GoneSinceLocked =
    "no longer there since this run took the board lock on it: the next run makes and locks a "
    "new one";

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
  const std::optional<std::string> drive = setting("TANDEM_DRIVE");
  return HostFileSystem(drive && !drive->empty() ? *drive : "/", ".");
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

// Asks for an open-file-description write lock on length bytes of fd from offset, without
// waiting, as dosemu2 maps a DOS region lock: it conflicts with those, with the classic POSIX
// locks other programs take, and across hosts on a network drive. Locked, Busy and Unsupported
// are answers; any other failure gives none, and its errno in error.
std::optional<LockState> lockRange(int fd, off_t offset, off_t length, int& error) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  int result = 0;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &range);
  } while (result != 0 && errno == EINTR);
  error = result == 0 ? 0 : errno;
  switch (error) {
    case 0:
      return LockState::Locked;
    case EAGAIN:
    case EACCES:
      return LockState::Busy;
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
    case ENOSYS:
      return LockState::Unsupported;
    default:
      return std::nullopt;
  }
}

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
    if (errno != ENOENT) {
      return refuse(dosErrorFromErrno(errno, HostCall::Open), std::strerror(errno));
    }
    // A link whose target is gone (a file system not mounted, a file moved) is a file that is
    // there and cannot be reached, never a missing one: taken as missing, it would have a new
    // board started in its place, or a file made at its target, off the drive.
    if (isLink(hostPath)) {
      return refuse(DosError::AccessDenied, std::string(doing) + ": it is a link to " +
                                                linkTarget(hostPath) + ", which is not there");
    }
    return {};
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

// Opens an existing file of the drive. O_NONBLOCK keeps a FIFO put in the file's place since the
// check from opening, and so hanging the run until a writer comes; what was opened must then be a
// plain file still. A plain file takes no notice of O_NONBLOCK, and it is cleared all the same.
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

// The file at hostPath for reading, when it is a plain file of its own name: never one a link
// leads to, a folder or a device. -1 otherwise.
int openOwnPlainFile(const std::string& hostPath) {
  const int fd = retryInterrupted([&] {
    return ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  });
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

const HostFileSystem::HeldLock* HostFileSystem::lockOn(std::string_view path) const {
  for (const auto& [handle, held] : locks_) {
    if (sameNameIgnoringCase(held.dosPath, path)) {
      return &held;
    }
  }
  return nullptr;
}

// A POSIX lock belongs to a file, not to its name: what the run reads and writes under the name
// of the file it locked must be that file, or it would work on a file another run may have locked
// meanwhile, beside it.
Status HostFileSystem::mustBeLockedFile(std::string_view path, const std::string& hostPath,
                                        int fd) const {
  const HeldLock* held = lockOn(path);
  if (held == nullptr) {
    return {};
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_dev == held->device && info.st_ino == held->inode) {
    return {};
  }
  ::close(fd);
  return failed(DosError::LockViolation, path, hostPath, std::string(ReplacedSinceLocked));
}

std::string HostFileSystem::boardFileOf(std::string_view path, const std::string& hostPath,
                                        int fd) const {
  struct stat file {};
  if (::fstat(fd, &file) != 0) {
    return {};
  }
  // Only a file of more than one name, or reached through a link, can be another: the usual
  // file costs one look at its name.
  if (file.st_nlink < 2 && !isLink(hostPath)) {
    return {};
  }
  std::vector<std::string> others;
  const std::string_view prodoor = IndexDirectory.substr(0, IndexDirectory.size() - 1);
  if (std::string folder; resolve(prodoor, true, folder).ok()) {
    if (DIR* listing = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(listing)) {
        if (isBoardFileName(entry->d_name)) {
          others.push_back(std::string(IndexDirectory) + entry->d_name);
        }
      }
      ::closedir(listing);
    }
  }
  others.emplace_back(RaLogName);
  others.push_back(std::string(dosFolderOf(path)) + std::string(PcboardDatName));
  std::sort(others.begin(), others.end());
  for (const std::string& other : others) {
    std::string otherHost;
    struct stat info {};
    if (resolve(other, true, otherHost).ok() && ::stat(otherHost.c_str(), &info) == 0 &&
        sameFile(info, file) && !sameEntry(otherHost, hostPath)) {
      return other;
    }
  }
  return {};
}

// Two ways a write under one name would land in a file that name does not stand for. A link
// that someone made to a file of another user's (a board user's link in \PRODOOR to a file of
// root's) would have a run as root write whatever file that someone chose: a link is followed
// for writing only when the file's own owner, or root, made it, as a sysop's own links are. And a
// file that is another board file (PCBOARD.SYS made a link to USERS) would have the write meant
// for the one cut the other short.
Status HostFileSystem::mayBeWritten(std::string_view path, const std::string& hostPath,
                                    int fd) const {
  struct stat link {};
  struct stat target {};
  if (::lstat(hostPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::fstat(fd, &target) == 0 &&
      link.st_uid != 0 && link.st_uid != target.st_uid) {
    ::close(fd);
    return failed(DosError::AccessDenied, path, hostPath,
                  "written: it is a link of user " + std::to_string(link.st_uid) +
                      "'s to a file of user " + std::to_string(target.st_uid) +
                      "'s, and a link is written through only when the file's owner or root "
                      "made it");
  }
  const std::string other = boardFileOf(path, hostPath, fd);
  if (other.empty()) {
    return {};
  }
  ::close(fd);
  return failed(DosError::AccessDenied, path, hostPath,
                "written: it is the same file as " + other + ", a board file of another name");
}

Status HostFileSystem::open(std::string_view path, OpenMode mode, Handle& handle) {
  std::string hostPath;
  if (const Status found = find(path, true, hostPath); !found.ok()) {
    return lockOn(path) != nullptr
               ? failed(DosError::LockViolation, path, hostPath, std::string(GoneSinceLocked))
               : found;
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
  if (const Status locked = mustBeLockedFile(path, hostPath, fd); !locked.ok()) {
    return locked;
  }
  if (writing) {
    if (const Status own = mayBeWritten(path, hostPath, fd); !own.ok()) {
      return own;
    }
  }
  forgetOtherHostsOldPages(fd);
  handle = fd;
  opened(handle, path, hostPath);
  return {};
}

// An existing file is opened and then cut, so that the lock's file and the other board files are
// known for what they are before a byte of it is lost; a missing one is made new.
Status HostFileSystem::create(std::string_view path, Handle& handle) {
  std::string hostPath;
  if (const Status found = find(path, false, hostPath); !found.ok()) {
    return found;
  }
  const bool locked = lockOn(path) != nullptr;
  // A name made by another run between the two tries is opened as it stands; a third try finds
  // one that keeps changing, which is refused.
  for (int tries = 0; tries < 3; ++tries) {
    std::string why;
    if (const Status allowed = checkAttributes(hostPath, true, "created afresh", &why);
        !allowed.ok()) {
      return failed(allowed.error(), path, hostPath, why);
    }
    int fd = openDriveFile(hostPath, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      if (const Status proven = mustBeLockedFile(path, hostPath, fd); !proven.ok()) {
        return proven;
      }
      if (const Status own = mayBeWritten(path, hostPath, fd); !own.ok()) {
        return own;
      }
      if (retryInterrupted([&] { return ::ftruncate(fd, 0); }) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(dosErrorFromErrno(error, HostCall::Create), path, hostPath,
                      std::string("created afresh: ") + std::strerror(error));
      }
      handle = fd;
      opened(handle, path, hostPath);
      return {};
    }
    if (errno != ENOENT) {
      return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                    std::string("created afresh: ") + std::strerror(errno));
    }
    if (locked) {
      return failed(DosError::LockViolation, path, hostPath, std::string(GoneSinceLocked));
    }
    fd = makeNewFile(hostPath);
    if (fd >= 0) {
      takeFolderOwner(fd, hostPath);
      handle = fd;
      opened(handle, path, hostPath);
      return {};
    }
    if (errno != EEXIST) {
      return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                    std::string("created afresh: ") + std::strerror(errno));
    }
  }
  return failed(DosError::AccessDenied, path, hostPath,
                "created afresh: the name keeps being made and removed by another program");
}

Status HostFileSystem::createNew(std::string_view path, Handle& handle) {
  std::string hostPath;
  if (const Status found = find(path, false, hostPath); !found.ok()) {
    return found;
  }
  const int fd = makeNewFile(hostPath);
  if (fd < 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                  std::string("created new: ") + std::strerror(errno));
  }
  takeFolderOwner(fd, hostPath);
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
  // Opened without following a link, so that a link put in the new folder's place since can
  // never hand another folder to the board's owner.
  const int fd = retryInterrupted(
      [&] { return ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd >= 0) {
    takeFolderOwner(fd, hostPath);
    ::close(fd);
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
    int fd = openDriveFile(hostPath, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT && createMissing) {
      fd = makeNewFile(hostPath);
      if (fd < 0 && errno == EEXIST) {
        continue;  // made by another run meanwhile: locked as it stands
      }
      if (fd >= 0) {
        takeFolderOwner(fd, hostPath);
      }
    }
    if (fd < 0) {
      return failed(dosErrorFromErrno(errno, HostCall::Open), path, hostPath,
                    std::string("opened to take the board lock: ") + std::strerror(errno));
    }
    int error = 0;
    const std::optional<LockState> answer = lockRange(fd, LockOffset, 1, error);
    if (answer != LockState::Locked) {
      ::close(fd);
      if (!answer) {
        return failed(dosErrorFromErrno(error, HostCall::Other), path, hostPath,
                      std::string("locked: ") + std::strerror(error));
      }
      state = *answer;
      return {};
    }
    // A file put in the place of the one locked (a tool that rewrote it and renamed it over)
    // would leave this lock guarding nothing: the lock must be on the file the path names now.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(hostPath.c_str(), &named) == 0 && sameFile(held, named)) {
      lock = fd;
      state = LockState::Locked;
      locks_[fd] = HeldLock{std::string(path), static_cast<std::uint64_t>(held.st_dev),
                            static_cast<std::uint64_t>(held.st_ino)};
      return {};
    }
    ::close(fd);
  }
}

Status HostFileSystem::stillNamed(Handle lock, std::string_view path, bool& named) {
  named = false;
  std::string hostPath;
  if (const Status found = resolve(path, true, hostPath); !found.ok()) {
    if (found.notFound()) {
      (void)failed(DosError::LockViolation, path, hostPath, std::string(GoneSinceLocked));
      return {};
    }
    return found;
  }
  struct stat held {};
  if (::fstat(lock, &held) != 0) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  struct stat now {};
  if (::stat(hostPath.c_str(), &now) != 0) {
    if (errno != ENOENT) {
      return dosErrorFromErrno(errno, HostCall::Other);
    }
  } else {
    named = sameFile(held, now);
  }
  if (!named) {
    // Noted for the line that names the file when the run ends for it.
    (void)failed(DosError::LockViolation, path, hostPath, std::string(ReplacedSinceLocked));
  }
  return {};
}

Status HostFileSystem::lockBytes(Handle handle, std::int64_t offset, std::int64_t length,
                                 LockState& state) {
  int error = 0;
  const std::optional<LockState> answer =
      lockRange(handle, static_cast<off_t>(offset), static_cast<off_t>(length), error);
  if (!answer) {
    return failedOn(handle, dosErrorFromErrno(error, HostCall::Other), "locking some of its bytes",
                    error);
  }
  state = *answer;
  return {};
}

Status HostFileSystem::unlock(Handle lock) {
  locks_.erase(lock);
  // Closing the one descriptor that holds an open-file-description lock releases it.
  if (::close(lock) != 0 && errno != EINTR) {
    return dosErrorFromErrno(errno, HostCall::Other);
  }
  return {};
}

// The new file takes the place of the old one whole: its contents on the disk first where asked,
// so that a crash after the rename cannot leave the name on data never written, and the old one's
// owner, group and mode. The rename itself need not reach the disk at once: lost in a crash, it
// leaves the old file under the name, which is whole too.
Status HostFileSystem::rename(std::string_view from, std::string_view to, Flush flush) {
  std::string hostFrom;
  std::string hostTo;
  if (const Status found = find(from, true, hostFrom); !found.ok()) {
    return found;
  }
  if (const Status found = find(to, false, hostTo); !found.ok()) {
    return found;
  }
  // The file renamed is one this run made and wrote: a link put under its name since would be
  // put in the board file's place, and every later write of that file would go through it.
  const int fd = openOwnPlainFile(hostFrom);
  if (fd < 0) {
    return failed(DosError::AccessDenied, from, hostFrom,
                  "renamed: it is no plain file of its own but a link, a folder or a device");
  }
  std::string why;
  if (const Status allowed = checkAttributes(hostTo, true, "replaced by a rename", &why);
      !allowed.ok()) {
    ::close(fd);
    return failed(allowed.error(), to, hostTo, why);
  }
  if (struct stat replaced{};
      ::lstat(hostTo.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    takeOwnerAndMode(fd, replaced);
  }
  if (flush == Flush::ToDisk) {
    (void)::fsync(fd);
  }
  ::close(fd);
  if (std::rename(hostFrom.c_str(), hostTo.c_str()) != 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), to, hostTo,
                  std::string("replaced by a rename: ") + std::strerror(errno));
  }
  return {};
}

Status HostFileSystem::takeOwnerAndModeOf(std::string_view path, std::string_view model) {
  std::string hostPath;
  std::string hostModel;
  if (const Status found = find(path, true, hostPath); !found.ok()) {
    return found;
  }
  if (const Status found = find(model, true, hostModel); !found.ok()) {
    return found;
  }
  struct stat modelInfo {};
  if (::lstat(hostModel.c_str(), &modelInfo) != 0 || !S_ISREG(modelInfo.st_mode)) {
    return {};
  }
  // Only a plain file of this run's own takes them: never what a link put here since leads to.
  const int fd = openOwnPlainFile(hostPath);
  if (fd < 0) {
    return failed(DosError::AccessDenied, path, hostPath,
                  "given the owner and mode of " + std::string(model) +
                      ": it is no plain file of its own but a link, a folder or a device");
  }
  takeOwnerAndMode(fd, modelInfo);
  ::close(fd);
  return {};
}

Status HostFileSystem::remove(std::string_view path) {
  std::string hostPath;
  if (const Status found = find(path, true, hostPath); !found.ok()) {
    return found;
  }
  // A link goes as a name, whatever it points at (a folder, a file of the host's, nothing): what
  // it points at stays as it is.
  std::string why;
  if (!isLink(hostPath)) {
    if (const Status allowed = checkAttributes(hostPath, true, "deleted", &why); !allowed.ok()) {
      return failed(allowed.error(), path, hostPath, why);
    }
  }
  if (::unlink(hostPath.c_str()) != 0) {
    return failed(dosErrorFromErrno(errno, HostCall::Create), path, hostPath,
                  std::string("deleted: ") + std::strerror(errno));
  }
  return {};
}

// A refusal here is no failure of the run: the caller copies the file instead, so nothing is
// noted for the end of the run to tell.
Status HostFileSystem::link(std::string_view path, std::string_view newPath) {
  std::string hostFrom;
  std::string hostTo;
  if (const Status found = find(path, true, hostFrom); !found.ok()) {
    return found;
  }
  if (const Status found = find(newPath, false, hostTo); !found.ok()) {
    return found;
  }
  if (const Status allowed = checkAttributes(hostFrom, false, "linked"); !allowed.ok()) {
    return allowed;
  }
  // Not through a symbolic link under the old name: the second name is for the file itself.
  if (::linkat(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), 0) != 0) {
    return dosErrorFromErrno(errno, HostCall::Create);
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
    // A link that cannot be followed is a name that is there, not a missing file.
    return errno == ENOENT && isLink(hostPath) ? DosError::AccessDenied
                                               : dosErrorFromErrno(errno, HostCall::Open);
  }
  info.link = isLink(hostPath);
  info.folder = S_ISDIR(status.st_mode);
  info.device = !info.folder && !S_ISREG(status.st_mode);
  info.readOnly = (status.st_mode & S_IWUSR) == 0;
  info.size = status.st_size;
  info.modifiedNanoseconds =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return {};
}

namespace {

// The DOS names in the host folder at hostPath, in byte order, after those names holds already:
// only its folders, or all.
Status listHostFolder(const std::string& hostPath, bool foldersOnly,
                      std::vector<std::string>& names) {
  if (!isDirectory(hostPath)) {
    return DosError::PathNotFound;
  }
  DIR* listing = ::opendir(hostPath.c_str());
  if (listing == nullptr) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !isValidDosName(name)) {
      continue;
    }
    // The listing tells most entries' kind itself; a link, or an entry of a file system that
    // does not tell, is looked at, a link followed as every name of the drive is.
    bool folder = entry->d_type == DT_DIR;
    if (foldersOnly && (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)) {
      std::string entryPath = hostPath;
      entryPath += '/';
      entryPath += name;
      folder = isDirectory(entryPath);
    }
    if (!foldersOnly || folder) {
      names.push_back(name);
    }
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return {};
}

}  // namespace

Status HostFileSystem::listFolders(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  return listHostFolder(hostPath, true, names);
}

Status HostFileSystem::listNames(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  return listHostFolder(hostPath, false, names);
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

Status HostFileSystem::otherBoardName(std::string_view path, std::string& other) {
  other.clear();
  std::string hostPath;
  if (const Status found = resolve(path, true, hostPath); !found.ok()) {
    return found;
  }
  const int fd = retryInterrupted(
      [&] { return ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    return errno == ENOENT && isLink(hostPath) ? DosError::AccessDenied
                                               : dosErrorFromErrno(errno, HostCall::Open);
  }
  other = boardFileOf(path, hostPath, fd);
  ::close(fd);
  return {};
}

namespace {

std::string userName(uid_t id) {
  const passwd* entry = ::getpwuid(id);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(id);
}

std::string groupName(gid_t id) {
  const struct group* entry = ::getgrgid(id);
  return entry != nullptr ? std::string(entry->gr_name) : std::to_string(id);
}

// Whether owner's user is a member of the group id, as the host counts a user's groups at login.
bool inGroup(const HostOwner& owner, gid_t id) {
  if (owner.group == id) {
    return true;
  }
  const passwd* entry = ::getpwuid(owner.user);
  if (entry == nullptr) {
    return false;
  }
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  if (::getgrouplist(entry->pw_name, owner.group, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(entry->pw_name, owner.group, groups.data(), &count) < 0) {
      return false;
    }
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), id) != groups.end();
}

}  // namespace

Status HostFileSystem::ownerOf(std::string_view path, HostOwner& owner) {
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  owner =
      HostOwner{status.st_uid, status.st_gid, userName(status.st_uid), groupName(status.st_gid)};
  return {};
}

Status HostFileSystem::writableBy(std::string_view path, const HostOwner& owner, bool& writable) {
  writable = false;
  std::string hostPath;
  if (const Status found = resolveExisting(path, hostPath); !found.ok()) {
    return found;
  }
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    return dosErrorFromErrno(errno, HostCall::Open);
  }
  if (owner.user == 0) {
    writable = true;  // root writes whatever the bits say
    return {};
  }
  // A folder is written by making and removing names in it, which takes searching it too.
  const bool folder = S_ISDIR(status.st_mode);
  const auto allows = [&](mode_t write, mode_t search) {
    return (status.st_mode & write) != 0 && (!folder || (status.st_mode & search) != 0);
  };
  if (status.st_uid == owner.user) {
    writable = allows(S_IWUSR, S_IXUSR);
  } else if (inGroup(owner, status.st_gid)) {
    writable = allows(S_IWGRP, S_IXGRP);
  } else {
    writable = allows(S_IWOTH, S_IXOTH);
  }
  return {};
}

Status HostFileSystem::hostPathOf(std::string_view path, std::string& hostPath) {
  const Status found = resolveExisting(path, hostPath);
  hostPath = absolutePath(hostPath);
  return found;
}

HostFileReader::~HostFileReader() {
  if (fd_ >= 0) {
    (void)::close(fd_);
  }
}

Status HostFileReader::open(const std::string& hostPath, bool driveFile) {
  if (fd_ >= 0) {
    (void)::close(fd_);
    fd_ = -1;
  }
  if (const Status allowed = checkAttributes(hostPath, false, "opened for reading", nullptr,
                                             driveFile ? Kind::DriveFile : Kind::AnyReadable);
      !allowed.ok()) {
    return allowed;
  }
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  const int fd = driveFile ? openDriveFile(hostPath, flags)
                           : retryInterrupted([&] { return ::open(hostPath.c_str(), flags); });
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
  if (const Status opened = reader.open(hostPath, false); !opened.ok()) {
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
