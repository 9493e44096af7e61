#include "tandem/check/board_files_check.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/board_paths.h"
#include "common/shell_quote.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/check/written_files.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR";
constexpr std::string_view ListFolder = "\\PRODOOR\\MAIN";
// The highest node whose ProDoor writes a caller log of its own number: nodes 100 and up write to
// the log of their first two digits.
constexpr int LastOwnLogNode = 99;

struct BoardFile {
  std::string path;
  bool folder = false;
};

// The files and folders of the board that the programs and ProDoor write, those that are there.
std::vector<BoardFile> boardFiles(dos::FileSystem& files, const std::vector<std::string>& nodes) {
  std::vector<BoardFile> found;
  std::set<std::string> seen;
  const auto add = [&](std::string path) {
    if (!seen.insert(path).second) {
      return;
    }
    if (const auto info = infoOf(files, path)) {
      found.push_back(BoardFile{std::move(path), info->folder});
    }
  };
  add(std::string(ProdoorFolder));
  add(std::string(UsersPath));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    add(indexFilePath(letter));
  }
  add(std::string(IndexDirectory) + "CNAMES");
  add(std::string(IndexDirectory) + std::string(PcboardDatName));
  add(std::string(IndexDirectory) + "CALLER");
  for (int node = 1; node <= LastOwnLogNode; ++node) {
    add(std::string(IndexDirectory) + "CALLER" + std::to_string(node));
  }
  add(std::string(ListFolder));
  add(std::string(ListFolder) + "\\DIR.LST");
  add(std::string(ListFolder) + "\\BLT.LST");
  for (const std::string& node : nodes) {
    if (node != std::string(ProdoorFolder) + "\\" && !node.empty()) {
      add(folderPath(node));
    }
    add(node + "PCBOARD.SYS");
    add(node + std::string(PcboardDatName));
  }
  for (std::string& path : writtenElsewhere(files, nodes)) {
    add(std::move(path));
  }
  return found;
}

// The one file of a rebuild that did not finish (a killed tandem reindex or door call) that no
// later run removes: only a rebuild of that letter does.
std::vector<Finding> leftoverNewIndexFiles(dos::FileSystem& files) {
  std::vector<Finding> found;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string path = newIndexFilePath(letter);
    // A link to nothing is there too, and the rebuild removes it as well.
    dos::Status status;
    if (infoOf(files, path, &status) || status.error() == dos::DosError::AccessDenied) {
      found.push_back(findingAt(path, "index-new-left", "",
                                "a new index file that a rebuild left unfinished: run tandem "
                                "reindex, which removes it and writes every index file afresh"));
    }
  }
  return found;
}

// The owner's name and group as chown takes them.
std::string chownOwner(const dos::HostOwner& owner) {
  return owner.userName + ":" + owner.groupName;
}

}  // namespace

std::vector<Finding> checkBoardFiles(dos::FileSystem& files,
                                     const std::vector<std::string>& nodes) {
  std::vector<Finding> found = leftoverNewIndexFiles(files);
  const std::vector<BoardFile> board = boardFiles(files, nodes);

  // A board file that is another one under a second name: every door call that writes it is
  // refused, and ProDoor would read the one for the other.
  for (const BoardFile& file : board) {
    std::string other;
    if (!file.folder && files.otherBoardName(file.path, other).ok() && !other.empty()) {
      found.push_back(findingAt(file.path, "board-file-other-name", "",
                                "is the same file as " + other +
                                    " under another name (a link, or a second hard link): every "
                                    "run that writes it is refused; remove it, and the program "
                                    "that writes it makes it afresh"));
    }
  }

  dos::HostOwner owner;
  std::string ownedBy(UsersPath);
  if (!files.ownerOf(UsersPath, owner).ok()) {
    ownedBy = ProdoorFolder;
    if (!files.ownerOf(ProdoorFolder, owner).ok()) {
      return found;
    }
  }
  for (const BoardFile& file : board) {
    bool writable = true;
    dos::HostOwner holder;
    std::string hostPath;
    if (!files.writableBy(file.path, owner, writable).ok() || writable ||
        !files.ownerOf(file.path, holder).ok() || !files.hostPathOf(file.path, hostPath).ok()) {
      continue;
    }
    // A file of the owner's own that it may not write carries the read-only attribute, which the
    // sysop sets on purpose and the checks above name where it stops a run.
    const bool owners = holder.user == owner.user;
    if (owners && !file.folder) {
      continue;
    }
    const std::string command = owners ? "chmod u+rwx " + shellQuoted(hostPath)
                                       : "chown " + chownOwner(owner) + " " + shellQuoted(hostPath);
    std::string what = "the board's owner " + owner.userName;
    what += " (who owns " + ownedBy + ") cannot ";
    what += file.folder ? "make files in it" : "write it";
    what += ", so the runs as " + owner.userName + " that write it fail: run ";
    what += command;
    found.push_back(findingAt(file.path, "owner-cannot-write", "", what));
  }
  return found;
}

}  // namespace tandem::tool
