#include "seedconf.h"

#include <string>

#include "common/banner.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/files/host_file_system.h"
#include "common/dos/files/record_file.h"
#include "common/dos/run/error.h"
#include "common/dos/run/program.h"
#include "common/node_setting.h"
#include "common/remote_access_files.h"
#include "exit_codes.h"

namespace tandem::seedconf {

using dos::must;

namespace {

// The light-shade block of the PC character set marks the cells of a field still to be typed.
constexpr std::uint8_t FieldFill = 176;
constexpr std::uint8_t FirstAccepted = 32;
constexpr std::uint8_t LastAccepted = 126;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Rubout = 127;
constexpr std::uint8_t Enter = 13;
constexpr int BeepFrequency = 440;
constexpr int BeepMilliseconds = 100;

constexpr std::string_view DefaultSysopPassword = "GLOWTREAD";
// The row below the version line, the last of the form, is free on every screen of 25 rows.
constexpr int BelowTheForm = 24;
// The codes below the space are the control characters of a text file.
constexpr unsigned char FirstPrintable = 32;

}  // namespace

ShortString<40> pcbDatLineFrom(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= FirstPrintable) {
      line += c;
    }
  }
  return ShortString<40>(line);
}

ShortString<40> sysopPasswordFrom(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) {
    return ShortString<40>(DefaultSysopPassword);
  }
  return pcbDatLineFrom(*setting);
}

void Seedconf::run() {
  chooseNode();
  chooseRemoteAccessFolder();
  makeProdoorDirs();
  showSetupForm();
  fillPcbDatLines();
  writePcboardDat();
  writeSecurityFiles();
  writeCnames();
  forgetConfinfo();
  writeUsernet();
}

void Seedconf::chooseNode() {
  const NodeSetting chosen = nodeFromSetting(nodeSettings_.node);
  if (chosen.refused) {
    // Like the CONFIG.RA message, where the cursor is, on the screen as it was found.
    screen_.writeLine(NodeRefusedLine);
    dos::sayWhyAtEnd(nodeRefusedWhy(*nodeSettings_.node));
    dos::endProgram(SettingRefused);
  }
  node = chosen.node;
  const std::optional<std::string>& pcboardSys = nodeSettings_.pcboardSys;
  // Without a node the board has one PCBOARD.DAT, in \PRODOOR, whatever PCBOARD.SYS is called.
  if (!node || !pcboardSys || pcboardSys->empty()) {
    pcboardDatPath = PcboardDatPath;
    return;
  }
  if (!namesAPcboardSys(*pcboardSys)) {
    screen_.writeLine(PcboardSysRefusedLine);
    dos::sayWhyAtEnd(pcboardSysRefusedWhy(*pcboardSys));
    dos::endProgram(SettingRefused);
  }
  // ProDoor reads PCBOARD.DAT from the folder it reads PCBOARD.SYS from. DOS keeps every name in
  // upper case, as HANDOFF writes the PCBOARD.SYS path.
  pcboardDatPath = besideFile(*pcboardSys, "PCBOARD.DAT");
  for (char& c : pcboardDatPath) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
}

void Seedconf::makeProdoorDirs() {
  // Made, already there or impossible: all the same here. A missing \PRODOOR shows up when
  // PCBOARD.DAT cannot be created.
  (void)files_.makeDirectory("\\PRODOOR");
  (void)files_.makeDirectory("\\PRODOOR\\MAIN");
  // A node's folder, where HANDOFF will write the node's PCBOARD.SYS, is made the same way; its
  // parent must be there already. The root and the current directory are always there.
  const std::string folder = besideFile(pcboardDatPath, "");
  if (node && folder.size() > 1 && folder != "\\PRODOOR\\") {
    (void)files_.makeDirectory(std::string_view(folder).substr(0, folder.size() - 1));
  }
}

void Seedconf::chooseRemoteAccessFolder() {
  const RaSetting chosen = raFolderFromSetting(raSetting_);
  if (chosen.refused) {
    screen_.writeLine(RaRefusedLine);
    dos::sayWhyAtEnd(raRefusedWhy(*raSetting_));
    dos::endProgram(SettingRefused);
  }
  raFolder = chosen.folder;
}

void Seedconf::loadSetupConfig() {
  const ConfigRaFile file = readConfigRaFile(files_, raFolder);
  if (file.state != RaFileState::Read) {
    // The screen has not been cleared: the message stands where the cursor is.
    if (file.state == RaFileState::UnknownSize) {
      screen_.write("* * * CONFIG.RA is of Unknown Size!  Please Read the");
    } else {
      screen_.write("* * * CONFIG.RA Not Found!  Please Read the");
    }
    screen_.write(" Documentation! * * *");
    screen_.writeLine();
    screen_.writeLine();
    dos::host_failure::tell();
    dos::endProgram(ConfigRaMissing);
  }
  configRa = file.record;
  if (configRa.Layout == RaVersion::V2) {
    const ModemRaFile modem = readModemRaFile(files_, raFolder);
    if (modem.state == RaFileState::Read) {
      takePort(configRa, modem.record);
    } else {
      notices.push_back(noPortNotice(modem, "PCBOARD.DAT names no port (NONE, at speed 0)"));
    }
  }
}

