#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/dos/run/error.h"

namespace tandem::dos {

// The host's side of the failure of a file call: the DOS path the program used, the host path it
// stands for, and why the host (or the DOS rules laid over it) refused. A DOS program can show
// only the error number; the sysop on the host needs to know which file of which folder to mend.
struct HostFailure {
  DosError error = DosError::None;
  std::string dosPath;
  std::string hostPath;
  std::string reason;
};

// What the file layer remembers of the latest failure of the run, for the run's last words. One
// run, one program: the failure that ends it, or that its own message reports, is the latest.
namespace host_failure {

// The file layer's note of a failed call; it replaces the one before.
void note(DosError error, std::string_view dosPath, std::string hostPath, std::string reason);
// An open that failed was that of a record file, which is always opened for reading and writing
// even to be read: a refusal of write access says so.
void noteRecordFileOpen();
// The program's own message has just reported the failure noted last (a tested open): its host
// side is told when the run ends.
void tell();
// Nothing noted and nothing to tell, as at the start of a run.
void forget();
[[nodiscard]] const std::optional<HostFailure>& latest();

// The line that names the host file behind a run's end, without its line end: after a run-time
// error report for reportCode (none when the run ended with the program's own code), the failure
// noted last when it is the one reported; after a program's own exit, the failure it told of.
// "handoff: \PRODOOR\USERS is /bbs/PRODOOR/USERS: No such file or directory".
[[nodiscard]] std::optional<std::string> closingLine(std::string_view program,
                                                     std::optional<int> reportCode);

}  // namespace host_failure
}  // namespace tandem::dos
