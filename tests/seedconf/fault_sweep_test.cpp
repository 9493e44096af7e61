// Every file-system call of a set-up run fails in turn, with each DOS error a drive can give, and
// is in turn the point where the run is killed. Each time the run must end as that failure
// demands, CONFIG.RA stays as it was, a file the run had not yet begun to write keeps its earlier
// copy, and the next set-up run writes both files as a clean run does.
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <tuple>

#include "old_files.h"
#include "seedconf/exit_codes.h"
#include "seedconf/seedconf.h"
#include "support/ra_records.h"

namespace tandem::seedconf {
namespace {

using testing::Bytes;
using testing::FaultedRun;
using testing::SweptFault;
using testing::TempDrive;
using testing::TestMachine;
using Op = testing::FaultyFileSystem::Op;

Bytes golden(const std::string& name) {
  std::ifstream file(std::string(TANDEM_TEST_DATA) + "/seedconf/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), {});
}

const std::string Answers = "My BBS\r25\r1\r";
const std::string NotFound = "* * * CONFIG.RA Not Found!  Please Read the Documentation! * * *";

struct Board {
  const char* name;
  bool earlierSetUp;   // \PRODOOR with a PCBOARD.DAT and CNAMES of an earlier run
  bool prodoorsFiles;  // and the sysop's own FSEC and UPSEC, and ProDoor's CONFINFO
  bool secondLayout;   // RemoteAccess 2.x's CONFIG.RA, and its MODEM.RA beside it
};
const Board Boards[] = {{"NewBoard", false, false, false},
                        {"EarlierSetUp", true, false, false},
                        {"UsedBoard", true, true, false},
                        {"SecondLayoutBoard", true, false, true}};

// The upload folders of CNAMES, the public one and the private one within it.
constexpr std::string_view UploadFolder = "\\PRODOOR\\MAIN\\UP";
const std::string OwnFsec = "\\FILES\\ADULT\\,*.*,50,\r\n";
const std::string OwnUpsec = ",*.EXE,255,SECRET\r\n";

void PrintTo(const Board& board, std::ostream* out) {
  *out << board.name;
}

class SeedconfFaultSweepTest : public ::testing::TestWithParam<std::tuple<Board, SweptFault>> {};

TEST_P(SeedconfFaultSweepTest, EveryCallFailingOrKilledKeepsTheInputAndTheEarlierFiles) {
  // Named apart, not bound: Clang 14 cannot capture a structured binding in a lambda.
  const auto& board = std::get<0>(GetParam());
  const auto& fault = std::get<1>(GetParam());
  const Bytes configRa = testing::configRaBytesOf(
      board.secondLayout ? RaVersion::V2 : RaVersion::V1, testing::sampleConfig());
  const auto layOut = [&](const TempDrive& drive) {
    drive.write("RA/CONFIG.RA", configRa);
    if (board.secondLayout) {
      drive.write("RA/MODEM.RA", testing::modemRaBytes(testing::sampleModem()));
    }
    if (board.earlierSetUp) {
      keepOldFiles(drive);
    }
    if (board.prodoorsFiles) {
      drive.write("PRODOOR/FSEC", OwnFsec);
      drive.write("PRODOOR/UPSEC", OwnUpsec);
      drive.write("PRODOOR/CONFINFO", "cache");
    }
  };
  std::string topRow;  // where the run writes that CONFIG.RA cannot be opened
  const testing::SweptProgram runSeedconf = [&](TestMachine& machine) {
    dos::VirtualScreen screen(Answers);
    Seedconf seedconf(machine.files, screen, "GLOWTREAD");
    topRow.clear();
    struct Keep {
      dos::VirtualScreen& screen;
      std::string& row;
      ~Keep() { row = screen.text(1); }
    } const keep{screen, topRow};
    return machine.run([&] { seedconf.run(); });
  };

  testing::sweepEveryCall(
      fault, layOut, runSeedconf, 0, [&](const TempDrive& drive, const FaultedRun& run) {
        if (run.exitCode) {
          const int error = static_cast<int>(fault.error);
          int expected = error;
          if (run.call.op == Op::MakeDirectory) {
            // The directory step tests nothing; without \PRODOOR, PCBOARD.DAT cannot be created.
            const bool prodoorMissing = run.call.path == "\\PRODOOR" && !board.earlierSetUp;
            expected = prodoorMissing ? static_cast<int>(dos::DosError::PathNotFound) : 0;
          } else if (run.call.op == Op::Open && run.call.path == "CONFIG.RA") {
            expected = ConfigRaMissing;
          } else if (((run.call.op == Op::Open || run.call.op == Op::FileInfo) &&
                      run.call.path == "MODEM.RA") ||
                     (run.call.op == Op::FileInfo &&
                      (fault.error == dos::DosError::FileNotFound ||
                       fault.error == dos::DosError::PathNotFound)) ||
                     (run.call.op == Op::Remove && run.call.path == "\\PRODOOR\\CONFINFO") ||
                     (run.call.op == Op::Remove && fault.error == dos::DosError::FileNotFound) ||
                     (run.call.op == Op::FileInfo && run.call.path.starts_with(UploadFolder))) {
            // A MODEM.RA that cannot be found or opened: no port, which a notice says. Nothing of
            // that name: FSEC or UPSEC is written, CONFINFO has nothing to remove, no new file of
            // a killed run was left to remove. A CONFINFO that cannot be removed, and an upload
            // folder that cannot be made, are told in a notice, and both files are written.
            expected = 0;
          }
          EXPECT_EQ(*run.exitCode, expected) << run.console;
          if (*run.exitCode == ConfigRaMissing) {
            EXPECT_EQ(topRow, NotFound);
            EXPECT_EQ(run.console, "");
          } else if (*run.exitCode != 0) {
            EXPECT_TRUE(testing::endsWithReport(run.console, *run.exitCode)) << run.console;
          }
        }

        EXPECT_EQ(drive.read("RA/CONFIG.RA"), configRa);
        // A run that stops before it creates a file leaves that file as it was.
        const bool stopped = !run.exitCode || *run.exitCode != 0;
        for (const auto& [path, old] : {std::pair{"PCBOARD.DAT", "old settings\r\n"},
                                        std::pair{"CNAMES", "Old Conference\r\n"}}) {
          const std::string dosPath = std::string("\\PRODOOR\\") + path;
          if (stopped && run.number <= testing::firstCall(*run.clean, Op::Create, dosPath)) {
            const std::string file = std::string("PRODOOR/") + path;
            if (board.earlierSetUp) {
              EXPECT_EQ(drive.readText(file), old) << path;
            } else {
              EXPECT_FALSE(drive.exists(file)) << path;
            }
          }
        }

        // A security file stands whole or not at all, and a run that failed leaves no new one
        // behind; the sysop's own are kept, unless the run was told that they are not there.
        const auto toldMissing = [&](std::string_view path) {
          return run.call.op == Op::FileInfo && run.call.path == path &&
                 (fault.error == dos::DosError::FileNotFound ||
                  fault.error == dos::DosError::PathNotFound);
        };
        for (const auto& [path, own, fresh] :
             {std::tuple{"FSEC", OwnFsec, golden("FSEC")}, {"UPSEC", OwnUpsec, golden("UPSEC")}}) {
          const std::string file = std::string("PRODOOR/") + path;
          const std::string dosPath = std::string("\\PRODOOR\\") + path;
          if (board.prodoorsFiles && !toldMissing(dosPath)) {
            EXPECT_EQ(drive.readText(file), own) << path;
          } else if (drive.exists(file)) {
            EXPECT_EQ(drive.read(file), fresh) << path;
          }
          if (run.exitCode) {
            EXPECT_FALSE(drive.exists(file + ".NEW")) << path;
          }
        }

        // The next set-up run goes through on whatever the faulted one left.
        TestMachine next(drive);
        ASSERT_EQ(runSeedconf(next), 0) << next.text();
        EXPECT_EQ(drive.read("PRODOOR/PCBOARD.DAT"), golden("PCBOARD.DAT"));
        EXPECT_EQ(drive.read("PRODOOR/CNAMES"), golden("CNAMES"));
        if (board.prodoorsFiles && !toldMissing("\\PRODOOR\\FSEC")) {
          EXPECT_EQ(drive.readText("PRODOOR/FSEC"), OwnFsec);
        } else {
          EXPECT_EQ(drive.read("PRODOOR/FSEC"), golden("FSEC"));
        }
        if (board.prodoorsFiles && !toldMissing("\\PRODOOR\\UPSEC")) {
          EXPECT_EQ(drive.readText("PRODOOR/UPSEC"), OwnUpsec);
        } else {
          EXPECT_EQ(drive.read("PRODOOR/UPSEC"), golden("UPSEC"));
        }
        EXPECT_FALSE(drive.exists("PRODOOR/CONFINFO"));
        EXPECT_TRUE(drive.exists("PRODOOR/MAIN"));
        EXPECT_TRUE(std::filesystem::is_directory(drive.path("PRODOOR/MAIN/UP/PRIVATE")));
        EXPECT_EQ(drive.read("RA/CONFIG.RA"), configRa);
      });
}

INSTANTIATE_TEST_SUITE_P(SetUpRuns, SeedconfFaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(Boards),
                                            ::testing::ValuesIn(testing::sweptFaults())),
                         testing::SweptCaseName());

}  // namespace
}  // namespace tandem::seedconf
