// tandem users convert-totals: the totals that HANDOFF of an earlier release wrote, IEEE doubles
// of KB, rewritten for every record as the MBF doubles of bytes that ProDoor reads, each by
// itself under the board lock, and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "support/fault_sweep.h"
#include "support/forwarding_file_system.h"
#include "support/test_machine.h"
#include "tandem/users/users.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::TempDrive;
using Op = FaultyFileSystem::Op;

const Bytes Zero = {0, 0, 0, 0, 0, 0, 0, 0};
const Bytes Ieee5 = {0, 0, 0, 0, 0, 0, 0x14, 0x40};       // 5 KB
const Bytes Ieee420 = {0, 0, 0, 0, 0, 0x40, 0x7A, 0x40};  // 420 KB
const Bytes IeeeMinus1 = {0, 0, 0, 0, 0, 0, 0xF0, 0xBF};  // a day's -1 KB
const Bytes Mbf5120 = {0, 0, 0, 0, 0, 0, 0x20, 0x8D};
const Bytes Mbf430080 = {0, 0, 0, 0, 0, 0, 0x52, 0x93};
const Bytes MbfMinus1024 = {0, 0, 0, 0, 0, 0, 0x80, 0x8B};
const Bytes Unknown = {0xAB, 0, 0, 0, 0, 0, 0, 0x12};

// A record's three totals: the day's (115), all downloads (208), all uploads (216).
struct Totals {
  Bytes today;
  Bytes down;
  Bytes up;
};

// USERS of these records, each of its own name, with these totals, and a torn tail.
Bytes usersWith(const std::vector<Totals>& records, bool deletedSecond = false) {
  std::vector<std::string> names;
  for (std::size_t r = 0; r < records.size(); ++r) {
    names.push_back("USER " + std::to_string(r + 1));
  }
  Bytes users = testing::usersFile(names);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const auto at = users.begin() + static_cast<std::ptrdiff_t>(r * 400);
    std::copy(records[r].today.begin(), records[r].today.end(), at + 115);
    std::copy(records[r].down.begin(), records[r].down.end(), at + 208);
    std::copy(records[r].up.begin(), records[r].up.end(), at + 216);
  }
  if (deletedSecond) {
    users.at(400 + 224) = 'Y';
  }
  users.insert(users.end(), {'t', 'o', 'r', 'n'});
  return users;
}

struct Ran {
  int code = -1;
  std::string text;
};

Ran convert(const TempDrive& drive,
            const std::function<void(testing::TestMachine&)>& prepare = {}) {
  testing::TestMachine machine(drive);
  if (prepare) {
    prepare(machine);
  }
  int result = -1;
  const int ended = machine.run([&] { result = convertTotals(machine.files, machine.console); });
  return Ran{ended != 0 ? ended : result, machine.text()};
}

// The totals of an earlier release on each kind of record, deleted ones and record 1 too; every
// other total, every other byte and the torn tail stay. A second run finds nothing to do and
// writes nothing.
TEST(UsersTotalsTest, IeeeTotalsOfEveryRecordBecomeMbfDoublesOfTheirBytes) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  const std::vector<Totals> before = {
      {Ieee5, Ieee420, Ieee5},
      {IeeeMinus1, Zero, Ieee420},  // marked deleted
      {Mbf5120, Mbf430080, Zero},   // ProDoor's own
      {Zero, Unknown, Ieee5},
  };
  const std::vector<Totals> after = {
      {Mbf5120, Mbf430080, Mbf5120},
      {MbfMinus1024, Zero, Mbf430080},
      {Mbf5120, Mbf430080, Zero},
      {Zero, Unknown, Mbf5120},
  };
  drive.write("PRODOOR/USERS", usersWith(before, true));
  const Ran first = convert(drive);
  EXPECT_EQ(first.code, 0) << first.text;
  EXPECT_EQ(first.text,
            "Rewrote 6 transfer totals of 3 records of \\PRODOOR\\USERS (IEEE doubles of KB, as "
            "handoff wrote them before) as MBF doubles of the same amount in bytes, as ProDoor "
            "reads them.\n");
  EXPECT_EQ(drive.read("PRODOOR/USERS"), usersWith(after, true));

  const auto now = drive.snapshot();
  testing::TestMachine machine(drive);
  int code = -1;
  ASSERT_EQ(machine.run([&] { code = convertTotals(machine.files, machine.console); }), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(machine.text(),
            "No record of \\PRODOOR\\USERS holds transfer totals as IEEE doubles of KB: nothing "
            "to rewrite (4 records).\n");
  for (const FaultyFileSystem::Call& call : machine.files.calls()) {
    EXPECT_NE(call.op, Op::Write) << call.path;
  }
  EXPECT_EQ(drive.snapshot(), now);
}

