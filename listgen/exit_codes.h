#pragma once

namespace tandem::listgen {

// AREAGEN's exit codes: a batch file can tell a missing DIRLST.BBS from a written DIR.LST.
enum AreaGenExitCode : int {
  DirLstWritten = 0,
  DirListBbsMissing = 2,
};

// NEWSGEN ends with 0 in every orderly end, also when BLTLST.BBS cannot be opened: what went
// wrong is shown on the screen only.
enum NewsGenExitCode : int {
  NewsGenDone = 0,
};

}  // namespace tandem::listgen
