#include "tandem/check/nodes_agree_check.h"

#include <map>
#include <optional>
#include <string_view>

#include "common/board_lines.h"
#include "common/node_setting.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

constexpr std::string_view PcbDatName = "PCBOARD.DAT";

// Lines of PCBOARD.DAT, counted from its header as line 1.
constexpr std::size_t SysopLine = 2;
constexpr std::size_t FirstPathLine = 24;
constexpr std::size_t LastPathLine = 46;
constexpr std::size_t MessagePathsLine = 49;  // PCBML.DAT, then GROUP
constexpr std::size_t BoardNameLine = 94;
constexpr std::size_t ViewerLine = 95;
constexpr std::size_t LinesRead = ViewerLine;

struct NodeDat {
  std::string folder;
  std::string file;  // the PCBOARD.DAT as a line shows it
  std::vector<std::string> lines;
  std::optional<int> number;  // line 91, with the network on
};

// What a line holds as the nodes must agree on it: a path as DOS follows it from the node's
// folder, any other text as it stands.
std::string valueOf(const NodeDat& dat, std::size_t line, bool path) {
  const std::string& text = dat.lines[line - 1];
  if (path) {
    if (const auto followed = drivePath(text, dat.folder)) {
      return *followed;
    }
  }
  return text;
}

std::string what(std::size_t line) {
  if (line == SysopLine) {
    return "the sysop";
  }
  if (line == BoardNameLine) {
    return "the board's name";
  }
  return "the path";
}

std::string mend(std::size_t line, const NodeDat& dat) {
  const std::string again =
      "run seedconf for this node again" +
      (dat.number ? " (TANDEM_NODE=" + std::to_string(*dat.number) + " TANDEM_PCBOARD_SYS='" +
                        shown(dat.folder) + "PCBOARD.SYS')"
                  : std::string());
  if (line == SysopLine) {
    return "give its CONFIG.RA the sysop's name and " + again;
  }
  if (line == BoardNameLine) {
    return again + " with the board's name";
  }
  return again + ", or mend the line";
}

}  // namespace

std::vector<Finding> checkNodesAgree(dos::FileSystem& files,
                                     const std::vector<std::string>& nodes) {
  std::vector<Finding> found;
  std::vector<NodeDat> dats;
  for (const std::string& folder : nodes) {
    NodeDat dat{folder, shown(folder + std::string(PcbDatName)), {}, std::nullopt};
    ProdoorText text;
    // A PCBOARD.DAT that cannot be read, or is cut short, is the setup check's to name.
    if (!readProdoorText(files, folder + std::string(PcbDatName), LinesRead, text).ok() ||
        text.lines.size() < LinesRead) {
      continue;
    }
    dat.lines = std::move(text.lines);
    if (dat.lines[PcboardDatNetworkLine - 1] == "-1") {
      dat.number = nodeNumberOf(dat.lines[PcboardDatNodeLine - 1]);
    }
    dats.push_back(std::move(dat));
  }
  // Without two nodes there is nothing to hold one against.
  if (dats.size() < 2) {
    return found;
  }
  std::vector<std::pair<std::size_t, bool>> compared = {{SysopLine, false}};
  for (std::size_t line = FirstPathLine; line <= LastPathLine; ++line) {
    if (line != PcboardDatUsersLine) {
      compared.emplace_back(line, true);
    }
  }
  compared.insert(compared.end(), {{MessagePathsLine, true},
                                   {MessagePathsLine + 1, true},
                                   {BoardNameLine, false},
                                   {ViewerLine, true}});
  for (const auto& [line, path] : compared) {
    // The value most of the nodes hold; of as many, the first node's.
    std::map<std::string, std::vector<const NodeDat*>> holders;
    std::vector<std::string> order;
    for (const NodeDat& dat : dats) {
      const std::string value = valueOf(dat, line, path);
      if (holders[value].empty()) {
        order.push_back(value);
      }
      holders[value].push_back(&dat);
    }
    std::string board = order.front();
    for (const std::string& value : order) {
      if (holders[value].size() > holders[board].size()) {
        board = value;
      }
    }
    std::vector<std::string> others;
    for (const NodeDat* dat : holders[board]) {
      others.push_back(dat->folder);
    }
    for (const NodeDat& dat : dats) {
      const std::string value = valueOf(dat, line, path);
      if (value == board) {
        continue;
      }
      const std::string held = dat.lines[line - 1];
      const std::string boards = holders[board].front()->lines[line - 1];
      std::string list;
      for (std::size_t i = 0; i < others.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == others.size() ? " and " : ", ") + shownFolder(others[i]);
      }
      found.push_back(findingAt(
          dat.file, "nodes-disagree", " line " + std::to_string(line),
          what(line) + " " + quoted(held) + ", where " + list +
              (others.size() == 1 ? " has " : " have ") + quoted(boards) +
              ": the nodes of one board must agree on it, or each node's ProDoor goes by its "
              "own; " +
              mend(line, dat)));
    }
  }
  return found;
}

}  // namespace tandem::tool
