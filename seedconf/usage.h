/*
 * Holds the program's name and its whole help text as one compile-time constant, so there is
 * nothing to build or load at run time. The text is the sysop's contract for a set-up run: what is
 * read and written, the settings, and the exit code for each way a run can end. The paths in it
 * are typed out and not taken from the constants in seedconf.h, so a change to those, to a setting
 * or to an exit code has to be made here by hand as well.
 */
#pragma once

#include "common/program_info.h"

namespace tandem::seedconf {

// A raw string: backslashes stand for themselves, so DOS paths are written with single ones, and
// each line break and leading space is part of the value. The text starts right after the opening
// parenthesis, so it has no blank first line, and it ends with a line break. A closing parenthesis
// directly followed by a double quote would end the literal early, so no sentence may contain that
// pair. Being inline, the constant is one object however many source files include the header.
inline constexpr ProgramInfo Info{"seedconf", R"(Usage: seedconf [--help | --version]

Run once, at set-up, from the RemoteAccess directory: reads CONFIG.RA, makes
\PRODOOR and \PRODOOR\MAIN, asks the BBS name, the maximum message lines and
the printer port on an 80 x 25 form (or one answer per line from standard
input), and writes \PRODOOR\PCBOARD.DAT and \PRODOOR\CNAMES, the security
files \PRODOOR\FSEC and \PRODOOR\UPSEC where none are there yet, and removes
ProDoor's \PRODOOR\CONFINFO so that ProDoor reads the new CNAMES (said on
standard error). With TANDEM_NODE it also makes the who-is-online file
\PRODOOR\USERNET.XXX when it is missing or holds fewer nodes than this one:
sized for every node the drive's PCBOARD.DAT files name, rounded up to 10,
every record it held kept; the form's title then names the node. Once the
screen is finished, standard error gets a line for each file written, with
the host file it is. Other arguments are ignored.

CONFIG.RA of RemoteAccess 1.x (3186 bytes) and of 2.00 to 2.5x (6331 bytes)
are read alike; 2.x's COM port and speed, for PCBOARD.DAT, come from MODEM.RA.
Any other size is refused. Both are read from the current directory, else from
TANDEM_RA's folder; without a MODEM.RA a 2.x board's PCBOARD.DAT names the
port NONE, which standard error says.

Settings (from the environment; one it does not hold comes from the install's
settings file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for
a program in <prefix>/bin):
  TANDEM_DRIVE           host folder that is the DOS drive's root (required)
  TANDEM_SYSOP_PASSWORD  the sysop password for PCBOARD.DAT, never shown
                         (default GLOWTREAD)
  TANDEM_NODE            the node, 1 to 255, of a board with a network: its
                         PCBOARD.DAT (network on, this node's number) goes
                         beside its PCBOARD.SYS, and USERNET.XXX holds it
                         (default: no node)
  TANDEM_PCBOARD_SYS     with TANDEM_NODE, the DOS path of the node's
                         PCBOARD.SYS (default \PRODOOR\PCBOARD.SYS)
  TANDEM_RA              RemoteAccess's system folder, a DOS path from the
                         drive's root (C:\RA): CONFIG.RA and MODEM.RA when the
                         current directory has none (default: none)

Exit codes:
  0    both files written
  10   CONFIG.RA cannot be opened, or is of no size known
  40   the terminal is smaller than 80 x 25
  41   TANDEM_NODE is not a node number, with it TANDEM_PCBOARD_SYS names no
       PCBOARD.SYS on the drive, or TANDEM_RA names no folder from the drive's
       root; nothing was touched
  78   TANDEM_DRIVE is set neither in the environment nor in the settings
       file, or names no folder; nothing was touched
  255  Ctrl-C, Ctrl-Break, SIGTERM or SIGHUP, or the end of the answers a
       script gives; at the form, the form stays, no file is written (said on
       standard error) and earlier copies of both files are kept
  N    a failed disk operation, after "Runtime error N at SSSS:OOOO"

A file that cannot be opened or used is also named on standard error: its DOS
path, the host path it stands for and the host's reason.

See seedconf(1) and tandem(7).
)"};

}  // namespace tandem::seedconf
