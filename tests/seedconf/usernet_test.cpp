// The who-is-online file a set-up run for a node of a network makes: in PCBoard 14.5's layout,
// beside the USERNET.DAT that PCBOARD.DAT names, sized for every node the drive's PCBOARD.DAT
// files name, and keeping every record of a file that was there.
#include "common/usernet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>
#include <tuple>

#include "seedconf/exit_codes.h"
#include "seedconf/seedconf.h"
#include "support/fault_sweep.h"
#include "support/ra_records.h"
#include "support/test_machine.h"

namespace tandem::seedconf {
namespace {

using testing::Bytes;
using testing::TempDrive;

const std::string Answers = "My BBS\r25\r1\r";

// A file of PCBoard 14.5's layout as ProDoor makes it: the header, then zeros.
Bytes emptyFile(std::uint16_t nodes) {
  Bytes bytes(usernetSize(nodes), 0);
  bytes[0] = 0x91;
  bytes[2] = static_cast<std::uint8_t>(nodes & 0xFF);
  bytes[3] = static_cast<std::uint8_t>(nodes >> 8);
  bytes[4] = 0x68;
  return bytes;
}

// Ten nodes, each byte after the header set, as a board in use leaves them.
Bytes busyFile() {
  Bytes bytes = emptyFile(10);
  bytes[0] = 0x90;  // a version of its own, kept as it is
  for (std::size_t at = 6; at < bytes.size(); ++at) {
    bytes[at] = static_cast<std::uint8_t>(at % 250 + 1);
  }
  return bytes;
}

class SeedconfUsernetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }
  int run(const std::optional<std::string>& node) {
    testing::TestMachine machine(drive);
    dos::VirtualScreen screen(Answers);
    NodeSettings settings{node,
                          node ? std::optional("\\NODE" + *node + "\\PCBOARD.SYS") : std::nullopt};
    Seedconf seedconf(machine.files, screen, "GLOWTREAD", settings);
    const int code = machine.run([&] { seedconf.run(); });
    calls = machine.files.calls();
    console = machine.text();
    return code;
  }
  // Set-up runs for these nodes first, one after another.
  void setUpNodes(std::initializer_list<int> nodes) {
    for (const int node : nodes) {
      ASSERT_EQ(run(std::to_string(node)), 0) << console;
    }
  }

  TempDrive drive;
  std::vector<testing::FaultyFileSystem::Call> calls;
  std::string console;
};

TEST_F(SeedconfUsernetTest, FirstNodeMakesAFileOfTenNodes) {
  ASSERT_EQ(run("2"), 0) << console;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), emptyFile(10));
  EXPECT_FALSE(drive.exists("PRODOOR/USERNET.DAT"));
  EXPECT_FALSE(drive.exists("PRODOOR/NEWNET.XXX"));
}

TEST_F(SeedconfUsernetTest, BoardWithoutANetworkGetsNone) {
  ASSERT_EQ(run(std::nullopt), 0) << console;
  EXPECT_FALSE(drive.exists("PRODOOR/USERNET.XXX"));
}

// The file holds every node that a PCBOARD.DAT on the drive names, rounded up to ten, so that no
// node's ProDoor finds it too small and wipes it.
TEST_F(SeedconfUsernetTest, SizedForTheNodesTheDrivesPcboardDatFilesName) {
  ASSERT_EQ(run(std::nullopt), 0) << console;
  // A PCBOARD.DAT without the network, whatever its line 91 says.
  std::string withoutNetwork = testing::textOf(drive.read("PRODOOR/PCBOARD.DAT"));
  std::size_t line91 = 0;
  for (int line = 1; line < 91; ++line) {
    line91 = withoutNetwork.find("\r\n", line91) + 2;
  }
  withoutNetwork.replace(line91, withoutNetwork.find("\r\n", line91) - line91, "40");
  setUpNodes({12});
  drive.remove("PRODOOR/USERNET.XXX");
  ASSERT_EQ(run("3"), 0) << console;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), emptyFile(20));
  // A folder whose PCBOARD.DAT runs no network names no node.
  drive.remove("PRODOOR/USERNET.XXX");
  drive.remove("NODE12/PCBOARD.DAT");
  drive.makeDirectory("NODE40");
  drive.write("NODE40/PCBOARD.DAT", withoutNetwork);
  ASSERT_EQ(run("3"), 0) << console;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX").size(), usernetSize(10));
}

