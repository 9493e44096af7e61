// The daily reset beside ProDoor on other nodes, which writes its caller's whole USERS record in
// place without a lock: none of those writes is undone, because the reset writes nothing but
// each total that is not zero, by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "common/dos/run/break.h"
#include "midnite/midnite.h"
#include "support/forwarding_file_system.h"
#include "support/test_machine.h"
#include "users_fixture.h"

namespace tandem::midnite {
namespace {

using testing::Bytes;
using testing::TempDrive;
using testing::TestMachine;

constexpr std::size_t Total = UsersDownloadKOffset;
constexpr std::size_t TotalSize = UsersDownloadKSize;

// A whole record as ProDoor would write it: every byte from the record's number and a
// generation, and a day's total that is the generation as a double, or zero.
Bytes proDoorRecord(std::size_t record, std::uint32_t generation, bool totalZero) {
  Bytes bytes(UsersRecordSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(record * 7 + std::size_t{generation} * 13 + i * 3 + 5);
  }
  const double total = totalZero ? 0.0 : static_cast<double>(generation);
  std::memcpy(bytes.data() + Total, &total, TotalSize);
  return bytes;
}

// Each record of the file is the one last written to it (before, when nothing was), but for
// its total, which is either the one last written or zero.
void expectNoWriteUndone(const Bytes& file, const std::vector<Bytes>& last) {
  ASSERT_EQ(file.size(), last.size() * UsersRecordSize);
  int undone = 0;
  for (std::size_t record = 0; record < last.size(); ++record) {
    const auto at = file.begin() + static_cast<std::ptrdiff_t>(record * UsersRecordSize);
    const Bytes now(at, at + static_cast<std::ptrdiff_t>(UsersRecordSize));
    Bytes zeroed = last[record];
    std::fill_n(zeroed.begin() + Total, TotalSize, 0);
    if (now != last[record] && now != zeroed) {
      ++undone;
    }
  }
  EXPECT_EQ(undone, 0) << "records that do not hold their last write";
}

int runMidnite(TestMachine& machine, dos::FileSystem& files) {
  Midnite midnite(dos::Machine{files, machine.console, machine.clock});
  return machine.run([&] { midnite.run(); });
}

// Forwards every call, with something done before each read and each write.
class HookedFileSystem final : public testing::ForwardingFileSystem {
 public:
  explicit HookedFileSystem(dos::FileSystem& inner) : ForwardingFileSystem(inner) {}

  std::function<void()> beforeRead;
  std::function<void()> beforeWrite;

  dos::Status write(dos::Handle h, std::span<const std::uint8_t> b, std::size_t& put) override {
    if (beforeWrite) {
      beforeWrite();
    }
    return ForwardingFileSystem::write(h, b, put);
  }
  dos::Status read(dos::Handle h, std::span<std::uint8_t> b, std::size_t& got) override {
    if (beforeRead) {
      beforeRead();
    }
    return ForwardingFileSystem::read(h, b, got);
  }
};

// Every record rewritten while the reset is under way: the records of the blocks read by then
// were read before, the others after. Each keeps ProDoor's bytes; of the totals, those the reset
// read as ProDoor wrote them are zero, and those it read before keep ProDoor's where it found zero.
TEST(OtherWriterTest, WholeRecordsWrittenDuringTheResetKeepEveryByteButTheTotal) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  constexpr std::size_t records = 1000;
  drive.write("PRODOOR/USERS", usersFile(records));
  TestMachine machine(drive);
  HookedFileSystem files(machine.files);
  // Once the reset makes its first write, ProDoor saves every user, each record written whole.
  std::vector<Bytes> written;
  files.beforeWrite = [&] {
    if (!written.empty()) {
      return;
    }
    const int fd = ::open(drive.path("PRODOOR/USERS").c_str(), O_WRONLY);
    for (std::size_t record = 0; record < records; ++record) {
      written.push_back(proDoorRecord(record, 1000, record % 3 == 0));
      EXPECT_EQ(::pwrite(fd, written.back().data(), UsersRecordSize,
                         static_cast<off_t>(record * UsersRecordSize)),
                static_cast<ssize_t>(UsersRecordSize));
    }
    ::close(fd);
  };
  ASSERT_EQ(runMidnite(machine, files), 0) << machine.text();
  ASSERT_EQ(written.size(), records);
  const Bytes after = drive.read("PRODOOR/USERS");
  expectNoWriteUndone(after, written);
  // The records of the blocks read after ProDoor's writes had their totals reset: the first
  // writes are made in the second block of 256 records.
  for (std::size_t record = 512; record < records; ++record) {
    const auto at = after.begin() + static_cast<std::ptrdiff_t>(record * UsersRecordSize + Total);
    EXPECT_TRUE(std::all_of(at, at + TotalSize, [](std::uint8_t b) { return b == 0; })) << record;
  }
}

// A writer rewriting random whole records as fast as it can, as ProDoor on many nodes would,
// while the reset runs over a full USERS file again and again: none of its writes is undone.
TEST(OtherWriterTest, ConcurrentWriterOfWholeRecordsLosesNoWrite) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  constexpr std::size_t records = 32767;
  const Bytes before = usersFile(records);
  drive.write("PRODOOR/USERS", before);
  std::vector<Bytes> last;
  for (std::size_t record = 0; record < records; ++record) {
    last.emplace_back(before.begin() + static_cast<std::ptrdiff_t>(record * UsersRecordSize),
                      before.begin() + static_cast<std::ptrdiff_t>((record + 1) * UsersRecordSize));
  }

  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    const int fd = ::open(drive.path("PRODOOR/USERS").c_str(), O_WRONLY);
    std::mt19937 random(18);
    std::uniform_int_distribution<std::size_t> pick(0, records - 1);
    for (std::uint32_t generation = 1; !stop.load(); ++generation) {
      const std::size_t record = pick(random);
      const Bytes bytes = proDoorRecord(record, generation, generation % 4 == 0);
      if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(record * UsersRecordSize)) ==
          static_cast<ssize_t>(bytes.size())) {
        last[record] = bytes;
        writes.fetch_add(1);
      }
    }
    ::close(fd);
  });
  constexpr int rounds = 8;
  for (int round = 0; round < rounds; ++round) {
    TestMachine machine(drive);
    EXPECT_EQ(runMidnite(machine, machine.files), 0) << machine.text();
  }
  stop = true;
  writer.join();
  EXPECT_GT(writes.load(), 1000) << "the writer must have written during the resets";
  expectNoWriteUndone(drive.read("PRODOOR/USERS"), last);
}

