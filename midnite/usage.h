/*
 * The name and help text of the daily reset, kept as constant data; its codes 0 and 50 must stay
 * equal to Done and UsersUnavailable in the ExitCode enum.
 */
#pragma once

#include "common/program_info.h"

namespace tandem::midnite {

// Code 50 comes from the check before the reset, so no total has been written yet. Code N can come
// later, with some records already zeroed; a new run passes over those. A USERS without records
// also ends with N, because the first read fails.
inline constexpr ProgramInfo Info{"midnite", R"(Usage: midnite [--help | --version]

Run in the daily event: sets every user's daily download total in
\PRODOOR\USERS back to zero, record by record in place, and writes nothing
else: of each record only the eight bytes of the total, and only where they
are not zero, so ProDoor's saves on other nodes are never undone. Other
arguments are ignored.

Settings (from the environment; one it does not hold comes from the install's
settings file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for
a program in <prefix>/bin):
  TANDEM_DRIVE         host folder that is the DOS drive's root (required)
  TANDEM_LOCK_TIMEOUT  seconds to wait for the board lock (default 30)

Exit codes:
  0    done
  33   the board lock was not had in time, or USERS was replaced after it was
       locked (after the run-time error report)
  50   USERS cannot be opened for reading and writing; nothing was changed
  78   TANDEM_DRIVE is set neither in the environment nor in the settings
       file, or names no folder; nothing was touched
  255  Ctrl-C or Ctrl-Break, SIGTERM or SIGHUP
  N    a failed disk operation or a damaged USERS file, after
       "Runtime error N at SSSS:OOOO"

A file that cannot be opened or used is also named on standard error: its DOS
path, the host path it stands for and the host's reason.

See midnite(1) and tandem(7).
)"};

}  // namespace tandem::midnite
