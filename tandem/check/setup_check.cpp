#include "tandem/check/setup_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "common/board_lines.h"
#include "common/board_paths.h"
#include "common/dos/files/host_file_system.h"
#include "common/dos/files/text_file.h"
#include "common/dos/screen/cp437.h"
#include "common/list_records.h"
#include "common/node_setting.h"
#include "tandem/board/board.h"
#include "tandem/board/who_is_online.h"
#include "tandem/check/list_source_check.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";
constexpr std::string_view PcbSysName = "PCBOARD.SYS";
constexpr std::string_view PcbDatHeader = "*** PCBoard Version 14.0 data file ***";
constexpr std::size_t PcbDatLineCount = 150;
constexpr std::size_t CnamesLineCount = 33;

// Lines of PCBOARD.DAT, counted from its header as line 1: the folders ProDoor finds its help,
// message and user index files in, the "running a network" flag and the node number.
constexpr std::size_t FirstFolderLine = 24;
constexpr std::size_t LastFolderLine = 28;
constexpr std::size_t NetworkLine = PcboardDatNetworkLine;
constexpr std::size_t NodeNumberLine = PcboardDatNodeLine;

// A list ProDoor reads and the program that builds it from the sysop's text list beside it.
struct ListKind {
  // Used both to size the read buffer and to number the records in messages, so it must not be
  // zero.
  std::size_t recordSize;
  std::string_view unit;  // what one record is called
  bool closedByOne;       // every record ends with the byte 01h
  // This is a bare file name, looked for in the folder of the list itself. The builder is likewise
  // to be run in that folder.
  std::string_view source;
  std::string_view builder;
};
// checkList tells the two kinds apart by comparing addresses with this object, so pass these
// constants by reference or pointer and not as copies.
constexpr ListKind DirLst{DirLstRecordSize, "record", true, "DIRLST.BBS", "areagen"};
constexpr ListKind BltLst{BltLstEntryWidth, "entry", false, "BLTLST.BBS", "newsgen"};

// One takes the singular and other counts, zero included, the plural: "1 line", "0 lines", "149
// lines".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What one PCBOARD.DAT says about its node's place in a network.
struct NodeSetting {
  std::string datPath;
  // Stays false when the file could not be read, and the optional fields below are then empty too.
  bool read = false;
  // Has three states: on, off, and empty when the line is absent or holds neither flag value.
  // Comparing it with true or false is false for the empty state, so checkNetwork draws no
  // conclusion from a flag it could not read.
  std::optional<bool> network;
  // Filled only with the network flag on, so a number left in the file of a single node cannot
  // count as a duplicate.
  std::optional<int> number;
  std::optional<std::string> callerLog;  // where this node's ProDoor writes its caller log
};

class SetupCheck {
 public:
  explicit SetupCheck(dos::FileSystem& files) : files_(files) {}

