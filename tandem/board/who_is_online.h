#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/pcboard_sys.h"
#include "common/usernet.h"

namespace tandem::tool {

// DOS keeps at most eight characters of a name before its extension and drops the rest when a
// program opens a longer one: the caller log of node 125, CALLER125, is CALLER12.
std::string dosOpens(std::string path);

// What a node folder's PCBOARD.DAT tells of the node ProDoor runs there, as ProDoor reads it.
struct NodeDat {
  bool network = false;                // line 90 is "-1"
  std::optional<int> number;           // line 91 with the network on; 1 on a board without one
  std::optional<std::string> caller;   // the caller log ProDoor writes: line 30, and the node
  std::optional<std::string> usernet;  // the who-is-online file that line 41 names
};
NodeDat readNodeDat(dos::FileSystem& files, const std::string& folder);

// The last entry HANDOFF wrote in a caller log: "03-07-1990 (09:05)  SAMPLE USER Entered from
// Remote Access". Only its own entries are known to carry a time; ProDoor's lines between them
// are passed over.
struct CallerEntry {
  std::string date;  // MM-DD-YYYY, as the log has it
  std::string time;  // HH:MM
  std::string name;
};

// One node of the board, from the three places that tell of it: its entry in the who-is-online
// file, the PCBOARD.SYS in its system folder, and its caller log.
struct NodeLine {
  int node = 0;
  std::optional<UsernetNode> entry;   // none when the file holds no record for the node
  std::optional<std::string> folder;  // the system folder whose PCBOARD.DAT is this node's
  std::optional<PcbSys> pcboardSys;   // that folder's PCBOARD.SYS, when it holds a whole one
  std::optional<std::string> callerLog;
  std::optional<CallerEntry> lastCall;
  std::optional<std::int64_t>
      callerLogWritten;  // when the log was last written, as the drive keeps it
};

// Whether a PCBOARD.SYS is one ProDoor takes for a caller logged in: a name, and a user number
// that is not the spaces or the "-1" of the record ProDoor leaves at log-off.
bool loggedIn(const PcbSys& record);

// The who-is-online file of the board: where it is and what it holds.
struct OnlineFile {
  std::string path;  // the file read, or the one line 41 names when none is there
  bool present = false;
  std::optional<Usernet> usernet;  // what it holds, when it is of either layout
  std::string why;                 // why it is of neither, or could not be read
};

struct BoardNodes {
  OnlineFile online;
  std::vector<NodeLine> nodes;  // node 1 first, up to the highest the file or a folder names
};

// The who-is-online file is USERNET.XXX, where ProDoor 3.4x keeps it, beside the USERNET.DAT
// that line 41 of the nodes' PCBOARD.DAT names (\PRODOOR\USERNET.DAT when none does), else that
// file itself. The node folders are those tandem check finds (findNodeFolders), each node's the
// one whose PCBOARD.DAT gives its number.
// named are node folders named on a command line, as tandem check takes them; none, the folders
// are found.
BoardNodes readBoardNodes(dos::FileSystem& files, const std::vector<std::string>& named,
                          const std::optional<std::string>& pcboardSys);

// Why a node that the who-is-online file shows with a caller has none any more, as far as the
// files tell: ProDoor never marks its node free when it ends, so the node goes on offering its
// last caller to be paged. The reason is that the node's PCBOARD.SYS is the record ProDoor leaves
// at log-off, or that its caller log has been quiet for longer than the minutes PCBOARD.SYS gave
// the caller, at now (nanoseconds, as the drive keeps times). Nothing while the caller may still
// be on, or where the node shows no caller.
std::optional<std::string> goneCallerReason(const NodeLine& line, std::int64_t now);

// Where the who-is-online file stands, as readBoardNodes finds it, without reading it.
std::string onlineFilePath(dos::FileSystem& files, const std::optional<std::string>& pcboardSys);

}  // namespace tandem::tool
