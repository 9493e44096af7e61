// The who-is-online file that ProDoor keeps on a network, made at set-up in the size the whole
// board needs: ProDoor 3.4x wipes a file that holds fewer nodes than its own and writes one for
// its node alone, so the first ProDoor of each new node would take every other node's entry.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/board_paths.h"
#include "common/dos/files/board_lock.h"
#include "common/dos/files/open_file.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/region_lock.h"
#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "common/fields.h"
#include "common/node_setting.h"
#include "common/usernet.h"
#include "seedconf.h"

namespace tandem::seedconf {

using dos::must;

namespace {

constexpr std::string_view PcbDatName = "PCBOARD.DAT";

// The node a PCBOARD.DAT names, when it runs a network: lines 90 and 91.
std::optional<int> networkNodeOf(dos::FileSystem& files, const std::string& path) {
  dos::FileInfo info;
  if (!files.fileInfo(path, info).ok() || info.folder || info.device) {
    return std::nullopt;
  }
  dos::TextFile file(files);
  if (!file.openRead(path).ok()) {
    return std::nullopt;
  }
  std::string line;
  std::string network;
  std::optional<int> number;
  for (std::size_t n = 1; n <= PcboardDatNodeLine; ++n) {
    if (!file.readLine(line, 255).ok()) {
      break;
    }
    if (n == PcboardDatNetworkLine) {
      network = line;
    } else if (n == PcboardDatNodeLine && network == "-1") {
      number = nodeNumberOf(line);
    }
  }
  (void)file.close();
  return number;
}

// The whole file through handle, as large as a who-is-online file of either layout can be.
std::vector<std::uint8_t> wholeFile(dos::FileSystem& files, dos::Handle handle) {
  std::int64_t size = 0;
  must(files.size(handle, size));
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min<std::int64_t>(size, std::int64_t(largestUsernet()))));
  std::size_t got = 0;
  must(files.seek(handle, 0));
  must(files.read(handle, bytes, got));
  bytes.resize(got);
  return bytes;
}

void writeWholeAt(dos::FileSystem& files, dos::Handle handle, std::size_t offset,
                  std::span<const std::uint8_t> bytes) {
  std::size_t put = 0;
  must(files.writeAt(handle, static_cast<std::int64_t>(offset), bytes, put));
  if (put != bytes.size()) {
    dos::runtimeError(dos::DosError::DiskWriteError);
  }
}

}  // namespace

int Seedconf::highestNodeOnDrive() {
  int highest = node.value_or(0);
  std::vector<std::string> folders;
  if (files_.listFolders("\\", folders).ok()) {
    for (const std::string& folder : folders) {
      if (const auto number =
              networkNodeOf(files_, "\\" + folder + "\\" + std::string(PcbDatName))) {
        highest = std::max(highest, *number);
      }
    }
  }
  return highest;
}

void Seedconf::writeUsernet() {
  if (!node) {
    return;
  }
  // Beside the USERNET.DAT that PCBOARD.DAT names, where ProDoor 3.4x looks for it.
  const std::string path = besideFile(pcbDatLines[UsernetEntry].view(), UsernetXxxName);
  dos::OpenFile file(files_);
  if (const dos::Status opened = file.open(path, dos::OpenMode::Read); !opened.ok()) {
    // Only a file that is not there is made anew: one that merely failed to open holds every
    // node's entry.
    if (!opened.notFound()) {
      dos::runtimeError(opened.code());
    }
    // None there: a new file, every node down until its ProDoor starts, as ProDoor makes them.
    replaceUsernet(path,
                   resizedUsernet(encodeUsernet(Usernet{}), usernetNodesFor(highestNodeOnDrive())));
    return;
  }
  // A file holding this node already is left as it is, read-only or not: its header says so.
  std::array<std::uint8_t, UsernetHeaderSize> header{};
  std::size_t got = 0;
  must(files_.read(file.handle(), header, got));
  must(file.close());
  const std::optional<std::size_t> nodes =
      usernetHeaderNodes(std::span<const std::uint8_t>(header).first(got));
  if (nodes && *nodes >= *node) {
    return;
  }
  must(file.open(path, dos::OpenMode::ReadWrite));
  growUsernet(path, file);
}

