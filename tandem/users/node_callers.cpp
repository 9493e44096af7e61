#include "tandem/users/node_callers.h"

#include <algorithm>
#include <set>

#include "common/board_paths.h"
#include "common/pcboard_sys.h"
#include "tandem/board/board.h"
#include "tandem/board/node_folders.h"

namespace tandem::tool {

namespace {

constexpr std::string_view PcbSysName = "PCBOARD.SYS";
constexpr std::string_view PcbDatName = "PCBOARD.DAT";
constexpr std::string_view ProdoorFolder = "\\PRODOOR\\";
// PCBOARD.DAT's file line 41 names the who-is-online file.
constexpr std::size_t UsernetLine = 41;

// The record numbers ProDoor takes for "nobody": the spaces of a logged-off record, and "-1"
// read as a number.
constexpr std::uint16_t SpacesNumber = 0x2020;
constexpr std::uint16_t MinusOneNumber = 0x312D;

bool missing(dos::Status status) {
  return status.error() == dos::DosError::FileNotFound ||
         status.error() == dos::DosError::PathNotFound;
}

// The bytes of a file that is there, or why it cannot be read; nothing when it is not there. A
// pipe or a device would hold the read up for as long as nothing writes to it.
std::optional<std::string> readIfThere(dos::FileSystem& files, const std::string& path,
                                       std::vector<std::uint8_t>& bytes, bool& there) {
  there = false;
  dos::Status status;
  const auto info = infoOf(files, path, &status);
  if (!info) {
    if (missing(status)) {
      return std::nullopt;
    }
    there = true;
    return describe(status);
  }
  there = true;
  if (info->folder || info->device) {
    return info->folder ? "a folder" : "no file";
  }
  if (const dos::Status read = readBoardFile(files, path, bytes); !read.ok()) {
    if (missing(read)) {
      there = false;
      return std::nullopt;
    }
    return describe(read);
  }
  return std::nullopt;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::vector<NamedRecord> recordsNamedByNodes(dos::FileSystem& files,
                                             const std::vector<std::string>& nodeFolders) {
  std::vector<NamedRecord> named;
  for (const std::string& folder : nodeFolders) {
    const std::string path = folder + std::string(PcbSysName);
    std::vector<std::uint8_t> bytes;
    bool there = false;
    if (auto why = readIfThere(files, path, bytes, there)) {
      named.push_back(NamedRecord{path, 0, {}, std::move(why)});
      continue;
    }
    // A file too short for a record is one ProDoor refuses to start on.
    if (!there || bytes.size() < PcbSysRecordSize) {
      continue;
    }
    const PcbSys record = decodePcbSys(
        std::span<const std::uint8_t, PcbSysRecordSize>(bytes.data(), PcbSysRecordSize));
    const std::string name = trimmed(record.FullName);
    if (name.empty() || record.RecordNumber == SpacesNumber ||
        record.RecordNumber == MinusOneNumber) {
      continue;
    }
    named.push_back(NamedRecord{path, record.RecordNumber, name, std::nullopt});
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
    if (!readProdoorText(files, folder + std::string(PcbDatName), UsernetLine, text).ok() ||
        text.lines.size() < UsernetLine) {
      continue;
    }
    if (const auto path = drivePath(text.lines[UsernetLine - 1], folder); path && *path != "\\") {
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
      std::vector<std::uint8_t> bytes;
      bool there = false;
      const auto why = readIfThere(files, candidate, bytes, there);
      if (!there) {
        continue;
      }
      if (!read.insert(candidate).second) {
        break;
      }
      if (why) {
        reading.unreadable.push_back(shown(candidate) + ": cannot be read (" + *why + ")");
        break;
      }
      // ProDoor makes the file whole when it starts on a node; an empty one shows nobody yet.
      if (bytes.empty()) {
        break;
      }
      std::string problem;
      const std::optional<Usernet> file = decodeUsernet(bytes, &problem);
      if (!file) {
        reading.unreadable.push_back(shown(candidate) + ": " + problem);
        break;
      }
      for (std::size_t n = 0; n < file->Nodes.size(); ++n) {
        if (usernetShowsCaller(file->Nodes[n].Status)) {
          reading.callers.push_back(OnlineNode{candidate, n + 1, file->Nodes[n]});
        }
      }
      break;
    }
  }
  return reading;
}

}  // namespace tandem::tool
