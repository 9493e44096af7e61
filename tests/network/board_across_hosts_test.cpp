// One board on two hosts that share its drive over GlusterFS: tests/network/gluster-board mounts
// one volume twice, each mount standing for one host, and names the mounts in GLUSTER_MOUNT_A and
// GLUSTER_MOUNT_B. Door calls of many nodes, half on each host, the daily reset and the toolbox
// take turns through the board lock, and each run sees all that the run before it wrote through
// the other host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "common/dos/files/host_file_system.h"
#include "handoff/node_rounds.h"
#include "handoff/pcboard_bytes.h"
#include "support/board_state.h"
#include "support/ra_records.h"
#include "support/run_binary.h"
#include "support/temp_drive.h"

namespace tandem::network {
namespace {

using testing::Bytes;
using testing::ProgramOptions;
using testing::ProgramResult;
using testing::TempDrive;

// The two hosts' views of the volume, from the wrapper that mounted it.
struct Hosts {
  std::string a;
  std::string b;
};

std::optional<Hosts> mountedHosts() {
  const char* a = std::getenv("GLUSTER_MOUNT_A");
  const char* b = std::getenv("GLUSTER_MOUNT_B");
  if (a == nullptr || b == nullptr || *a == '\0' || *b == '\0') {
    return std::nullopt;
  }
  return Hosts{a, b};
}

constexpr const char* NotMounted =
    "runs under tests/network/gluster-board, which mounts the GlusterFS volume";

// A drive on the volume, made through host A, with the folder that stands for its root as each
// host sees it.
class SharedDrive {
 public:
  explicit SharedDrive(const Hosts& hosts)
      : drive_(hosts.a), onB_(hosts.b + drive_.root().substr(hosts.a.size())) {}
  [[nodiscard]] const TempDrive& drive() const { return drive_; }
  [[nodiscard]] const std::string& root(char host) const {
    return host == 'A' ? drive_.root() : onB_;
  }

 private:
  TempDrive drive_;
  std::string onB_;
};

// The test reads through host A what runs on host B wrote. A FUSE client keeps a file's pages
// across opens, so before it reads, the test drops whatever this host kept of the drive's files,
// as a run does with each file it opens.
void forgetCachedPages(const TempDrive& drive) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
    if (entry.is_regular_file()) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0) << entry.path();
      EXPECT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0) << entry.path();
      ::close(fd);
    }
  }
}

// A node's RemoteAccess folder, with the caller of its next door call, written through the
// node's own host as its RemoteAccess would write it.
void layOutNode(const SharedDrive& shared, char host, const std::string& node,
                const std::string& caller) {
  const std::filesystem::path folder = shared.root(host) + "/" + node;
  std::filesystem::create_directories(folder);
  ExitInfo exitInfo = testing::sampleCaller();
  exitInfo.UserName = caller;
  for (const auto& [name, bytes] :
       {std::pair{"EXITINFO.BBS", testing::exitInfoBytes(exitInfo)},
        std::pair{"CONFIG.RA", testing::configRaBytes(testing::sampleConfig())}}) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << folder / name;
  }
}

// A program run on one host, from a node's folder, as that node's batch file would run it.
ProgramResult runOnHost(const SharedDrive& shared, char host, const std::string& program,
                        const std::string& node,
                        std::vector<std::pair<std::string, std::string>> settings = {},
                        std::vector<std::string> arguments = {}) {
  ProgramOptions options;
  options.workingDirectory = shared.root(host) + "/" + node;
  options.environment = std::move(settings);
  options.environment.emplace_back("TANDEM_DRIVE", shared.root(host));
  if (std::none_of(options.environment.begin(), options.environment.end(),
                   [](const auto& setting) { return setting.first == "TANDEM_LOCK_TIMEOUT"; })) {
    options.environment.emplace_back("TANDEM_LOCK_TIMEOUT", "120");
  }
  options.arguments = std::move(arguments);
  return testing::runProgramBinary(testing::programPath(program), options);
}

