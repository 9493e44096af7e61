// Ctrl-C, SIGTERM and SIGHUP sent to the real programs while they start and while they work: each
// ends the run as Ctrl-Break does, with exit code 255 and the writes made up to there, and never
// kills the process half-way through a step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "handoff/pcboard_bytes.h"
#include "support/board_state.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem {
namespace {

using testing::Bytes;
using testing::TempDrive;

constexpr int UsersCount = 2000;

// The signals a process catches, from the kernel's own account of it.
std::uint64_t caughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return std::stoull(line.substr(7), nullptr, 16);
    }
  }
  return 0;
}

std::uint64_t bit(int signal) {
  return std::uint64_t{1} << (signal - 1);
}

struct Started {
  pid_t pid = -1;
  int output = -1;  // the reading end of standard output and standard error
};

// Starts program in the drive's RA directory with standard output into a pipe. With ignoreHangUp
// the program starts with SIGHUP ignored, as under nohup; with pending, that signal has already
// come, held off, when the program's first instruction runs.
Started start(const TempDrive& drive, const std::string& program, bool ignoreHangUp = false,
              int pending = 0) {
  const std::string path = testing::programPath(program);
  const std::string directory = drive.currentDirectory();
  const std::string setting = "TANDEM_DRIVE=" + drive.root();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  char* envp[] = {const_cast<char*>(setting.c_str()), nullptr};
  int out[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGHUP, ignoreHangUp ? SIG_IGN : SIG_DFL);
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    if (pending != 0) {
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, pending);
      ::sigprocmask(SIG_BLOCK, &held, nullptr);
      ::raise(pending);
    }
    ::execve(path.c_str(), argv, envp);
    ::_exit(127);
  }
  ::close(out[1]);
  return Started{pid, out[0]};
}

// Waits for the end of a started program, reading what it wrote; its wait status.
int finish(const Started& run, std::string* output = nullptr) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(run.output, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    if (output != nullptr) {
      output->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(run.output);
  int status = 0;
  ::waitpid(run.pid, &status, 0);
  return status;
}

// Waits until the program catches every break signal, or has ended.
void awaitHandler(const Started& run, std::uint64_t wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((caughtSignals(run.pid) & wanted) != wanted &&
         std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == run.pid) {
      return;  // ended before its handler could be seen: nothing left to interrupt
    }
  }
}

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    std::vector<std::pair<std::int16_t, std::string>> entries;
    for (int n = 1; n <= UsersCount; ++n) {
      names.push_back("SUSER " + std::to_string(n));
      entries.emplace_back(static_cast<std::int16_t>(n), names.back());
    }
    users = testing::usersFile(names);
    drive.write("PRODOOR/USERS", users);
    drive.write("PRODOOR/PCBNDX.S", testing::indexFile(entries));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }

  void setCaller(const std::string& name) {
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = name;
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
  }

  TempDrive drive;
  std::vector<std::string> names;
  Bytes users;
};

// The number of leading USERS records whose day's download total is zero; every record after them
// must still hold its old total, so the reset records are the ones the run got to, in order.
std::size_t resetPrefix(const Bytes& now, const Bytes& before) {
  EXPECT_EQ(now.size(), before.size());
  const std::size_t records = std::min(now.size(), before.size()) / 400;
  auto zero = [&](std::size_t r) {
    return std::all_of(now.begin() + static_cast<std::ptrdiff_t>(r * 400 + 115),
                       now.begin() + static_cast<std::ptrdiff_t>(r * 400 + 123),
                       [](std::uint8_t b) { return b == 0; });
  };
  std::size_t prefix = 0;
  while (prefix < records && zero(prefix)) {
    ++prefix;
  }
  const auto from = static_cast<std::ptrdiff_t>(prefix * 400);
  EXPECT_TRUE(std::equal(now.begin() + from, now.end(), before.begin() + from))
      << "a record after " << prefix << " changed, though record " << prefix + 1
      << " was not reset";
  return prefix;
}

// Many runs, each sent one of the signals at once or at some point of its first two
// milliseconds once its handler is there: none dies by the signal, each ends with 0 or 255, and
// what it leaves is what a run that stopped at a step leaves.
TEST_F(SignalsTest, EarlyAndMidRunSignalsEndRunsAsCtrlBreakDoes) {
  const std::uint64_t handled = bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP);
  std::mt19937 random(19);
  std::uniform_int_distribution<int> delay(0, 2000);
  int broken = 0;
  for (const char* program : {"midnite", "handoff"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(std::string(program) + " signal " + std::to_string(signal) + " round " +
                     std::to_string(round));
        drive.write("PRODOOR/USERS", users);
        if (drive.exists("PRODOOR/PCBNDX.N")) {
          drive.remove("PRODOOR/PCBNDX.N");
        }
        setCaller("Newcomer " + std::to_string(round));
        const Started run = start(drive, program);
        awaitHandler(run, handled);
        const int wait = round % 5 == 0 ? 0 : delay(random);
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        ::kill(run.pid, signal);
        std::string output;
        const int status = finish(run, &output);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == 255) << code << "\n" << output;
        EXPECT_EQ(output.find("Runtime error"), std::string::npos) << output;
        broken += code == 255 ? 1 : 0;
        const Bytes now = drive.read("PRODOOR/USERS");
        if (std::string(program) == "midnite") {
          const std::size_t prefix = resetPrefix(now, users);
          if (code == 0) {
            EXPECT_EQ(prefix, std::size_t{UsersCount});
          }
        } else {
          EXPECT_EQ(testing::boardProblems(drive), std::vector<std::string>{});
          EXPECT_TRUE(now.size() == users.size() || now.size() == users.size() + 400);
          EXPECT_TRUE(std::equal(users.begin(), users.end(), now.begin()));
        }
      }
    }
  }
  // Most runs are still at work when the signal comes; were none, this would test nothing.
  EXPECT_GT(broken, 0);
}

// A signal that has come before the program's first instruction (held off until then) ends the
// run before its first step: the handler is in place before anything the run does, so nothing is
// shown and no file is touched.
TEST_F(SignalsTest, SignalBeforeTheFirstInstructionEndsTheRunBeforeItsFirstStep) {
  drive.write("PRODOOR/USERS", users);
  setCaller("Newcomer");
  const auto before = drive.list("PRODOOR");
  for (const char* program : {"handoff", "midnite"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(program) + " signal " + std::to_string(signal));
      std::string output;
      const int status = finish(start(drive, program, false, signal), &output);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 255);
      EXPECT_EQ(output, "");
      EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
      EXPECT_EQ(drive.list("PRODOOR"), before);
      EXPECT_FALSE(drive.exists("RA/RA.LOG"));
    }
  }
}

// A SIGHUP ignored when the program starts (nohup) stays ignored: the run goes on to its end.
TEST_F(SignalsTest, HangUpIgnoredAtTheStartStaysIgnored) {
  const Started run = start(drive, "midnite", true);
  awaitHandler(run, bit(SIGINT) | bit(SIGTERM));
  ::kill(run.pid, SIGHUP);
  const int status = finish(run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(resetPrefix(drive.read("PRODOOR/USERS"), users), std::size_t{UsersCount});
}

}  // namespace
}  // namespace tandem