// A file that holds this node already is left as it is, not even written again.
TEST_F(SeedconfUsernetTest, FileHoldingThisNodeIsLeftAlone) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERNET.XXX", busyFile());
  for (const char* node : {"1", "4", "10"}) {
    ASSERT_EQ(run(node), 0) << console;
    EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), busyFile()) << node;
    // The file is read and let go again; the security files are made where missing, and the
    // who-is-online file is never put in place.
    const auto onFile = [&](testing::FaultyFileSystem::Op op) {
      return std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
        return call.op == op && call.path == "\\PRODOOR\\USERNET.XXX";
      });
    };
    EXPECT_EQ(onFile(testing::FaultyFileSystem::Op::Open), 1) << node;
    EXPECT_EQ(onFile(testing::FaultyFileSystem::Op::Close), 1) << node;
    for (const auto& call : calls) {
      EXPECT_FALSE(call.op == testing::FaultyFileSystem::Op::Rename &&
                   call.newPath.find("USERNET") != std::string::npos)
          << node << ": " << call.path << " to " << call.newPath;
    }
  }
}

// A file of fewer nodes than this one grows in place while its bitmaps have room for the board:
// the same file, every byte where ProDoor writes it but the count, and zeros for the new nodes.
TEST_F(SeedconfUsernetTest, SmallerFileGrowsInPlaceWhileItsBitmapsHaveRoom) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERNET.XXX", busyFile());
  struct stat was {};
  ASSERT_EQ(::stat(drive.path("PRODOOR/USERNET.XXX").c_str(), &was), 0);
  ASSERT_EQ(run("11"), 0) << console;
  struct stat now {};
  ASSERT_EQ(::stat(drive.path("PRODOOR/USERNET.XXX").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);
  // Two bytes a bitmap hold 16 nodes.
  Bytes expected = busyFile();
  expected[2] = 16;
  expected.resize(usernetSize(16), 0);
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), expected);
  EXPECT_FALSE(drive.exists("PRODOOR/NEWNET.XXX"));
  // A node the bitmaps still have room for asks for nothing more.
  ASSERT_EQ(run("16"), 0) << console;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), expected);
}

// A node past the bitmaps' room moves every record: the file grows to the size the board needs,
// every record, bit and the version kept where ProDoor reads them.
TEST_F(SeedconfUsernetTest, SmallerFileGrowsKeepingEveryRecord) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERNET.XXX", busyFile());
  ASSERT_EQ(run("17"), 0) << console;
  const Bytes after = drive.read("PRODOOR/USERNET.XXX");
  ASSERT_EQ(after.size(), usernetSize(20));
  const Bytes busy = busyFile();
  const Usernet before = *decodeUsernet(busy, nullptr);
  const auto grown = decodeUsernet(after, nullptr);
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->Version, 0x90);
  ASSERT_EQ(grown->Nodes.size(), 20u);
  for (std::size_t n = 1; n <= 10; ++n) {
    const std::size_t from = usernetRecordOffset(UsernetLayout::Pcboard145, 10, n);
    const std::size_t to = usernetRecordOffset(UsernetLayout::Pcboard145, 20, n);
    EXPECT_EQ(Bytes(after.begin() + to, after.begin() + to + 104),
              Bytes(busy.begin() + from, busy.begin() + from + 104))
        << "node " << n;
    EXPECT_EQ(grown->Up[n - 1], before.Up[n - 1]) << n;
    EXPECT_EQ(grown->Attention[n - 1], before.Attention[n - 1]) << n;
  }
  for (std::size_t n = 11; n <= 20; ++n) {
    const std::size_t to = usernetRecordOffset(UsernetLayout::Pcboard145, 20, n);
    EXPECT_EQ(Bytes(after.begin() + to, after.begin() + to + 104), Bytes(104, 0)) << n;
    EXPECT_FALSE(grown->Up[n - 1]);
  }
}

