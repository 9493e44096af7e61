#pragma once

// A small board on a temporary drive, laid out with the programs' own encoders: USERS records
// holding names, and index files holding entries.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/dos/screen/screen.h"
#include "common/fields.h"
#include "common/list_records.h"
#include "common/pcboard_sys.h"
#include "common/user_index.h"
#include "common/users_record.h"
#include "seedconf/seedconf.h"
#include "support/temp_drive.h"

namespace tandem::testing {

inline Bytes usersFile(const std::vector<std::string>& names) {
  Bytes bytes;
  for (const std::string& name : names) {
    UsersRecord record;
    record.Name = name;
    record.City = "SPRINGFIELD";
    RecordBytes<UsersRecordSize> encoded{};
    encodeUsersRecord(record, encoded);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

inline Bytes indexFile(const std::vector<std::pair<std::int16_t, std::string>>& entries) {
  Bytes bytes;
  for (const auto& [number, name] : entries) {
    RecordBytes<IndexRecordSize> encoded{};
    encodeIndexRecord(IndexRecord{number, name}, encoded);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

// Three users: SAMPLE USER (1) and SAM SPADE (3) in PCBNDX.S, ANN ARCHER (2) in PCBNDX.A, and a
// correct index for them; every other index file is empty.
inline void writeConsistentBoard(const TempDrive& drive) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", usersFile({"SAMPLE USER", "ANN ARCHER", "SAM SPADE"}));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    drive.write(std::string("PRODOOR/PCBNDX.") + letter, Bytes{});
  }
  drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SAMPLE USER"}, {3, "SAM SPADE"}}));
  drive.write("PRODOOR/PCBNDX.A", indexFile({{2, "ANN ARCHER"}}));
}

// The consistent board with SAM SPADE (record 3) marked deleted as tandem users delete leaves it:
// its index entry gone.
inline void writeBoardWithDeleted(const TempDrive& drive) {
  writeConsistentBoard(drive);
  Bytes users = drive.read("PRODOOR/USERS");
  users.at(800 + 107) = 0;
  users.at(800 + 191) = 0;
  users.at(800 + 224) = 'Y';
  drive.write("PRODOOR/USERS", users);
  drive.write("PRODOOR/PCBNDX.S", indexFile({{1, "SAMPLE USER"}}));
}

// A node's PCBOARD.SYS as HANDOFF writes it for the caller of that record and name.
inline Bytes pcboardSysNaming(std::uint16_t number, const std::string& name) {
  PcbSys record;
  record.RecordNumber = number;
  record.FullName = name;
  RecordBytes<PcbSysRecordSize> bytes{};
  encodePcbSys(record, bytes);
  return {bytes.begin(), bytes.end()};
}

// PCBOARD.DAT and CNAMES as SEEDCONF writes them: for a board of one node, or with node set for
// that node of a network ("running a network" on at line 90, the number at line 91).
struct SetupFiles {
  Bytes pcboardDat;
  Bytes cnames;
  Bytes fsec;
  Bytes upsec;
};
inline SetupFiles setupFiles(std::optional<int> node = std::nullopt) {
  TempDrive scratch;
  scratch.makeDirectory("PRODOOR");
  dos::HostFileSystem files = scratch.fileSystem();
  dos::VirtualScreen screen;
  seedconf::Seedconf seedconf(files, screen, "GLOWTREAD");
  // The first caller of the board of writeConsistentBoard, record 1.
  seedconf.configRa.SysopName = "Sample User";
  seedconf.configRa.ComPort = 1;
  seedconf.configRa.PortSpeed = 2400;
  seedconf.pcbDatLines[seedconf::BbsNameEntry] = "My BBS";
  seedconf.pcbDatLines[seedconf::MaxMessageLinesEntry] = "25";
  seedconf.pcbDatLines[seedconf::PrinterPortEntry] = "1";
  if (node) {
    seedconf.node = static_cast<std::uint8_t>(*node);
  }
  seedconf.fillPcbDatLines();
  seedconf.writePcboardDat();
  seedconf.writeSecurityFiles();
  seedconf.writeCnames();
  return SetupFiles{scratch.read("PRODOOR/PCBOARD.DAT"), scratch.read("PRODOOR/CNAMES"),
                    scratch.read("PRODOOR/FSEC"), scratch.read("PRODOOR/UPSEC")};
}

inline Bytes dirLstFile(std::size_t areas) {
  Bytes bytes;
  for (std::size_t a = 1; a <= areas; ++a) {
    DirLstRecord record;
    record.FirstLine = "Area " + std::to_string(a);
    record.SecondLine = "Files";
    record.ThirdLine = "\\FILES\\AREA" + std::to_string(a);
    const auto encoded = encodeDirLstRecord(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

inline Bytes bltLstFile(std::size_t bulletins) {
  Bytes bytes;
  for (std::size_t b = 1; b <= bulletins; ++b) {
    const BltLstEntry entry = bltLstEntry("Bulletin " + std::to_string(b));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// A file's last write moved by the given time from now.
inline void setAge(const TempDrive& drive, std::string_view relative, std::chrono::minutes age) {
  std::filesystem::last_write_time(drive.path(relative),
                                   std::filesystem::file_time_type::clock::now() - age);
}

// What a ProDoor board holds besides: PCBoard's PCBTEXT, the download log, the upload folders
// of CNAMES, and the download folder and file lists of the whole board's areas (below \PRODOOR,
// where ProDoor runs, as their lines are relative).
inline void writeProdoorsOwnFiles(const TempDrive& drive) {
  drive.write("PRODOOR/PCBTEXT", "PCBoard's texts");
  drive.write("PRODOOR/DOWNLOAD.TXT", "");
  drive.makeDirectory("PRODOOR/MAIN/UP/PRIVATE");
  drive.makeDirectory("PRODOOR/FILES");
  for (const char* list : {"PRODOOR/AREA 1", "PRODOOR/AREA 2", "PRODOOR/AREA 3"}) {
    drive.write(list, "");
  }
}

// The note a board gets whose DLPATH.LST lists a folder: ProDoor's own work folders are not to be
// among them, and only the sysop knows which they are.
inline const std::string DlpathNote =
    "\\PRODOOR\\MAIN\\DLPATH.LST: note: ProDoor ends a download from its own scratch or playpen "
    "folder (PROD.CNF, with the node's number added): none of these folders may be one";

// The note a board gets whose DLPATH.LST does not list the public upload folder, with the area
// that offers it (its file list that of CNAMES line 15), in the DIRLST.BBS of the folder of
// DIR.LST: new uploads are offered only where the sysop lists them.
inline std::string notOfferedNote(const std::string& folder,
                                  const std::string& areas = "\\PRODOOR\\MAIN",
                                  const std::string& listing = "\\PRODOOR\\MAIN\\DIR50") {
  return folder +
         ": note: in no download area: callers cannot download what is uploaded here, as "
         "\\PRODOOR\\MAIN\\DLPATH.LST does not list it; to offer the uploads, add the area of the "
         "three lines \"" +
         listing + "\", \"" + folder + "\\\" and \"New Uploads\" before the END line of " + areas +
         "\\DIRLST.BBS and run areagen in " + areas;
}
// The consistent board with all that set-up and the list builders give it: PCBOARD.DAT, CNAMES,
// FSEC and UPSEC in \PRODOOR, and in \PRODOOR\MAIN the sysop's DIRLST.BBS and BLTLST.BBS with
// the DIR.LST, DLPATH.LST and BLT.LST built from them since; and ProDoor's own files.
inline void writeWholeBoard(const TempDrive& drive) {
  writeConsistentBoard(drive);
  const SetupFiles setup = setupFiles();
  drive.write("PRODOOR/PCBOARD.DAT", setup.pcboardDat);
  drive.write("PRODOOR/CNAMES", setup.cnames);
  drive.write("PRODOOR/FSEC", setup.fsec);
  drive.write("PRODOOR/UPSEC", setup.upsec);
  drive.makeDirectory("PRODOOR/MAIN");
  writeProdoorsOwnFiles(drive);
  // The sysop offers the uploads too, by a line of the sysop's own.
  drive.write("PRODOOR/MAIN/DLPATH.LST", "Files\\\r\n\\PRODOOR\\MAIN\\UP\\\r\n");
  drive.write("PRODOOR/MAIN/DIRLST.BBS",
              "Area 1\r\nFiles\r\n\\FILES\\AREA1\r\n"
              "Area 2\r\nFiles\r\n\\FILES\\AREA2\r\nEND\r\n");
  drive.write("PRODOOR/MAIN/BLTLST.BBS", "Bulletin 1\r\nEND\r\n");
  drive.write("PRODOOR/MAIN/DIR.LST", dirLstFile(2));
  drive.write("PRODOOR/MAIN/BLT.LST", bltLstFile(1));
  for (const char* source : {"PRODOOR/MAIN/DIRLST.BBS", "PRODOOR/MAIN/BLTLST.BBS"}) {
    setAge(drive, source, std::chrono::minutes(60));
  }
}

}  // namespace tandem::testing
