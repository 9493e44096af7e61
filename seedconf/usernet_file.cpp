// The who-is-online file that ProDoor keeps on a network, made at set-up in the size the whole
// board needs: ProDoor 3.4x wipes a file that holds fewer nodes than its own and writes one for
// its node alone, so the first ProDoor of each new node would take every other node's entry.
#include <algorithm>
#include <string>
#include <vector>

#include "common/board_paths.h"
#include "common/dos/files/record_file.h"
#include "common/dos/files/replacement.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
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
  std::vector<std::uint8_t> bytes = encodeUsernet(Usernet{});
  dos::Handle handle = -1;
  if (files_.open(path, dos::OpenMode::Read, handle).ok()) {
    // Only the records of nodes below this one can be kept: a file holding this node already
    // is left as it is, and no more of it is read.
    std::vector<std::uint8_t> old(usernetSize(LastNode));
    std::size_t got = 0;
    must(files_.read(handle, old, got));
    must(files_.close(handle));
    old.resize(got);
    const std::optional<std::size_t> nodes = usernetHeaderNodes(old);
    if (nodes && *nodes >= *node) {
      return;
    }
    // A file of neither layout holds no record to keep; a file cut short keeps what it holds.
    if (nodes) {
      bytes = std::move(old);
    }
  }
  // Nodes not yet in the file are zeros, as ProDoor makes them: down until their ProDoor starts.
  bytes = resizedUsernet(bytes, usernetNodesFor(highestNodeOnDrive()));

  dos::Replacement replacement(files_, besideFile(path, "NEWNET.XXX"), path, dos::Flush::ToDisk);
  dos::RecordFile file(files_, bytes.size());
  must(replacement.create(file));
  must(file.write(bytes));
  must(file.close());
  must(replacement.putInPlace());
}

}  // namespace tandem::seedconf
