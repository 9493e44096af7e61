// Every program, on a board where it makes each of its new files: every name it writes under a
// name of its own before a rename puts the file in place (or gives an old file for a second name,
// or puts one aside), learned from its calls, gets in turn a link to a file off the drive, a hard
// link to one, a link to a folder and one to nothing, left there by a killed run or put there just
// before the run makes the name. A leftover is removed as a name and the run goes on as it does on
// a clean drive; either way the file off the drive is never written, nor one made at the link's
// target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/usernet.h"
#include "handoff/handoff.h"
#include "listgen/areagen.h"
#include "listgen/newsgen.h"
#include "midnite/midnite.h"
#include "seedconf/seedconf.h"
#include "support/ra_records.h"
#include "support/test_machine.h"
#include "tandem/nodes/nodes.h"
#include "tandem/reindex/reindex.h"
#include "tandem/users/users.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;
using testing::TestMachine;
using Op = testing::FaultyFileSystem::Op;

struct Program {
  const char* name;
  std::function<void(const TempDrive&)> layOut;
  std::function<int(TestMachine&)> run;
  std::vector<std::string> makes;  // among its new names, at least these
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

// The board of writeConsistentBoard with RemoteAccess's files for a door call by caller.
void writeBoardAndCaller(const TempDrive& drive, const std::string& caller) {
  testing::writeConsistentBoard(drive);
  ExitInfo exitInfo = testing::sampleCaller();
  exitInfo.UserName = caller;
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(exitInfo));
  drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
}

// A who-is-online file of ten nodes, node 2 with a caller.
Bytes tenNodes() {
  Usernet file;
  file.Nodes.resize(10);
  file.Attention.assign(10, false);
  file.Up.assign(10, false);
  file.Nodes[1].Status = UsernetAvailable;
  file.Nodes[1].Name = "ANN ARCHER";
  return encodeUsernet(file);
}

int ran(TestMachine& machine, const std::function<int()>& command) {
  int result = 0;
  const int ended = machine.run([&] { result = command(); });
  return ended != 0 ? ended : result;
}

PackOptions packOptions() {
  PackOptions options;
  options.allNodesOffline = true;
  return options;
}

std::vector<Program> programs() {
  const auto handoff = [](TestMachine& m) {
    handoff::Handoff run(m.machine());
    return m.run([&] { run.run(); });
  };
  const auto seedconf = [](TestMachine& m) {
    dos::VirtualScreen screen("My BBS\r25\r1\r");
    seedconf::Seedconf run(m.files, screen, "GLOWTREAD",
                           seedconf::NodeSettings{"17", "\\NODE17\\PCBOARD.SYS"});
    return m.run([&] { run.run(); });
  };
  const auto areagen = [](TestMachine& m) {
    dos::VirtualScreen screen;
    listgen::AreaGen run(m.files, screen);
    return m.run([&] { run.run(); });
  };
  const auto newsgen = [](TestMachine& m) {
    dos::VirtualScreen screen;
    listgen::NewsGen run(m.files, screen);
    return m.run([&] { run.run(); });
  };
  const auto midnite = [](TestMachine& m) {
    midnite::Midnite run(m.machine());
    return m.run([&] { run.run(); });
  };
  const auto pack = [](TestMachine& m) {
    return ran(m, [&] { return packUsers(m.files, m.console, packOptions()); });
  };
  return {
      // A caller whose letter's index file is missing: it is written afresh.
      {"Handoff",
       [](const TempDrive& d) {
         writeBoardAndCaller(d, "Ann Archer");
         d.remove("PRODOOR/PCBNDX.A");
       },
       handoff,
       {"\\PRODOOR\\NEWNDX.A"}},
      // A node past the who-is-online file's room, and no FSEC or UPSEC yet.
      {"Seedconf",
       [](const TempDrive& d) {
         d.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
         d.makeDirectory("PRODOOR");
         d.write("PRODOOR/USERNET.XXX", tenNodes());
       },
       seedconf,
       {"\\PRODOOR\\FSEC.NEW", "\\PRODOOR\\UPSEC.NEW", "\\PRODOOR\\NEWNET.XXX"}},
      // A DLPATH.LST of the sysop's without the area's folder.
      {"Areagen",
       [](const TempDrive& d) {
         d.write("RA/DIRLST.BBS", "Area 1\r\nFiles\r\n\\FILES\\AREA1\r\nEND\r\n");
         d.write("RA/DLPATH.LST", "C:\\CDROM\\\r\n");
       },
       areagen,
       {"DIR.NEW", "DLPATH.NEW"}},
      {"Newsgen",
       [](const TempDrive& d) { d.write("RA/BLTLST.BBS", "Bulletin 1\r\nEND\r\n"); },
       newsgen,
       {"BLT.NEW"}},
      {"Midnite", [](const TempDrive& d) { testing::writeConsistentBoard(d); }, midnite, {}},
      {"Reindex",
       [](const TempDrive& d) { testing::writeConsistentBoard(d); },
       [](TestMachine& m) { return ran(m, [&] { return reindexBoard(m.files, m.console); }); },
       {"\\PRODOOR\\NEWNDX.A", "\\PRODOOR\\NEWNDX.Z"}},
      {"UsersDelete",
       [](const TempDrive& d) { testing::writeConsistentBoard(d); },
       [](TestMachine& m) {
         DeleteOptions options;
         options.name = "Ann Archer";
         return ran(m, [&] { return deleteUser(m.files, m.console, options); });
       },
       {"\\PRODOOR\\NEWNDX.A"}},
      {"UsersPack",
       testing::writeBoardWithDeleted,
       pack,
       {"\\PRODOOR\\USERS.NEW", "\\PRODOOR\\USERSBAK.NEW", "\\PRODOOR\\NEWNDX.A",
        "\\PRODOOR\\OLDNDX.A"}},
      // On a drive that gives no file a second name the old USERS is copied to be the backup.
      {"UsersPackCopyingTheBackup",
       testing::writeBoardWithDeleted,
       [pack](TestMachine& m) {
         m.files.failOn(Op::Link, "\\PRODOOR\\USERS", dos::DosError::AccessDenied);
         return pack(m);
       },
       {"\\PRODOOR\\USERS.NEW", "\\PRODOOR\\USERSBAK.NEW"}},
      {"NodesClear",
       [](const TempDrive& d) {
         testing::writeConsistentBoard(d);
         d.write("PRODOOR/USERNET.XXX", tenNodes());
       },
       [](TestMachine& m) {
         NodesOptions options;
         options.clear = 2;
         return ran(m, [&] { return clearNodeCommand(m.files, m.console, m.console, options); });
       },
       {}},
  };
}

