#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tandem::testing {

// A temporary host folder of its own, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct HostRun {
  int exitCode = -1;      // the exit status; 128 + signal when a signal ended it
  bool timedOut = false;  // killed, with every process it started, at the deadline
  std::string output;     // standard output and standard error
};

// Runs argv[0] (searched on PATH) with argv, in workingDirectory, with environment added to this
// process's own, and no standard input. A run that outlives seconds is killed, so that an
// emulator waiting for input can never hang the suite.
HostRun runWithDeadline(const std::vector<std::string>& argv, const std::string& workingDirectory,
                        const std::vector<std::pair<std::string, std::string>>& environment,
                        int seconds);

// The environment that lets SDL programs run without a display or a sound card.
std::vector<std::pair<std::string, std::string>> headlessEnvironment(const std::string& home);

// The DOSBox program on PATH, or an empty string when it is not installed.
std::string findDosBox();

// Whether REQUIRE_DOSBOX=1 is in the environment (as in CI): then a missing DOSBox fails the
// tests that need it instead of skipping them.
bool dosBoxRequired();

// One DOSBox session: hostFolder mounted as C:, the commands run from C:\ in order, then exit.
// The commands are DOS command lines; a run's output is whatever they redirect into files on C:.
HostRun runDosBox(const std::string& hostFolder, const std::vector<std::string>& commands);

// One entry of a DOS DIR listing: the name as DOS shows it (NAME.EXT), and its size.
struct DirEntry {
  std::string name;
  bool directory = false;
  std::uint64_t size = 0;
  bool operator==(const DirEntry&) const = default;
};

// The entries of the text that DIR wrote, "." and ".." left out, in the order DIR showed them.
std::vector<DirEntry> parseDirListing(const std::string& text);

// The lines of a DOS text file: each ends with CR LF, which is taken off. A stray CR or LF, or a
// last line without its CR LF, is kept in the line where it stands, so that it shows in a compare.
std::vector<std::string> dosLines(const std::string& text);

}  // namespace tandem::testing

// Skips the test with a clear reason when DOSBox is missing, or fails it where it must run.
#define TANDEM_NEED_DOSBOX()                                                               \
  do {                                                                                     \
    if (::tandem::testing::findDosBox().empty()) {                                         \
      if (::tandem::testing::dosBoxRequired()) {                                           \
        FAIL() << "DOSBox is not installed, and REQUIRE_DOSBOX=1 says this test must run"; \
      }                                                                                    \
      GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox); the real-DOS "    \
                      "checks do not run";                                                 \
    }                                                                                      \
  } while (false)
