/*
 * Builds a picture of a ProDoor board node by node, joining what each node folder's PCBOARD.DAT
 * and PCBOARD.SYS, its caller log and the shared who-is-online file say. The PCBOARD.DAT files are
 * read first, since they give the node numbers, the caller log paths and the name of the
 * who-is-online file that the later steps need. readBoardNodes then makes one line per node
 * number, leaving a field empty where its source gives nothing. Judging whether a shown caller has
 * left is a separate step over a finished line, which reads no files and is handed the time.
 */
#include "tandem/board/who_is_online.h"

#include <algorithm>
#include <map>

#include "common/board_lines.h"
#include "common/board_paths.h"
#include "common/node_setting.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";
constexpr std::string_view PcbSysName = "PCBOARD.SYS";
constexpr std::size_t PcbDatLineCount = 150;
constexpr std::size_t DosNameLength = 8;

// How much of a caller log's end is searched for HANDOFF's last entry: thousands of lines, more
// than ProDoor writes in a session, without reading years of log.
constexpr std::int64_t CallerLogTail = std::int64_t{256} * 1024;

constexpr std::string_view EntrySuffix = " Entered from Remote Access";

// The LL makes the product 64-bit: 60,000,000,000 does not fit a 32-bit int.
constexpr std::int64_t NanosecondsPerMinute = 60LL * 1000 * 1000 * 1000;

// The user numbers of PCBOARD.SYS that ProDoor takes for no caller: two spaces, and the "-1" of
// the record it leaves at log-off.
constexpr std::uint16_t SpacesNumber = 0x2020;
// With the low byte first, 0x2D is '-' and 0x31 is '1', so the text "-1" in a two-byte number
// field reads as 0x312D.
constexpr std::uint16_t LoggedOffNumber = 0x312D;

// An empty text is not digits, so a field cut short fails the tests below instead of passing them.
bool digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One line of a caller log as HANDOFF writes it, or nothing.
std::optional<CallerEntry> handoffEntry(std::string_view line) {
  // MM-DD-YYYY (HH:MM)  NAME Entered from Remote Access
  const auto yearEnd = line.find(' ');
  // At least seven characters before the space make date[2] and date[5] valid and leave one or
  // more for the year; "03-07-1990" has ten.
  if (yearEnd == std::string_view::npos || yearEnd < 7 || !line.ends_with(EntrySuffix)) {
    return std::nullopt;
  }
  const std::string_view date = line.substr(0, yearEnd);
  if (!digits(date.substr(0, 2)) || date[2] != '-' || !digits(date.substr(3, 2)) ||
      date[5] != '-' || !digits(date.substr(6))) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(yearEnd);
  // The ten characters are " (09:05)  ", with the hour at 2, the colon at 4, the minutes at 5 and
  // the name from 10. Testing the size first keeps the indexes in range and the name's length
  // below from wrapping under zero; a line of exactly this size gives an empty name.
  if (rest.size() < 10 + EntrySuffix.size() || !rest.starts_with(" (") ||
      !digits(rest.substr(2, 2)) || rest[4] != ':' || !digits(rest.substr(5, 2)) ||
      rest.substr(7, 3) != ")  ") {
    return std::nullopt;
  }
  const std::string_view name = rest.substr(10, rest.size() - 10 - EntrySuffix.size());
  // The fields are copied into strings because the line is a view into the caller's buffer, which
  // is gone once the search returns.
  return CallerEntry{std::string(date), std::string(rest.substr(2, 5)), std::string(name)};
}

// The last HANDOFF entry in the end of a caller log. Only CR ends a line; an LF after it
// belongs to the line end.
std::optional<CallerEntry> lastHandoffEntry(dos::FileSystem& files, const std::string& path,
                                            std::int64_t size) {
  dos::Handle handle = -1;
  if (!files.open(path, dos::OpenMode::Read, handle).ok()) {
    return std::nullopt;
  }
  // A log of 300,000 bytes is read from 37,856 on, a log shorter than the tail from 0.
  const std::int64_t from = std::max<std::int64_t>(0, size - CallerLogTail);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - from));
  std::size_t got = 0;
  const bool read = files.seek(handle, from).ok() && files.read(handle, bytes, got).ok();
  (void)files.close(handle);
  if (!read) {
    return std::nullopt;
  }
  // Only the bytes that were read count: got may be less than the buffer when the file has shrunk
  // since its size was taken.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), got);
  std::size_t end = text.size();
  while (end > 0) {
    // The search runs backwards, so the first entry that parses is the latest. In "A\r\nB\r\n" it
    // meets an empty line, then "B", then "A".
    const auto start = text.rfind('\r', end - 1);
    std::string_view line = start == std::string_view::npos
                                ? text.substr(0, end)
                                : text.substr(start + 1, end - start - 1);
    if (line.starts_with('\n')) {
      line.remove_prefix(1);
    }
    // The first line of the tail may be the end of a line cut in two: it counts only when the
    // tail is the whole file.
    if (start != std::string_view::npos || from == 0) {
      if (auto entry = handoffEntry(line)) {
        return entry;
      }
    }
    if (start == std::string_view::npos) {
      break;
    }
    // The next search starts just before this CR, so each pass shortens the text and the loop
    // ends.
    end = start;
  }
  return std::nullopt;
}