// Without a USERS to write, or with one that holds no record, nothing is written.
TEST(UsersTotalsTest, WithoutUsersToWriteNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const TempDrive&)> layOut;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {"no USERS", [](const TempDrive&) {}, 2,
       "\\PRODOOR\\USERS: cannot be read (file not found); no total was rewritten\n"},
      {"a read-only USERS",
       [](const TempDrive& d) {
         d.write("PRODOOR/USERS", usersWith({{Ieee5, Ieee5, Ieee5}}));
         d.setReadOnly("PRODOOR/USERS");
       },
       2,
       "\\PRODOOR\\USERS: cannot be opened for writing (access denied); no total was rewritten\n"},
      {"an empty USERS", [](const TempDrive& d) { d.write("PRODOOR/USERS", Bytes{}); }, 0,
       "No record of \\PRODOOR\\USERS holds transfer totals as IEEE doubles of KB: nothing to "
       "rewrite (0 records).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    c.layOut(drive);
    const auto before = drive.snapshot();
    const Ran ran = convert(drive);
    EXPECT_EQ(ran.code, c.code);
    EXPECT_EQ(ran.text, c.text);
    EXPECT_EQ(drive.snapshot(), before);
  }
}

// Stopped at any call, failing or killed there: each total is the old one or the new one, every
// other byte as it was, and the next run finishes the work.
TEST(UsersTotalsTest, StoppedAtAnyCallLeavesEachTotalOldOrNew) {
  const Bytes before = usersWith({{Ieee5, Ieee420, Zero}, {Mbf5120, Ieee5, IeeeMinus1}});
  const Bytes after = usersWith({{Mbf5120, Mbf430080, Zero}, {Mbf5120, Mbf5120, MbfMinus1024}});
  const auto layOut = [&](const TempDrive& drive) {
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", before);
  };
  const auto program = [](testing::TestMachine& m) {
    int code = -1;
    const int ended = m.run([&] { code = convertTotals(m.files, m.console); });
    return ended != 0 ? ended : code;
  };
  for (const testing::SweptFault& fault : testing::sweptFaults()) {
    SCOPED_TRACE(fault.name);
    testing::sweepEveryCall(
        fault, layOut, program, 0, [&](const TempDrive& drive, const testing::FaultedRun& run) {
          const Bytes now = drive.read("PRODOOR/USERS");
          ASSERT_EQ(now.size(), before.size());
          for (std::size_t at = 0; at < now.size(); ++at) {
            EXPECT_TRUE(now[at] == before[at] || now[at] == after[at]) << "byte " << at;
          }
          // A total is written whole or not at all.
          for (std::size_t record = 0; record < now.size() / 400; ++record) {
            for (const std::size_t offset : {115, 208, 216}) {
              const auto piece = [&](const Bytes& bytes) {
                const auto from =
                    bytes.begin() + static_cast<std::ptrdiff_t>(record * 400 + offset);
                return Bytes(from, from + 8);
              };
              EXPECT_TRUE(piece(now) == piece(before) || piece(now) == piece(after))
                  << "record " << record + 1 << " offset " << offset;
            }
          }
          if (run.exitCode && *run.exitCode != 0) {
            EXPECT_TRUE(testing::endsWithReport(run.console, *run.exitCode) ||
                        run.console.find("cannot be") != std::string::npos)
                << run.console;
          }
          EXPECT_EQ(convert(drive).code, 0);
          EXPECT_EQ(drive.read("PRODOOR/USERS"), after);
        });
  }
}

