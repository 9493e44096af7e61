// The check reads DIRLST.BBS and BLTLST.BBS as AREAGEN and NEWSGEN read them: on sources of every
// odd kind, the list the builder wrote is the one the check expects, and a list one byte off or
// one entry short is named.
#include "tandem/check/list_source_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/dos/screen/screen.h"
#include "listgen/areagen.h"
#include "listgen/exit_codes.h"
#include "listgen/newsgen.h"
#include "support/faulty_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/test_machine.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

struct OddSource {
  const char* name;
  std::string text;
};

void PrintTo(const OddSource& source, std::ostream* out) {
  *out << source.name;
}

std::vector<OddSource> oddSources() {
  const std::string long300(300, 'L');
  return {
      {"Plain", "A\r\nB\r\nC\r\nEND\r\n"},
      {"LineFeedsAlone", "A\nB\nC\nD\nE\nF\nEND\n"},
      {"LineFeedsFromTheFifthLine", "A\r\nB\r\nC\r\nD\r\nE\nF\nG\nEND\n"},
      {"CarriageReturnsAlone", "A\rB\rC\rEND\r"},
      {"NoEndLine", "A\r\nB\r\nC\r\nD\r\n"},
      {"EntryCutShort", "A\r\nB\r\nC\r\nD\r\nEND\r\n"},
      {"Empty", ""},
      {"LinesTooLong", std::string(31, 'x') + "\r\n" + std::string(36, 'y') + "\r\n" + long300 +
                           "\r\nD\r\nE\r\nF\r\nEND\r\n"},
      {"EndInLowerCaseAndWithASpace", "end\r\nEND \r\nB\r\nEND\r\n"},
      {"CtrlZAfterTheEnd", "A\r\nB\r\nC\r\nEND\r\n\x1a"},
      {"CtrlZWithoutEnd", "A\r\nB\r\nC\r\n\x1a"},
      {"EmptyLines", "\r\n\r\n\r\n\r\nEND\r\n"},
      {"LinesOfTheirFieldsWidth", std::string(30, 'A') + "\r\n" + std::string(30, 'B') + "\r\n" +
                                      std::string(35, 'C') + "\r\nEND\r\n"},
  };
}

class ListSourceCheckTest : public ::testing::TestWithParam<OddSource> {
 protected:
  // The findings of the check about the lists, after the builder wrote list from source in the
  // current directory and both were put in \PRODOOR\MAIN, the list the newer. A source that the
  // builder finds damaged gives no list (exitCode tells): an empty one stands in its place.
  template <typename Builder>
  std::vector<Finding> listFindings(const std::string& source, const std::string& list,
                                    const std::function<void(Bytes&)>& spoil = {},
                                    int* exitCode = nullptr) {
    TempDrive drive;
    testing::writeWholeBoard(drive);
    drive.write("RA/" + source, GetParam().text);
    int code = 0;
    {
      testing::TestMachine machine(drive);
      dos::VirtualScreen screen;
      Builder builder(machine.files, screen);
      code = machine.run([&] { builder.run(); });
    }
    if (exitCode != nullptr) {
      *exitCode = code;
    }
    EXPECT_TRUE(code == 0 || code == listgen::DirListBbsDamaged) << code;
    Bytes built = code == 0 ? drive.read("RA/" + list) : Bytes{};
    if (spoil) {
      spoil(built);
    }
    drive.write("PRODOOR/MAIN/" + source, GetParam().text);
    testing::setAge(drive, "PRODOOR/MAIN/" + source, std::chrono::minutes(60));
    drive.write("PRODOOR/MAIN/" + list, built);
    dos::HostFileSystem files = drive.fileSystem();
    dos::CapturedOutput output;
    dos::Console console(output);
    dos::BoardLock lock(files, console);
    const BoardReport report = examineBoard(files, {}, lock.acquire("\\PRODOOR\\USERS", false));
    std::vector<Finding> found;
    for (const Finding& finding : report.findings) {
      if (finding.file.find("\\MAIN\\") != std::string::npos) {
        found.push_back(finding);
      }
    }
    return found;
  }
};

std::vector<std::string> codes(const std::vector<Finding>& findings) {
  std::vector<std::string> result;
  for (const Finding& finding : findings) {
    result.push_back(finding.code);
  }
  return result;
}

bool named(const std::vector<Finding>& findings, const std::string& code) {
  for (const Finding& finding : findings) {
    if (finding.code == code) {
      return true;
    }
  }
  return false;
}