// A disk that fails at a byte of a large file: the records whose totals lie before it are reset
// and the console shows their dots, as a reset a record at a time leaves them; the record whose
// total reaches the byte keeps it whole, as its exponent, written first, meets the failure.
TEST(OtherWriterTest, FailureAtAByteLeavesTheRecordsBeforeItReset) {
  struct Case {
    std::int64_t byte;
    std::size_t reset;
  };
  for (const Case& c :
       {Case{150000, 375}, Case{374 * 400 + 115, 374}, Case{374 * 400 + 120, 374}, Case{400, 1}}) {
    SCOPED_TRACE(c.byte);
    TempDrive drive;
    drive.makeDirectory("PRODOOR");
    constexpr std::size_t records = 1000;
    // Every total not zero, so that each record counts.
    Bytes before = usersFile(records);
    for (std::size_t record = 0; record < records; ++record) {
      before[record * UsersRecordSize + Total + 6] = 0x14;
    }
    drive.write("PRODOOR/USERS", before);
    TestMachine machine(drive);
    machine.files.failAtByte(testing::FaultyFileSystem::Op::Write, "\\PRODOOR\\USERS", c.byte,
                             dos::DosError::DiskWriteError);
    EXPECT_EQ(runMidnite(machine, machine.files), 101);
    const std::string updating = "Updating User File..." + std::string(c.reset / 3, '.');
    EXPECT_TRUE(std::regex_search(
        machine.text(), std::regex(updating + "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}"
                                              "\r\n$")))
        << machine.text();
    EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(before, c.reset));
  }
}

// Ctrl-Break while the reset reads its second block: the records before it are reset and the
// console shows their dots, as when each record was written at once; the rest keep their totals.
TEST(OtherWriterTest, CtrlBreakLeavesTheRecordsBeforeItResetAndShowsTheirDots) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  constexpr std::size_t records = 1000;
  const Bytes before = usersFile(records);
  drive.write("PRODOOR/USERS", before);
  TestMachine machine(drive);
  HookedFileSystem files(machine.files);
  int reads = 0;
  files.beforeRead = [&] {
    if (++reads == 2) {
      dos::requestBreak();
    }
  };
  EXPECT_EQ(runMidnite(machine, files), dos::BreakExitCode);
  dos::clearBreak();
  // The second read is the second block's, at record 257; the break is noticed at the next call.
  const std::size_t reset = 256;
  EXPECT_TRUE(machine.text().ends_with("Updating User File..." + std::string(reset / 3, '.')))
      << machine.text();
  EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(before, reset));
}

}  // namespace
}  // namespace tandem::midnite
