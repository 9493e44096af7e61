#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/open_file.h"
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
// The file-security and upload-security files that PCBOARD.DAT names on its lines 33 and 34, and
// the names they are written under before they are renamed into place.
inline constexpr std::string_view FsecPath = "\\PRODOOR\\FSEC";
inline constexpr std::string_view UpsecPath = "\\PRODOOR\\UPSEC";
inline constexpr std::string_view NewFsecPath = "\\PRODOOR\\FSEC.NEW";
inline constexpr std::string_view NewUpsecPath = "\\PRODOOR\\UPSEC.NEW";
inline constexpr std::string_view CnamesPath = "\\PRODOOR\\CNAMES";
// ProDoor's own copy of the conference names, made from CNAMES when it is missing.
inline constexpr std::string_view ConfinfoPath = "\\PRODOOR\\CONFINFO";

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

// The lines of the FSEC and UPSEC that a set-up writes where the sysop has none: each
// "folder,wildcard,level,password", an empty folder matching every folder. ProDoor takes the first
// line that matches a file: the caller needs its security level, and its password when it has one.
// A file that no line matches is allowed. FSEC lets every caller download every file; UPSEC
// refuses, at a level no caller has, an upload under the name of a DOS device, with or without an
// extension, so that nobody can upload COM1.ZIP into a serial port.
std::vector<std::string> defaultFsecLines();
std::vector<std::string> defaultUpsecLines();

// One set-up run: the ProDoor directories, the CONFIG.RA record, the three questions of the form,
// then PCBOARD.DAT, the FSEC and UPSEC it names where they are missing, and CNAMES with the upload
// folders it names, after which ProDoor's copy of the old CNAMES goes. The steps run in a fixed
// order over the state of the run; each opens, uses and closes its own files. No output file is
// touched before all three answers are in.
class Seedconf {
 public:
  // raSetting is TANDEM_RA, RemoteAccess's system folder, as the environment gives it.
  Seedconf(dos::FileSystem& files, dos::Screen& screen, ShortString<40> sysopPassword,
           NodeSettings nodeSettings = {}, std::optional<std::string> raSetting = {})
      : files_(files),
        screen_(screen),
        sysopPassword_(sysopPassword),
        nodeSettings_(std::move(nodeSettings)),
        raSetting_(std::move(raSetting)) {}

  // The whole run sequence. Returns when both files are written; ends the run otherwise.
  void run();

  // The node of the run and where its PCBOARD.DAT goes: with a node, beside the node's
  // PCBOARD.SYS. A setting that names no node, or no file on the drive, ends the run before
  // anything is touched.
  void chooseNode();
  // RemoteAccess's system folder, where CONFIG.RA and MODEM.RA are looked for when the current
  // folder has none. A setting that names no folder from the drive's root ends the run before
  // anything is touched.
  void chooseRemoteAccessFolder();
  // \PRODOOR and \PRODOOR\MAIN, and the folder of a node's PCBOARD.DAT.
  void makeProdoorDirs();
  // CONFIG.RA of the layout its size tells; for 2.x the port from MODEM.RA. Without a MODEM.RA
  // to read, PCBOARD.DAT names no port, which a notice says.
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
  // FSEC and UPSEC, each only where no file of its name is there: a sysop's own is never touched.
  void writeSecurityFiles();
  void writeCnames();
  // The public and the private upload folder that CNAMES names, each where no folder of its name
  // is: ProDoor moves every upload there and makes neither. One that cannot be made is told in a
  // notice, and the run goes on.
  void makeUploadDirs();
  // Removes CONFINFO, ProDoor's copy of the CNAMES it read first, so that its next start reads
  // the CNAMES just written; says so in a notice.
  void forgetConfinfo();
  // On a node of a network: the who-is-online file in PCBoard 14.5's layout, beside the
  // USERNET.DAT that PCBOARD.DAT names, when it is missing or holds fewer nodes than this one.
  // It holds the nodes that the drive's PCBOARD.DAT files name, rounded up to ten as ProDoor
  // rounds them, and keeps every record of the file it replaces.
  void writeUsernet();
  // The highest node this run and the PCBOARD.DAT files of the folders at the drive's root name.
  int highestNodeOnDrive();
  // A file of fewer nodes than this one, open for reading and writing, grown for the board;
  // closed when done.
  void growUsernet(const std::string& path, dos::OpenFile& file);
  // The file at path replaced whole by bytes.
  void replaceUsernet(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // Into the file at path, written as ours: what was written into the old file since it was
  // read, which oldNow holds, and said in a notice.
  void carryOverUsernet(const std::string& path, const std::vector<std::uint8_t>& ours,
                        const std::vector<std::uint8_t>& oldNow);

  // The run state the steps share.
  ConfigRa configRa;
  PcbDatLines pcbDatLines;
  // None on a board without a network.
  std::optional<std::uint8_t> node;
  std::string pcboardDatPath{PcboardDatPath};
  // None without TANDEM_RA.
  std::optional<std::string> raFolder;
  // What the run has to tell the sysop besides its screen, a line each, for standard error once
  // the screen is finished.
  std::vector<std::string> notices;
  // The files the run wrote, as DOS paths, in the order it wrote them.
  std::vector<std::string> written;
  // The form is on the screen, its answers not all in: a run that ends now writes no file.
  bool inForm = false;

  // The end of the run's screen, before the screen is finished: a form left before its last
  // answer (Ctrl-C, or the end of the answers a script gave) stays as it was, with the cursor
  // below it, where the lines for standard error and the shell's prompt then go.
  void leaveForm();
  // The lines for standard error once the screen is finished, without the program's name: a
  // line per file written, with the host file it is; the notices; and, when the form was left
  // before its last answer, that no file was written.
  [[nodiscard]] std::vector<std::string> closingLines();

 private:
  void beep();
  void writeSecurityFile(std::string_view path, std::string_view newPath,
                         const std::vector<std::string>& lines);

  dos::FileSystem& files_;
  dos::Screen& screen_;
  ShortString<40> sysopPassword_;
  NodeSettings nodeSettings_;
  std::optional<std::string> raSetting_;
};

}  // namespace tandem::seedconf