void Seedconf::checkTerminalSize() {
  const std::optional<dos::WindowSize> size = screen_.terminalSize();
  if (!size || (size->columns >= dos::Screen::Columns && size->rows >= dos::Screen::Rows)) {
    return;
  }
  // Like the CONFIG.RA message, where the cursor is, on the screen as it was found.
  screen_.writeLine("This terminal is " + std::to_string(size->columns) + " x " +
                    std::to_string(size->rows) + "; SEEDCONF needs at least " +
                    std::to_string(dos::Screen::Columns) + " x " +
                    std::to_string(dos::Screen::Rows) + ".");
  dos::endProgram(TerminalTooSmall);
}

void Seedconf::showSetupForm() {
  loadSetupConfig();
  checkTerminalSize();
  screen_.clear();
  inForm = true;
  screen_.moveTo(30, 1);
  // On a board of several nodes the same three questions come once per node: the title says
  // which node's PCBOARD.DAT they are for.
  screen_.write(node ? "ProDoor Information for node " + std::to_string(*node)
                     : std::string("ProDoor Information"));
  screen_.moveTo(11, 22);
  screen_.write("SEEDCONF - Makes PCBOARD.DAT File for Prodoor/RemoteAccess");
  screen_.moveTo(7, 23);
  screen_.write("Version 1.00 - May 19, 1990 - " + std::string(MakerNotice));
  pcbDatLines[BbsNameEntry] = promptField("BBS Name", 3, 4, 35);
  pcbDatLines[MaxMessageLinesEntry] = promptField("Max Message Lines", 5, 6, 2);
  pcbDatLines[PrinterPortEntry] = promptField("Printer Port Num (0,1,2,3)", 35, 6, 1);
  screen_.clear();
  inForm = false;
}

void Seedconf::leaveForm() {
  if (inForm) {
    screen_.moveTo(1, BelowTheForm);
  }
}

std::vector<std::string> Seedconf::closingLines() {
  std::vector<std::string> lines;
  for (const std::string& path : written) {
    std::string line = "wrote " + path;
    if (path == pcboardDatPath) {
      line += node ? " for node " + std::to_string(*node) : " for a board without a network";
    }
    if (std::string host; files_.hostPathOf(path, host).ok()) {
      line += " (" + host + ")";
    }
    lines.push_back(std::move(line));
  }
  lines.insert(lines.end(), notices.begin(), notices.end());
  if (inForm) {
    // Short enough for the one row below the form.
    lines.emplace_back("the form was left before its last answer: no file was written");
  }
  return lines;
}

ShortString<40> Seedconf::promptField(const String255& prompt, std::int16_t column,
                                      std::int16_t row, std::int16_t maxLength) {
  screen_.moveTo(column, row);
  screen_.write(prompt.str() + ": ");
  const int fieldStart = column + static_cast<int>(prompt.size()) + 2;
  ShortString<80> answer;
  int n = 0;
  screen_.moveTo(fieldStart, row);
  for (int i = 0; i < maxLength; ++i) {
    screen_.writeChar(FieldFill);
  }
  for (;;) {
    screen_.moveTo(fieldStart + n, row);
    const std::uint8_t k = screen_.readKey();
    if (k >= FirstAccepted && k <= LastAccepted) {
      // Full also for a field of no cells, so that n never runs past the answer.
      if (n >= maxLength) {
        beep();
      } else {
        screen_.writeChar(k);
        answer.push_back(static_cast<char>(k));
        ++n;
      }
    } else if (k == Backspace || k == Rubout) {
      if (n == 0) {
        beep();
      } else {
        screen_.moveTo(fieldStart + n - 1, row);
        screen_.writeChar(FieldFill);
        --n;
        answer.pop_back();
      }
    } else if (k == Enter) {
      break;
    }
  }
  // PCBoard's flag answers: exactly "Y" is on, exactly "N" is off.
  if (answer == std::string_view("Y")) {
    return "-1";
  }
  if (answer == std::string_view("N")) {
    return "0";
  }
  return ShortString<40>(answer);
}

void Seedconf::beep() {
  screen_.toneOn(BeepFrequency);
  screen_.delay(BeepMilliseconds);
  screen_.toneOff();
}

}  // namespace tandem::seedconf