// ProDoor on a node saving its caller's whole record, without a lock, while the totals are
// rewritten: every byte it wrote stays but the totals written after it.
TEST(UsersTotalsTest, RecordProDoorWritesMeanwhileKeepsEveryByteButTheTotals) {
  class Hooked final : public testing::ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::function<void()> beforeFirstWrite;
    dos::Status write(dos::Handle h, std::span<const std::uint8_t> b, std::size_t& put) override {
      if (beforeFirstWrite) {
        beforeFirstWrite();
        beforeFirstWrite = nullptr;
      }
      return ForwardingFileSystem::write(h, b, put);
    }
  };
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/USERS", usersWith({{Ieee5, Zero, Zero}, {Zero, Ieee420, Zero}}));
  // ProDoor's record 2: its name, a city of its own, its count of downloads, and the old total
  // as it read it.
  Bytes proDoors = usersWith({{Zero, Zero, Zero}, {Zero, Ieee420, Zero}});
  proDoors.erase(proDoors.begin(), proDoors.begin() + 400);
  proDoors.resize(400);
  std::fill_n(proDoors.begin() + 25, 24, 'P');
  proDoors[113] = 9;
  testing::TestMachine machine(drive);
  Hooked files(machine.files);
  files.beforeFirstWrite = [&] {
    const int fd = ::open(drive.path("PRODOOR/USERS").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, proDoors.data(), proDoors.size(), 400), 400);
    ::close(fd);
  };
  int code = -1;
  ASSERT_EQ(machine.run([&] { code = convertTotals(files, machine.console); }), 0);
  EXPECT_EQ(code, 0);
  Bytes expected = usersWith({{Mbf5120, Zero, Zero}, {Zero, Mbf430080, Zero}});
  std::copy(proDoors.begin(), proDoors.begin() + 208, expected.begin() + 400);
  std::copy(proDoors.begin() + 216, proDoors.end(), expected.begin() + 400 + 216);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), expected);
}

// USERS put in the place of the locked one (a restored backup) at any point of the run: no total
// lands in the new file, and a run that had the lock then ends with a lock violation.
TEST(UsersTotalsTest, UsersReplacedMeanwhileGetsNoTotal) {
  const Bytes before = usersWith({{Ieee5, Ieee420, Zero}});
  const Bytes replacement = usersWith({{Ieee420, Zero, Ieee5}, {Ieee5, Zero, Zero}});
  std::vector<FaultyFileSystem::Call> clean;
  {
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", before);
    testing::TestMachine machine(drive);
    ASSERT_EQ(machine.run([&] { (void)convertTotals(machine.files, machine.console); }), 0);
    clean = machine.files.calls();
  }
  const std::size_t locked = testing::firstCall(clean, Op::Lock, "\\PRODOOR\\USERS");
  const std::size_t unlocked = testing::firstCall(clean, Op::Unlock, "\\PRODOOR\\USERS");
  ASSERT_LT(locked, unlocked);
  ASSERT_LT(unlocked, clean.size());
  for (std::size_t number = locked + 1; number < unlocked; ++number) {
    SCOPED_TRACE("USERS replaced before call " + std::to_string(number));
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    drive.write("PRODOOR/USERS", before);
    const Ran ran = convert(drive, [&](testing::TestMachine& m) {
      m.files.beforeCall([&, &files = m.files](const FaultyFileSystem::Call&) {
        if (files.calls().size() == number + 1) {
          drive.write("PRODOOR/USERS.NEW", replacement);
          std::filesystem::rename(drive.path("PRODOOR/USERS.NEW"), drive.path("PRODOOR/USERS"));
        }
      });
    });
    // Replaced before the run opened it, USERS is refused as a file not to be written; after,
    // the run ends with the lock's report.
    EXPECT_TRUE(ran.code == 33 || (ran.code == 2 && ran.text.ends_with("no total was rewritten\n")))
        << ran.text;
    EXPECT_EQ(drive.read("PRODOOR/USERS"), replacement);
  }
}

// The USERS locked found no longer bearing its name once locked, on a file system that would
// not refuse the file by itself: no total is written, and the run ends with the lock's report.
TEST(UsersTotalsTest, UsersNoLongerTheOneLockedGetsNoTotal) {
  class Renamed final : public testing::ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    int writes = 0;
    dos::Status stillNamed(dos::Handle lock, std::string_view path, bool& named) override {
      const dos::Status status = ForwardingFileSystem::stillNamed(lock, path, named);
      named = false;
      return status;
    }
    dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                      std::size_t& put) override {
      ++writes;
      return ForwardingFileSystem::write(handle, bytes, put);
    }
  };
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  const Bytes before = usersWith({{Ieee5, Ieee420, Zero}});
  drive.write("PRODOOR/USERS", before);
  testing::TestMachine machine(drive);
  Renamed files(machine.files);
  EXPECT_EQ(machine.run([&] { (void)convertTotals(files, machine.console); }), 33);
  EXPECT_TRUE(testing::endsWithReport(machine.text(), 33)) << machine.text();
  EXPECT_EQ(files.writes, 0);
  EXPECT_EQ(drive.read("PRODOOR/USERS"), before);
}

}  // namespace
}  // namespace tandem::tool
