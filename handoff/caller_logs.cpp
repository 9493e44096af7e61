// The two logs of a door call: an entry in PCBoard's CALLER and one in RemoteAccess's RA.LOG, both
// with the caller's name as stored and the same date and minute.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/node_setting.h"
#include "handoff.h"
#include "paths.h"

namespace tandem::handoff {

using dos::must;

namespace {

std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// DOS keeps at most eight characters of a name before its extension and drops the rest when a
// program opens a longer one.
constexpr std::size_t DosNameLength = 8;

}  // namespace

std::string callerLogPath(std::optional<std::uint8_t> node) {
  std::string path(CallerLogPath);
  if (!node) {
    return path;
  }
  // ProDoor opens the CALLER name with the node's digits after it, so on nodes 100 to 255 DOS
  // cuts CALLER125 to CALLER12: that node's log is the one of node 12, and its entries go there.
  const std::size_t nameStart = path.rfind('\\') + 1;
  path += nodeText(*node);
  const std::size_t extension = std::min(path.find('.', nameStart), path.size());
  if (extension - nameStart > DosNameLength) {
    path.erase(nameStart + DosNameLength, extension - nameStart - DosNameLength);
  }
  return path;
}

void Handoff::openLogForAppend(std::string_view path, dos::TextFile& log) {
  const dos::Status opened = log.append(path);
  if (opened.ok()) {
    return;
  }
  // Only a log that is not there yet is created. Creating one that merely failed to open
  // (read-only, a directory, no handle free) would empty it and lose every entry, so the file is
  // created only where none stands, whatever the open said.
  if (opened.error() != dos::DosError::FileNotFound) {
    dos::runtimeError(opened.error());
  }
  must(log.createNew(path));
}

void Handoff::writeCallerLog() {
  const dos::Date date = machine_.clock.date();
  const dos::Time time = machine_.clock.time();
  logStamp = LogStamp{date.year, date.month, date.day, time.hour, time.minute};
  machine_.console.write("Updating Logs: CALLER... ");
  // No entry is made for a call whose USERS was replaced under it: the run ends here instead.
  boardLock_.mustStillHold();
  dos::TextFile log(machine_.files);
  openLogForAppend(callerLogPath(node), log);
  must(log.writeLine(std::string(62, '*')));
  must(log.writeLine(twoDigits(logStamp.month) + "-" + twoDigits(logStamp.day) + "-" +
                     std::to_string(logStamp.year) + " (" + twoDigits(logStamp.hour) + ":" +
                     twoDigits(logStamp.minute) + ")  " + exitInfo.UserName.str() +
                     " Entered from Remote Access"));
  must(log.close());
}

void Handoff::writeRaLog() {
  machine_.console.writeLine("RA.LOG...");
  dos::TextFile log(machine_.files);
  openLogForAppend(RaLogPath, log);
  const std::string stars(68, '*');
  must(log.writeLine(stars));
  must(log.writeLine("***************  " + exitInfo.UserName.str() + " Entering ProDoor at " +
                     twoDigits(logStamp.hour) + ":" + twoDigits(logStamp.minute) + " on " +
                     twoDigits(logStamp.month) + "/" + twoDigits(logStamp.day) + "/" +
                     std::to_string(logStamp.year)));
  must(log.writeLine(stars));
  must(log.close());
}

}  // namespace tandem::handoff
