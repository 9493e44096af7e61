#include "tandem/check/node_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

#include "common/node_setting.h"
#include "common/pcboard_sys.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";

// What HANDOFF writes at offset 111 on a board without a network.
constexpr std::uint8_t NoNodeByte = '1';

// ProDoor takes a PCBOARD.SYS for a caller's only when its name is not blank and its user number
// is neither 2020h nor 312Dh; the record it leaves at log-off is neither, and says nothing of a
// node.
bool holdsACaller(const PcbSys& sys) {
  return sys.FullName.find_first_not_of(' ') != std::string::npos && sys.RecordNumber != 0x2020 &&
         sys.RecordNumber != 0x312D;
}

std::string nodeByteShown(std::uint8_t byte) {
  return byte == NoNodeByte ? "for no node (offset 111 holds \"1\", as handoff without TANDEM_NODE "
                              "writes it)"
                            : "for node " + std::to_string(byte) + " (offset 111)";
}

// A node's PCBOARD.SYS against the PCBOARD.DAT beside it, where its ProDoor takes its node from.
void checkNodeByte(dos::FileSystem& files, const std::string& folder, std::vector<Finding>& found) {
  const std::string sysPath = folder + "PCBOARD.SYS";
  const std::string datPath = folder + "PCBOARD.DAT";
  const auto sysInfo = infoOf(files, sysPath);
  const auto datInfo = infoOf(files, datPath);
  if (!sysInfo || sysInfo->folder || sysInfo->device || !datInfo || datInfo->folder) {
    return;
  }
  std::vector<std::uint8_t> bytes;
  PcboardDatNode dat;
  if (!readBoardFile(files, sysPath, bytes).ok() || bytes.size() < PcbSysRecordSize ||
      !readPcboardDatNode(files, datPath, dat).ok()) {
    return;
  }
  const PcbSys sys =
      decodePcbSys(std::span<const std::uint8_t, PcbSysRecordSize>(bytes.data(), PcbSysRecordSize));
  if (!holdsACaller(sys)) {
    return;
  }
  const auto byte = static_cast<std::uint8_t>(sys.NodeNumber);
  const std::string written =
      "written " + nodeByteShown(byte) + ", where " + shown(datPath) + " beside it ";
  if (dat.network == true && dat.number && byte != *dat.number) {
    found.push_back(findingAt(
        shown(sysPath), "pcboard-sys-node", "",
        written + "is node " + std::to_string(*dat.number) +
            ": the node's handoff and its set-up disagree, and its ProDoor serves the caller as "
            "node " +
            std::to_string(*dat.number) + "'s; give its handoff TANDEM_NODE=" +
            std::to_string(*dat.number) + ", or run seedconf there again with the node it is"));
  } else if (dat.network == false && byte != NoNodeByte) {
    found.push_back(
        findingAt(shown(sysPath), "pcboard-sys-node", "",
                  written + "runs no network: the handoff that wrote it and this folder's set-up "
                            "disagree; give that node's TANDEM_PCBOARD_SYS its own folder, or "
                            "this folder's handoff no TANDEM_NODE"));
  }
}

// Names in folder that DOS cannot tell apart. Only those of names in only are told, when given.
void checkCaseTwins(dos::FileSystem& files, const std::string& folder,
                    const std::vector<std::string>* only, std::vector<Finding>& found) {
  std::vector<std::string> names;
  if (!files.listNames(folderPath(folder), names).ok()) {
    return;
  }
  std::map<std::string, std::vector<std::string>> spellings;
  for (const std::string& name : names) {
    spellings[upper(name)].push_back(name);
  }
  for (const auto& [name, spelled] : spellings) {
    if (spelled.size() < 2 ||
        (only != nullptr && std::find(only->begin(), only->end(), name) == only->end())) {
      continue;
    }
    // The programs here open the name as they spell it, in upper case, and else the first of
    // the others in byte order; the listing is in byte order.
    const bool exact = std::find(spelled.begin(), spelled.end(), name) != spelled.end();
    const std::string used = exact ? name : spelled.front();
    std::string all;
    for (std::size_t i = 0; i < spelled.size(); ++i) {
      all += (i == 0 ? "" : i + 1 == spelled.size() ? " and " : ", ") + shown(spelled[i]);
    }
    found.push_back(
        findingAt(shown(folder + name), "names-differ-in-case", "",
                  std::to_string(spelled.size()) + " names that differ in case alone, " + all +
                      ": DOS sees one of them, and not always the one the programs here use (" +
                      shown(used) + "); keep the one that holds the board and remove the other" +
                      (spelled.size() > 2 ? "s" : "")));
  }
}

}  // namespace

std::vector<Finding> checkNodeFiles(dos::FileSystem& files, const std::vector<std::string>& nodes) {
  std::vector<Finding> found;
  for (const std::string& folder : nodes) {
    if (!folder.empty()) {
      checkNodeByte(files, folder, found);
    }
  }
  // At the root only the board's own folders count; the drive holds the sysop's other folders.
  std::vector<std::string> boardFolders = {"PRODOOR"};
  std::vector<std::string> folders = {std::string(ProdoorFolder), "\\PRODOOR\\MAIN\\"};
  for (const std::string& folder : nodes) {
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
    // Its first name below the root: NODE2 of \NODE2\, BBS of \BBS\NODE2\.
    if (folder.size() > 1) {
      boardFolders.push_back(folder.substr(1, folder.find('\\', 1) - 1));
    }
  }
  checkCaseTwins(files, "\\", &boardFolders, found);
  for (const std::string& folder : folders) {
    checkCaseTwins(files, folder, nullptr, found);
  }
  return found;
}

}  // namespace tandem::tool