// ProDoor on other nodes writes its record without a lock at any moment, also while the file
// grows: what nodes 1 and 3 wrote, and node 3's "up" bit, are in the file afterwards, at the place
// the file's layout gives them, whether the file grew in place or its records moved (then carried
// over from the old file, and said).
TEST_F(SeedconfUsernetTest, RecordProDoorWritesMeanwhileIsKept) {
  struct Case {
    const char* node;
    testing::FaultyFileSystem::Op op;  // ProDoor writes before the first such call after the read
    std::size_t nodes;                 // afterwards
    bool told;
  };
  const Case cases[] = {{"11", testing::FaultyFileSystem::Op::Write, 16, false},
                        {"11", testing::FaultyFileSystem::Op::Close, 16, false},
                        {"17", testing::FaultyFileSystem::Op::CreateNew, 20, true},
                        {"17", testing::FaultyFileSystem::Op::Rename, 20, true}};
  const auto recordOf = [](std::string_view name) {
    Bytes record(104, 0);
    record[0] = 'T';
    std::copy(name.begin(), name.end(), record.begin() + 4);
    return record;
  };
  const std::pair<std::size_t, Bytes> written[] = {{1, recordOf("ANN ARCHER")},
                                                   {3, recordOf("BOB BROWN")}};
  const Bytes busy = busyFile();
  const Usernet before = *decodeUsernet(busy, nullptr);
  ASSERT_FALSE(before.Up[2]);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + std::to_string(static_cast<int>(c.op)));
    TempDrive board;
    board.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    board.makeDirectory("PRODOOR");
    board.write("PRODOOR/USERNET.XXX", busy);
    testing::TestMachine machine(board);
    bool read = false;
    bool wrote = false;
    machine.files.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
      if (call.op == testing::FaultyFileSystem::Op::Read && call.path == "\\PRODOOR\\USERNET.XXX") {
        read = true;
      } else if (read && !wrote && call.op == c.op) {
        wrote = true;
        // As ProDoor on nodes 1 and 3 writes: in place, at the place of the file it opened.
        std::fstream file(board.path("PRODOOR/USERNET.XXX"),
                          std::ios::in | std::ios::out | std::ios::binary);
        for (const auto& [node, record] : written) {
          file.seekp(static_cast<std::streamoff>(
              usernetRecordOffset(UsernetLayout::Pcboard145, 10, node)));
          file.write(reinterpret_cast<const char*>(record.data()), 104);
        }
        // Node 3 up: the third bit of the "up" bitmap, after the header and the attention one.
        const std::size_t up = UsernetHeaderSize + usernetBitmapSize(10);
        file.seekp(static_cast<std::streamoff>(up));
        file.put(static_cast<char>(busy[up] | 0x04));
      }
    });
    dos::VirtualScreen screen(Answers);
    Seedconf seedconf(machine.files, screen, "GLOWTREAD",
                      NodeSettings{c.node, "\\NODE" + std::string(c.node) + "\\PCBOARD.SYS"});
    ASSERT_EQ(machine.run([&] { seedconf.run(); }), 0) << machine.text();
    ASSERT_TRUE(wrote);
    const Bytes after = board.read("PRODOOR/USERNET.XXX");
    ASSERT_EQ(after.size(), usernetSize(c.nodes));
    const auto recordAt = [&](const Bytes& file, std::size_t nodes, std::size_t node) {
      const auto at =
          static_cast<std::ptrdiff_t>(usernetRecordOffset(UsernetLayout::Pcboard145, nodes, node));
      return Bytes(file.begin() + at, file.begin() + at + 104);
    };
    for (std::size_t n = 1; n <= 10; ++n) {
      const bool byProDoor = n == 1 || n == 3;
      EXPECT_EQ(recordAt(after, c.nodes, n),
                byProDoor ? written[n == 1 ? 0 : 1].second : recordAt(busy, 10, n))
          << "node " << n;
    }
    const Usernet grown = *decodeUsernet(after, nullptr);
    for (std::size_t n = 1; n <= 10; ++n) {
      EXPECT_EQ(grown.Up[n - 1], n == 3 || before.Up[n - 1]) << "node " << n;
      EXPECT_EQ(grown.Attention[n - 1], before.Attention[n - 1]) << "node " << n;
    }
    EXPECT_EQ(seedconf.notices.size(), c.told ? 1U : 0U);
    if (c.told && !seedconf.notices.empty()) {
      EXPECT_EQ(seedconf.notices[0],
                "\\PRODOOR\\USERNET.XXX: the entries of nodes 1 and 3 were written while the file "
                "was made over for 20 nodes, and are carried into it");
    }
  }
}

