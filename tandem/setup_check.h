#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/file_system.h"
#include "findings.h"

namespace tandem::tool {

// A DOS path as DOS follows it on the board's one drive: a drive letter is dropped, a relative
// path is put under base (a folder ending in a backslash, or empty for the current directory),
// "." and ".." are followed, trailing spaces and a trailing backslash go, and letters are upper
// case. Nothing when the path is empty, climbs above the root or holds a name DOS cannot hold.
std::optional<std::string> drivePath(std::string_view path, std::string_view base);

// A text file as ProDoor's run-time reads it: only CR ends a line (an LF straight after it
// belongs to the line end), and a Ctrl-Z ends the text. The first keep lines are kept, each cut
// at 255 characters; every line is counted.
struct ProdoorText {
  std::vector<std::string> lines;
  std::size_t count = 0;
  bool lineFeedsAlone = false;  // LF bytes and no CR: lines saved by a Unix editor
};
dos::Status readProdoorText(dos::FileSystem& files, std::string_view path, std::size_t keep,
                            ProdoorText& text);

// The folders the board's nodes run ProDoor in, each a DOS path ending in a backslash
// ("\NODE2\"), \PRODOOR first and the others in name order, with a finding for each folder named
// that is not one.
struct NodeFolders {
  std::vector<std::string> folders;
  std::vector<Finding> findings;
};

// Folders named (on the command line) are the nodes. With none named, the nodes are the folder of
// pcboardSys (the TANDEM_PCBOARD_SYS setting, when it starts at the drive's root) and every folder
// directly under the drive's root that holds PCBOARD.SYS or PCBOARD.DAT. \PRODOOR holding
// PCBOARD.DAT alone beside other nodes is what a board had before it grew nodes, and counts only
// when no other node is found.
NodeFolders findNodeFolders(dos::FileSystem& files, const std::vector<std::string>& named,
                            const std::optional<std::string>& pcboardSys);

// What ProDoor reads on each node, as it reads it: the node's PCBOARD.DAT (and the one in
// \PRODOOR), the nodes' network settings against one another, the CNAMES files they name and the
// file-area and bulletin lists those name.
std::vector<Finding> checkSetup(dos::FileSystem& files, const std::vector<std::string>& nodes);

// A folder path as a line shows it: without its closing backslash, except the root's.
std::string shownFolder(std::string_view folder);

}  // namespace tandem::tool