// Where a DOS path of the runs stands below the drive root: "\PRODOOR\X" there, a bare name in
// the current directory.
std::string relativeOf(const std::string& dosPath) {
  std::string relative = dosPath.starts_with("\\") ? dosPath.substr(1) : "RA\\" + dosPath;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}

enum class LinkKind { ToAFile, ToAFolder, HardLink, ToNothing };

class NewFilesTest : public ::testing::TestWithParam<Program> {};

TEST_P(NewFilesTest, NoNewFileIsMadeThroughALinkUnderItsName) {
  const Program& program = GetParam();
  // The clean run: its new names, and the exit code every run with a link must end with.
  std::vector<std::string> names;
  int cleanCode = -1;
  {
    TempDrive drive;
    program.layOut(drive);
    const auto before = drive.snapshot();
    TestMachine machine(drive);
    cleanCode = program.run(machine);
    ASSERT_EQ(cleanCode, 0) << machine.text();
    const auto after = drive.snapshot();
    const auto add = [&](const std::string& name) {
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
      }
    };
    for (const auto& call : machine.files.calls()) {
      if (call.op == Op::Rename) {
        // A file of the run's own making: an old one it puts aside was there before.
        if (!before.contains(relativeOf(call.path))) {
          add(call.path);
        }
        // A name a file is put aside under for the while: there neither before nor after.
        if (!before.contains(relativeOf(call.newPath)) &&
            !after.contains(relativeOf(call.newPath))) {
          add(call.newPath);
        }
      } else if (call.op == Op::Link) {
        add(call.newPath);
      }
    }
  }
  for (const std::string& made : program.makes) {
    EXPECT_NE(std::find(names.begin(), names.end(), made), names.end()) << made;
  }
  for (const std::string& name : names) {
    for (const bool raced : {false, true}) {
      for (const LinkKind kind :
           {LinkKind::ToAFile, LinkKind::ToAFolder, LinkKind::HardLink, LinkKind::ToNothing}) {
        SCOPED_TRACE(name +
                     (kind == LinkKind::ToAFile     ? ", a link to a file"
                      : kind == LinkKind::ToAFolder ? ", a link to a folder"
                      : kind == LinkKind::HardLink  ? ", a hard link"
                                                    : ", a link to nothing") +
                     (raced ? ", put there just before the run makes the name" : ", left there"));
        TempDrive elsewhere;
        const std::string outside = elsewhere.path("OUTSIDE");
        const Bytes outsideBytes = testing::bytesOf("a file of the host's, off the drive");
        if (kind == LinkKind::ToAFolder) {
          elsewhere.makeDirectory("OUTSIDE");
        } else if (kind != LinkKind::ToNothing) {
          elsewhere.write("OUTSIDE", outsideBytes);
        }
        TempDrive drive;
        program.layOut(drive);
        const std::string at = drive.path(relativeOf(name));
        const auto plant = [&] {
          if (kind == LinkKind::HardLink) {
            ASSERT_EQ(::link(outside.c_str(), at.c_str()), 0);
          } else {
            std::filesystem::create_symlink(outside, at);
          }
        };
        TestMachine machine(drive);
        bool planted = false;
        if (raced) {
          // Between the removal of what stood there and the making of the name, as another
          // program on the host could.
          machine.files.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
            const bool makes =
                ((call.op == Op::Create || call.op == Op::CreateNew) && call.path == name) ||
                ((call.op == Op::Link || call.op == Op::Rename) && call.newPath == name);
            if (makes && !planted) {
              planted = true;
              plant();
            }
          });
        } else {
          plant();
        }
        const int code = program.run(machine);
        if (raced) {
          EXPECT_TRUE(planted);
        } else {
          // What a killed run left is removed as a name, and the run goes on as on a clean drive.
          EXPECT_EQ(code, cleanCode) << machine.text();
          EXPECT_FALSE(std::filesystem::is_symlink(at)) << at;
        }
        if (kind == LinkKind::ToNothing) {
          EXPECT_FALSE(std::filesystem::exists(outside));
        } else if (kind == LinkKind::ToAFolder) {
          EXPECT_TRUE(std::filesystem::is_empty(outside));
        } else {
          EXPECT_EQ(elsewhere.read("OUTSIDE"), outsideBytes);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, NewFilesTest, ::testing::ValuesIn(programs()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::tool
