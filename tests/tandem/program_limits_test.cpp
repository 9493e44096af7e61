// The real tandem program where the host has a say: a pipe that brings a file in small pieces
// over a while, and a sysop account that may read the board but not write it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::ProgramResult;
using testing::TempDrive;

// tandem show with arguments and /dev/stdin, its standard input a pipe through which bytes come
// piece bytes at a time with a pause between, as from a program that is slow to write them.
ProgramResult showThroughSlowPipe(const TempDrive& drive, const Bytes& bytes,
                                  std::vector<std::string> arguments, std::size_t piece,
                                  std::chrono::milliseconds pause) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string program = testing::programPath("tandem");
  const std::string outputPath = drive.path("shown.out");
  arguments.insert(arguments.begin(), {program, "show"});
  arguments.emplace_back("/dev/stdin");
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
      ::_exit(127);
    }
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    if (::write(in[1], bytes.data() + at, size) != static_cast<ssize_t>(size)) {
      break;  // the program has gone; what it said tells why
    }
    std::this_thread::sleep_for(pause);
  }
  ::close(in[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProgramResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = drive.readText("shown.out");
  return result;
}

ProgramResult tandem(const TempDrive& drive, std::vector<std::string> arguments) {
  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", "2"}};
  options.arguments = std::move(arguments);
  return testing::runProgramBinary(testing::programPath("tandem"), options);
}

// A pipe gives each read only what has come so far: a USERS file of more than 64 KB that comes
// 1000 bytes at a time shows whole, the same as the file itself, table and JSON alike.
TEST(ShowPipeTest, FileComingSlowlyInSmallPiecesIsReadToItsEnd) {
  TempDrive drive;
  std::vector<std::string> names;
  for (int n = 1; n <= 200; ++n) {
    names.push_back("CALLER " + std::to_string(n));
  }
  const Bytes users = testing::usersFile(names);
  ASSERT_GT(users.size(), std::size_t{64} * 1024);
  drive.write("USERS", users);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--as", "USERS"}, {"--json", "--as", "USERS"}}) {
    SCOPED_TRACE(arguments.front());
    const ProgramResult piped =
        showThroughSlowPipe(drive, users, arguments, 1000, std::chrono::milliseconds(1));
    std::vector<std::string> named = {"show"};
    named.insert(named.end(), arguments.begin(), arguments.end());
    named.emplace_back("USERS");
    const ProgramResult file = tandem(drive, named);
    ASSERT_EQ(file.exitCode, 0) << file.output;
    EXPECT_EQ(piped.exitCode, 0) << piped.output.substr(0, 400);
    EXPECT_TRUE(std::regex_replace(piped.output, std::regex("/dev/stdin"), "USERS") == file.output)
        << "piped " << piped.output.size() << " bytes of output, the file " << file.output.size();
    EXPECT_NE(piped.output.find("CALLER 200"), std::string::npos);
  }
}

// A sysop who may read USERS but not write it cannot lock the board. The rebuild then writes
// nothing, and says why; the check reads the board all the same and names the file.
TEST(OtherUserTest, UserWhoCannotWriteUsersDoesNotRebuildWithoutTheLock) {
  if (const auto reason = testing::whyNoOtherUser()) {
    GTEST_SKIP() << *reason;
  }
  TempDrive drive;
  testing::writeConsistentBoard(drive);
  // An index that a rebuild would change, in files and a folder that anyone may write: only
  // USERS, root's and not writable by others, stands in the way.
  drive.write("PRODOOR/PCBNDX.S", Bytes{});
  ASSERT_EQ(::chmod(drive.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(drive.path("PRODOOR").c_str(), 0777), 0);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    ASSERT_EQ(::chmod(drive.path(std::string("PRODOOR/PCBNDX.") + letter).c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(drive.path("PRODOOR/USERS").c_str(), 0644), 0);
  const std::vector<std::string> files = drive.list("PRODOOR");
  const Bytes users = drive.read("PRODOOR/USERS");

  testing::ProgramOptions options;
  options.workingDirectory = drive.root();
  options.environment = {{"TANDEM_DRIVE", drive.root()}, {"TANDEM_LOCK_TIMEOUT", "2"}};
  options.arguments = {"reindex"};
  const ProgramResult reindex = testing::runAsOtherUser(testing::programPath("tandem"), options);
  EXPECT_EQ(reindex.exitCode, 2) << reindex.output;
  EXPECT_NE(reindex.output.find("\\PRODOOR\\USERS: cannot be opened for writing"),
            std::string::npos)
      << reindex.output;
  EXPECT_EQ(reindex.output.find("Rebuilt"), std::string::npos) << reindex.output;
  EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), Bytes{});
  EXPECT_EQ(drive.list("PRODOOR"), files);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);

  options.arguments = {"check"};
  const ProgramResult check = testing::runAsOtherUser(testing::programPath("tandem"), options);
  EXPECT_EQ(check.exitCode, 1) << check.output;
  EXPECT_NE(check.output.find("\\PRODOOR\\USERS: cannot be opened for writing (access denied)"),
            std::string::npos)
      << check.output;
  EXPECT_EQ(drive.list("PRODOOR"), files);
}

}  // namespace
}  // namespace tandem::tool