// Sixteen nodes call at once, the even ones on host A and the odd ones on host B, new callers and
// returning ones mixed, three rounds; the daily reset over a thousand users (on B), the toolbox's
// reindex (on A) and its check (on B) each start among one round. No run may lose or mix up a
// record, and each run must find what the others wrote.
TEST(BoardAcrossHostsTest, DoorCallsOnTwoHostsTakeTurnsOnOneBoard) {
  const std::optional<Hosts> hosts = mountedHosts();
  if (!hosts) {
    GTEST_SKIP() << NotMounted;
  }
  const SharedDrive shared(*hosts);
  const TempDrive& drive = shared.drive();
  constexpr int existing = 1000;
  const std::vector<std::string> names = testing::layOutBoard(drive, existing);
  constexpr int nodes = 16;
  constexpr int rounds = 3;
  std::vector<std::string> newCallers;
  std::map<std::string, std::string> lastCaller;  // node -> caller of its last call
  const auto hostOf = [](int node) { return node % 2 == 0 ? 'A' : 'B'; };
  for (int round = 0; round < rounds; ++round) {
    for (int node = 0; node < nodes; ++node) {
      const std::string dir = "NODE" + std::to_string(node + 1);
      std::string caller =
          node % 4 < 2 ? "Jay Newcomer " + std::to_string(round) + "-" + std::to_string(node)
                       : names[static_cast<std::size_t>((round * 97 + node * 31) % existing)];
      if (node % 4 < 2) {
        newCallers.push_back(caller);
      }
      layOutNode(shared, hostOf(node), dir, caller);
      lastCaller[dir] = caller;
    }
    std::vector<ProgramResult> results(nodes);
    ProgramResult tool;
    std::vector<std::thread> runs;
    for (int node = 0; node < nodes; ++node) {
      runs.emplace_back([&, node] {
        const std::string dir = "NODE" + std::to_string(node + 1);
        results[static_cast<std::size_t>(node)] =
            runOnHost(shared, hostOf(node), "handoff", dir,
                      {{"TANDEM_PCBOARD_SYS", "\\" + dir + "\\PCBOARD.SYS"}});
      });
      if (node == nodes / 2) {
        runs.emplace_back([&, round] {
          switch (round) {
            case 0:
              tool = runOnHost(shared, 'B', "midnite", "NODE2");
              break;
            case 1:
              tool = runOnHost(shared, 'A', "tandem", "NODE1", {}, {"reindex"});
              break;
            default:
              tool = runOnHost(shared, 'B', "tandem", "NODE2", {}, {"check"});
              break;
          }
        });
      }
    }
    for (std::thread& run : runs) {
      run.join();
    }
    forgetCachedPages(drive);
    for (int node = 0; node < nodes; ++node) {
      const ProgramResult& result = results[static_cast<std::size_t>(node)];
      ASSERT_EQ(result.exitCode, 0) << "round " << round << " node " << node + 1 << "\n"
                                    << result.output;
      // Each node's ProDoor is handed its own caller's record.
      const std::string dir = "NODE" + std::to_string(node + 1);
      const Bytes pcboardSys = drive.read(dir + "/PCBOARD.SYS");
      EXPECT_EQ(testing::usersNameAt(drive, testing::pcboardSysRecordNumber(pcboardSys)),
                testing::indexKeyOf(lastCaller[dir]))
          << "round " << round << " " << dir;
    }
    if (round == 2) {
      // The board has no PCBOARD.DAT or CNAMES, which the check names; of USERS and the index,
      // which the runs of both hosts wrote by turns, it must find nothing wrong. Its notes (record
      // 1 is no sysop's here) are no problems.
      ASSERT_LE(tool.exitCode, 1) << tool.output;
      std::string problems;
      for (std::size_t at = 0; at < tool.output.size();) {
        const std::size_t end = std::min(tool.output.find('\n', at), tool.output.size());
        const std::string line = tool.output.substr(at, end - at);
        if (line.find(": note: ") == std::string::npos) {
          problems += line + "\n";
        }
        at = end + 1;
      }
      EXPECT_EQ(problems.find("\\PRODOOR\\USERS"), std::string::npos) << tool.output;
      EXPECT_EQ(problems.find("PCBNDX"), std::string::npos) << tool.output;
    } else {
      ASSERT_EQ(tool.exitCode, 0) << "round " << round << "\n" << tool.output;
    }
  }

  testing::expectBoardAfterRounds(drive, existing, newCallers, nodes, rounds);
  // Both hosts see one board.
  for (const char* file : {"PRODOOR/USERS", "PRODOOR/CALLER", "PRODOOR/PCBNDX.J"}) {
    Bytes onB;
    ASSERT_TRUE(dos::readHostFile(shared.root('B') + "/" + file, onB).ok()) << file;
    EXPECT_EQ(onB, drive.read(file)) << file;
  }
}

