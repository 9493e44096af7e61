#pragma once

#include "common/program_info.h"

namespace tandem::handoff {

inline constexpr ProgramInfo Info{"handoff", R"(Usage: handoff [--help | --version]

Run at each door call, before ProDoor: turns RemoteAccess's EXITINFO.BBS and
CONFIG.RA (in the current directory) into the PCBoard files that ProDoor reads.
Finds or adds the caller in \PRODOOR\USERS and the index PCBNDX.A-Z, and writes
\PRODOOR\PCBOARD.SYS, the caller's USERS record, and entries in \PRODOOR\CALLER
and RA.LOG. Other arguments are ignored.

Settings (from the environment; one it does not hold comes from the install's
settings file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for
a program in <prefix>/bin):
  TANDEM_DRIVE         host folder that is the DOS drive's root (required)
  TANDEM_PCBOARD_SYS   DOS path of PCBOARD.SYS (default \PRODOOR\PCBOARD.SYS)
  TANDEM_NODE          the node, 1 to 255, of a board with a network: the
                       CALLER entry goes to \PRODOOR\CALLER<node>, ProDoor's
                       log of that node (default: no node, \PRODOOR\CALLER)
  TANDEM_LOCK_TIMEOUT  seconds to wait for the board lock (default 30)

Exit codes:
  0    done
  10   EXITINFO.BBS cannot be opened
  20   CONFIG.RA cannot be opened
  33   the board lock was not had in time (after the run-time error report)
  40   USERS is full and a new caller cannot be added
  41   TANDEM_PCBOARD_SYS names no PCBOARD.SYS on the drive, TANDEM_NODE is
       not a node number, or the PCBOARD.DAT beside PCBOARD.SYS is another
       node's or runs no network; nothing was written
  78   TANDEM_DRIVE is set neither in the environment nor in the settings
       file, or names no folder; nothing was touched
  255  Ctrl-C or Ctrl-Break, SIGTERM or SIGHUP
  N    a failed disk operation, after "Runtime error N at SSSS:OOOO"

A file that cannot be opened or used is also named on standard error: its DOS
path, the host path it stands for and the host's reason.

See handoff(1) and tandem(7).
)"};

}  // namespace tandem::handoff
