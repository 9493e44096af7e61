#pragma once

namespace tandem::seedconf {

// SEEDCONF's exit codes, which a set-up batch file can test.
enum ExitCode : int {
  Complete = 0,
  ConfigRaMissing = 10,
  // The terminal is smaller than the 80 x 25 screen the form is laid out on.
  TerminalTooSmall = 40,
  // TANDEM_NODE is not a node number, or with a node TANDEM_PCBOARD_SYS names no file on the
  // drive: refused before anything is touched, with the code HANDOFF gives the same settings.
  SettingRefused = 41,
};

}  // namespace tandem::seedconf
