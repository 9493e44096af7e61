// Every file-system call of a daily reset fails in turn, with each DOS error a drive can give, and
// is in turn the point where the run is killed. Each time the run must end as that failure
// demands, USERS keeps every byte but the day's download totals (each of which is either its old
// value or zero) and its size, and the next reset goes through and zeroes every total.
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <tuple>

#include "midnite/exit_codes.h"
#include "midnite/midnite.h"
#include "users_fixture.h"

namespace tandem::midnite {
namespace {

using testing::Bytes;
using testing::FaultedRun;
using testing::SweptFault;
using testing::TempDrive;
using testing::TestMachine;
using Op = testing::FaultyFileSystem::Op;

constexpr std::string_view UsersPath = "\\PRODOOR\\USERS";

struct Board {
  const char* name;
  std::size_t records;  // in USERS
  bool usersThere;
};
const Board Boards[] = {
    {"TwoRecords", 2, true},
    // Seven records: the progress dots, and a total that is zero already.
    {"SevenRecords", 7, true},
    {"NoUsersFile", 0, false},
};

void PrintTo(const Board& board, std::ostream* out) {
  *out << board.name;
}

int runMidnite(TestMachine& machine) {
  Midnite midnite(machine.machine());
  return machine.run([&] { midnite.run(); });
}

// Each byte of before is in after, but for the day's download totals, each of which is either the
// old one or zero: zero in every byte, or its exponent, the last byte, 0 before the whole is.
void expectOnlyTotalsChanged(const Bytes& before, const Bytes& after) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t record = 0; record * UsersRecordSize < before.size(); ++record) {
    const std::size_t start = record * UsersRecordSize;
    const std::size_t total = start + UsersDownloadKOffset;
    for (std::size_t i = start; i < start + UsersRecordSize; ++i) {
      if (i < total || i >= total + UsersDownloadKSize) {
        ASSERT_EQ(after[i], before[i]) << "record " << record + 1 << " offset " << i - start;
      }
    }
    const auto at = static_cast<std::ptrdiff_t>(total);
    const auto width = static_cast<std::ptrdiff_t>(UsersDownloadKSize);
    const Bytes old(before.begin() + at, before.begin() + at + width);
    const Bytes now(after.begin() + at, after.begin() + at + width);
    Bytes exponentZeroed = old;
    exponentZeroed.back() = 0;
    EXPECT_TRUE(now == old || now == Bytes(UsersDownloadKSize, 0) || now == exponentZeroed)
        << "record " << record + 1;
  }
}

class MidniteFaultSweepTest : public ::testing::TestWithParam<std::tuple<Board, SweptFault>> {};

TEST_P(MidniteFaultSweepTest, EveryCallFailingOrKilledLeavesUsersWhole) {
  // Named apart, not bound: Clang 14 cannot capture a structured binding in a lambda.
  const auto& board = std::get<0>(GetParam());
  const auto& fault = std::get<1>(GetParam());
  const Bytes users = usersFile(board.records);
  const int cleanCode = board.usersThere ? 0 : static_cast<int>(UsersUnavailable);
  const auto layOut = [&](const TempDrive& drive) {
    drive.makeDirectory("PRODOOR");
    if (board.usersThere) {
      drive.write("PRODOOR/USERS", users);
    }
  };

  testing::sweepEveryCall(
      fault, layOut, runMidnite, cleanCode, [&](const TempDrive& drive, const FaultedRun& run) {
        if (run.exitCode) {
          const int error = static_cast<int>(fault.error);
          int expected = error;
          if (run.call.op == Op::Open && run.call.path == UsersPath &&
              run.number == testing::firstCall(*run.clean, Op::Open, UsersPath)) {
            // The verify step tests its open: any failure there is a USERS that cannot be reset.
            expected = UsersUnavailable;
          } else if ((run.call.op == Op::Lock && (fault.error == dos::DosError::FileNotFound ||
                                                  fault.error == dos::DosError::PathNotFound ||
                                                  fault.error == dos::DosError::AccessDenied)) ||
                     run.call.op == Op::Unlock) {
            // No USERS to lock, or one that cannot be opened: the verify step finds that itself.
            // A lock that cannot be given back goes when the process ends.
            expected = cleanCode;
          }
          EXPECT_EQ(*run.exitCode, expected) << run.console;
          if (*run.exitCode == 0) {
            EXPECT_TRUE(run.console.ends_with("Done.\r\n\r\n")) << run.console;
          } else if (*run.exitCode == UsersUnavailable) {
            EXPECT_TRUE(
                run.console.ends_with("Users File Does not exist!  Aborting Prematurely!\r\n"))
                << run.console;
          } else {
            EXPECT_TRUE(testing::endsWithReport(run.console, *run.exitCode)) << run.console;
          }
        }

        if (board.usersThere) {
          expectOnlyTotalsChanged(users, drive.read("PRODOOR/USERS"));
        } else {
          EXPECT_FALSE(drive.exists("PRODOOR/USERS"));
        }

        // The next reset goes through on whatever the faulted one left.
        TestMachine next(drive);
        ASSERT_EQ(runMidnite(next), cleanCode) << next.text();
        if (board.usersThere) {
          EXPECT_EQ(drive.read("PRODOOR/USERS"), withDownloadKCleared(users, board.records));
        } else {
          EXPECT_FALSE(drive.exists("PRODOOR/USERS"));
        }
      });
}

INSTANTIATE_TEST_SUITE_P(Resets, MidniteFaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(Boards),
                                            ::testing::ValuesIn(testing::sweptFaults())),
                         testing::SweptCaseName());

}  // namespace
}  // namespace tandem::midnite
