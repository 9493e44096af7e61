#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/dos/files/file_system.h"
#include "common/dos/screen/screen.h"
#include "common/remote_access.h"
#include "common/short_string.h"

namespace tandem::seedconf {

// The lines of PCBOARD.DAT after its header line, numbered from 1: entry k is line k + 1 of the
// file. Each holds at most 40 characters.
class PcbDatLines {
 public:
  static constexpr int Count = 149;

  ShortString<40>& operator[](int entry) {
    return entries_.at(static_cast<std::size_t>(entry - 1));
  }
  const ShortString<40>& operator[](int entry) const {
    return entries_.at(static_cast<std::size_t>(entry - 1));
  }

 private:
  std::array<ShortString<40>, Count> entries_{};
};

inline constexpr std::string_view PcboardDatPath = "\\PRODOOR\\PCBOARD.DAT";

// The entries the form's three answers go into.
inline constexpr int BbsNameEntry = 93;
inline constexpr int MaxMessageLinesEntry = 108;
inline constexpr int PrinterPortEntry = 118;
// The entries that tell ProDoor whether it runs on a network and which node it is.
inline constexpr int NetworkEntry = 89;
inline constexpr int NodeNumberEntry = 90;
// The entry that names the who-is-online file.
inline constexpr int UsernetEntry = 40;

// A text from outside (CONFIG.RA, a setting) as one line of PCBOARD.DAT. ProDoor finds its values
// by line number, so a CR or LF would split the line and move every later one, and a Ctrl-Z would
// end the file early for a DOS reader: every control character is left out. Of what remains the
// first 40 characters are kept.
ShortString<40> pcbDatLineFrom(std::string_view text);

// The sysop password that goes into PCBOARD.DAT, from the TANDEM_SYSOP_PASSWORD setting: unset or
// empty, "GLOWTREAD"; otherwise the setting as one line of the file (pcbDatLineFrom).
ShortString<40> sysopPasswordFrom(const std::optional<std::string>& setting);

// The settings that say which node of a board a set-up run is for and where that node's ProDoor
// reads its files, as the environment gives them.
struct NodeSettings {
  std::optional<std::string> node;        // TANDEM_NODE
  std::optional<std::string> pcboardSys;  // TANDEM_PCBOARD_SYS
};

// One set-up run: the ProDoor directories, the CONFIG.RA record, the three questions of the form,
// then PCBOARD.DAT and CNAMES. The steps run in a fixed order over the state of the run; each
// opens, uses and closes its own files. Neither output file is touched before all three answers
// are in.
class Seedconf {
 public:
  Seedconf(dos::FileSystem& files, dos::Screen& screen, ShortString<40> sysopPassword,
           NodeSettings nodeSettings = {})
      : files_(files),
        screen_(screen),
        sysopPassword_(sysopPassword),
        nodeSettings_(std::move(nodeSettings)) {}

  // The whole run sequence. Returns when both files are written; ends the run otherwise.
  void run();

  // The node of the run and where its PCBOARD.DAT goes: with a node, beside the node's
  // PCBOARD.SYS. A setting that names no node, or no file on the drive, ends the run before
  // anything is touched.
  void chooseNode();
  // \PRODOOR and \PRODOOR\MAIN, and the folder of a node's PCBOARD.DAT.
  void makeProdoorDirs();
  void loadSetupConfig();
  // The form fills the 80 x 25 screen: on a smaller terminal its rows would wrap and scroll, so
  // the run ends there with a word, before anything is written.
  void checkTerminalSize();
  void showSetupForm();
  // A one-line editor for a field of maxLength cells after the prompt at (column, row).
  ShortString<40> promptField(const String255& prompt, std::int16_t column, std::int16_t row,
                              std::int16_t maxLength);
  void fillPcbDatLines();
  void writePcboardDat();
  void writeCnames();
  // On a node of a network: the who-is-online file in PCBoard 14.5's layout, beside the
  // USERNET.DAT that PCBOARD.DAT names, when it is missing or holds fewer nodes than this one.
  // It holds the nodes that the drive's PCBOARD.DAT files name, rounded up to ten as ProDoor
  // rounds them, and keeps every record of the file it replaces.
  void writeUsernet();
  // The highest node this run and the PCBOARD.DAT files of the folders at the drive's root name.
  int highestNodeOnDrive();

  // The run state the steps share.
  ConfigRa configRa;
  PcbDatLines pcbDatLines;
  // None on a board without a network.
  std::optional<std::uint8_t> node;
  std::string pcboardDatPath{PcboardDatPath};

 private:
  void beep();

  dos::FileSystem& files_;
  dos::Screen& screen_;
  ShortString<40> sysopPassword_;
  NodeSettings nodeSettings_;
};

}  // namespace tandem::seedconf