// The folder must end in its backslash, as the name is appended directly. A file shorter than one
// record gives nothing, since the fixed-size span needs all of its bytes; whatever follows the
// first record is ignored.
std::optional<PcbSys> pcboardSysIn(dos::FileSystem& files, const std::string& folder) {
  const std::string path = folder + std::string(PcbSysName);
  const auto info = infoOf(files, path);
  if (!info || info->folder || info->device) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  if (!readBoardFile(files, path, bytes).ok() || bytes.size() < PcbSysRecordSize) {
    return std::nullopt;
  }
  return decodePcbSys(
      std::span<const std::uint8_t, PcbSysRecordSize>(bytes.data(), PcbSysRecordSize));
}

// The node folders with what their PCBOARD.DAT says, \PRODOOR's among them when it is no node
// but names the who-is-online file all the same.
std::vector<std::pair<std::string, NodeDat>> nodeDats(
    dos::FileSystem& files, const std::vector<std::string>& named,
    const std::optional<std::string>& pcboardSys) {
  std::vector<std::pair<std::string, NodeDat>> dats;
  for (const std::string& folder : findNodeFolders(files, named, pcboardSys).folders) {
    dats.emplace_back(folder, readNodeDat(files, folder));
  }
  return dats;
}

// The first node folder that names a file wins, so the order of dats matters. The path returned
// need not exist: only the USERNET.XXX beside it is looked up here.
std::string onlinePathOf(dos::FileSystem& files,
                         const std::vector<std::pair<std::string, NodeDat>>& dats) {
  std::string named = std::string(ProdoorFolder) + std::string(UsernetDatName);
  const auto naming = std::find_if(dats.begin(), dats.end(),
                                   [](const auto& dat) { return dat.second.usernet.has_value(); });
  if (naming != dats.end()) {
    named = *naming->second.usernet;
  } else if (const NodeDat prodoor = readNodeDat(files, std::string(ProdoorFolder));
             prodoor.usernet) {
    named = *prodoor.usernet;
  }
  std::string beside = parentOf(named) + std::string(UsernetXxxName);
  if (const auto info = infoOf(files, beside); info && !info->folder) {
    return beside;
  }
  return named;
}

}  // namespace

// For "C:\LOGS\CALLER125.TXT" the name starts at 8 and the dot is at 17, so one character goes at
// 16 and CALLER12.TXT is left. A dot in a folder's name does not count, and the extension keeps
// its length.
std::string dosOpens(std::string path) {
  const std::size_t nameStart = path.rfind('\\') + 1;  // npos + 1 is 0, a name in no folder
  const std::size_t extension = std::min(path.find('.', nameStart), path.size());
  if (extension - nameStart > DosNameLength) {
    path.erase(nameStart + DosNameLength, extension - nameStart - DosNameLength);
  }
  return path;
}

// A PCBOARD.DAT that cannot be read leaves the number empty, unlike a readable one without a
// network, which is node 1. readBoardNodes gives a folder without a number to no node.
NodeDat readNodeDat(dos::FileSystem& files, const std::string& folder) {
  NodeDat dat;
  ProdoorText text;
  if (!readProdoorText(files, folder + std::string(PcbDatName), PcbDatLineCount, text).ok()) {
    return dat;
  }
  // Lines are counted from 1, as ProDoor's setup counts them; a file that ends earlier gives null
  // and leaves the field at its default.
  const auto line = [&](std::size_t n) -> const std::string* {
    return n <= text.lines.size() ? &text.lines[n - 1] : nullptr;
  };
  if (const std::string* flag = line(PcboardDatNetworkLine)) {
    dat.network = *flag == "-1";
  }
  if (dat.network) {
    if (const std::string* number = line(PcboardDatNodeLine)) {
      dat.number = nodeNumberOf(*number);
    }
  } else {
    dat.number = 1;
  }
  // On a network the log's name depends on the node number, so the number must be settled first.
  // The number is appended before the name is cut to what DOS opens: cutting first would give
  // another file.
  if (const std::string* named = line(PcboardDatCallerLine); named != nullptr && dat.number) {
    if (const auto path = drivePath(*named, folder)) {
      dat.caller = dosOpens(*path + (dat.network ? std::to_string(*dat.number) : ""));
    }
  }
  if (const std::string* named = line(PcboardDatUsernetLine)) {
    dat.usernet = drivePath(*named, folder);
  }
  return dat;
}

