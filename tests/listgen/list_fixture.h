#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/dos/screen/screen.h"
#include "listgen/areagen.h"
#include "listgen/newsgen.h"
#include "support/test_machine.h"

namespace tandem::listgen {

// Screen rows, top to bottom; a + b is the rows of a followed by those of b.
using Rows = std::vector<std::string>;

inline Rows operator+(Rows rows, const Rows& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// What a run of a list builder left: its exit code, the screen a person would see, and the
// console (where only a run-time error report ever goes).
struct ListRun {
  int exitCode = -1;
  std::vector<std::string> rows;  // the screen's rows up to the cursor's, trailing blanks removed
  std::string report;
  // What the new list held when the run removed it instead of putting it in place: what a run
  // that wrote the list in place would have left of it.
  std::optional<std::string> discarded;
  bool newListLeft = false;  // the new list is still on the drive after the run
  // What the run had to tell on standard error once its screen was finished, a line each.
  std::vector<std::string> notices;
};

// Where builder writes its new list, in the current directory.
template <typename Builder>
constexpr std::string_view newListName() {
  if constexpr (std::is_same_v<Builder, AreaGen>) {
    return NewDirLstName;
  } else {
    return NewBltLstName;
  }
}

// Runs builder (AreaGen or NewsGen) in-process on drive, after spoil has set up faults.
template <typename Builder>
ListRun runBuilder(const testing::TempDrive& drive,
                   const std::function<void(testing::FaultyFileSystem&)>& spoil = {},
                   std::vector<testing::FaultyFileSystem::Call>* calls = nullptr) {
  testing::TestMachine machine(drive);
  const std::string newList = "RA/" + std::string(newListName<Builder>());
  ListRun run;
  machine.files.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
    if (call.op == testing::FaultyFileSystem::Op::Remove && call.path == newListName<Builder>() &&
        drive.exists(newList)) {
      run.discarded = drive.readText(newList);
    }
  });
  if (spoil) {
    spoil(machine.files);
  }
  dos::VirtualScreen screen;
  // Gone before the run is looked at, as the program's own is when its run ends.
  auto builder = std::make_unique<Builder>(machine.files, screen);
  run.exitCode = machine.run([&] { builder->run(); });
  run.notices = builder->notices;
  builder.reset();
  run.newListLeft = drive.exists(newList);
  // Everything above the cursor's row, the cursor's own row when it is not empty.
  for (int row = 1; row <= screen.row(); ++row) {
    run.rows.push_back(screen.text(row));
  }
  if (!run.rows.empty() && run.rows.back().empty() && screen.column() == 1) {
    run.rows.pop_back();
  }
  run.report = machine.text();
  if (calls != nullptr) {
    *calls = machine.files.calls();
  }
  return run;
}

// A size limit on the files this process writes, standing for a disk that fills at that size,
// for as long as it lives.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  SizeLimit(const SizeLimit&) = delete;
  SizeLimit& operator=(const SizeLimit&) = delete;
  ~SizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int);
};

// The number of the n-th call (from 1) of op on path in calls.
inline std::size_t callNumber(const std::vector<testing::FaultyFileSystem::Call>& calls,
                              testing::FaultyFileSystem::Op op, std::string_view path, int n) {
  int seen = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == op && calls[i].path == path && ++seen == n) {
      return i;
    }
  }
  ADD_FAILURE() << "no such call";
  return calls.size();
}

// The run-time error report for code, with any address.
inline bool isReport(const std::string& text, int code) {
  return std::regex_match(text, std::regex("Runtime error " + std::to_string(code) +
                                           " at [0-9A-F]{4}:[0-9A-F]{4}\r\n"));
}

}  // namespace tandem::listgen
