/*
 * Gives a test a scratch directory on the host that stands for a DOS drive, with helpers to fill,
 * inspect and compare it. The constructor makes the directory and its RA folder, the helpers turn
 * relative names into host paths through path(), and the destructor deletes the tree. The root
 * path is the only state, so each helper reads the disk afresh.
 */
#include "temp_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tandem::testing {

namespace fs = std::filesystem;

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string textOf(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TempDrive::TempDrive() : TempDrive(fs::temp_directory_path().string()) {}

// mkdtemp replaces the XXXXXX in pattern with a unique suffix, in place. root_ must be set before
// makeDirectory, which builds its path from it.
TempDrive::TempDrive(const std::string& parent) {
  std::string pattern = (fs::path(parent) / "tandem-drive-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  root_ = pattern;
  makeDirectory("RA");
}

TempDrive::~TempDrive() {
  // The error_code overload reports a failed deletion here instead of throwing, since an exception
  // leaving a destructor would end the test process.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string TempDrive::path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

// Missing parents are made too, and a directory that already exists is no error.
void TempDrive::makeDirectory(std::string_view relative) const {
  fs::create_directories(path(relative));
}

void TempDrive::write(std::string_view relative, const Bytes& bytes) const {
  const std::string target = path(relative);
  const bool wasReadOnly = exists(relative) && (fs::status(target).permissions() &
                                                fs::perms::owner_write) == fs::perms::none;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + target);
  }
  out.close();
  if (wasReadOnly) {
    setReadOnly(relative);
  }
}

void TempDrive::write(std::string_view relative, std::string_view text) const {
  write(relative, bytesOf(text));
}

Bytes TempDrive::read(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path(relative));
  }
  // Stream buffer iterators take the bytes raw, whitespace included; an empty file gives empty
  // Bytes.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempDrive::readText(std::string_view relative) const {
  return textOf(read(relative));
}

bool TempDrive::exists(std::string_view relative) const {
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  struct stat info {};
  return ::lstat(path(relative).c_str(), &info) == 0;
}

void TempDrive::remove(std::string_view relative) const {
  fs::remove_all(path(relative));
}

// Only the owner write bit changes: 0644 becomes 0444, and readOnly false turns it back.
void TempDrive::setReadOnly(std::string_view relative, bool readOnly) const {
  fs::permissions(path(relative), fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

std::vector<std::string> TempDrive::list(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path(relative))) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives no fixed order; sorting by character value puts capitals before
  // small letters.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, Bytes> TempDrive::snapshot() const {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string relative = fs::relative(entry.path(), root_).string();
    // A new drive gives a single entry, RA, with no bytes.
    files[relative] = entry.is_regular_file() ? read(relative) : Bytes{};
  }
  return files;
}

// The result works on the directory that the destructor deletes, so use it only while this drive
// lives.
dos::HostFileSystem TempDrive::fileSystem() const {
  return dos::HostFileSystem(root_, currentDirectory());
}

}  // namespace tandem::testing