// A set-up run for a node the file grew to meanwhile (another node's set-up run) leaves it as it
// found it under the lock; one for the last node the bitmaps have room for grows it in place.
TEST_F(SeedconfUsernetTest, FileGrownMeanwhileOrJustWideEnoughIsGrownNoFurther) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERNET.XXX", busyFile());
  testing::TestMachine machine(drive);
  machine.files.beforeCall([&, done = false](const testing::FaultyFileSystem::Call& call) mutable {
    if (!done && call.op == testing::FaultyFileSystem::Op::LockBytes) {
      done = true;
      drive.write("PRODOOR/USERNET.XXX", emptyFile(12));
    }
  });
  dos::VirtualScreen screen(Answers);
  Seedconf seedconf(machine.files, screen, "GLOWTREAD",
                    NodeSettings{"12", "\\NODE12\\PCBOARD.SYS"});
  ASSERT_EQ(machine.run([&] { seedconf.run(); }), 0) << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), emptyFile(12));

  drive.write("PRODOOR/USERNET.XXX", busyFile());
  ASSERT_EQ(run("16"), 0) << console;
  Bytes expected = busyFile();
  expected[2] = 16;
  expected.resize(usernetSize(16), 0);
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), expected);
}

// While another program holds a lock on the file, the run says so on the screen where the form
// was, waits, and clears the screen again once it goes on; a close that fails ends it with its
// report, the file as it was.
TEST_F(SeedconfUsernetTest, WaitIsShownAndAFailedCloseEndsTheRun) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERNET.XXX", busyFile());
  const int holder = ::open(drive.path("PRODOOR/USERNET.XXX").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 2;
  range.l_len = 2;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
  testing::TestMachine machine(drive);
  dos::VirtualScreen screen(Answers);
  std::string shown;
  // Let go once the run has had to wait, what its screen shows then kept: nothing touches the
  // screen while the run sleeps between its tries.
  machine.files.beforeCall([&, tries = 0](const testing::FaultyFileSystem::Call& call) mutable {
    if (call.op == testing::FaultyFileSystem::Op::LockBytes && ++tries == 2) {
      shown = screen.text(1);
      ::close(holder);
    }
  });
  Seedconf seedconf(machine.files, screen, "GLOWTREAD",
                    NodeSettings{"11", "\\NODE11\\PCBOARD.SYS"});
  ASSERT_EQ(machine.run([&] { seedconf.run(); }), 0) << machine.text();
  EXPECT_EQ(shown, "Waiting for another program to finish with \\PRODOOR\\USERNET.XXX...");
  for (int row = 1; row <= dos::Screen::Rows; ++row) {
    EXPECT_EQ(screen.text(row), "") << row;
  }
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX").size(), usernetSize(16));

  drive.write("PRODOOR/USERNET.XXX", busyFile());
  testing::TestMachine closing(drive);
  closing.files.failOn(testing::FaultyFileSystem::Op::Close, "\\PRODOOR\\USERNET.XXX",
                       dos::DosError::DriveNotReady);
  dos::VirtualScreen again(Answers);
  Seedconf failing(closing.files, again, "GLOWTREAD", NodeSettings{"11", "\\NODE11\\PCBOARD.SYS"});
  EXPECT_EQ(closing.run([&] { failing.run(); }), 152);
  EXPECT_TRUE(testing::endsWithReport(closing.text(), 152)) << closing.text();
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), busyFile());
}

