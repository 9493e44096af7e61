#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dos/files/file_system.h"
#include "common/dos/screen/console.h"

namespace tandem::tool {

// tandem users: one line per USERS record (its number, name, city, last date on, security and
// whether it is marked deleted), or the same as JSON; with find, only the records whose names
// hold that text, in any letter case. Read under the board lock; what the lock has to say while
// it is waited for goes to progress. Gives 0, or 2 when USERS cannot be read.
struct ListOptions {
  std::optional<std::string> find;
  bool json = false;
};
int listUsers(dos::FileSystem& files, dos::Console& out, dos::Console& progress,
              const ListOptions& options);

// tandem users convert-totals: every transfer total that HANDOFF of an earlier release wrote, an
// IEEE double of KB, rewritten as the MBF double of the same amount in bytes that ProDoor reads,
// each total by itself, under the board lock; what a returning caller's door call does for that
// caller. Gives 0 when done or when there is nothing to rewrite, 2 when USERS cannot be read or
// written; a failed write ends the run with the run-time error report.
int convertTotals(dos::FileSystem& files, dos::Console& out);

// What tandem users delete and pack are told: the nodes' PCBOARD.SYS are found as tandem check
// finds them, from the TANDEM_PCBOARD_SYS setting and the folders under the drive's root.
struct DeleteOptions {
  std::optional<std::string> name;     // the whole name, in any letter case
  std::optional<std::int64_t> record;  // or the record number, from 1
  bool force = false;                  // even when a node's PCBOARD.SYS names the user
  std::optional<std::string> pcboardSys;
};

// tandem users delete: marks one user's record deleted as PCBoard's maintenance does (both
// security levels 0, the delete flag 'Y') and removes the user's entry from the index, under the
// board lock. No record moves. Refuses record 1, a name held by no user or by more than one, and
// a user whom a node's PCBOARD.SYS names unless forced. Gives 0 when done, 1 when it refused
// (nothing written), 2 when USERS cannot be read or written; a failed write ends the run with
// the run-time error report.
int deleteUser(dos::FileSystem& files, dos::Console& out, const DeleteOptions& options);

struct PackOptions {
  bool allNodesOffline = false;  // the sysop's word that no ProDoor session runs
  bool force = false;            // even when a node's PCBOARD.SYS names a record that moves
  std::optional<std::string> pcboardSys;
};

// tandem users pack: removes every record marked deleted but record 1, renumbers the rest in
// order and writes all 26 index files afresh for them, under the board lock for the whole run.
// Runs only with allNodesOffline, and refuses while a who-is-online file shows a caller on any
// node. Every new file is written whole before any is renamed in, and USERS last: a failure at
// any point leaves the old USERS and index as they were. The old USERS stays as
// \PRODOOR\USERS.BAK. Gives 0 when done or when there is nothing to pack, 1 when it refused, 2
// without allNodesOffline or when USERS cannot be read; a failed write ends the run with the
// run-time error report.
int packUsers(dos::FileSystem& files, dos::Console& out, const PackOptions& options);

}  // namespace tandem::tool
