#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#ifndef TANDEM_BIN_DIR
#error "TANDEM_BIN_DIR names the folder of the built programs"
#endif

namespace tandem::testing {

std::string programPath(const std::string& name) {
  return std::string(TANDEM_BIN_DIR) + "/" + name;
}

ProgramResult runProgramBinary(const std::string& path, const ProgramOptions& options) {
  // A program may end before it has read all its input; writing the rest must then fail with
  // EPIPE here rather than end the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // The child's environment is put together before the fork: between fork and exec only
  // async-signal-safe calls may run, since a test may run programs from several threads at once
  // and another thread may hold the allocator's lock at the fork.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                      [&](const auto& setting) { return setting.first == name; });
    const bool removed =
        std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end();
    if (!replaced && !removed) {
      environment.emplace_back(variable);
    }
  }
  for (const auto& [name, value] : options.environment) {
    environment.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Standard error kept apart goes to a file of its own, read once the program has ended.
  int errorsFd = -1;
  std::string errorsPath = "/tmp/tandem-stderr-XXXXXX";
  if (options.separateErrors) {
    errorsFd = ::mkstemp(errorsPath.data());
    if (errorsFd < 0) {
      throw std::runtime_error("mkstemp failed");
    }
    ::unlink(errorsPath.c_str());
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    switch (options.standardOutput) {
      case StandardOutput::Captured:
        ::dup2(out[1], STDOUT_FILENO);
        break;
      case StandardOutput::FullDevice: {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0) {
          ::_exit(127);
        }
        ::dup2(full, STDOUT_FILENO);
        break;
      }
      case StandardOutput::ClosedPipe: {
        int closed[2];
        if (::pipe(closed) != 0) {
          ::_exit(127);
        }
        ::close(closed[0]);
        ::dup2(closed[1], STDOUT_FILENO);
        break;
      }
    }
    ::dup2(errorsFd >= 0 ? errorsFd : out[1], STDERR_FILENO);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
      ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // A program that ends without reading all its input makes the write below fail with EPIPE,
  // which must not end the test process itself.
  ::signal(SIGPIPE, SIG_IGN);
  // Feed the input and drain the output together, so that neither side can block the other.
  std::string pending = options.input;
  int inFd = in[1];
  if (pending.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  ProgramResult result;
  for (;;) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    const int count = inFd >= 0 ? 2 : 1;
    if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(inFd, pending.data(), pending.size());
      if (n > 0) {
        pending.erase(0, static_cast<std::size_t>(n));
      }
      if (n < 0 || pending.empty()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[4096];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (inFd >= 0) {
    ::close(inFd);
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (errorsFd >= 0) {
    ::lseek(errorsFd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(errorsFd, buffer, sizeof buffer)) > 0;) {
      result.errors.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errorsFd);
  }
  return result;
}

ProgramResult runOnDrive(const TempDrive& drive, const std::string& program,
                         ProgramOptions options) {
  options.workingDirectory = drive.currentDirectory();
  options.environment.emplace_back("TANDEM_DRIVE", drive.root());
  return runProgramBinary(programPath(program), options);
}

}  // namespace tandem::testing
