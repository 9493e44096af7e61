#include "tandem/nodes/nodes.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "common/dos/files/board_lock.h"
#include "common/dos/files/open_file.h"
#include "common/dos/files/region_lock.h"
#include "common/dos/run/clock.h"
#include "common/usernet.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/board/who_is_online.h"
#include "tandem/exit_codes.h"

namespace tandem::tool {

using dos::must;

namespace {

// How often the file is read again when ProDoor rewrote it while the record was being locked.
constexpr int MaxTries = 5;

std::string layoutName(UsernetLayout layout) {
  return layout == UsernetLayout::Pcboard145 ? "PCBoard 14.5" : "ProDoor 3.1";
}

// Takes off only trailing spaces, so "JOHN DOE  " becomes "JOHN DOE" and a field of nothing but
// spaces becomes empty, which the JSON then gives as null.
std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// False when the node has no entry, so code behind this test may use line.entry without checking
// it again.
bool showsCaller(const NodeLine& line) {
  return line.entry && usernetShowsCaller(line.entry->Status);
}

// MM-DD-YYYY and HH:MM as JSON's one date and time, YYYY-MM-DDTHH:MM, local as the log is.
std::string isoTime(const CallerEntry& entry) {
  // Cuts by position: 07-04-1995 and 21:15 give 1995, 07 and 04, joined as 1995-07-04T21:15. The
  // date must have its full MM-DD-YYYY form, as substr throws when it starts past the end.
  return entry.date.substr(6) + "-" + entry.date.substr(0, 2) + "-" + entry.date.substr(3, 2) +
         "T" + entry.time;
}

// The order of the tests matters: absent, then present but not decoded, and only then the layout
// and count, which need usernet to hold a value.
std::string fileLine(const OnlineFile& online) {
  const std::string file = shown(online.path);
  if (!online.present) {
    return file +
           ": not there yet; ProDoor makes it at its first start on a network, seedconf with "
           "TANDEM_NODE at set-up";
  }
  if (!online.usernet) {
    return file + ": " + online.why;
  }
  const std::size_t nodes = online.usernet->Nodes.size();
  return file + ": " + layoutName(online.usernet->layout) + "'s layout, " + std::to_string(nodes) +
         (nodes == 1 ? " node" : " nodes");
}

std::string nodeText(const NodeLine& line) {
  std::string text = "node " + std::to_string(line.node) + ": ";
  text += line.entry ? usernetStatusName(line.entry->Status) : "not in the file";
  if (showsCaller(line)) {
    if (!line.entry->Name.empty()) {
      text += " " + tool::quoted(line.entry->Name);
    }
    if (!line.entry->City.empty()) {
      text += " of " + tool::quoted(line.entry->City);
    }
    if (line.lastCall) {
      text += " since " + line.lastCall->date + " " + line.lastCall->time;
    }
  }
  if (line.folder) {
    text += "; ProDoor folder " + shown(shownFolder(*line.folder)) + " set up";
    if (showsCaller(line) && !line.pcboardSys) {
      text += "; its PCBOARD.SYS shows no caller logged in";
    }
  } else {
    text += "; no ProDoor folder set up for it";
  }
  return text;
}

// A caller who has left but whom the node still offers to be paged: a line of its own, with the
// command that clears the node.
std::string goneText(const NodeLine& line, const std::string& reason) {
  const std::string who =
      line.entry->Name.empty() ? std::string("the caller") : tool::quoted(line.entry->Name);
  return "  gone: " + who + " has left (" + reason + "), but callers on other nodes can page " +
         (line.entry->Name.empty() ? "them" : who) + " there: run tandem nodes --clear " +
         std::to_string(line.node);
}

nlohmann::ordered_json nodeJson(const NodeLine& line, const std::optional<std::string>& gone) {
  const bool caller = showsCaller(line);
  auto text = [](const std::string& value) -> nlohmann::ordered_json {
    return value.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(shown(value));
  };
  nlohmann::ordered_json json = {
      {"node", line.node},
      {"status",
       line.entry ? nlohmann::ordered_json(usernetStatusName(line.entry->Status)) : nullptr},
      {"statusByte", line.entry
                         ? nlohmann::ordered_json(static_cast<unsigned char>(line.entry->Status))
                         : nullptr},
      {"caller", caller ? text(line.entry->Name) : nullptr},
      {"city", caller ? text(line.entry->City) : nullptr},
      {"operation", caller ? text(line.entry->Operation) : nullptr},
      {"since",
       caller && line.lastCall ? nlohmann::ordered_json(isoTime(*line.lastCall)) : nullptr},
      {"folder", line.folder ? nlohmann::ordered_json(shown(shownFolder(*line.folder))) : nullptr},
      {"setUp", line.folder.has_value()},
      {"callerLog", line.callerLog ? nlohmann::ordered_json(shown(*line.callerLog)) : nullptr},
      {"callerGone", gone ? nlohmann::ordered_json(*gone) : nullptr},
  };
  if (line.pcboardSys) {
    json["pcboardSys"] = {{"caller", text(trimmed(line.pcboardSys->FullName))},
                          {"loggedIn", loggedIn(*line.pcboardSys)},
                          {"minutesAllowed", line.pcboardSys->MinutesAllowed}};
  } else {
    json["pcboardSys"] = nullptr;
  }
  return json;
}

// The bytes of a who-is-online file of either layout, read through the handle that is to write
// it, and what they hold.
struct ReadBack {
  // Empty when the bytes could not be taken as either layout; why then holds the reason for the
  // message.
  std::optional<Usernet> usernet;
  std::string why;
};
ReadBack readThrough(dos::FileSystem& files, dos::Handle handle) {
  ReadBack back;
  std::int64_t size = 0;
  must(files.size(handle, size));
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > static_cast<std::int64_t>(largestUsernet())) {
    back.why =
        "holds " + std::to_string(size) + " bytes, more than a who-is-online file of 65535 nodes";
    return back;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  // Needed because the handle is read more than once, and the earlier read left its position
  // further on.
  must(files.seek(handle, 0));
  must(files.read(handle, bytes, got));
  // A read may give fewer bytes than the size promised; only those that came are decoded.
  bytes.resize(got);
  back.usernet = decodeUsernet(bytes, &back.why);
  return back;
}

}  // namespace

int nodesCommand(dos::FileSystem& files, dos::Console& out, const NodesOptions& options) {
  const BoardNodes board = readBoardNodes(files, {}, options.pcboardSys);
  const OnlineFile& online = board.online;
  const bool unreadable = online.present && !online.usernet;
  const std::int64_t now = dos::hostTimeNanoseconds();
  if (options.json) {
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    if (!unreadable) {
      for (const NodeLine& line : board.nodes) {
        nodes.push_back(nodeJson(line, goneCallerReason(line, now)));
      }
    }
    nlohmann::ordered_json json = {
        {"file", shown(online.path)},
        {"present", online.present},
        {"layout",
         online.usernet ? nlohmann::ordered_json(layoutName(online.usernet->layout)) : nullptr},
        {"error", unreadable ? nlohmann::ordered_json(online.why) : nullptr},
        {"nodes", std::move(nodes)}};
    out.write(json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
  } else {
    out.write(fileLine(online) + "\n");
    if (!unreadable) {
      // The nodes of the board: those set up, and any other the file shows a caller on. The file
      // holds more, as ProDoor sizes it in tens, which are no node of this board.
      for (const NodeLine& line : board.nodes) {
        if (!line.folder && !showsCaller(line)) {
          continue;
        }
        out.write(nodeText(line) + "\n");
        if (const std::optional<std::string> gone = goneCallerReason(line, now)) {
          out.write(goneText(line, *gone) + "\n");
        }
      }
    }
  }
  return unreadable ? CouldNotRead : Clean;
}

int clearNodeCommand(dos::FileSystem& files, dos::Console& out, dos::Console& progress,
                     const NodesOptions& options) {
  const int node = options.clear.value_or(0);
  const std::string path = onlineFilePath(files, options.pcboardSys);
  const std::string file = shown(path);
  const std::string nodeName = "node " + std::to_string(node);
  dos::Status status;
  const auto info = infoOf(files, path, &status);
  if (!info && status.notFound()) {
    out.write(file + ": not there, so it shows no caller on " + nodeName + "\n");
    return Clean;
  }
  if (info && (info->folder || info->device)) {
    out.write(file + ": is no who-is-online file but " +
              (info->folder ? "a folder" : "a pipe, a socket or a device") + "; nothing written\n");
    return CouldNotRead;
  }
  // Let go on every way out, with the lock on the record's bytes, as the end of the run would.
  dos::OpenFile opened(files);
  must(opened.open(path, dos::OpenMode::ReadWrite));
  // ProDoor may rewrite the whole file in the meantime (a node above its count makes it do so),
  // which moves the records: the lock is on the record where the file read under it puts it. A
  // file that keeps changing under the lock is left alone, as one whose lock stays taken is.
  for (int tries = 1;; ++tries) {
    if (tries > MaxTries) {
      dos::runtimeError(dos::DosError::LockViolation);
    }
    ReadBack before = readThrough(files, opened.handle());
    if (!before.usernet) {
      out.write(file + ": " + before.why + "; nothing written\n");
      must(opened.close());
      return CouldNotRead;
    }
    const Usernet& usernet = *before.usernet;
    const std::size_t nodes = usernet.Nodes.size();
    if (static_cast<std::size_t>(node) > nodes) {
      std::string line = file;
      line += ": holds no record for " + nodeName + " (it has ";
      line += std::to_string(nodes) + (nodes == 1 ? " node" : " nodes");
      line += "), so it shows no caller there; nothing written\n";
      out.write(line);
      must(opened.close());
      return Clean;
    }
    const std::size_t offset =
        usernetRecordOffset(usernet.layout, nodes, static_cast<std::size_t>(node));
    const std::size_t size = usernetRecordSizeOf(usernet.layout);
    const dos::RegionLock lock =
        dos::lockRegion(files, progress, opened.handle(), static_cast<std::int64_t>(offset),
                        static_cast<std::int64_t>(size), dos::BoardLock::waitFromSetting(),
                        "Waiting for another program to finish with " + nodeName + "'s record...");
    const ReadBack locked = readThrough(files, opened.handle());
    if (!locked.usernet || locked.usernet->layout != usernet.layout ||
        locked.usernet->Nodes.size() != nodes) {
      // Rewritten since it was read: the lock may be on the wrong bytes. Closing lets it go.
      must(opened.close());
      must(opened.open(path, dos::OpenMode::ReadWrite));
      continue;
    }
    const UsernetNode& was = locked.usernet->Nodes[static_cast<std::size_t>(node - 1)];
    // A fresh entry is a node without a caller: its status a space, every text empty.
    const std::vector<std::uint8_t> record = encodeUsernetNode(usernet.layout, UsernetNode{});
    std::size_t put = 0;
    must(files.seek(opened.handle(), static_cast<std::int64_t>(offset)));
    must(files.write(opened.handle(), record, put));
    if (put != record.size()) {
      dos::runtimeError(dos::DosError::DiskWriteError);
    }
    // A file renamed over this one meanwhile (a set-up run making it over for more nodes) is
    // the one ProDoor reads now, and may still show the caller: it is cleared in its turn.
    bool named = false;
    must(files.stillNamed(opened.handle(), path, named));
    if (!named) {
      must(opened.close());
      must(opened.open(path, dos::OpenMode::ReadWrite));
      continue;
    }
    must(opened.close());
    std::string line = file;
    line += " " + nodeName + ": no caller now (it showed ";
    if (usernetShowsCaller(was.Status) && !was.Name.empty()) {
      line += tool::quoted(was.Name) + ", ";
    }
    line += usernetStatusName(was.Status) + ")";
    if (lock == dos::RegionLock::Unsupported) {
      line += "; the drive keeps no locks, so it was written without one";
    }
    out.write(line + "\n");
    return Clean;
  }
}

}  // namespace tandem::tool