  // The PCBOARD.DAT of folder: its shape, the paths it names and its network lines.
  NodeSetting checkPcboardDat(const std::string& folder) {
    NodeSetting setting;
    setting.datPath = folder + std::string(PcbDatName);
    const std::string file = shown(setting.datPath);
    ProdoorText text;
    if (const dos::Status read = readProdoorText(files_, setting.datPath, PcbDatLineCount, text);
        !read.ok()) {
      if (!read.notFound()) {
        add(findingAt(file, "pcboard-dat-unreadable", "",
                      "cannot be read (" + describe(read) + ")"));
      } else if (folder == ProdoorFolder) {
        add(findingAt(file, "pcboard-dat-missing", "", "missing: run seedconf"));
      } else {
        add(findingAt(file, "pcboard-dat-missing", "",
                      "missing: ProDoor started in " + shownFolder(folder) +
                          " finds no configuration; run seedconf with TANDEM_NODE and "
                          "TANDEM_PCBOARD_SYS=" +
                          file.substr(0, file.size() - PcbDatName.size()) +
                          std::string(PcbSysName)));
      }
      return setting;
    }
    setting.read = true;
    const auto line = [&](std::size_t n) -> const std::string* {
      return n <= text.lines.size() ? &text.lines[n - 1] : nullptr;
    };
    const auto at = [](std::size_t n) { return " line " + std::to_string(n); };

    // Lines ended by LF alone read as one line: the count says so, and the header would only
    // show the whole file.
    if (const std::string* header = line(1);
        header != nullptr && !text.lineFeedsAlone && *header != PcbDatHeader) {
      add(findingAt(file, "pcboard-dat-header", at(1),
                    "reads " + quoted(*header) + ", not " + quoted(PcbDatHeader)));
    }
    if (text.count != PcbDatLineCount) {
      add(findingAt(
          file, "pcboard-dat-lines", "",
          "has " + plural(text.count, "line", "lines") + ", not " +
              std::to_string(PcbDatLineCount) +
              (text.lineFeedsAlone ? ": its lines end with LF alone, where DOS needs CR LF"
                                   : ": ProDoor finds each setting by its line number")));
    }
    for (std::size_t n = FirstFolderLine; n <= LastFolderLine; ++n) {
      if (const std::string* named = line(n)) {
        const auto path = drivePath(*named, folder);
        if (!path || !isFolder(files_, *path)) {
          add(findingAt(file, "pcboard-dat-folder", at(n),
                        quoted(*named) + " is not a folder on the drive"));
        }
      }
    }
    if (const std::string* named = line(PcboardDatUsersLine)) {
      const auto path = drivePath(*named, folder);
      if (!path || *path != UsersPath) {
        add(findingAt(file, "pcboard-dat-users", at(PcboardDatUsersLine),
                      "names " + quoted(*named) + ", not this board's " + std::string(UsersPath) +
                          ": ProDoor here would not see the users handoff writes"));
      }
    }
    std::optional<std::string> callerPath;
    if (const std::string* named = line(PcboardDatCallerLine)) {
      callerPath = drivePath(*named, folder);
      const std::string parent = callerPath ? parentOf(*callerPath) : std::string();
      if (!callerPath || (!parent.empty() && !isFolder(files_, folderPath(parent)))) {
        add(findingAt(file, "pcboard-dat-caller", at(PcboardDatCallerLine),
                      "the folder of " + quoted(*named) +
                          ", where ProDoor writes its caller log, is not on the drive"));
        callerPath.reset();
      }
    }
    if (const std::string* named = line(PcboardDatCnamesLine)) {
      const auto path = drivePath(*named, folder);
      const auto info = path ? infoOf(files_, *path) : std::nullopt;
      if (!info) {
        add(findingAt(file, "pcboard-dat-cnames", at(PcboardDatCnamesLine),
                      quoted(*named) + " is not on the drive: run seedconf"));
      } else if (info->folder) {
        add(findingAt(file, "pcboard-dat-cnames", at(PcboardDatCnamesLine),
                      quoted(*named) + " is a folder, not the conference names file"));
      } else if (std::find(cnames_.begin(), cnames_.end(), *path) == cnames_.end()) {
        cnames_.push_back(*path);
      }
    }
    if (const std::string* flag = line(NetworkLine)) {
      setting.network = networkFlagOf(*flag);
      if (!setting.network) {
        add(findingAt(file, "network-flag", at(NetworkLine),
                      "reads " + quoted(*flag) +
                          ", neither \"-1\" (running a network) nor \" 0\" (a single node)"));
      }
    }
    if (setting.network == true) {
      if (const std::string* number = line(NodeNumberLine)) {
        setting.number = nodeNumberOf(*number);
        if (!setting.number) {
          add(findingAt(file, "node-number", at(NodeNumberLine),
                        "reads " + quoted(*number) + ", not a node number from 1 to " +
                            std::to_string(LastNode)));
        }
      }
    }
    // With the flag on, ProDoor puts the node's number after the caller log's name.
    if (callerPath && (setting.network != true || setting.number)) {
      const std::string log =
          dosOpens(*callerPath + (setting.network == true ? std::to_string(*setting.number) : ""));
      setting.callerLog = log;
      if (isFolder(files_, log)) {
        add(findingAt(file, "pcboard-dat-caller", at(PcboardDatCallerLine),
                      shown(log) + ", where ProDoor writes its caller log, is a folder"));
      }
    }
    return setting;
  }

  // The nodes' network lines against one another: several nodes each with the flag on and a
  // number of its own, or a single node without the flag.
  void checkNetwork(const std::vector<NodeSetting>& nodes, bool named) {
    const auto at = " line " + std::to_string(NetworkLine);
    if (nodes.size() == 1) {
      // One node named of several is no board of one node.
      if (nodes.front().network == true && !named) {
        add(findingAt(shown(nodes.front().datPath), "network-single", at,
                      "running a network is on, but no other node was found: name the node "
                      "folders to tandem check, or run seedconf without TANDEM_NODE"));
      }
      return;
    }
    std::map<int, std::string> numbered;
    std::map<std::string, const NodeSetting*> logs;
    for (const NodeSetting& node : nodes) {
      if (node.network == false) {
        add(findingAt(shown(node.datPath), "network-off", at,
                      "running a network is off, but the board has " +
                          std::to_string(nodes.size()) +
                          " nodes: their ProDoors would share one caller log and one "
                          "who-is-online record"));
      }
      if (node.number) {
        const auto [first, added] = numbered.emplace(*node.number, node.datPath);
        if (!added) {
          add(findingAt(shown(node.datPath), "node-duplicate",
                        " line " + std::to_string(NodeNumberLine),
                        "node " + std::to_string(*node.number) + ", as in " + shown(first->second) +
                            ": two nodes of one number share one caller "
                            "log and one who-is-online record"));
          continue;
        }
      }
      if (node.network == true && node.callerLog) {
        const auto [first, added] = logs.emplace(*node.callerLog, &node);
        if (!added && first->second->number) {
          add(findingAt(
              shown(node.datPath), "node-shared-log", " line " + std::to_string(NodeNumberLine),
              "node " + std::to_string(*node.number) + " writes its caller log to " +
                  shown(*node.callerLog) + ", as node " + std::to_string(*first->second->number) +
                  " of " + shown(first->second->datPath) +
                  " does: DOS keeps eight characters of a name"));
        }
      }
    }
  }

