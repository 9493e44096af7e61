// Every file-system call of a list builder's run fails in turn, with each DOS error a drive can
// give, and is in turn the point where the run is killed or Ctrl-Break is pressed. Each time the
// run must end as that failure demands, the sysop's list stays as it was, so does the earlier
// output list unless the run put its whole new list in its place, no new list is left behind but
// by a kill (or a removal of it that failed, which the run reports), and the next run writes the
// same output list as a clean run does. A damaged list (no END line, a bulletin line too long)
// never takes the earlier list's place.
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "common/dos/run/break.h"
#include "listgen/areagen.h"
#include "listgen/exit_codes.h"
#include "listgen/newsgen.h"

namespace tandem::listgen {
namespace {

using testing::Bytes;
using testing::FaultedRun;
using testing::SweptFault;
using testing::TempDrive;
using testing::TestMachine;
using Op = testing::FaultyFileSystem::Op;

const Bytes OldOutput = testing::bytesOf("an earlier list\r\n");

// One builder on one list: more than one 128-byte buffer of input, so reads fail both at the start
// and in the middle.
struct ListCase {
  const char* name;
  const char* input;    // DIRLST.BBS or BLTLST.BBS
  const char* output;   // DIR.LST or BLT.LST
  const char* newList;  // DIR.NEW or BLT.NEW
  std::string list;
  bool oldOutput;  // an earlier output list stands on the drive
  int cleanCode;   // the exit code of a run without a fault: the list is damaged when not 0
  // AREAGEN: the DLPATH.LST on the drive before the run, none when empty.
  std::string dlpath;
  // Runs the builder; the screen's rows go to rows.
  std::function<int(TestMachine&, std::vector<std::string>& rows)> run;
  // The exit code a run ends with when the call failed with error, and the line it shows then,
  // or none when it ends with the report.
  std::function<std::pair<int, std::string>(const FaultedRun&, dos::DosError)> expected;
};

void PrintTo(const ListCase& listCase, std::ostream* out) {
  *out << listCase.name;
}

template <typename Builder>
int runBuilder(TestMachine& machine, std::vector<std::string>& rows) {
  dos::VirtualScreen screen;
  Builder builder(machine.files, screen);
  // Kept on every way out, a kill too.
  struct Keep {
    dos::VirtualScreen& screen;
    std::vector<std::string>& rows;
    ~Keep() {
      rows.clear();
      for (int row = 1; row <= dos::Screen::Rows; ++row) {
        rows.push_back(screen.text(row));
      }
    }
  } const keep{screen, rows};
  return machine.run([&] { builder.run(); });
}

// Only a missing list is told apart; any other failed open leaves the list closed and the first
// read from it is the report for a file not open for input.
std::pair<int, std::string> areaGenExpects(const FaultedRun& run, dos::DosError error) {
  if (run.call.op == Op::Open && run.call.path == "DIRLST.BBS") {
    if (error == dos::DosError::FileNotFound) {
      return {DirListBbsMissing, "DIRLST.BBS is missing.  Please read the Documentation."};
    }
    return {static_cast<int>(dos::DosError::FileNotOpenForInput), ""};
  }
  // No DLPATH.LST yet: a new one is written. No new list left by a killed run: none to remove.
  if ((run.call.op == Op::Open && run.call.path == "DLPATH.LST") ||
      (run.call.op == Op::Remove && run.call.path == "DLPATH.NEW")) {
    if (error == dos::DosError::FileNotFound) {
      return {DirLstWritten, "DIR.LST Written."};
    }
  }
  return {static_cast<int>(error), ""};
}

// Any failed open of the list is the message and an orderly end.
std::pair<int, std::string> newsGenExpects(const FaultedRun& run, dos::DosError error) {
  if (run.call.op == Op::Open && run.call.path == "BLTLST.BBS") {
    return {NewsGenDone, "BLTLST.BBS is missing.  Please read the documentation."};
  }
  return {static_cast<int>(error), ""};
}

std::string areaList(bool endLine) {
  std::string list;
  for (const char* area : {"Uploads", "Utilities", "Games", "Pictures"}) {
    list += std::string(area) + "\r\n" + "C:\\FILES\\" + area + "\\\r\n" + area +
            " for everybody, sorted by date\r\n";
  }
  return endLine ? list + "END\r\n" : list;
}

// The DLPATH.LST that a run on areaList leaves: each area's folder, once.
std::string areaFolders() {
  std::string list;
  for (const char* area : {"Uploads", "Utilities", "Games", "Pictures"}) {
    list += "C:\\FILES\\" + std::string(area) + "\\\r\n";
  }
  return list;
}

std::string bulletinList(bool tooLong) {
  std::string list;
  for (int i = 1; i <= 8; ++i) {
    list += "Bulletin " + std::to_string(i) + " of this board\r\n";
    if (tooLong && i == 5) {
      list += std::string(31, 'L') + "\r\n";
    }
  }
  return list + "END\r\n";
}

std::vector<ListCase> listCases() {
  return {
      {"AreaGenEndLine",
       "DIRLST.BBS",
       "DIR.LST",
       "DIR.NEW",
       areaList(true),
       true,
       DirLstWritten,
       {},
       runBuilder<AreaGen>,
       areaGenExpects},
      {"AreaGenNewList",
       "DIRLST.BBS",
       "DIR.LST",
       "DIR.NEW",
       areaList(true),
       false,
       DirLstWritten,
       {},
       runBuilder<AreaGen>,
       areaGenExpects},
      // Built again with the folders as they were: DLPATH.LST is read and left as it is.
      {"AreaGenFoldersAsBefore", "DIRLST.BBS", "DIR.LST", "DIR.NEW", areaList(true), true,
       DirLstWritten, areaFolders(), runBuilder<AreaGen>, areaGenExpects},
      {"AreaGenNoEndLine",
       "DIRLST.BBS",
       "DIR.LST",
       "DIR.NEW",
       areaList(false),
       true,
       DirListBbsDamaged,
       {},
       runBuilder<AreaGen>,
       areaGenExpects},
      {"NewsGenEndLine",
       "BLTLST.BBS",
       "BLT.LST",
       "BLT.NEW",
       bulletinList(false),
       true,
       NewsGenDone,
       {},
       runBuilder<NewsGen>,
       newsGenExpects},
      {"NewsGenNewList",
       "BLTLST.BBS",
       "BLT.LST",
       "BLT.NEW",
       bulletinList(false),
       false,
       NewsGenDone,
       {},
       runBuilder<NewsGen>,
       newsGenExpects},
      {"NewsGenLineTooLong",
       "BLTLST.BBS",
       "BLT.LST",
       "BLT.NEW",
       bulletinList(true),
       true,
       BltListBbsDamaged,
       {},
       runBuilder<NewsGen>,
       newsGenExpects},
  };
}

bool shows(const std::vector<std::string>& rows, const std::string& line) {
  return std::find(rows.begin(), rows.end(), line) != rows.end();
}

// The run renamed its new list over the output list, with a call that did not fail.
bool renamedInPlace(const FaultedRun& run, const ListCase& listCase) {
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    const auto& call = run.calls[i];
    if (i != run.number && call.op == Op::Rename && call.path == listCase.newList &&
        call.newPath == listCase.output) {
      return true;
    }
  }
  return false;
}

class ListFaultSweepTest : public ::testing::TestWithParam<std::tuple<ListCase, SweptFault>> {};

TEST_P(ListFaultSweepTest, EveryCallFailingOrKilledKeepsTheListsAndTheNextRunWritesThem) {
  // Named apart, not bound: Clang 14 cannot capture a structured binding in a lambda.
  const auto& listCase = std::get<0>(GetParam());
  const auto& fault = std::get<1>(GetParam());
  const std::string input = std::string("RA/") + listCase.input;
  const std::string output = std::string("RA/") + listCase.output;
  const Bytes list = testing::bytesOf(listCase.list);
  const auto layOut = [&](const TempDrive& drive) {
    drive.write(input, list);
    if (listCase.oldOutput) {
      drive.write(output, OldOutput);
    }
    if (!listCase.dlpath.empty()) {
      drive.write("RA/DLPATH.LST", listCase.dlpath);
    }
  };
  std::vector<std::string> rows;
  const testing::SweptProgram program = [&](TestMachine& machine) {
    return listCase.run(machine, rows);
  };
  Bytes written;
  {
    TempDrive drive;
    layOut(drive);
    TestMachine machine(drive);
    ASSERT_EQ(program(machine), listCase.cleanCode) << machine.text();
    written = drive.read(output);
    ASSERT_FALSE(written.empty());
    if (listCase.cleanCode != 0) {
      ASSERT_EQ(written, OldOutput);
    }
  }

  testing::sweepEveryCall(
      fault, layOut, program, listCase.cleanCode,
      [&](const TempDrive& drive, const FaultedRun& run) {
        // A look-up that fails is followed by the call it looks ahead for, which goes through,
        // and an earlier list that is gone when it is opened is one less to be replaced.
        const bool goesThrough = run.call.op == Op::FileInfo ||
                                 (run.call.op == Op::Open && run.call.path == listCase.output &&
                                  fault.error == dos::DosError::FileNotFound);
        // The new list of a damaged one is removed by a call of its own, which reports a failure.
        const bool removalFailed =
            !fault.kill() && run.call.op == Op::Remove && run.call.path == listCase.newList;
        if (run.exitCode && goesThrough) {
          EXPECT_EQ(*run.exitCode, listCase.cleanCode);
          EXPECT_EQ(run.console, "");
        } else if (run.exitCode) {
          const auto [code, line] = listCase.expected(run, fault.error);
          EXPECT_EQ(*run.exitCode, code) << run.console;
          if (!line.empty()) {
            EXPECT_TRUE(shows(rows, line)) << line;
            EXPECT_EQ(run.console, "");
          } else {
            EXPECT_TRUE(testing::endsWithReport(run.console, code)) << run.console;
            EXPECT_EQ(run.console.find('\n'), run.console.size() - 1)
                << "one report and nothing else";
          }
        }

        EXPECT_EQ(drive.read(input), list);
        if (!listCase.dlpath.empty()) {
          EXPECT_EQ(drive.readText("RA/DLPATH.LST"), listCase.dlpath);
        }
        if (!renamedInPlace(run, listCase)) {
          if (listCase.oldOutput) {
            EXPECT_EQ(drive.read(output), OldOutput);
          } else {
            EXPECT_FALSE(drive.exists(output));
          }
        } else {
          EXPECT_EQ(drive.read(output), written);
        }
        if (!fault.kill()) {
          EXPECT_EQ(drive.exists(std::string("RA/") + listCase.newList), removalFailed);
        }

        // The next run goes through on whatever the faulted one left.
        TestMachine next(drive);
        ASSERT_EQ(program(next), listCase.cleanCode) << next.text();
        EXPECT_EQ(next.text(), "");
        EXPECT_EQ(drive.read(output), written);
        EXPECT_EQ(drive.read(input), list);
        EXPECT_FALSE(drive.exists(std::string("RA/") + listCase.newList));
      });
}

class ListBreakSweepTest : public ::testing::TestWithParam<ListCase> {};

// Ctrl-Break pressed before each call of the run in turn: the run ends with exit code 255, or
// as it ends without it when nothing was left to notice it after the list was in place (or the
// new list of a damaged one was removed); either way no new list is left behind, and the earlier
// list stands unless the whole new one took its place.
TEST_P(ListBreakSweepTest, CtrlBreakAtAnyCallLeavesTheOldListOrTheWholeNewOne) {
  const ListCase& listCase = GetParam();
  const std::string input = std::string("RA/") + listCase.input;
  const std::string output = std::string("RA/") + listCase.output;
  const auto layOut = [&](const TempDrive& drive) {
    drive.write(input, listCase.list);
    drive.write(output, OldOutput);
  };
  std::vector<std::string> rows;
  Bytes written;
  std::size_t calls = 0;
  {
    TempDrive drive;
    layOut(drive);
    TestMachine machine(drive);
    ASSERT_EQ(listCase.run(machine, rows), listCase.cleanCode) << machine.text();
    written = drive.read(output);
    calls = machine.files.calls().size();
  }
  for (std::size_t number = 0; number < calls; ++number) {
    SCOPED_TRACE("Ctrl-Break before call " + std::to_string(number));
    TempDrive drive;
    layOut(drive);
    TestMachine machine(drive);
    std::size_t seen = 0;
    machine.files.beforeCall([&](const testing::FaultyFileSystem::Call&) {
      if (seen++ == number) {
        dos::requestBreak();
      }
    });
    const int code = listCase.run(machine, rows);
    dos::clearBreak();
    EXPECT_EQ(machine.text(), "");
    EXPECT_FALSE(drive.exists(std::string("RA/") + listCase.newList));
    const auto& made = machine.files.calls();
    const bool renamed = std::any_of(made.begin(), made.end(), [&](const auto& call) {
      return call.op == Op::Rename && call.newPath == listCase.output;
    });
    if (code != listCase.cleanCode) {
      EXPECT_EQ(code, dos::BreakExitCode);
    } else {
      EXPECT_EQ(renamed, listCase.cleanCode == 0);
    }
    EXPECT_EQ(drive.read(output), renamed ? written : OldOutput);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListBreakSweepTest, ::testing::ValuesIn(listCases()),
                         [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Lists, ListFaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(listCases()),
                                            ::testing::ValuesIn(testing::sweptFaults())),
                         testing::SweptCaseName());

}  // namespace
}  // namespace tandem::listgen
