#pragma once

#include "common/dos/files/file_system.h"
#include "common/dos/screen/console.h"

namespace tandem::tool {

// Writes all 26 index files afresh from USERS, by the rule a door call uses to rebuild a missing
// one. Each file is written under a name of its own and then renamed over the old one, so that a
// run that dies leaves every index file whole: the old one or the new one. Reports on out what
// only USERS can mend and leaves USERS as it is. Gives 0 when done, 1 when USERS has such
// problems, 2 when USERS cannot be read (nothing is written then); a failed write ends the run
// with the run-time error report.
int reindexBoard(dos::FileSystem& files, dos::Console& out);

}  // namespace tandem::tool