  // A conference names file: its shape and the two lists it names.
  void checkCnames(const std::string& path) {
    const std::string file = shown(path);
    ProdoorText text;
    if (const dos::Status read = readProdoorText(files_, path, CnamesLineCount, text); !read.ok()) {
      add(read.notFound() ? findingAt(file, "cnames-missing", "", "missing: run seedconf")
                          : findingAt(file, "cnames-unreadable", "",
                                      "cannot be read (" + describe(read) + ")"));
      return;
    }
    if (text.count != CnamesLineCount) {
      add(findingAt(
          file, "cnames-lines", "",
          "has " + plural(text.count, "line", "lines") + ", not " +
              std::to_string(CnamesLineCount) +
              (text.lineFeedsAlone ? ": its lines end with LF alone, where DOS needs CR LF"
                                   : ": ProDoor finds each path by its line number")));
    }
    const std::string base = parentOf(path);
    for (const auto& [number, kind] :
         {std::pair{CnamesBltLstLine, &BltLst}, {CnamesDirLstLine, &DirLst}}) {
      if (number <= text.lines.size()) {
        checkList(file, number, text.lines[number - 1], base, *kind);
      }
    }
  }

  // A list that CNAMES names on its line number: there, whole, and no older than the sysop's
  // text list beside it.
  void checkList(const std::string& cnames, std::size_t number, const std::string& named,
                 const std::string& base, const ListKind& kind) {
    const auto path = drivePath(named, base);
    if (!path) {
      add(findingAt(cnames, "cnames-list", " line " + std::to_string(number),
                    quoted(named) + " is not a path on the drive"));
      return;
    }
    const std::string file = shown(*path);
    const std::string folder = parentOf(*path);
    const std::string rebuild =
        "run " + std::string(kind.builder) + " in " + shown(shownFolder(folder));
    // Lets a missing list, which the builder can make, be told from one that could not be looked
    // at.
    dos::Status status;
    const auto info = infoOf(files_, *path, &status);
    if (!info) {
      add(status.notFound() ? findingAt(file, "list-missing", "", "missing: " + rebuild)
                            : findingAt(file, "list-unreadable", "",
                                        "cannot be read (" + describe(status) + ")"));
      return;
    }
    if (info->folder || info->device) {
      add(findingAt(file, "list-unreadable", "",
                    info->folder ? "is a folder, where ProDoor reads a list"
                                 : "is no file, where ProDoor reads a list"));
      return;
    }
    // The result is handed on to checkListSource rather than ending the check, so a damaged list
    // is still held against its source.
    const bool whole = checkRecords(*path, kind, rebuild);
    const std::string sourcePath = folder + std::string(kind.source);
    const auto source = infoOf(files_, sourcePath);
    // Without a text list beside it there is neither content nor age to compare, and the list is
    // judged by its records alone.
    if (!source || source->folder) {
      return;
    }
    SourceFindings fromSource =
        checkListSource(files_, ListAndSource{*path, sourcePath, &kind == &DirLst, rebuild, whole});
    const bool differs = fromSource.differs;
    for (Finding& finding : fromSource.findings) {
      add(std::move(finding));
    }
    // A list that differs from its source says more than its age does.
    if (!differs && info->modifiedNanoseconds < source->modifiedNanoseconds) {
      add(findingAt(file, "list-stale", "",
                    "older than " + std::string(kind.source) + " beside it: " + rebuild));
    }
  }