void Seedconf::growUsernet(const std::string& path, dos::OpenFile& file) {
  const dos::Handle handle = file.handle();
  // Under the region locks ProDoor (its node's "up" bit) and tandem nodes --clear (a node's
  // record) take, so that neither changes the file while it grows. ProDoor writes its record
  // without a lock: only bytes that stay where they are keep what it writes meanwhile.
  const int highest = highestNodeOnDrive();
  bool waited = false;
  (void)dos::lockRegion(
      files_,
      [&] {
        screen_.writeLine("Waiting for another program to finish with " + path + "...");
        waited = true;
      },
      handle, 0, static_cast<std::int64_t>(largestUsernet()), dos::BoardLock::waitFromSetting());
  if (waited) {
    screen_.clear();
  }
  const std::vector<std::uint8_t> old = wholeFile(files_, handle);
  const std::optional<std::size_t> nodes = usernetHeaderNodes(old);
  if (nodes && *nodes >= *node) {
    must(file.close());  // grown by another run meanwhile
    return;
  }
  if (nodes && old.size() >= usernetSize(*nodes)) {
    // The bitmaps have a bit for every node up to a whole byte's worth: up to there the file
    // grows in place, the new nodes' records after the last, zeros as ProDoor makes them, and
    // then the count. Every byte there stays where ProDoor writes it.
    const std::size_t room = usernetBitmapSize(*nodes) * 8;
    if (static_cast<std::size_t>(highest) <= room) {
      const std::size_t end = usernetSize(*nodes);
      writeWholeAt(files_, handle, end, std::vector<std::uint8_t>(usernetSize(room) - end, 0));
      std::array<std::uint8_t, 2> count{};
      FieldWriter<2>(count).u16le<0>(static_cast<std::uint16_t>(room));
      writeWholeAt(files_, handle, 2, count);
      must(file.close());
      written.push_back(path);
      return;
    }
  }
  // The records must move, as the bitmaps grow, or the file holds none whole: it is written whole
  // beside the old one and renamed over it, the lock on the old one held the while. A file cut
  // short keeps what it holds; one of neither layout holds no record to keep.
  const std::vector<std::uint8_t> bytes =
      resizedUsernet(nodes ? old : encodeUsernet(Usernet{}), usernetNodesFor(highest));
  replaceUsernet(path, bytes);
  // ProDoor writes without a lock: what it wrote into the old file since it was read is carried
  // into the new one.
  const std::vector<std::uint8_t> again = wholeFile(files_, handle);
  must(file.close());
  if (nodes && again != old) {
    carryOverUsernet(path, bytes, again);
  }
}

void Seedconf::replaceUsernet(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  dos::Replacement replacement(files_, besideFile(path, "NEWNET.XXX"), path, dos::Flush::ToDisk);
  dos::RecordFile file(files_, bytes.size());
  must(replacement.create(file));
  must(file.write(bytes));
  must(file.close());
  must(replacement.putInPlace());
  written.push_back(path);
}

void Seedconf::carryOverUsernet(const std::string& path, const std::vector<std::uint8_t>& ours,
                                const std::vector<std::uint8_t>& oldNow) {
  const std::size_t nodes = *usernetHeaderNodes(ours);
  const std::vector<std::uint8_t> wanted = resizedUsernet(oldNow, nodes);
  dos::OpenFile file(files_);
  must(file.open(path, dos::OpenMode::ReadWrite));
  const dos::Handle handle = file.handle();
  (void)dos::lockRegion(
      files_, [] {}, handle, 0, static_cast<std::int64_t>(largestUsernet()),
      dos::BoardLock::waitFromSetting());
  const std::vector<std::uint8_t> now = wholeFile(files_, handle);
  // A part of the new file is written again only where it still holds what this run wrote:
  // a part changed since is newer than the old file's.
  const auto carry = [&](std::size_t at, std::size_t size) {
    const auto from = static_cast<std::ptrdiff_t>(at);
    const auto to = static_cast<std::ptrdiff_t>(at + size);
    if (now.size() < at + size ||
        !std::equal(now.begin() + from, now.begin() + to, ours.begin() + from) ||
        std::equal(wanted.begin() + from, wanted.begin() + to, ours.begin() + from)) {
      return false;
    }
    writeWholeAt(files_, handle, at, std::span<const std::uint8_t>(wanted).subspan(at, size));
    return true;
  };
  (void)carry(UsernetHeaderSize, 2 * usernetBitmapSize(nodes));
  std::vector<std::size_t> changed;
  for (std::size_t n = 1; n <= nodes; ++n) {
    if (carry(usernetRecordOffset(UsernetLayout::Pcboard145, nodes, n), UsernetRecordSize)) {
      changed.push_back(n);
    }
  }
  must(file.close());
  if (changed.empty()) {
    return;
  }
  std::string which;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    which += i == 0 ? "" : (i + 1 == changed.size() ? " and " : ", ");
    which += std::to_string(changed[i]);
  }
  const bool one = changed.size() == 1;
  notices.push_back(path + (one ? ": the entry of node " : ": the entries of nodes ") + which +
                    (one ? " was" : " were") + " written while the file was made over for " +
                    std::to_string(nodes) + " nodes, and " + (one ? "is" : "are") +
                    " carried into it");
}

}  // namespace tandem::seedconf
