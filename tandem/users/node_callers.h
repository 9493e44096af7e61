#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/usernet.h"

namespace tandem::tool {

// Who may be on the board's nodes, as far as files tell: a file proves no ProDoor session gone,
// but each of these shows one that may still run.

// A node's PCBOARD.SYS that names a user. ProDoor started on it reads the record of that number
// and writes it back whole, at that number, every time it ends. The record ProDoor leaves at
// log-off (a blank name, the number spaces) names nobody.
struct NamedRecord {
  std::string path;                       // the DOS path of the PCBOARD.SYS
  std::int64_t number = 0;                // the USERS record it names
  std::string name;                       // the caller's name it holds, as stored
  std::optional<std::string> unreadable;  // why it could not be read: then it may name anyone
};

// The PCBOARD.SYS of each node folder (each a DOS path ending in a backslash) that names a user
// or cannot be read.
std::vector<NamedRecord> recordsNamedByNodes(dos::FileSystem& files,
                                             const std::vector<std::string>& nodeFolders);

// A node that the who-is-online file shows with a caller on it.
struct OnlineNode {
  std::string path;  // the DOS path of the who-is-online file
  std::size_t node = 0;
  UsernetNode entry;
};

// The who-is-online files of the board: in the folder each node's PCBOARD.DAT names on its file
// line 41 (and \PRODOOR's, which is also where the file stands when no PCBOARD.DAT names one),
// USERNET.XXX where ProDoor 3.4x keeps it, else the file line 41 names. The nodes they show
// with a caller, and each file that could not be read or is of neither layout, with why.
struct UsernetReading {
  std::vector<OnlineNode> callers;
  std::vector<std::string> unreadable;  // a line each: the file and why
};
UsernetReading nodesWithCallers(dos::FileSystem& files,
                                const std::vector<std::string>& nodeFolders);

}  // namespace tandem::tool