// The file grows under a lock on all of it, which keeps out tandem nodes --clear and ProDoor's
// lock on its node's bit: a lock another program holds on any of its bytes (a node's record, the
// header's first) holds the run up, and one that stays taken ends it with nothing written.
TEST_F(SeedconfUsernetTest, GrowthWaitsForALockOnAnyRecord) {
  struct Held {
    const char* what;
    off_t start;
    off_t length;
  };
  const Held locks[] = {
      {"node 9's record", static_cast<off_t>(usernetRecordOffset(UsernetLayout::Pcboard145, 10, 9)),
       104},
      {"the header's first byte", 0, 1},
  };
  for (const Held& held : locks) {
    SCOPED_TRACE(held.what);
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERNET.XXX", busyFile());
    const int holder = ::open(drive.path("PRODOOR/USERNET.XXX").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = held.start;
    range.l_len = held.length;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
    ::setenv("TANDEM_LOCK_TIMEOUT", "0", 1);
    const int code = run("11");
    ::unsetenv("TANDEM_LOCK_TIMEOUT");
    ::close(holder);
    EXPECT_EQ(code, 33) << console;
    EXPECT_NE(console.find("Runtime error 33 at "), std::string::npos) << console;
    EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), busyFile());
  }
}

// A file cut short keeps the whole records it holds; one of neither layout holds none to keep.
TEST_F(SeedconfUsernetTest, DamagedFileKeepsWhatItHolds) {
  drive.makeDirectory("PRODOOR");
  Bytes cut = busyFile();
  cut.resize(usernetRecordOffset(UsernetLayout::Pcboard145, 10, 4) + 50);
  drive.write("PRODOOR/USERNET.XXX", cut);
  ASSERT_EQ(run("12"), 0) << console;
  const Bytes after = drive.read("PRODOOR/USERNET.XXX");
  ASSERT_EQ(after.size(), usernetSize(20));
  const std::size_t three = usernetRecordOffset(UsernetLayout::Pcboard145, 20, 3);
  const std::size_t threeWas = usernetRecordOffset(UsernetLayout::Pcboard145, 10, 3);
  EXPECT_EQ(Bytes(after.begin() + three, after.begin() + three + 104),
            Bytes(cut.begin() + threeWas, cut.begin() + threeWas + 104));
  // Of node 4 only its first 50 bytes were there; the rest are zeros.
  const std::size_t four = three + 104;
  EXPECT_EQ(Bytes(after.begin() + four, after.begin() + four + 50),
            Bytes(cut.begin() + threeWas + 104, cut.end()));
  EXPECT_EQ(Bytes(after.begin() + four + 50, after.begin() + four + 104), Bytes(54, 0));

  drive.write("PRODOOR/USERNET.XXX", "no such layout");
  ASSERT_EQ(run("12"), 0) << console;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), emptyFile(20));
}

// The new file is written under a name of its own and renamed over the old one: a leftover of a
// run that was killed is written over, and a file that cannot be replaced stays as it was.
TEST_F(SeedconfUsernetTest, FileIsReplacedWhole) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/NEWNET.XXX", "left by a killed run");
  drive.write("PRODOOR/USERNET.XXX", busyFile());
  ASSERT_EQ(run("17"), 0) << console;
  EXPECT_FALSE(drive.exists("PRODOOR/NEWNET.XXX"));
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX").size(), usernetSize(20));

  drive.write("PRODOOR/USERNET.XXX", busyFile());
  drive.setReadOnly("PRODOOR/USERNET.XXX");
  EXPECT_EQ(run("17"), 5) << console;
  EXPECT_NE(console.find("Runtime error 5 at "), std::string::npos) << console;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), busyFile());
  EXPECT_FALSE(drive.exists("PRODOOR/NEWNET.XXX"));
}

// A who-is-online file grown for a node, in place or with its records moved, with every call of
// the run failing in turn with each error a drive gives, or killed there: the file holds every
// entry of the old one where its layout puts it, whole, and the next set-up run grows it as a
// clean run does. Only a drive that says the file is not there gets a new one.
struct Growth {
  const char* name;
  const char* node;
  std::size_t nodes;  // afterwards
};

void PrintTo(const Growth& growth, std::ostream* out) {
  *out << growth.name;
}