  // The records of a list, read a block at a time: a torn last record, and records of DIR.LST
  // that do not end with the byte AREAGEN closes each with. Whether the list is whole records.
  bool checkRecords(const std::string& path, const ListKind& kind, const std::string& rebuild) {
    const std::string file = shown(path);
    dos::Handle handle = -1;
    if (const dos::Status opened = files_.open(path, dos::OpenMode::Read, handle); !opened.ok()) {
      add(findingAt(file, "list-unreadable", "", "cannot be read (" + describe(opened) + ")"));
      return false;
    }
    // The buffer is a whole multiple of the record size, 2048 records long, which is what keeps a
    // record from being split between two full reads.
    std::vector<std::uint8_t> block(kind.recordSize * 2048);
    std::uint64_t length = 0;
    std::uint64_t unclosed = 0;
    std::uint64_t firstUnclosed = 0;
    dos::Status status;
    for (;;) {
      std::size_t got = 0;
      // A read that fills less than the buffer marks the end of the file. If the length is an
      // exact multiple of the buffer, one more read returning nothing ends the loop.
      status = files_.read(handle, block, got);
      if (!status.ok()) {
        break;
      }
      // Every block but the last is a whole number of records, so records never straddle two.
      for (std::size_t r = 0; kind.closedByOne && (r + 1) * kind.recordSize <= got; ++r) {
        // The increment counts each unclosed record, while the comparison with zero lets just the
        // first one set firstUnclosed.
        if (block[(r + 1) * kind.recordSize - 1] != 0x01 && unclosed++ == 0) {
          // length still counts the bytes before this block. The third record of the second block
          // has 2048 records before the block and r at 2, which gives number 2051.
          firstUnclosed = length / kind.recordSize + r + 1;
        }
      }
      length += got;
      if (got < block.size()) {
        break;
      }
    }
    (void)files_.close(handle);
    // The handle has been closed by this point, after a failed read as well as after a complete
    // one.
    if (!status.ok()) {
      add(findingAt(file, "list-unreadable", "", "cannot be read (" + describe(status) + ")"));
      return false;
    }
    if (unclosed != 0) {
      add(findingAt(file, "list-unclosed",
                    " " + std::string(kind.unit) + " " + std::to_string(firstUnclosed),
                    "does not end with the byte 01h that closes every record" +
                        (unclosed > 1 ? " (" + std::to_string(unclosed) + " records in all)"
                                      : std::string()) +
                        ": " + rebuild));
    }
    // For example, with records of 10 bytes a file of 25 leaves a tail of 5, reported as 5 bytes
    // into record 3. An empty file has no tail and passes.
    if (const std::uint64_t tail = length % kind.recordSize; tail != 0) {
      add(findingAt(file, "list-torn", "",
                    "a torn last " + std::string(kind.unit) + ": the file ends " +
                        plural(tail, "byte", "bytes") + " into " + std::string(kind.unit) + " " +
                        std::to_string(length / kind.recordSize + 1) + " of " +
                        std::to_string(kind.recordSize) + ": " + rebuild));
    }
    // Both faults can be reported for one list, and either of them makes it not whole.
    return unclosed == 0 && length % kind.recordSize == 0;
  }

  void add(Finding finding) { findings_.push_back(std::move(finding)); }

  [[nodiscard]] const std::vector<std::string>& cnames() const { return cnames_; }
  std::vector<Finding> take() { return std::move(findings_); }

 private:
  dos::FileSystem& files_;
  std::vector<Finding> findings_;
  std::vector<std::string> cnames_;  // the conference names files named, each once
};

}  // namespace

std::vector<Finding> checkSetup(dos::FileSystem& files, const std::vector<std::string>& nodes,
                                bool named) {
  SetupCheck check(files);
  const bool prodoorIsNode = std::find(nodes.begin(), nodes.end(), ProdoorFolder) != nodes.end();
  const std::string prodoor(ProdoorFolder);
  // The PCBOARD.DAT in \PRODOOR is looked at also where no node starts ProDoor there: it is what
  // the next set-up run replaces and what a sysop reads first. On a board where no node is
  // found it is the board's own, and missing there when it is not there; with folders named
  // that are no folders, the board's nodes are elsewhere.
  if (!prodoorIsNode && ((nodes.empty() && !named) || holdsFile(files, prodoor, PcbDatName))) {
    (void)check.checkPcboardDat(prodoor);
  }
  std::vector<NodeSetting> settings;
  settings.reserve(nodes.size());
  for (const std::string& node : nodes) {
    settings.push_back(check.checkPcboardDat(node));
  }
  check.checkNetwork(settings, named);
  std::vector<std::string> cnames = check.cnames();
  const bool anyRead =
      std::any_of(settings.begin(), settings.end(), [](const auto& s) { return s.read; });
  if (cnames.empty() && !anyRead) {
    cnames.emplace_back("\\PRODOOR\\CNAMES");
  }
  for (const std::string& path : cnames) {
    check.checkCnames(path);
  }
  return check.take();
}

}  // namespace tandem::tool