// The board lock that one host holds keeps the other host's runs out, and is free to them once
// given back.
TEST(BoardAcrossHostsTest, LockHeldOnOneHostKeepsTheOtherHostOut) {
  const std::optional<Hosts> hosts = mountedHosts();
  if (!hosts) {
    GTEST_SKIP() << NotMounted;
  }
  const SharedDrive shared(*hosts);
  testing::layOutBoard(shared.drive(), 3);
  layOutNode(shared, 'B', "RA", "Bob New");
  dos::HostFileSystem onA(shared.root('A'), shared.root('A') + "/RA");
  dos::HostFileSystem onB(shared.root('B'), shared.root('B') + "/RA");
  dos::Handle heldOnA = -1;
  dos::LockState state = dos::LockState::Busy;
  ASSERT_TRUE(onA.tryLock("\\PRODOOR\\USERS", false, heldOnA, state).ok());
  ASSERT_EQ(state, dos::LockState::Locked);
  for (int attempt = 0; attempt < 5; ++attempt) {
    dos::Handle lock = -1;
    ASSERT_TRUE(onB.tryLock("\\PRODOOR\\USERS", false, lock, state).ok());
    EXPECT_EQ(state, dos::LockState::Busy) << attempt;
  }
  const ProgramResult kept =
      runOnHost(shared, 'B', "handoff", "RA", {{"TANDEM_LOCK_TIMEOUT", "1"}});
  EXPECT_EQ(kept.exitCode, 33) << kept.output;
  EXPECT_EQ(shared.drive().read("PRODOOR/USERS").size(), 3U * 400);
  ASSERT_TRUE(onA.unlock(heldOnA).ok());
  const ProgramResult ran = runOnHost(shared, 'B', "handoff", "RA");
  EXPECT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_EQ(shared.drive().read("PRODOOR/USERS").size(), 4U * 400);
}

// ProDoor on host B updates a caller's USERS record in place, without a lock, as it does while the
// caller is online. The daily reset that host A runs next rewrites every record: it must start
// from B's update, not from the copy that A's kernel kept when it read USERS before, or it would
// write back the old record and undo what ProDoor wrote.
TEST(BoardAcrossHostsTest, DailyResetOnOneHostKeepsWhatProDoorWroteOnTheOther) {
  const std::optional<Hosts> hosts = mountedHosts();
  if (!hosts) {
    GTEST_SKIP() << NotMounted;
  }
  const SharedDrive shared(*hosts);
  testing::layOutBoard(shared.drive(), 50);
  layOutNode(shared, 'A', "RA", "Bob New");
  ASSERT_EQ(runOnHost(shared, 'A', "midnite", "RA").exitCode, 0);
  Bytes users = shared.drive().read("PRODOOR/USERS");
  ASSERT_EQ(users.size(), 50U * 400);

  constexpr std::size_t record = 7;
  Bytes updated(users.begin() + (record - 1) * 400, users.begin() + record * 400);
  std::fill(updated.begin() + 115, updated.begin() + 123, 0x81);  // a download today
  std::fill(updated.begin() + 208, updated.begin() + 224, 0x82);  // the byte counts
  {
    std::fstream prodoor(shared.root('B') + "/PRODOOR/USERS",
                         std::ios::binary | std::ios::in | std::ios::out);
    prodoor.seekp(static_cast<std::streamoff>((record - 1) * 400));
    prodoor.write(reinterpret_cast<const char*>(updated.data()), 400);
    ASSERT_TRUE(prodoor.good());
  }

  const ProgramResult reset = runOnHost(shared, 'A', "midnite", "RA");
  ASSERT_EQ(reset.exitCode, 0) << reset.output;
  forgetCachedPages(shared.drive());
  users = shared.drive().read("PRODOOR/USERS");
  ASSERT_EQ(users.size(), 50U * 400);
  std::fill(updated.begin() + 115, updated.begin() + 123, 0);
  EXPECT_EQ(Bytes(users.begin() + (record - 1) * 400, users.begin() + record * 400), updated);
}

}  // namespace
}  // namespace tandem::network
