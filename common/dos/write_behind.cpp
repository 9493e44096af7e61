#include "write_behind.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console.h"

namespace tandem::dos::write_behind {

namespace {

// Console text queued while writes wait, held to a size: past it, everything waiting is made.
constexpr std::size_t ConsoleQueueLimit = 4096;

struct QueuedText {
  ConsoleSink* sink;
  WriteStep step;
  std::size_t end;  // where its bytes end in queuedBytes
};

std::vector<PendingWriter*> writers;
std::string queuedBytes;
std::vector<QueuedText> queuedTexts;

void dropConsole() {
  queuedBytes.clear();
  queuedTexts.clear();
}

void dropWriters() {
  for (PendingWriter* writer : writers) {
    writer->dropPending();
  }
}

// Shows the queued text made before limit, each console's run of it in one write.
std::optional<WriteFailure> showConsoleBefore(std::uint64_t limit) {
  std::size_t shown = 0;  // texts
  std::size_t start = 0;  // bytes
  while (shown < queuedTexts.size() && queuedTexts[shown].step.order < limit) {
    std::size_t last = shown;
    while (last + 1 < queuedTexts.size() && queuedTexts[last + 1].step.order < limit &&
           queuedTexts[last + 1].sink == queuedTexts[shown].sink) {
      ++last;
    }
    const std::size_t end = queuedTexts[last].end;
    const Status status =
        queuedTexts[shown].sink->write(std::string_view(queuedBytes).substr(start, end - start));
    if (!status.ok()) {
      return WriteFailure{queuedTexts[shown].step, status};
    }
    shown = last + 1;
    start = end;
  }
  queuedBytes.erase(0, start);
  queuedTexts.erase(queuedTexts.begin(), queuedTexts.begin() + static_cast<std::ptrdiff_t>(shown));
  for (QueuedText& text : queuedTexts) {
    text.end -= start;
  }
  return std::nullopt;
}

[[noreturn]] void endAt(const WriteFailure& failure) {
  dropWriters();
  dropConsole();
  runtimeError(failure.status.code(), failure.step.site);
}

}  // namespace

void enlist(PendingWriter& writer) {
  if (!writer.listed_) {
    writers.push_back(&writer);
    writer.listed_ = true;
  }
}

void leave(PendingWriter& writer) {
  if (writer.listed_) {
    std::erase(writers, &writer);
    writer.listed_ = false;
  }
}

bool anyPending() {
  return std::any_of(writers.begin(), writers.end(),
                     [](const PendingWriter* writer) { return writer->firstPending(); });
}

bool queueConsole(ConsoleSink& sink, std::string_view text, CallSite site) {
  if (queuedTexts.empty() && !anyPending()) {
    return false;
  }
  queuedBytes.append(text);
  queuedTexts.push_back(QueuedText{&sink, nextStep(site), queuedBytes.size()});
  if (queuedBytes.size() >= ConsoleQueueLimit) {
    makeAll();
  }
  return true;
}

void releaseConsole(ConsoleSink& sink) {
  // Only a console torn down in the middle of a run (a test's) can still have text queued; it is
  // forgotten, and the other consoles' text stays queued as it was.
  std::string keptBytes;
  std::vector<QueuedText> keptTexts;
  std::size_t start = 0;
  for (const QueuedText& text : queuedTexts) {
    if (text.sink != &sink) {
      keptBytes.append(queuedBytes, start, text.end - start);
      keptTexts.push_back(QueuedText{text.sink, text.step, keptBytes.size()});
    }
    start = text.end;
  }
  queuedBytes = std::move(keptBytes);
  queuedTexts = std::move(keptTexts);
}

void makeAll() {
  for (;;) {
    // The writer whose first waiting write is the earliest makes its writes up to the first
    // waiting write of any other, so that files written by turns are written by the same turns.
    PendingWriter* first = nullptr;
    std::uint64_t firstOrder = AllSteps;
    std::uint64_t nextOrder = AllSteps;
    for (PendingWriter* writer : writers) {
      const std::optional<std::uint64_t> order = writer->firstPending();
      if (!order) {
        continue;
      }
      if (*order < firstOrder) {
        nextOrder = firstOrder;
        firstOrder = *order;
        first = writer;
      } else if (*order < nextOrder) {
        nextOrder = *order;
      }
    }
    if (first == nullptr) {
      break;
    }
    // Console text from before these writes goes first: a console that fails then ends the run
    // before any of them is made, as it did when every write went out at once.
    if (const std::optional<WriteFailure> failure = showConsoleBefore(firstOrder)) {
      endAt(*failure);
    }
    if (const std::optional<WriteFailure> failure = first->makePending(nextOrder)) {
      dropWriters();
      if (const std::optional<WriteFailure> shown = showConsoleBefore(failure->step.order)) {
        endAt(*shown);
      }
      endAt(*failure);
    }
  }
  if (const std::optional<WriteFailure> failure = showConsoleBefore(AllSteps)) {
    endAt(*failure);
  }
}

}  // namespace tandem::dos::write_behind
