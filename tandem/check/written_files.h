#pragma once

#include <string>
#include <vector>

#include "common/dos/files/file_system.h"

namespace tandem::tool {

// The files and folders, wherever on the drive, that ProDoor and the programs write besides
// USERS, the index and the files of \PRODOOR itself, as the board's PCBOARD.DAT and CNAMES files
// name them: the caller logs (each node's, with its number on a network) and their folders, the
// who-is-online file and its folder, the download log, the upload folders and the upload lists,
// the lists and DLPATH.LST and their folders, the message file; in \PRODOOR, ProDoor's EXTUSER
// and CONFINFO and the USERS.BAK a pack keeps; in each node's folder the files ProDoor leaves
// for its batch file ($DOOR.BAT, $DOOR.NAM, $DOOR.LOG); and ProDoor's work folders, its playpen
// and scratch folders, which only its PROD.CNF names: every folder directly in \PRODOOR but the
// download folders of DLPATH.LST, which ProDoor only reads. Each a DOS path, those that may be
// there; the node folders (nodes) end in a backslash.
std::vector<std::string> writtenElsewhere(dos::FileSystem& files,
                                          const std::vector<std::string>& nodes);

}  // namespace tandem::tool
