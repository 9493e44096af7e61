/*
 * Holds the program's name and help text as one constant. The main function passes it whole to
 * answer information requests, and its name alone to the drive check, to runProgram and in front
 * of each notice. The default paths quoted in the text are copies of PcboardSysPath and
 * CallerLogPath in paths.h, and nothing ties the two together: a default changed there has to be
 * changed here by hand.
 */
#pragma once

#include "common/program_info.h"

namespace tandem::handoff {

// The raw literal keeps backslashes and line breaks as typed, so \PRODOOR has a single backslash
// here where paths.h doubles it. It ends at the first closing parenthesis with a double quote
// right behind it; the quotes around the run-time error line do no harm, as no parenthesis touches
// them. The usage line starts straight after the opening parenthesis, since a break there would
// put an empty line first.
inline constexpr ProgramInfo Info{"handoff", R"(Usage: handoff [--help | --version]

Run at each door call, before ProDoor: turns RemoteAccess's EXITINFO.BBS and
CONFIG.RA (in the current directory) into the PCBoard files that ProDoor reads.
Finds or adds the caller in \PRODOOR\USERS and the index PCBNDX.A-Z, and writes
\PRODOOR\PCBOARD.SYS, the caller's USERS record, and entries in \PRODOOR\CALLER
and RA.LOG. Other arguments are ignored.

RemoteAccess 1.x and 2.00 to 2.5x are served, each file's layout told by its
size: EXITINFO.BBS of 476 to 2362 bytes is 1.x's (QuickBBS writes it too), of
2363 bytes 2.x's; CONFIG.RA of 3186 bytes is 1.x's, of 6331 2.x's, whose COM
port and speed are in MODEM.RA. Any other size (2.60 and later among them) is
refused. CONFIG.RA and MODEM.RA are read from the current directory, else from
TANDEM_RA's folder; without a MODEM.RA a 2.x board gets no port (port 0, speed
0), which standard error says.

Settings (from the environment; one it does not hold comes from the install's
settings file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for
a program in <prefix>/bin):
  TANDEM_DRIVE         host folder that is the DOS drive's root (required)
  TANDEM_PCBOARD_SYS   DOS path of PCBOARD.SYS (default \PRODOOR\PCBOARD.SYS)
  TANDEM_NODE          the node, 1 to 255, of a board with a network: the
                       CALLER entry goes to \PRODOOR\CALLER<node>, ProDoor's
                       log of that node (default: no node, \PRODOOR\CALLER)
  TANDEM_LOCK_TIMEOUT  seconds to wait for the board lock (default 30)
  TANDEM_RA            RemoteAccess's system folder, a DOS path from the
                       drive's root as RemoteAccess's RA setting (C:\RA):
                       CONFIG.RA and MODEM.RA when the current directory has
                       none (default: none)

Exit codes:
  0    done
  10   EXITINFO.BBS cannot be opened, or is of no size known
  20   CONFIG.RA cannot be opened, or is of no size known
  33   the board lock was not had in time (after the run-time error report)
  40   USERS is full and a new caller cannot be added
  41   TANDEM_PCBOARD_SYS names no PCBOARD.SYS on the drive, TANDEM_NODE is
       not a node number, TANDEM_RA no folder from the drive's root, or the
       PCBOARD.DAT beside PCBOARD.SYS is missing, another node's or runs no
       network; nothing was written
  78   TANDEM_DRIVE is set neither in the environment nor in the settings
       file, or names no folder; nothing was touched
  255  Ctrl-C or Ctrl-Break, SIGTERM or SIGHUP
  N    a failed disk operation, after "Runtime error N at SSSS:OOOO"

A file that cannot be opened or used is also named on standard error: its DOS
path, the host path it stands for and the host's reason.

See handoff(1) and tandem(7).
)"};

}  // namespace tandem::handoff
