/*
 * Two compile-time records, each pairing a program's name with its whole help text. Nothing here
 * runs: the text describes what the generators do, so a changed exit code, setting or rule for
 * damaged input has to be changed here too. Both texts repeat the settings block and the entries
 * for 78, 255 and N, so an edit to one of those belongs in both.
 */
#pragma once

#include "common/program_info.h"

namespace tandem::listgen {

// The raw string keeps the single backslashes of \PRODOOR\MAIN and every line break as typed. The
// text begins right after the opening parenthesis, so no blank line comes first, and it ends with
// a line feed. A closing parenthesis with a double quote straight after it would end the text
// early.
inline constexpr ProgramInfo AreaGenInfo{"areagen", R"(Usage: areagen [--help | --version]

Run in \PRODOOR\MAIN, where ProDoor looks for DIR.LST, when the file areas
change: reads the sysop's DIRLST.BBS there (three lines per file area, CR LF
line ends, up to a line END) and writes DIR.LST beside it, and adds each
area's download folder to DLPATH.LST, keeping the lines already there. A
folder DLPATH.LST cannot hold (over 30 characters) is named on standard error.
A DIRLST.BBS without its END line is damaged: DIR.LST and DLPATH.LST are left
as they were. A line that holds an LF (saved on Linux) is named on standard
error with the command that mends the file. Other arguments are ignored.

Settings (from the environment; one it does not hold comes from the install's
settings file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for
a program in <prefix>/bin):
  TANDEM_DRIVE  host folder that is the DOS drive's root (required)

Exit codes:
  0    DIR.LST written
  2    DIRLST.BBS is missing; DIR.LST is left alone
  60   DIRLST.BBS is damaged (no END line); DIR.LST is left as it was
  78   TANDEM_DRIVE is set neither in the environment nor in the settings
       file, or names no folder; nothing was touched
  255  Ctrl-C or Ctrl-Break, SIGTERM or SIGHUP
  N    a failed disk operation, after "Runtime error N at SSSS:OOOO"

A file that cannot be opened or used is also named on standard error: its DOS
path, the host path it stands for and the host's reason.

See areagen(1) and tandem(7).
)"};

// A missing input gives 0 here but 2 in areagen, so a batch file cannot tell it from a list
// written. Length counts differently too: a line of 31 characters is damage, code 60, while
// areagen names an overlong folder and has no code for it.
inline constexpr ProgramInfo NewsGenInfo{"newsgen", R"(Usage: newsgen [--help | --version]

Run in \PRODOOR\MAIN, where ProDoor looks for BLT.LST, when the bulletins
change: reads the sysop's BLTLST.BBS there (one line per bulletin, CR LF line
ends, up to a line END) and writes BLT.LST beside it. A BLTLST.BBS with a line
over 30 characters or without its END line is damaged: BLT.LST is left as it
was. A line that holds an LF (saved on Linux) is named on standard error with
the command that mends the file. Other arguments are ignored.

Settings (from the environment; one it does not hold comes from the install's
settings file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for
a program in <prefix>/bin):
  TANDEM_DRIVE  host folder that is the DOS drive's root (required)

Exit codes:
  0    BLT.LST written, or BLTLST.BBS is missing (BLT.LST is left alone)
  60   BLTLST.BBS is damaged (a line too long, no END line); BLT.LST is left
       as it was
  78   TANDEM_DRIVE is set neither in the environment nor in the settings
       file, or names no folder; nothing was touched
  255  Ctrl-C or Ctrl-Break, SIGTERM or SIGHUP
  N    a failed disk operation, after "Runtime error N at SSSS:OOOO"

A file that cannot be opened or used is also named on standard error: its DOS
path, the host path it stands for and the host's reason.

See newsgen(1) and tandem(7).
)"};

}  // namespace tandem::listgen
