// PCBOARD.DAT, the PCBoard 14.0 configuration file that ProDoor reads: a header line and 149
// lines, nearly all fixed, that put every PCBoard file under \PRODOOR.
#include <string>

#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "common/node_setting.h"
#include "seedconf.h"

namespace tandem::seedconf {

using dos::must;

void Seedconf::fillPcbDatLines() {
  PcbDatLines& lines = pcbDatLines;
  const auto set = [&](int first, int last, std::string_view value) {
    for (int entry = first; entry <= last; ++entry) {
      lines[entry] = value;
    }
  };
  lines[1] = pcbDatLineFrom(configRa.SysopName.view());
  lines[2] = sysopPassword_;
  set(3, 3, "-1");
  set(4, 4, configRa.Line5Switch == 0 ? "-1" : " 0");
  set(5, 22, "110");
  set(23, 27, "\\PRODOOR\\");
  set(28, 28, "\\PRODOOR\\USERS");
  set(29, 29, "\\PRODOOR\\CALLER");
  set(30, 30, CnamesPath);
  set(31, 31, "\\PRODOOR\\PWRD");
  set(32, 32, FsecPath);
  set(33, 33, UpsecPath);
  set(34, 34, "\\PRODOOR\\TCAN");
  set(35, 35, "\\PRODOOR\\WELCOME");
  set(36, 36, "\\PRODOOR\\NEWUSER");
  set(37, 37, "\\PRODOOR\\CLOSED");
  set(38, 38, "\\PRODOOR\\WARNING");
  set(39, 39, "\\PRODOOR\\EXPIRED");
  set(40, 40, "\\PRODOOR\\USERNET.DAT");
  set(41, 41, "\\PRODOOR\\CNFN");
  set(42, 42, "\\PRODOOR\\NEWASK");
  set(43, 43, "\\PRODOOR\\NEWREG");
  set(44, 44, "\\PRODOOR\\PCBPROT.DAT");
  set(45, 45, "\\PRODOOR\\DOWNLOAD.TXT");
  set(46, 47, "");
  set(48, 48, "\\PRODOOR\\PCBML.DAT");
  set(49, 49, "\\PRODOOR\\GROUP");
  set(50, 50, "15");
  // A board that names no port gets PCBoard's word for none, never a port it does not have.
  if (configRa.NoPort) {
    set(51, 51, "NONE");
  } else {
    set(51, 51, configRa.ComPort == 1 ? "COM1:" : "COM2:");
  }
  set(52, 52, std::to_string(configRa.PortSpeed));
  set(53, 53, " 0");
  set(54, 54, "ATZ");
  set(55, 55, "ATH1");
  set(56, 63, " 0");
  set(64, 64, "-1");
  set(65, 65, "00:01");
  set(66, 66, "23:59");
  set(67, 71, " 0");
  set(72, 72, "-1");
  set(73, 81, " 0");
  set(82, 83, "-1");
  set(84, 84, " 0");
  set(85, 86, "-1");
  set(87, 87, " 0");
  set(88, 88, "5");
  // A node of a network, or the one node of a board without.
  set(NetworkEntry, NetworkEntry, node ? "-1" : " 0");
  set(NodeNumberEntry, NodeNumberEntry, node ? nodeText(*node) : "1");
  set(91, 91, "20");
  set(92, 92, "5");
  // 93: the board's name, from the form.
  set(94, 94, "\\PRODOOR\\VIEWZIP.BAT");
  set(95, 95, ".ZIP");
  set(96, 105, "");
  set(106, 106, "X");
  set(107, 107, "39");
  // 108: the message lines, from the form.
  set(109, 109, "33");
  set(110, 110, "1");
  set(111, 111, " 0");
  set(112, 112, "00:01");
  set(113, 113, "0");
  set(114, 114, " 0");
  set(115, 115, "-1");
  set(116, 116, "8");
  set(117, 117, " 0");
  // 118: the printer port, from the form.
  set(119, 119, "100");
  set(120, 146, "20");
  set(147, 147, "110");
  set(148, 148, "10");
  set(149, 149, "0");
}

void Seedconf::writePcboardDat() {
  dos::TextFile file(files_);
  must(file.create(pcboardDatPath));
  must(file.writeLine("*** PCBoard Version 14.0 data file ***"));
  for (int entry = 1; entry <= PcbDatLines::Count; ++entry) {
    must(file.writeLine(pcbDatLines[entry].view()));
  }
  must(file.close());
  written.push_back(pcboardDatPath);
}

}  // namespace tandem::seedconf