class UsernetSweepTest : public ::testing::TestWithParam<std::tuple<Growth, testing::SweptFault>> {
};

TEST_P(UsernetSweepTest, EveryCallFailingOrKilledKeepsEveryEntry) {
  const auto& growth = std::get<0>(GetParam());
  const auto& fault = std::get<1>(GetParam());
  const Bytes busy = busyFile();
  const auto layOut = [&](const TempDrive& drive) {
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERNET.XXX", busy);
  };
  const testing::SweptProgram program = [&](testing::TestMachine& machine) {
    dos::VirtualScreen screen(Answers);
    Seedconf seedconf(
        machine.files, screen, "GLOWTREAD",
        NodeSettings{growth.node, "\\NODE" + std::string(growth.node) + "\\PCBOARD.SYS"});
    return machine.run([&] { seedconf.run(); });
  };
  Bytes grown;
  {
    TempDrive drive;
    layOut(drive);
    testing::TestMachine machine(drive);
    ASSERT_EQ(program(machine), 0) << machine.text();
    grown = drive.read("PRODOOR/USERNET.XXX");
  }
  ASSERT_EQ(grown.size(), usernetSize(growth.nodes));
  const Bytes fresh = emptyFile(20);
  testing::sweepEveryCall(
      fault, layOut, program, 0, [&](const TempDrive& drive, const testing::FaultedRun& run) {
        const bool toldMissing =
            run.call.op == testing::FaultyFileSystem::Op::Open &&
            run.call.path == "\\PRODOOR\\USERNET.XXX" &&
            run.number == testing::firstCall(*run.clean, testing::FaultyFileSystem::Op::Open,
                                             "\\PRODOOR\\USERNET.XXX") &&
            (fault.error == dos::DosError::FileNotFound ||
             fault.error == dos::DosError::PathNotFound);
        const Bytes now = drive.read("PRODOOR/USERNET.XXX");
        if (toldMissing) {
          EXPECT_EQ(now, fresh);
        } else {
          const auto file = decodeUsernet(now, nullptr);
          ASSERT_TRUE(file);
          const std::size_t nodes = file->Nodes.size();
          EXPECT_TRUE(nodes == 10 || nodes == growth.nodes) << nodes;
          const Usernet before = *decodeUsernet(busy, nullptr);
          for (std::size_t n = 1; n <= 10; ++n) {
            const auto from =
                static_cast<std::ptrdiff_t>(usernetRecordOffset(UsernetLayout::Pcboard145, 10, n));
            const auto to = static_cast<std::ptrdiff_t>(
                usernetRecordOffset(UsernetLayout::Pcboard145, nodes, n));
            EXPECT_EQ(Bytes(now.begin() + to, now.begin() + to + 104),
                      Bytes(busy.begin() + from, busy.begin() + from + 104))
                << "node " << n;
            EXPECT_EQ(file->Up[n - 1], before.Up[n - 1]) << n;
            EXPECT_EQ(file->Attention[n - 1], before.Attention[n - 1]) << n;
          }
        }
        if (run.exitCode) {
          EXPECT_FALSE(drive.exists("PRODOOR/NEWNET.XXX"));
          // CONFIG.RA that cannot be opened ends the run with its own code before anything.
          if (*run.exitCode != 0 && *run.exitCode != ConfigRaMissing) {
            EXPECT_TRUE(testing::endsWithReport(run.console, *run.exitCode)) << run.console;
          }
        }
        testing::TestMachine next(drive);
        ASSERT_EQ(program(next), 0) << next.text();
        EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), toldMissing ? fresh : grown);
        EXPECT_FALSE(drive.exists("PRODOOR/NEWNET.XXX"));
      });
}

INSTANTIATE_TEST_SUITE_P(Growths, UsernetSweepTest,
                         ::testing::Combine(::testing::Values(Growth{"InPlace", "11", 16},
                                                              Growth{"Moved", "17", 20}),
                                            ::testing::ValuesIn(testing::sweptFaults())),
                         testing::SweptCaseName());

}  // namespace
}  // namespace tandem::seedconf
