#pragma once

#include <string>
#include <string_view>

#include "common/dos/files/file_system.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"

namespace tandem::listgen {

// What the two list builders share about the text lists a sysop keeps (DIRLST.BBS, BLTLST.BBS).

// The screen line for a list that ran out before its END line. A list written with LF line ends
// reads as one long line, because only CR ends a line, so the sysop is told what to fix.
std::string missingEndLineNotice(std::string_view listName, const dos::TextFile& list);

// A builder writes its list under a name of its own beside the old list (newPath), which ProDoor
// never reads, and renames it over the old one (path) only when the run ends in order: a full
// disk or Ctrl-Break half-way leaves the old list whole. Before the new list is begun, the old
// one must be one that a rename can replace, neither read-only nor a folder, so that such a list
// ends the run before anything is read, as it did when the list was written in place. A new list
// that a killed run left behind goes first.
void prepareReplacement(dos::FileSystem& files, std::string_view path, std::string_view newPath,
                        dos::CallSite site = dos::CallSite::current());

}  // namespace tandem::listgen