// A source that its builder takes for damaged leaves the list as it was, whatever that holds:
// the check names what is wrong with the source and holds no list against it.
void expectSourceNamed(const std::vector<Finding>& found, bool bulletins) {
  EXPECT_TRUE(named(found, "list-source-no-end") || named(found, "list-source-lf") ||
              (bulletins && named(found, "list-source-long")))
      << ::testing::PrintToString(codes(found));
  EXPECT_FALSE(named(found, "list-differs")) << ::testing::PrintToString(codes(found));
  EXPECT_FALSE(named(found, "list-stale")) << ::testing::PrintToString(codes(found));
}

TEST_P(ListSourceCheckTest, WhatAreaGenWroteIsWhatTheCheckExpects) {
  int code = 0;
  const auto found = listFindings<listgen::AreaGen>("DIRLST.BBS", "DIR.LST", {}, &code);
  if (code != 0) {
    expectSourceNamed(found, false);
    expectSourceNamed(listFindings<listgen::AreaGen>("DIRLST.BBS", "DIR.LST",
                                                     [](Bytes& list) { list.assign(96, 0x01); }),
                      false);
    return;
  }
  EXPECT_FALSE(named(found, "list-differs")) << ::testing::PrintToString(codes(found));
  // A list one byte off, one record short, or one longer.
  const auto spoiled = [&](const std::function<void(Bytes&)>& spoil) {
    return named(listFindings<listgen::AreaGen>("DIRLST.BBS", "DIR.LST", spoil), "list-differs");
  };
  EXPECT_TRUE(spoiled([](Bytes& list) { list.insert(list.end(), 96, 0x01); }));
  EXPECT_TRUE(spoiled([](Bytes& list) {
    if (!list.empty()) {
      list[list.size() / 2] ^= 0x20;
    } else {
      list.assign(96, 0x01);
    }
  }));
  EXPECT_TRUE(spoiled([](Bytes& list) {
    if (!list.empty()) {
      list.resize(list.size() - 96);
    } else {
      list.assign(96, 0x01);
    }
  }));
}

TEST_P(ListSourceCheckTest, WhatNewsGenWroteIsWhatTheCheckExpects) {
  int code = 0;
  const auto found = listFindings<listgen::NewsGen>("BLTLST.BBS", "BLT.LST", {}, &code);
  if (code != 0) {
    expectSourceNamed(found, true);
    expectSourceNamed(listFindings<listgen::NewsGen>("BLTLST.BBS", "BLT.LST",
                                                     [](Bytes& list) { list.assign(30, ' '); }),
                      true);
    return;
  }
  EXPECT_FALSE(named(found, "list-differs")) << ::testing::PrintToString(codes(found));
  const auto spoiled = [&](const std::function<void(Bytes&)>& spoil) {
    return named(listFindings<listgen::NewsGen>("BLTLST.BBS", "BLT.LST", spoil), "list-differs");
  };
  EXPECT_TRUE(spoiled([](Bytes& list) { list.insert(list.end(), 30, ' '); }));
  EXPECT_TRUE(spoiled([](Bytes& list) {
    if (!list.empty()) {
      list[list.size() / 2] ^= 0x20;
    } else {
      list.assign(30, ' ');
    }
  }));
  EXPECT_TRUE(spoiled([](Bytes& list) {
    if (!list.empty()) {
      list.resize(list.size() - 30);
    } else {
      list.assign(30, ' ');
    }
  }));
}

// The command that mends the line ends names the list as the host has it, in the list's folder,
// and the DOS name where the drive cannot tell the host's.
TEST(ListSourceMendTest, CommandNamesTheListAsTheHostHasIt) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR/MAIN");
  drive.write("PRODOOR/MAIN/dirlst.bbs", "Area\nFiles\nFolder\nEND\n");
  dos::HostFileSystem host = drive.fileSystem();
  testing::ForwardingFileSystem noHostPaths(host);
  const ListAndSource pair{"\\PRODOOR\\MAIN\\DIR.LST", "\\PRODOOR\\MAIN\\DIRLST.BBS", true,
                           "run areagen in \\PRODOOR\\MAIN", false};
  for (const auto& [files, name] :
       {std::pair<dos::FileSystem*, std::string>{&host, "dirlst.bbs"},
        std::pair<dos::FileSystem*, std::string>{&noHostPaths, "DIRLST.BBS"}}) {
    SCOPED_TRACE(name);
    const SourceFindings found = checkListSource(*files, pair);
    ASSERT_FALSE(found.findings.empty());
    EXPECT_EQ(found.findings[0].code, "list-source-lf");
    EXPECT_NE(found.findings[0].text.find("(sed -i 's/\\r*$/\\r/' '" + name + "' in that folder)"),
              std::string::npos)
        << found.findings[0].text;
  }
}

