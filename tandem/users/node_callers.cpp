#include "tandem/users/node_callers.h"

#include <algorithm>
#include <set>

#include "common/board_lines.h"
#include "common/board_paths.h"
#include "common/pcboard_sys.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"
#include "tandem/board/who_is_online.h"

namespace tandem::tool {

namespace {

constexpr std::string_view PcbSysName = "PCBOARD.SYS";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";
constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";

// A file of the board as far as it could be read: not there, there and read whole, or there and
// not readable, with why.
struct Reading {
  bool there = false;
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> unreadable;
};

// A pipe or a device would hold the read up for as long as nothing writes to it, so only a file
// is read.
Reading readIfThere(dos::FileSystem& files, const std::string& path) {
  Reading reading;
  dos::Status status;
  const auto info = infoOf(files, path, &status);
  if (!info) {
    if (!status.notFound()) {
      reading.there = true;
      reading.unreadable = describe(status);
    }
    return reading;
  }
  if (info->folder || info->device) {
    reading.there = true;
    reading.unreadable = info->folder ? "a folder" : "no file";
    return reading;
  }
  // Gone since it was found: as if it had not been there.
  if (const dos::Status read = readBoardFile(files, path, reading.bytes); !read.ok()) {
    if (!read.notFound()) {
      reading.there = true;
      reading.unreadable = describe(read);
    }
    return reading;
  }
  reading.there = true;
  return reading;
}

}  // namespace

std::vector<NamedRecord> recordsNamedByNodes(dos::FileSystem& files,
                                             const std::vector<std::string>& nodeFolders) {
  std::vector<NamedRecord> named;
  for (const std::string& folder : nodeFolders) {
    const std::string path = folder + std::string(PcbSysName);
    Reading file = readIfThere(files, path);
    if (file.unreadable) {
      named.push_back(NamedRecord{path, 0, {}, std::move(file.unreadable)});
      continue;
    }
    // A file too short for a record is one ProDoor refuses to start on.
    if (file.bytes.size() < PcbSysRecordSize) {
      continue;
    }
    const PcbSys record = decodePcbSys(
        std::span<const std::uint8_t, PcbSysRecordSize>(file.bytes.data(), PcbSysRecordSize));
    if (!loggedIn(record)) {
      continue;
    }
    named.push_back(NamedRecord{path, record.RecordNumber, record.FullName, std::nullopt});
  }
  return named;
}

UsernetReading nodesWithCallers(dos::FileSystem& files,
                                const std::vector<std::string>& nodeFolders) {
  // The files line 41 names, each once, \PRODOOR's first.
  std::vector<std::string> named;
  const auto add = [&](const std::string& path) {
    if (std::find(named.begin(), named.end(), path) == named.end()) {
      named.push_back(path);
    }
  };
  std::vector<std::string> folders{std::string(ProdoorFolder)};
  for (const std::string& folder : nodeFolders) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) {
    ProdoorText text;
    if (!readProdoorText(files, folder + std::string(PcbDatName), PcboardDatUsernetLine, text)
             .ok() ||
        text.lines.size() < PcboardDatUsernetLine) {
      continue;
    }
    if (const auto path = drivePath(text.lines[PcboardDatUsernetLine - 1], folder);
        path && *path != "\\") {
      add(*path);
    }
  }
  if (named.empty()) {
    add(std::string(ProdoorFolder) + std::string(UsernetDatName));
  }

  UsernetReading reading;
  std::set<std::string> read;
  for (const std::string& path : named) {
    // ProDoor 3.4x keeps PCBoard 14.5's file under 14.5's name beside the one line 41 names.
    const std::string beside = parentOf(path) + std::string(UsernetXxxName);
    for (const std::string& candidate : {beside, path}) {
      const Reading file = readIfThere(files, candidate);
      if (!file.there) {
        continue;
      }
      if (!read.insert(candidate).second) {
        break;
      }
      if (file.unreadable) {
        reading.unreadable.push_back(shown(candidate) + ": cannot be read (" + *file.unreadable +
                                     ")");
        break;
      }
      // ProDoor makes the file whole when it starts on a node; an empty one shows nobody yet.
      if (file.bytes.empty()) {
        break;
      }
      std::string problem;
      const std::optional<Usernet> usernet = decodeUsernet(file.bytes, &problem);
      if (!usernet) {
        reading.unreadable.push_back(shown(candidate) + ": " + problem);
        break;
      }
      for (std::size_t n = 0; n < usernet->Nodes.size(); ++n) {
        if (usernetShowsCaller(usernet->Nodes[n].Status)) {
          reading.callers.push_back(OnlineNode{candidate, n + 1, usernet->Nodes[n]});
        }
      }
      break;
    }
  }
  return reading;
}

}  // namespace tandem::tool
