#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "common/dos/run/error.h"

namespace tandem::dos {

class ConsoleSink;

// The record and text files gather their writes in blocks and make them later, in few large host
// calls. The run must not be able to tell: a write that fails when its block is made ends the run
// as if it had failed where the program made it, with the console showing what it showed then
// and the report naming that write. So every write, and every console line written while writes
// are waiting, is stamped with its place in the run, and the waiting writes are made in that
// order before anything the run shows afterwards: before a screen write or key read, before the
// run ends by any way, and when a block is full.
//
// One file at a time holds waiting writes: no program writes two files by turns, so a file that
// starts to gather writes first makes those of the file before it. Each step writes one file and
// closes it before the next, which costs nothing then.
//
// Console text queued among the file's waiting writes is shown after those writes have been
// made, in one write, not between them: thousands of calls would be the price otherwise. So a
// console that fails there (a full disk under redirected output, a closed pipe) ends the run
// after those file writes rather than between them. Only the daily reset writes to the console
// among its records; such a failure leaves the rest of that block's records reset too, which a
// second run would do anyway.

// Where in the run one write was made.
struct WriteStep {
  std::uint64_t order = 0;  // counts every write and queued console text of the run
  CallSite site;
};

struct WriteFailure {
  WriteStep step;
  Status status;
};

inline constexpr std::uint64_t AllSteps = std::numeric_limits<std::uint64_t>::max();

// A file that holds writes not yet made.
class PendingWriter {
 public:
  virtual ~PendingWriter() = default;
  // The order of its first waiting write, or nothing when none waits.
  [[nodiscard]] virtual std::optional<std::uint64_t> firstPending() const = 0;
  // Makes its waiting writes, in order. When one fails it gives that write with the error and
  // forgets every write after it, which the run never got to.
  virtual std::optional<WriteFailure> makePending() = 0;
  // Forgets every waiting write: the run ended before them.
  virtual void dropPending() = 0;
};

namespace write_behind {

namespace detail {
inline std::uint64_t lastOrder = 0;
}  // namespace detail

// The next place in the run, for a write made at site.
inline WriteStep nextStep(CallSite site) {
  return WriteStep{++detail::lastOrder, site};
}

// The writer is about to hold waiting writes: those of any other writer are made first.
void enlist(PendingWriter& writer);
// The writer holds no waiting writes any more, or is going away.
void leave(PendingWriter& writer);
[[nodiscard]] bool anyPending();

// Console text written while writes wait: it is shown after them. True when it was queued; false
// when nothing waits and the console may write it at once.
bool queueConsole(ConsoleSink& sink, std::string_view text, CallSite site);
// A console that goes away forgets what it still has queued.
void releaseConsole(ConsoleSink& sink);

// Makes every waiting write and shows the queued console text, in the order the run made them.
// A failed write ends the run with the run-time error report at the site of that write, after
// the console text that came before it; nothing after it is made or shown.
void makeAll();

}  // namespace write_behind

}  // namespace tandem::dos