// Lists of many blocks: the check reads a list a block of 2048 records at a time, and finds the
// record that differs in any block, and a list one record short or long at a block's edge.
TEST(LargeListSourceCheckTest, EveryBlockIsHeldAgainstTheSource) {
  constexpr std::size_t areaCount = 5000;
  // The source of dirLstFile(areas): three lines an area.
  const auto sourceOf = [](std::size_t areas) {
    std::string text;
    for (std::size_t n = 1; n <= areas; ++n) {
      text +=
          "Area " + std::to_string(n) + "\r\nFiles\r\n\\FILES\\AREA" + std::to_string(n) + "\r\n";
    }
    return text + "END\r\n";
  };
  const Bytes whole = testing::dirLstFile(areaCount);
  struct Case {
    const char* name;
    std::size_t areas;               // of the source
    std::optional<std::size_t> off;  // the record one byte of which differs
    std::string finding;
  };
  const std::string rebuild = ": run areagen in \\PRODOOR\\MAIN";
  const std::vector<Case> cases = {
      {"the same", areaCount, std::nullopt, ""},
      {"a record of the second block", areaCount, 2049,
       "\\PRODOOR\\MAIN\\DIR.LST record 2049: differs from what DIRLST.BBS beside it gives (its "
       "lines 6145 to 6147)" +
           rebuild},
      {"a record of the last block", areaCount, 4999,
       "\\PRODOOR\\MAIN\\DIR.LST record 4999: differs from what DIRLST.BBS beside it gives (its "
       "lines 14995 to 14997)" +
           rebuild},
      {"a source of two whole blocks", 4096, std::nullopt,
       "\\PRODOOR\\MAIN\\DIR.LST: holds 5000 records, where DIRLST.BBS beside it gives 4096 "
       "records" +
           rebuild},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    testing::writeWholeBoard(drive);
    drive.write("PRODOOR/MAIN/DIRLST.BBS", sourceOf(c.areas));
    testing::setAge(drive, "PRODOOR/MAIN/DIRLST.BBS", std::chrono::minutes(60));
    Bytes list = whole;
    if (c.off) {
      list[(*c.off - 1) * 96 + 3] ^= 0x20;
    }
    drive.write("PRODOOR/MAIN/DIR.LST", list);
    dos::HostFileSystem files = drive.fileSystem();
    dos::CapturedOutput output;
    dos::Console console(output);
    dos::BoardLock lock(files, console);
    const BoardReport report = examineBoard(files, {}, lock.acquire("\\PRODOOR\\USERS", false));
    std::vector<std::string> lines;
    // The lists' problems alone: the notes of the files beside them say nothing of the lists.
    for (const Finding& finding : report.findings) {
      if (!finding.note) {
        lines.push_back(finding.text);
      }
    }
    EXPECT_EQ(lines,
              c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding});
  }
}

// A list that fails to read part of the way through is no list that differs: it was read whole
// once already, and the check says nothing it could not see.
TEST(ListSourceCheckFaultTest, ListThatFailsHalfWayIsNoListThatDiffers) {
  TempDrive drive;
  testing::writeWholeBoard(drive);
  dos::HostFileSystem host = drive.fileSystem();
  using Op = testing::FaultyFileSystem::Op;
  const auto findings = [&](const std::function<void(testing::FaultyFileSystem&)>& spoil) {
    testing::FaultyFileSystem files(host);
    if (spoil) {
      spoil(files);
    }
    dos::CapturedOutput output;
    dos::Console console(output);
    dos::BoardLock lock(files, console);
    const BoardReport report = examineBoard(files, {}, lock.acquire("\\PRODOOR\\USERS", false));
    std::vector<Finding> problems;
    std::copy_if(report.findings.begin(), report.findings.end(), std::back_inserter(problems),
                 [](const Finding& finding) { return !finding.note; });
    return std::pair(problems, files.calls());
  };
  const auto [clean, calls] = findings({});
  ASSERT_EQ(clean.size(), 0u);
  // The read of DIR.LST after its second open: the one that holds it against DIRLST.BBS.
  std::size_t opens = 0;
  std::optional<std::size_t> compareRead;
  for (std::size_t i = 0; i < calls.size() && !compareRead; ++i) {
    if (calls[i].path == "\\PRODOOR\\MAIN\\DIR.LST") {
      opens += calls[i].op == Op::Open ? 1 : 0;
      if (opens == 2 && calls[i].op == Op::Read) {
        compareRead = i;
      }
    }
  }
  ASSERT_TRUE(compareRead);
  const std::size_t number = *compareRead;
  const auto [found, faulted] = findings(
      [&](testing::FaultyFileSystem& files) { files.failCall(number, dos::DosError::ReadFault); });
  EXPECT_EQ(found.size(), 0u) << found.front().text;
}

INSTANTIATE_TEST_SUITE_P(Sources, ListSourceCheckTest, ::testing::ValuesIn(oddSources()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::tool
