#include "handoff.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/banner.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/files/record_field_writer.h"
#include "common/dos/files/record_file.h"
#include "common/dos/run/program.h"
#include "common/node_setting.h"
#include "common/remote_access_files.h"
#include "common/users_record.h"
#include "exit_codes.h"
#include "paths.h"
#include "text_fields.h"
#include "users_entry.h"

namespace tandem::handoff {

using dos::must;

void Handoff::run() {
  machine_.console.clearScreen();
  showBanner();
  choosePcboardSysPath();
  chooseNode();
  chooseRemoteAccessFolder();
  checkNodeOfPcboardDat();
  loadExitInfo();
  loadConfigRa();
  // The lock goes back on every way out, as it would when the process ends.
  struct Unlock {
    Handoff& run;
    ~Unlock() { run.unlockBoard(); }
  } const unlock{*this};
  lockBoard();
  verifyUsersFile();
  locateCaller();
  writePcboardSys();
  // A run that ends for a USERS replaced under it (a lock violation, at a look at the lock or
  // at an open of USERS) hands nothing out: PCBOARD.SYS goes back as it was, so that a batch
  // file that starts ProDoor whatever the exit code starts it on no caller.
  try {
    // A caller found in an index that was not rebuilt has a USERS record already.
    if (!callerLocated || indexRebuilt) {
      writeUsersRecord();
      addCallerToIndex();
    } else {
      updateUsersRecord();
    }
    writeCallerLog();
    writeRaLog();
    // Every read and write of USERS went to the file locked. One renamed over it before this
    // point is another run's, which may have given this caller's record number to its own
    // caller: this run then ends with a lock violation, so that the batch file starts no
    // ProDoor on it.
    boardLock_.mustStillHold();
  } catch (const dos::ProgramExit& exit) {
    if (exit.code == static_cast<int>(dos::DosError::LockViolation)) {
      putPcboardSysBack();
    }
    throw;
  }
  unlockBoard();
  showDone();
}

void Handoff::choosePcboardSysPath() {
  const std::optional<std::string> chosen = dos::setting("TANDEM_PCBOARD_SYS");
  if (!chosen || chosen->empty()) {
    pcboardSysPath = PcboardSysPath;
    return;
  }
  if (!namesAPcboardSys(*chosen)) {
    machine_.console.writeLine(PcboardSysRefusedLine);
    dos::sayWhyAtEnd(pcboardSysRefusedWhy(*chosen));
    dos::endProgram(PcboardSysRefused);
  }
  // DOS keeps every name in upper case, whatever case the batch file wrote it in.
  pcboardSysPath = *chosen;
  for (char& c : pcboardSysPath) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
}

void Handoff::chooseNode() {
  const std::optional<std::string> value = dos::setting(NodeSettingName);
  const NodeSetting chosen = nodeFromSetting(value);
  if (chosen.refused) {
    machine_.console.writeLine(NodeRefusedLine);
    dos::sayWhyAtEnd(nodeRefusedWhy(*value));
    dos::endProgram(NodeRefused);
  }
  node = chosen.node;
}

void Handoff::checkNodeOfPcboardDat() {
  if (!node) {
    return;
  }
  // The PCBOARD.DAT is looked up first, so that one that is not there leaves no failure behind
  // to be taken at the end of the run for the cause of another.
  const std::string datPath = besideFile(pcboardSysPath, "PCBOARD.DAT");
  const bool pcboardSysSet = !dos::setting("TANDEM_PCBOARD_SYS").value_or("").empty();
  const std::string beside = datPath + " beside " + pcboardSysPath +
                             (pcboardSysSet ? std::string(" (TANDEM_PCBOARD_SYS)") : std::string());
  const std::string nodeShown = nodeText(*node);
  dos::FileInfo info;
  const dos::Status found = machine_.files.fileInfo(datPath, info);
  if (found.notFound() || (found.ok() && info.folder)) {
    // No node's ProDoor reads a PCBOARD.SYS there: a door batch that sets the node and forgets
    // where the node's PCBOARD.SYS goes would hand the node's ProDoor the last caller's.
    machine_.console.writeLine(NodeMixedUpLine);
    dos::sayWhyAtEnd(
        std::string(NodeSettingName) + " is " + nodeShown + ", but there is no " + beside +
        (pcboardSysSet
             ? ": run seedconf with the same TANDEM_NODE and TANDEM_PCBOARD_SYS to write the "
               "node's PCBOARD.DAT"
             : ": set TANDEM_PCBOARD_SYS to the node's own PCBOARD.SYS as well, as "
               "TANDEM_PCBOARD_SYS='\\NODE" +
                   nodeShown +
                   "\\PCBOARD.SYS' names it in the folder where seedconf wrote its "
                   "PCBOARD.DAT") +
        "; nothing was written");
    dos::endProgram(NodeMixedUp);
  }
  // A PCBOARD.DAT that cannot be read says nothing of the node; tandem check names it.
  PcboardDatNode dat;
  if (!found.ok() || !readPcboardDatNode(machine_.files, datPath, dat).ok()) {
    return;
  }
  const bool otherNode = dat.network == true && dat.number && *dat.number != *node;
  if (!otherNode && dat.network != false) {
    return;
  }
  machine_.console.writeLine(NodeMixedUpLine);
  dos::sayWhyAtEnd(std::string(NodeSettingName) + " is " + nodeShown + ", but " + beside +
                   (otherNode ? " is node " + std::to_string(*dat.number) +
                                    ": the ProDoor reading that PCBOARD.SYS would serve this "
                                    "caller as node " +
                                    std::to_string(*dat.number) + "'s"
                              : " runs no network (line 90 is \" 0\"): the ProDoor reading that "
                                "PCBOARD.SYS is no node " +
                                    nodeShown + "'s") +
                   "; nothing was written");
  dos::endProgram(NodeMixedUp);
}

// USERS is created here when it is missing, so that there is a file to lock; a USERS file that
// holds no whole record counts as missing at the check, so the new board is set up as before.
void Handoff::lockBoard() {
  (void)boardLock_.acquire(UsersPath, true);
}

void Handoff::unlockBoard() {
  boardLock_.release();
}

void Handoff::showBanner() {
  dos::Console& console = machine_.console;
  console.writeLine(centerLine("TANDEM/286 - The Link Between RemoteAccess And ProDoor").view());
  const std::string version = "Version 1.00 - May 19, 1990 - " + std::string(MakerNotice);
  console.writeLine(centerLine(version).view());
  console.writeLine(centerLine(RightsLine).view());
  console.writeLine();
}

void Handoff::chooseRemoteAccessFolder() {
  const std::optional<std::string> value = dos::setting(RaSettingName);
  const RaSetting chosen = raFolderFromSetting(value);
  if (chosen.refused) {
    machine_.console.writeLine(RaRefusedLine);
    dos::sayWhyAtEnd(raRefusedWhy(*value));
    dos::endProgram(RaFolderRefused);
  }
  raFolder = chosen.folder;
}

void Handoff::loadExitInfo() {
  dos::Console& console = machine_.console;
  console.write("Processing EXITINFO.BBS... ");
  const ExitInfoFile file = readExitInfoFile(machine_.files);
  if (file.state != RaFileState::Read) {
    console.writeLine();
    console.writeLine(centerLine(file.state == RaFileState::UnknownSize
                                     ? "* * * EXITINFO.BBS is of Unknown Size!  Please Read "
                                       "the Documentation! * * *"
                                     : "* * * EXITINFO.BBS is Missing!  Please Read the "
                                       "Documentation! * * *")
                          .view());
    dos::host_failure::tell();
    dos::endProgram(ExitInfoMissing);
  }
  exitInfo = file.record;
}

void Handoff::loadConfigRa() {
  dos::Console& console = machine_.console;
  console.writeLine("CONFIG.RA...");
  const ConfigRaFile file = readConfigRaFile(machine_.files, raFolder);
  if (file.state != RaFileState::Read) {
    console.writeLine();
    console.writeLine(centerLine(file.state == RaFileState::UnknownSize
                                     ? "* * * CONFIG.RA is of Unknown Size!  Please Read the "
                                       "Documentation! * * *"
                                     : "* * * CONFIG.RA is Missing!  Please Read the "
                                       "Documentation! * * *")
                          .view());
    dos::host_failure::tell();
    dos::endProgram(ConfigRaMissing);
  }
  configRa = file.record;
  if (configRa.Layout == RaVersion::V2) {
    const ModemRaFile modem = readModemRaFile(machine_.files, raFolder);
    if (modem.state == RaFileState::Read) {
      takePort(configRa, modem.record);
    } else {
      notices.push_back(noPortNotice(modem, "PCBOARD.SYS names no port (port 0, speed 0)"));
    }
  }
}

void Handoff::verifyUsersFile() {
  dos::Console& console = machine_.console;
  console.writeLine("Verifying Existance of USERS File...");
  dos::RecordFile users(machine_.files, UsersRecordSize);
  const dos::Status opened = users.open(UsersPath);
  if (opened.ok()) {
    must(users.recordCount(usersRecordCount));
    must(users.close());
    // A file without one whole record holds no user. It is what the board lock leaves when it
    // had to create the file, and what a first door call killed before its USERS write leaves;
    // taking it as missing gives a new index set, so no entry is left naming a record that
    // will then hold another caller.
    usersPresent = usersRecordCount > 0;
  } else if (opened.error() == dos::DosError::FileNotFound && !boardLock_.held()) {
    usersPresent = false;
    usersRecordCount = 0;
  } else {
    // A USERS file that is there but cannot be used (read-only, a directory, held elsewhere) is
    // not a missing one: taking it as missing would empty the index set and lose every user.
    dos::runtimeError(opened.error());
  }
  console.writeLine();
}

namespace {

// More than a PCBOARD.SYS ever holds: a file larger is no door file to put back.
constexpr std::size_t LargestDoorFile = std::size_t{64} * 1024;

// The whole of the file at path; none when it is not there or cannot be read whole. A name that
// is not there is looked up first, so that no failure of its open is left to be named at the
// end of the run as its cause.
std::optional<std::vector<std::uint8_t>> contentsOf(dos::FileSystem& files, std::string_view path) {
  dos::FileInfo info;
  if (!files.fileInfo(path, info).ok() || info.folder || info.device) {
    return std::nullopt;
  }
  dos::Handle handle = -1;
  if (!files.open(path, dos::OpenMode::Read, handle).ok()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(LargestDoorFile + 1);
  std::size_t got = 0;
  const dos::Status read = files.read(handle, bytes, got);
  must(files.close(handle));
  if (!read.ok() || got > LargestDoorFile) {
    return std::nullopt;
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

void Handoff::writePcboardSys() {
  dos::Console& console = machine_.console;
  console.writeLine("Creating PCBOARD.SYS File...");
  boardLock_.mustStillHold();
  pcboardSysBefore_ = contentsOf(machine_.files, pcboardSysPath);
  dos::RecordFile file(machine_.files, PcbSysRecordSize);
  must(file.create(pcboardSysPath));
  pcbSys = buildPcbSys(exitInfo, configRa, callerRecordNumber, node, pagingWeekday());
  RecordBytes<PcbSysRecordSize> record{};
  encodePcbSys(pcbSys, record);
  must(file.write(record));
  must(file.close());
  console.writeLine();
}

int Handoff::pagingWeekday() {
  const bool sameEveryDay =
      std::all_of(configRa.PageStart.begin(), configRa.PageStart.end(),
                  [&](const auto& start) { return start == configRa.PageStart.front(); }) &&
      std::all_of(configRa.PageEnd.begin(), configRa.PageEnd.end(),
                  [&](const auto& end) { return end == configRa.PageEnd.front(); });
  return sameEveryDay ? 0 : machine_.clock.date().dayOfWeek;
}

void Handoff::writeUsersRecord() {
  dos::Console& console = machine_.console;
  console.writeLine("Processing USERS File...");
  boardLock_.mustStillHold();
  dos::RecordFile users(machine_.files, UsersRecordSize);
  if (!usersPresent) {
    console.writeLine("Bad or Missing USERS File, Creating a new one...");
    must(users.create(UsersPath));
  } else {
    must(users.open(UsersPath));
    // Just past the last whole record, so an incomplete tail is written over.
    must(users.seek(usersRecordCount));
    console.writeLine("   Appending USERS File...");
  }
  RecordBytes<UsersRecordSize> record{};
  encodeUsersRecord(buildUsersRecord(exitInfo, pcbSys), record);
  must(users.write(record));
  must(users.close());
  console.writeLine();
}

// The file this run replaced, or where there was none, the record ProDoor leaves at log-off, on
// which ProDoor serves nobody. Nothing can be done of a failure here: the run ends for the
// replaced USERS all the same.
void Handoff::putPcboardSysBack() {
  const std::array<std::uint8_t, PcbSysRecordSize> loggedOff = loggedOffPcbSys();
  const std::span<const std::uint8_t> bytes =
      pcboardSysBefore_ ? std::span<const std::uint8_t>(*pcboardSysBefore_)
                        : std::span<const std::uint8_t>(loggedOff);
  dos::Handle handle = -1;
  if (!machine_.files.create(pcboardSysPath, handle).ok()) {
    return;
  }
  std::size_t put = 0;
  (void)machine_.files.write(handle, bytes, put);
  (void)machine_.files.close(handle);
}

void Handoff::updateUsersRecord() {
  const RecordBytes<UsersRecordSize>& stored = locatedRecord_;
  RecordBytes<UsersRecordSize> fresh{};
  encodeUsersRecord(buildUsersRecord(exitInfo, pcbSys), fresh);
  // RemoteAccess 2.x leaves the password empty where it keeps only a check number of it, or
  // keeps no password at all: the record's password is then the one there is.
  const bool passwordKept =
      exitInfo.Layout == RaVersion::V2 && exitInfo.UserPassword.view().empty();
  std::vector<UsersField> fields;
  for (const UsersField& field : RemoteAccessFields) {
    if (!(passwordKept && field.offset == UsersPasswordField.offset)) {
      fields.push_back(field);
    }
  }
  std::vector<UsersFieldChange> changes = changedFields(stored, fresh, fields);
  for (UsersFieldChange& total : ieeeTotalChanges(stored)) {
    changes.push_back(std::move(total));
  }
  if (changes.empty()) {
    return;
  }
  dos::Console& console = machine_.console;
  console.writeLine("Processing USERS File...");
  console.writeLine("   Updating USERS File...");
  boardLock_.mustStillHold();
  // ProDoor writes its caller's whole record in place, without a lock: each field goes by itself,
  // so whatever ProDoor wrote meanwhile keeps every byte but these fields'.
  for (const UsersFieldChange& change : changes) {
    dos::RecordFieldWriter field(machine_.files, UsersRecordSize, change.field.offset,
                                 change.field.size);
    must(field.open(UsersPath));
    must(field.write(callerRecordNumber - 1, change.bytes));
    must(field.close());
  }
  console.writeLine();
}

void Handoff::showDone() {
  dos::Console& console = machine_.console;
  console.writeLine();
  console.writeLine("Done.");
  console.writeLine();
}

}  // namespace tandem::handoff
