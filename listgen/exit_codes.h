#pragma once

namespace tandem::listgen {

// AREAGEN's exit codes: a batch file can tell a missing DIRLST.BBS from a written DIR.LST.
enum AreaGenExitCode : int {
  DirLstWritten = 0,
  DirListBbsMissing = 2,
  // DIRLST.BBS ended before its END line: DIR.LST and DLPATH.LST are left as they were. 60 is
  // none of the DOS error codes and none of the run-time's own numbers, so a batch file can tell
  // it from a failed disk operation; NEWSGEN ends with the same code for the same reason.
  DirListBbsDamaged = 60,
};

// NEWSGEN ends with 0 in every orderly end, also when BLTLST.BBS cannot be opened: what went
// wrong there is shown on the screen only. A damaged BLTLST.BBS, one with a line too long or
// without its END line, leaves BLT.LST as it was and ends with a code of its own, so that
// "areagen && newsgen" never reports a lost list as done.
enum NewsGenExitCode : int {
  NewsGenDone = 0,
  BltListBbsDamaged = 60,
};

}  // namespace tandem::listgen
