/*
 * Runs DOS commands in a headless DOSBox and turns the text they leave behind into values that
 * tests can compare. A session writes its settings and commands into a configuration file in a
 * scratch home folder, then starts the emulator as a child process under a deadline. The child
 * gets a process group of its own, so that stopping it also stops what it started there. The
 * parsing functions are separate from this and work on text the caller has read back.
 */
#include "dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tandem::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string, and it
  // holds the real path only after the call.
  std::string pattern = (fs::temp_directory_path() / "tandem-host-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

HostRun runWithDeadline(const std::vector<std::string>& argv, const std::string& workingDirectory,
                        const std::vector<std::pair<std::string, std::string>>& environment,
                        int seconds) {
  // The output goes to a file rather than a pipe: nothing has to drain it while the run lasts.
  TempFolder scratch;
  const std::string outputPath = scratch.path() + "/output";
  // The close-on-exec flag stays with this descriptor only. The copies that dup2 makes for
  // standard output and error do not inherit it, so they survive the exec.
  const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    throw std::runtime_error("cannot create " + outputPath);
  }
  // The pointers refer to the caller's strings, which outlive the exec. The null pointer at the
  // end is how execvp finds the end of the list.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // Parent and child both set the process group, so it exists before the parent can signal it,
  // whichever of them runs first.
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // A process group of its own, so that the deadline ends the emulator and all it started.
    ::setpgid(0, 0);
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    // A folder that cannot be entered ends the child with 127, the same code as a program that
    // cannot be started.
    if (::chdir(workingDirectory.c_str()) != 0) {
      ::_exit(127);
    }
    for (const auto& [name, value] : environment) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out);
  ::setpgid(pid, pid);
  HostRun run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // Returns 0 while the child still runs. It is asked before the clock is looked at, so a child
    // that has already ended is not counted as timed out.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      ::kill(-pid, SIGKILL);
      // Waits for the killed child, so that no zombie stays behind and status holds the signal.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Whatever the run left behind in its group (a DOSBox started by a script) goes too.
  ::kill(-pid, SIGKILL);
  // A run killed at the deadline gives 128 + 9 = 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(outputPath, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

std::vector<std::pair<std::string, std::string>> headlessEnvironment(const std::string& home) {
  // HOME points into a scratch folder, so that DOSBox neither reads nor writes the user's own
  // settings.
  return {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", home}};
}

std::string findDosBox() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry in PATH, as between two colons, means the current folder.
    std::string candidate = (folder.empty() ? "." : folder) + "/dosbox";
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

bool dosBoxRequired() {
  const char* value = std::getenv("REQUIRE_DOSBOX");
  return value != nullptr && std::string(value) == "1";
}

HostRun runDosBox(const std::string& hostFolder, const std::vector<std::string>& commands) {
  TempFolder home;
  const std::string config = home.path() + "/dosbox.conf";
  {
    // The inner scope closes the file, so that its whole text is on disk before DOSBox reads it.
    std::ofstream out(config);
    out << "[sdl]\nfullscreen=false\n"
           "[dosbox]\nmemsize=16\n"
           "[cpu]\ncore=normal\ncycles=max\n"
           "[mixer]\nnosound=true\n"
           "[speaker]\npcspeaker=false\n"
           "[autoexec]\n"
        << "mount c \"" << hostFolder << "\"\n"
        << "c:\n";
    for (const std::string& command : commands) {
      out << command << "\n";
    }
    out << "exit\n";
    if (!out) {
      throw std::runtime_error("cannot write " + config);
    }
  }
  // Without a DOSBox on PATH the program name is empty, the exec fails and the run ends with exit
  // code 127.
  return runWithDeadline({findDosBox(), "-conf", config, "-exit"}, home.path(),
                         headlessEnvironment(home.path()), 60);
}

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<DirEntry> parseDirListing(const std::string& text) {
  // DIR shows each entry as an eight-character name, a space, a three-character extension, then
  // the size (with thousands separators) or <DIR>, the date and the time.
  std::vector<DirEntry> entries;
  for (std::string line : dosLines(text)) {
    // Header and summary lines start with a space, and an entry has one in column 8, between name
    // and extension. The length check comes first, so that the indexing and the cuts below stay
    // inside the line.
    if (line.size() < 13 || line[0] == ' ' || line[8] != ' ' ||
        line.rfind("Directory of", 0) == 0) {
      continue;
    }
    const std::string base = trimmed(line.substr(0, 8));
    const std::string extension = trimmed(line.substr(9, 3));
    std::istringstream rest(line.substr(12));
    std::string size;
    rest >> size;
    DirEntry entry;
    entry.name = base;
    // A blank extension adds no dot, so USERS stays USERS while PCBOARD and SYS become
    // PCBOARD.SYS.
    if (!extension.empty()) {
      entry.name += "." + extension;
    }
    if (entry.name == "." || entry.name == "..") {
      continue;
    }
    if (size == "<DIR>") {
      entry.directory = true;
    } else {
      // The separators must go first, because stoull stops at a comma and would read 1,024 as 1.
      // Text without a leading digit makes it throw.
      std::string digits;
      for (const char c : size) {
        if (c != ',') {
          digits += c;
        }
      }
      entry.size = std::stoull(digits);
    }
    entries.push_back(entry);
  }
  return entries;
}

// For "A\r\n\r\nB" the pairs are found at 1 and 3, which gives "A", "" and "B". A text that ends
// with CR LF gets no extra empty line, and an empty text gives no lines.
std::vector<std::string> dosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace tandem::testing
