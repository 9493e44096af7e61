#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "tandem/board/findings.h"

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
// The same lines, each given to visit in turn until it returns false, none of them kept; a file
// of any length costs a line's memory. lineFeedsAlone, when given, is set as ProdoorText's is.
dos::Status forEachProdoorLine(dos::FileSystem& files, std::string_view path,
                               const std::function<bool(const std::string&)>& visit,
                               bool* lineFeedsAlone = nullptr);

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

// A folder path as a line shows it: without its closing backslash, except the root's.
std::string shownFolder(std::string_view folder);

// Letters upper case, as DOS spells a name.
std::string upper(std::string_view text);
// Paths and texts from the board's files as the PC shows them, and the same in quotes.
std::string shown(std::string_view text);
std::string quoted(std::string_view text);

// What the drive holds at a path, when it holds anything there.
std::optional<dos::FileInfo> infoOf(dos::FileSystem& files, std::string_view path,
                                    dos::Status* status = nullptr);
bool isFolder(dos::FileSystem& files, std::string_view path);
// Whether folder (ending in a backslash) holds a file of that name.
bool holdsFile(dos::FileSystem& files, const std::string& folder, std::string_view name);
// The folder a path stands in, ending in a backslash; empty for a name in the current directory.
std::string parentOf(std::string_view path);
// A folder path from drivePath as a node folder: ending in a backslash.
std::string asFolder(const std::string& path);
// The path of a folder ending in a backslash, as fileInfo takes it.
std::string folderPath(std::string_view folder);

}  // namespace tandem::tool
