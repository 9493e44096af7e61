/*
 * Runs a program in a tmux pane and looks at it from outside, starting the tmux client as a child
 * process for each key press or query. The constructor starts a server on a socket of its own with
 * a shell line that runs the command and then writes its exit status to a file. Later calls reach
 * that server by the socket name, and the destructor ends it. The waiting methods poll the screen,
 * the cursor, the status file or the terminal's modes until a deadline.
 */
#include "tmux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tandem::testing {

namespace {

// Runs argv and gives what it wrote on standard output.
std::string runCapture(const std::vector<std::string>& argv, int* exitStatus = nullptr) {
  int out[2];
  if (::pipe(out) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    // execvp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // End of file comes only when no write end is open, which is why the parent has closed its own
  // copy first.
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // The child is waited for only after its output is drained: one that filled the pipe would block
  // and never end.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and is given as -1.
  if (exitStatus != nullptr) {
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return text;
}

// Makes text one word for the shell. A quote cannot stand inside single quotes, so it closes them,
// adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::atomic<int> sessionCounter{0};

}  // namespace

// When tmux is not found, execvp fails and the child ends with 127, so the status is not 0.
bool TmuxSession::available() {
  int status = -1;
  runCapture({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& workingDirectory,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         TerminalSize size)
    : size_(size) {
  // The process id separates test processes running at once, the counter the sessions within one:
  // process 500 gets tandem-test-500-0, then tandem-test-500-1.
  socket_ = "tandem-test-" + std::to_string(::getpid()) + "-" + std::to_string(sessionCounter++);
  configFile_ = "/tmp/" + socket_ + ".conf";
  statusFile_ = "/tmp/" + socket_ + ".status";
  // A status file left under the same name would read as the program's end at once.
  std::remove(statusFile_.c_str());
  {
    std::ofstream config(configFile_);
    // The status line would take a row from the pane.
    config << "set -g status off\n"
           << "set -g default-terminal screen\n";
  }
  // The shell keeps the pane, and the screen as the program left it, after the program ends, and
  // notes its exit status in a file. The interrupt key reaches the shell too, as it shares the
  // program's process group; a trap (which the program does not inherit) keeps the shell going
  // whatever shell tmux starts, so a program's own end after Ctrl-C is seen.
  std::string line = "trap : INT; ";
  for (const auto& [name, value] : environment) {
    line += "export " + shellQuote(name + "=" + value) + "; ";
  }
  // The command goes in unquoted so that the shell parses it, and $? is read straight after it,
  // before another command can change it.
  line += command + "; echo $? > " + statusFile_ + "; exec sleep 100000";
  int status = -1;
  runCapture(
      {"tmux", "-L", socket_, "-f", configFile_, "new-session", "-d", "-x",
       std::to_string(size.columns), "-y", std::to_string(size.rows), "-c", workingDirectory, line},
      &status);
  if (status != 0) {
    throw std::runtime_error("tmux new-session failed");
  }
}

TmuxSession::~TmuxSession() {
  runCapture({"tmux", "-L", socket_, "kill-server"});
  std::remove(configFile_.c_str());
  std::remove(statusFile_.c_str());
}

// The client's exit status is dropped, so a failed call shows only in the text it gives.
std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runCapture(argv);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

void TmuxSession::sendText(const std::string& text) {
  // With -l tmux takes the text literally: "Enter" is typed as five letters, not pressed as a key.
  tmux({"send-keys", "-t", "0", "-l", text});
}

std::vector<std::string> TmuxSession::screen() {
  std::istringstream text(tmux({"capture-pane", "-p", "-t", "0"}));
  std::vector<std::string> rows;
  for (std::string row; std::getline(text, row);) {
    while (!row.empty() && row.back() == ' ') {
      row.pop_back();
    }
    rows.push_back(row);
  }
  // Callers can index every row of the terminal, even if tmux printed fewer.
  rows.resize(static_cast<std::size_t>(size_.rows));
  return rows;
}

std::pair<int, int> TmuxSession::cursor() {
  const std::string text = tmux({"display-message", "-p", "-t", "0", "#{cursor_x},#{cursor_y}"});
  // These stay -1 when tmux gives no position, which matches no cell of the screen.
  int column = -1;
  int row = -1;
  std::sscanf(text.c_str(), "%d,%d", &column, &row);
  return {column, row};
}

std::optional<int> TmuxSession::exitStatus() {
  std::ifstream file(statusFile_);
  int status = -1;
  // The shell creates the file before echo fills it; an empty file fails to parse and counts as
  // not ended yet.
  if (file >> status) {
    return status;
  }
  return std::nullopt;
}

bool TmuxSession::waitForScreen(
    const std::function<bool(const std::vector<std::string>&)>& condition,
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the deadline, so even a zero timeout gets one look.
    if (condition(screen())) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return waitForScreen(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          // Text that wraps onto a second row is not found, as each row is searched alone.
          if (row.find(text) != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

bool TmuxSession::waitForCursor(int column, int row, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (cursor() == std::pair(column, row)) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto status = exitStatus()) {
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TmuxSession::paneTty() {
  std::string tty = tmux({"display-message", "-p", "-t", "0", "#{pane_tty}"});
  // The newline tmux prints would otherwise become part of the device path.
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r')) {
    tty.pop_back();
  }
  return tty;
}

bool TmuxSession::waitForRawInput(std::chrono::milliseconds timeout) {
  // The modes belong to the device, so this descriptor sees what the program sets through its own.
  // O_NOCTTY keeps the pane from becoming the test's controlling terminal.
  const int fd = ::open(paneTty().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool raw = false;
  for (;;) {
    termios modes{};
    if (::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) == 0) {
      raw = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Leaves the loop rather than the method, so the descriptor is closed on timeout too.
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(fd);
  return raw;
}

}  // namespace tandem::testing