// Either user number marks a record without a caller even when a name is still in it.
bool loggedIn(const PcbSys& record) {
  // A name of spaces or NULs is none.
  const bool named =
      record.FullName.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos;
  // The length 2 is given because the NUL would otherwise end the literal and only spaces would be
  // searched for.
  return named && record.RecordNumber != SpacesNumber && record.RecordNumber != LoggedOffNumber;
}

// The log-off record is tested first, as it settles the matter without the clock. A line lacking
// any of the sources gives no reason, which does not prove that the caller is on.
std::optional<std::string> goneCallerReason(const NodeLine& line, std::int64_t now) {
  if (!line.entry || !usernetShowsCaller(line.entry->Status) || !line.pcboardSys ||
      !line.callerLog || !line.folder) {
    return std::nullopt;
  }
  if (!loggedIn(*line.pcboardSys)) {
    return shown(*line.folder) + "PCBOARD.SYS is the record ProDoor leaves at log-off";
  }
  if (line.callerLogWritten) {
    // Division drops the part of a minute: with 60 minutes allowed, a log quiet for 60 minutes 59
    // seconds is still within them, and 61 full minutes are needed.
    const std::int64_t quiet = (now - *line.callerLogWritten) / NanosecondsPerMinute;
    const std::int64_t allowed = line.pcboardSys->MinutesAllowed;
    if (quiet > allowed) {
      return shown(*line.callerLog) + " has been quiet for " + std::to_string(quiet) +
             " minutes, longer than the " + std::to_string(allowed) +
             " PCBOARD.SYS gave the caller";
    }
  }
  return std::nullopt;
}

// Agrees with readBoardNodes when that is given no named folders either; named ones may lead to
// another file.
std::string onlineFilePath(dos::FileSystem& files, const std::optional<std::string>& pcboardSys) {
  return onlinePathOf(files, nodeDats(files, {}, pcboardSys));
}

BoardNodes readBoardNodes(dos::FileSystem& files, const std::vector<std::string>& named,
                          const std::optional<std::string>& pcboardSys) {
  BoardNodes board;
  const auto dats = nodeDats(files, named, pcboardSys);
  OnlineFile& online = board.online;
  online.path = onlinePathOf(files, dats);
  dos::Status status;
  // The size is tested before the read, so an oversized file is never loaded.
  if (const auto info = infoOf(files, online.path, &status)) {
    online.present = true;
    std::vector<std::uint8_t> bytes;
    if (info->folder || info->device) {
      online.why = info->folder ? "is a folder" : "is no file, but a pipe, a socket or a device";
    } else if (info->size > static_cast<std::int64_t>(largestUsernet())) {
      online.why = "holds " + std::to_string(info->size) +
                   " bytes, more than a who-is-online file of 65535 nodes";
    } else if (const dos::Status read = readBoardFile(files, online.path, bytes); !read.ok()) {
      online.why = "cannot be read (" + describe(read) + ")";
    } else {
      online.usernet = decodeUsernet(bytes, &online.why);
    }
  } else if (!status.notFound()) {
    // A look-up that failed for another reason than absence counts as present, so that why reaches
    // the user; for a file that is not there, why stays empty.
    online.present = true;
    online.why = "cannot be read (" + describe(status) + ")";
  }

  // Each node's folder: the first in the order tandem check shows them, should two name one node.
  std::map<int, const std::pair<std::string, NodeDat>*> folders;
  // The map points into dats, which must stay unchanged until the lines are built.
  for (const auto& dat : dats) {
    if (dat.second.number) {
      folders.emplace(*dat.second.number, &dat);
    }
  }
  int highest = folders.empty() ? 0 : folders.rbegin()->first;
  if (online.usernet) {
    highest = std::max(highest, static_cast<int>(online.usernet->Nodes.size()));
  }
  // Numbers in a gap get a line too, so nodes[n - 1] is node n: folders for 1 and 5 with a file of
  // 3 nodes give five lines, the fourth with neither entry nor folder.
  for (int n = 1; n <= highest; ++n) {
    NodeLine line;
    line.node = n;
    if (online.usernet && static_cast<std::size_t>(n) <= online.usernet->Nodes.size()) {
      line.entry = online.usernet->Nodes[static_cast<std::size_t>(n - 1)];
    }
    if (const auto found = folders.find(n); found != folders.end()) {
      const auto& [folder, dat] = *found->second;
      line.folder = folder;
      line.pcboardSys = pcboardSysIn(files, folder);
      // The path is kept even when no log is there; the time and the last call are filled only
      // from a real file.
      line.callerLog = dat.caller;
      if (dat.caller) {
        if (const auto info = infoOf(files, *dat.caller); info && !info->folder && !info->device) {
          line.callerLogWritten = info->modifiedNanoseconds;
          line.lastCall = lastHandoffEntry(files, *dat.caller, info->size);
        }
      }
    }
    board.nodes.push_back(std::move(line));
  }
  return board;
}

}  // namespace tandem::tool
