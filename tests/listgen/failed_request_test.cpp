// A network file system may fail a whole request (EIO) where a local disk moves what fits first.
// A list builder reads and writes in large blocks, yet on such a drive its run must end exactly
// as one that reads and writes a record (or a 128-byte part of a text file) at a time: the same
// output list, the same screen and the same report, at the write or read where that run failed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "listgen/areagen.h"
#include "listgen/newsgen.h"

namespace tandem::listgen {
namespace {

using testing::FaultyFileSystem;
using testing::TempDrive;
using Op = FaultyFileSystem::Op;

using Spoil = std::function<void(FaultyFileSystem&)>;

struct RequestCase {
  const char* name;
  std::function<ListRun(const TempDrive&, const Spoil&)> run;
  const char* input;  // the sysop's list, under RA/
  const char* output;
  std::string list;
  Op op;
  const char* path;  // the file whose request fails
  std::int64_t bad;  // the byte it reaches
  dos::DosError error;
  // The size of the new list that a record or a part at a time leaves; none where it is what a
  // drive that reads the bytes before the bad one leaves.
  std::optional<std::size_t> kept;
};

std::string areaList(int areas) {
  std::string list;
  for (int n = 0; n < areas; ++n) {
    const std::string number = std::to_string(n);
    list += "Area " + number + "\r\nFiles of area " + number + "\r\nC:\\FILES\\" + number + "\r\n";
  }
  return list + "END\r\n";
}

std::string bulletinList(int bulletins) {
  std::string list;
  for (int n = 0; n < bulletins; ++n) {
    list += "Bulletin " + std::to_string(n) + " of the board\r\n";
  }
  return list + "END\r\n";
}

std::vector<RequestCase> requestCases() {
  const auto areaGen = [](const TempDrive& drive, const Spoil& spoil) {
    return runBuilder<AreaGen>(drive, spoil);
  };
  const auto newsGen = [](const TempDrive& drive, const Spoil& spoil) {
    return runBuilder<NewsGen>(drive, spoil);
  };
  return {
      // 2083 records of 96 bytes lie before byte 200000; the 2084th reaches it.
      {"DirLstWrite", areaGen, "DIRLST.BBS", "DIR.LST", areaList(3000), Op::Write, "DIR.NEW",
       200000, dos::DosError::WriteFault, 199968},
      // 546 parts of 128 bytes lie before byte 70000.
      {"BltLstWrite", newsGen, "BLTLST.BBS", "BLT.LST", bulletinList(10000), Op::Write, "BLT.NEW",
       70000, dos::DosError::WriteFault, 69888},
      // Past the first block of either list, and inside a line.
      {"DirListBbsRead", areaGen, "DIRLST.BBS", "DIR.LST", areaList(3000), Op::Read, "DIRLST.BBS",
       100000, dos::DosError::ReadFault, std::nullopt},
      {"BltListBbsRead", newsGen, "BLTLST.BBS", "BLT.LST", bulletinList(10000), Op::Read,
       "BLTLST.BBS", 100000, dos::DosError::ReadFault, std::nullopt},
  };
}

void PrintTo(const RequestCase& requestCase, std::ostream* out) {
  *out << requestCase.name;
}

class FailedRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(FailedRequestTest, RunEndsAsARecordOrAPartAtATimeEnds) {
  const RequestCase& c = GetParam();
  const std::string input = std::string("RA/") + c.input;
  const std::string output = std::string("RA/") + c.output;
  TempDrive drive;
  drive.write(input, c.list);
  ASSERT_EQ(c.run(drive, {}).exitCode, 0);
  const std::string clean = drive.readText(output);
  ASSERT_GT(clean.size(), static_cast<std::size_t>(c.bad));

  // A drive that moves the bytes before the bad one: the run fails at the write (or read) that
  // reaches it, as a run that writes (or reads) a record or a part at a time does.
  const ListRun partly = c.run(
      drive, [&](FaultyFileSystem& files) { files.failAtByte(c.op, c.path, c.bad, c.error); });
  const std::string partlyKept = partly.discarded.value_or("");
  ASSERT_EQ(partly.exitCode, static_cast<int>(c.error));
  ASSERT_TRUE(isReport(partly.report, static_cast<int>(c.error))) << partly.report;

  const ListRun whole = c.run(
      drive, [&](FaultyFileSystem& files) { files.failWholeAtByte(c.op, c.path, c.bad, c.error); });
  EXPECT_EQ(whole.exitCode, partly.exitCode);
  EXPECT_EQ(whole.rows, partly.rows);
  EXPECT_EQ(whole.report, partly.report);
  const std::string kept = whole.discarded.value_or("");
  EXPECT_EQ(kept.size(), c.kept.value_or(partlyKept.size()));
  EXPECT_TRUE(clean.starts_with(kept));
  EXPECT_EQ(drive.readText(input), c.list);
  // The list of the clean run stays through both failed runs.
  EXPECT_TRUE(drive.readText(output) == clean);
}

INSTANTIATE_TEST_SUITE_P(Lists, FailedRequestTest, ::testing::ValuesIn(requestCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::listgen
