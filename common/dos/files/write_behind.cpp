#include "common/dos/files/write_behind.h"

#include <string>
#include <utility>
#include <vector>

#include "common/dos/screen/console.h"

namespace tandem::dos::write_behind {

namespace {

// Console text queued while writes wait, held to a size: past it, everything waiting is made.
constexpr std::size_t ConsoleQueueLimit = 4096;

struct QueuedText {
  ConsoleSink* sink;
  WriteStep step;
  std::size_t end;  // where its bytes end in queuedBytes
};

PendingWriter* waitingWriter = nullptr;  // the one file whose writes may wait
std::string queuedBytes;
std::vector<QueuedText> queuedTexts;

void dropConsole() {
  queuedBytes.clear();
  queuedTexts.clear();
}

void dropWriter() {
  if (waitingWriter != nullptr) {
    waitingWriter->dropPending();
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
  dropWriter();
  dropConsole();
  runtimeError(failure.status.code(), failure.step.site);
}

}  // namespace

void enlist(PendingWriter& writer) {
  if (waitingWriter != &writer) {
    makeAll();
    waitingWriter = &writer;
  }
}

void leave(PendingWriter& writer) {
  if (waitingWriter == &writer) {
    waitingWriter = nullptr;
  }
}

bool anyPending() {
  return waitingWriter != nullptr && waitingWriter->firstPending();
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
  if (const std::optional<std::uint64_t> first =
          waitingWriter != nullptr ? waitingWriter->firstPending() : std::nullopt) {
    // Console text from before these writes goes first: a console that fails then ends the run
    // before any of them is made, as it did when every write went out at once.
    if (const std::optional<WriteFailure> failure = showConsoleBefore(*first)) {
      endAt(*failure);
    }
    if (const std::optional<WriteFailure> failure = waitingWriter->makePending()) {
      dropWriter();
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
