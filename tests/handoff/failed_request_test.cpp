// A network file system may fail a whole request (EIO) where a local disk moves what fits first.
// A door call reads and writes its files in large blocks, yet on such a drive it must end exactly
// as one that reads and writes a record at a time: the same files, to the byte, and the same
// console and report, at the write or read where that run failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "handoff/handoff.h"
#include "pcboard_bytes.h"
#include "support/ra_records.h"
#include "support/temp_drive.h"
#include "support/test_machine.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using testing::TempDrive;
using Op = FaultyFileSystem::Op;

struct RequestCase {
  const char* name;
  const char* caller;
  Bytes users;
  Bytes indexS;  // PCBNDX.S, or nothing when it is missing
  Op op;
  // The file whose request fails: the first the clean run reads or writes whose DOS path holds
  // this.
  const char* pathPart;
  std::int64_t bad;  // the byte that request reaches
  std::size_t recordSize;
};

void PrintTo(const RequestCase& requestCase, std::ostream* out) {
  *out << requestCase.name;
}

std::vector<std::string> sNames(int count) {
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    // Appended rather than "S" + ..., which GCC 12's optimiser takes for an overlapping copy.
    names.push_back(std::string("S").append(std::to_string(n)));
  }
  return names;
}

std::vector<RequestCase> requestCases() {
  std::vector<std::string> many = sNames(600);
  many.emplace_back("SAMPLE USER");
  return {
      // The letter file written afresh from USERS: four entries in one block, the third reaching
      // the bad byte.
      {"LetterFileRebuilt",
       "Sample User",
       testing::usersFile({"SMITH", "SALLY", "SAMPLE USER", "STEVE"}),
       {},
       Op::Write,
       "NDX.S",
       27 * 2 + 5,
       27},
      {"UsersAppended", "Stranger Here", testing::usersFile({"SMITH", "SALLY"}),
       testing::indexFile({{1, "SMITH"}, {2, "SALLY"}}), Op::Write, "\\PRODOOR\\USERS", 800 + 100,
       400},
      // USERS read a block at a time while the letter file is written afresh: the 301st record
      // reaches the bad byte, in USERS's second block.
      {"UsersReadWhileRebuilding",
       "Sample User",
       testing::usersFile(many),
       {},
       Op::Read,
       "\\PRODOOR\\USERS",
       400 * 300 + 5,
       400},
  };
}

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string faultedPath;
};

class FailedRequestTest : public ::testing::TestWithParam<RequestCase> {
 protected:
  void layOut(const TempDrive& drive) const {
    const RequestCase& c = GetParam();
    drive.makeDirectory("PRODOOR");
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = c.caller;
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
    drive.write("PRODOOR/USERS", c.users);
    if (!c.indexS.empty()) {
      drive.write("PRODOOR/PCBNDX.S", c.indexS);
    }
  }

  Outcome run(const TempDrive& drive, const std::function<void(FaultyFileSystem&)>& spoil) const {
    testing::TestMachine machine(drive);
    if (spoil) {
      spoil(machine.files);
    }
    Handoff handoff(machine.machine());
    Outcome outcome;
    outcome.exitCode = machine.run([&] { handoff.run(); });
    outcome.console = machine.text();
    for (const auto& call : machine.files.calls()) {
      if (call.op == GetParam().op && call.path.find(GetParam().pathPart) != std::string::npos) {
        outcome.faultedPath = call.path;
        break;
      }
    }
    return outcome;
  }
};

TEST_P(FailedRequestTest, DoorCallEndsAsARecordAtATimeEnds) {
  const RequestCase& c = GetParam();
  std::string path;
  {
    TempDrive drive;
    layOut(drive);
    const Outcome clean = run(drive, {});
    ASSERT_EQ(clean.exitCode, 0) << clean.console;
    path = clean.faultedPath;
    ASSERT_FALSE(path.empty());
  }
  const dos::DosError error =
      c.op == Op::Write ? dos::DosError::WriteFault : dos::DosError::ReadFault;

  // A drive that moves the bytes before the bad one fails the request of the record that reaches
  // it, as a run that reads and writes a record at a time does.
  TempDrive partlyDrive;
  layOut(partlyDrive);
  const Outcome partly = run(
      partlyDrive, [&](FaultyFileSystem& files) { files.failAtByte(c.op, path, c.bad, error); });
  ASSERT_EQ(partly.exitCode, static_cast<int>(error)) << partly.console;

  TempDrive wholeDrive;
  layOut(wholeDrive);
  const Outcome whole = run(wholeDrive, [&](FaultyFileSystem& files) {
    files.failWholeAtByte(c.op, path, c.bad, error);
  });
  EXPECT_EQ(whole.exitCode, partly.exitCode);
  EXPECT_EQ(whole.console, partly.console);

  // Every file as the other drive left it; of a file written by the failed request, the records
  // before the one that reached the bad byte, and nothing of that one.
  for (const char* directory : {"PRODOOR", "RA"}) {
    const std::vector<std::string> names = partlyDrive.list(directory);
    ASSERT_EQ(wholeDrive.list(directory), names);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::string file = std::string(directory) + "/" + name;
      Bytes expected = partlyDrive.read(file);
      if (c.op == Op::Write && path.ends_with(name)) {
        expected.resize(static_cast<std::size_t>(c.bad) / c.recordSize * c.recordSize);
      }
      EXPECT_EQ(wholeDrive.read(file), expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DoorCalls, FailedRequestTest, ::testing::ValuesIn(requestCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::handoff
