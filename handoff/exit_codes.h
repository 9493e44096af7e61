#pragma once

namespace tandem::handoff {

// HANDOFF's exit codes, which the sysop's batch file tests before it starts ProDoor.
enum ExitCode : int {
  Complete = 0,
  // EXITINFO.BBS cannot be opened, or is of a size that no layout known here has.
  ExitInfoMissing = 10,
  // The same of CONFIG.RA.
  ConfigRaMissing = 20,
  // The USERS file holds as many records as a 16-bit record number can name, so a new caller
  // cannot be added. 40 is none of the DOS error codes (40 to 49 are unused) and none of the
  // run-time's own numbers, so a batch file can tell it from a failed disk operation.
  UsersFull = 40,
  // TANDEM_PCBOARD_SYS names no PCBOARD.SYS on the drive (another name, a drive letter, a host
  // path, "..", a control character): refused before anything is written.
  PcboardSysRefused = 41,
  // TANDEM_NODE is not a node number: refused the same way, with the same code, as the batch file
  // that sets one setting of a node sets the other.
  NodeRefused = 41,
  // TANDEM_NODE is not the node of the PCBOARD.DAT beside the PCBOARD.SYS the run would write, or
  // that PCBOARD.DAT runs no network: the ProDoor reading that PCBOARD.SYS is another node's, and
  // would serve this caller there. Refused the same way, with the same code.
  NodeMixedUp = 41,
  // TANDEM_RA names no folder from the drive's root: refused the same way, with the same code.
  RaFolderRefused = 41,
};

}  // namespace tandem::handoff
