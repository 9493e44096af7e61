// Who is on which node, from who-is-online files laid out byte by byte as ProDoor 3.44 wrote one
// on node 2 of a board (PCBoard 14.5's layout, USERNET.XXX) and as ProDoor 3.1 keeps one (53-byte
// records, USERNET.DAT), and a node marked as having no caller with every other byte kept.
#include "tandem/nodes/nodes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/dos/run/program.h"
#include "common/pcboard_sys.h"
#include "common/usernet.h"
#include "support/fault_sweep.h"
#include "support/faulty_file_system.h"
#include "support/test_machine.h"
#include "tandem/board/who_is_online.h"
#include "tandem/check/check.h"

namespace tandem::tool {
namespace {

using testing::Bytes;
using testing::TempDrive;

void put(Bytes& bytes, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// What ProDoor 3.44 left on node 2: 1050 bytes, the header 91 00 0A 00 68 00 (version 145, 10
// nodes, 104-byte records), two 2-byte bitmaps with node 2 up, and node 2's record at 114.
Bytes seenOnNodeTwo() {
  Bytes bytes(1050, 0);
  const std::uint8_t header[] = {0x91, 0x00, 0x0A, 0x00, 0x68, 0x00};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  bytes[8] = 0x02;
  bytes[114] = 'A';
  put(bytes, 114 + 4, "SAMPLE USER");
  put(bytes, 114 + 30, "SPRINGFIELD, IL");
  put(bytes, 114 + 55, "Running ProDoor");
  return bytes;
}

// ProDoor 3.1's file of three nodes: node 1 in a transfer, node 3 with no caller, node 2 down.
Bytes oldLayoutFile() {
  Bytes bytes(3 * UsernetOldRecordSize, 0);
  bytes[0] = 'T';
  bytes[1] = 10;  // a length byte, as a Pascal text keeps it
  put(bytes, 2, "ANN ARCHER");
  bytes[27] = 6;
  put(bytes, 28, "OTTAWA");
  bytes[2 * UsernetOldRecordSize] = ' ';
  return bytes;
}

Bytes pcboardSys(const std::string& name, std::uint16_t minutes) {
  PcbSys record;
  record.FullName = name;
  record.FirstName = name.substr(0, name.find(' '));
  record.RecordNumber = 1;
  record.MinutesAllowed = minutes;
  Bytes bytes(PcbSysRecordSize);
  encodePcbSys(record, std::span<std::uint8_t, PcbSysRecordSize>(bytes.data(), PcbSysRecordSize));
  return bytes;
}

// The record ProDoor leaves at log-off: "-1", " 0" three times, then spaces.
Bytes loggedOffPcboardSys() {
  Bytes bytes(PcbSysRecordSize, ' ');
  put(bytes, 0, "-1 0 0 0");
  return bytes;
}

// A board of two nodes set up by SEEDCONF, \NODE1 and \NODE2, with node 2's caller on: its
// PCBOARD.SYS and its caller log, where ProDoor's own lines follow HANDOFF's entry.
void writeTwoNodes(const TempDrive& drive) {
  testing::writeWholeBoard(drive);
  drive.remove("PRODOOR/PCBOARD.DAT");
  for (const int node : {1, 2}) {
    const std::string folder = "NODE" + std::to_string(node);
    drive.makeDirectory(folder);
    drive.write(folder + "/PCBOARD.DAT", testing::setupFiles(node).pcboardDat);
  }
  drive.write("NODE2/PCBOARD.SYS", pcboardSys("SAMPLE USER", 60));
  drive.write("PRODOOR/CALLER2",
              "**************************************************************\r\n"
              "03-06-1990 (18:40)  ANN ARCHER Entered from Remote Access\r\n"
              "**************************************************************\r\n"
              "03-07-1990 (09:05)  SAMPLE USER Entered from Remote Access\r\n"
              "   (09:07) Downloaded: SAMPLE.ZIP\r\n");
  drive.write("PRODOOR/USERNET.XXX", seenOnNodeTwo());
}

class NodesTest : public ::testing::Test {
 protected:
  void SetUp() override { writeTwoNodes(drive); }

  struct Run {
    int code = -1;
    std::string text;
  };
  Run nodes(const NodesOptions& options = {}) {
    dos::HostFileSystem files = drive.fileSystem();
    return nodesOn(files, options);
  }
  static Run nodesOn(dos::FileSystem& files, const NodesOptions& options) {
    dos::CapturedOutput output;
    dos::Console console(output);
    Run run;
    const int ended = dos::runProgram(console, [&] {
      run.code = options.clear ? clearNodeCommand(files, console, console, options)
                               : nodesCommand(files, console, options);
    });
    if (ended != 0) {
      run.code = ended;
    }
    run.text = output.text();
    return run;
  }
  static NodesOptions clearing(int node) {
    NodesOptions options;
    options.clear = node;
    return options;
  }

  TempDrive drive;
};

TEST_F(NodesTest, ShowsEachNodeFromTheFileProDoor344Wrote) {
  // USERNET.XXX beside the USERNET.DAT that line 41 names is the file ProDoor 3.44 keeps.
  drive.write("PRODOOR/USERNET.DAT", oldLayoutFile());
  const Run run = nodes();
  EXPECT_EQ(run.code, 0);
  std::string expected =
      "\\PRODOOR\\USERNET.XXX: PCBoard 14.5's layout, 10 nodes\n"
      "node 1: down; ProDoor folder \\NODE1 set up\n"
      "node 2: available \"SAMPLE USER\" of \"SPRINGFIELD, IL\" since 03-07-1990 09:05; "
      "ProDoor folder \\NODE2 set up\n";
  // Nodes 3 to 10 are in the file, as ProDoor sizes it in tens, and no node of this board.
  EXPECT_EQ(run.text, expected);
  // One the file shows a caller on is, set up or not.
  Bytes file = seenOnNodeTwo();
  file[6 + 2 * 2 + 9 * UsernetRecordSize] = 'A';
  drive.write("PRODOOR/USERNET.XXX", file);
  EXPECT_EQ(nodes().text, expected + "node 10: available; no ProDoor folder set up for it\n");
}

TEST_F(NodesTest, FileOfOneNodeSaysSo) {
  drive.remove("PRODOOR/USERNET.XXX");
  Bytes one = oldLayoutFile();
  one.resize(UsernetOldRecordSize);
  drive.write("PRODOOR/USERNET.DAT", one);
  EXPECT_EQ(nodes().text.substr(0, nodes().text.find('\n')),
            "\\PRODOOR\\USERNET.DAT: ProDoor 3.1's layout, 1 node");
  EXPECT_EQ(nodes(clearing(2)).text,
            "\\PRODOOR\\USERNET.DAT: holds no record for node 2 (it has 1 node), so it shows no "
            "caller there; nothing written\n");
}

TEST_F(NodesTest, ShowsEachNodeFromProDoor31sFile) {
  drive.remove("PRODOOR/USERNET.XXX");
  drive.write("PRODOOR/USERNET.DAT", oldLayoutFile());
  drive.write("NODE1/PCBOARD.SYS", pcboardSys("ANN ARCHER", 30));
  const Run run = nodes();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.text,
            "\\PRODOOR\\USERNET.DAT: ProDoor 3.1's layout, 3 nodes\n"
            "node 1: in a transfer \"ANN ARCHER\" of \"OTTAWA\"; ProDoor folder \\NODE1 set up\n"
            "node 2: down; ProDoor folder \\NODE2 set up\n");
}

// The first line of a run's text.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The who-is-online file is where line 41 of the nodes' PCBOARD.DAT puts it, USERNET.XXX beside
// the file it names first; of \PRODOOR's PCBOARD.DAT when no node folder has one.
TEST_F(NodesTest, FileIsWhereLine41PutsIt) {
  drive.makeDirectory("BBS");
  drive.write("BBS/WHO.DAT", oldLayoutFile());
  const std::string named = "\\PRODOOR\\USERNET.DAT\r\n";
  for (const int node : {1, 2}) {
    std::string dat = testing::textOf(testing::setupFiles(node).pcboardDat);
    dat.replace(dat.find(named), named.size(), "\\BBS\\WHO.DAT\r\n");
    // Cut after line 91, the node's number: the lines read are all there.
    std::size_t end = 0;
    for (int line = 0; line < 91; ++line) {
      end = dat.find("\r\n", end) + 2;
    }
    drive.write("NODE" + std::to_string(node) + "/PCBOARD.DAT", dat.substr(0, end));
  }
  EXPECT_EQ(firstLine(nodes().text), "\\BBS\\WHO.DAT: ProDoor 3.1's layout, 3 nodes");
  drive.write("BBS/USERNET.XXX", seenOnNodeTwo());
  const Run beside = nodes();
  EXPECT_EQ(firstLine(beside.text), "\\BBS\\USERNET.XXX: PCBoard 14.5's layout, 10 nodes");
  EXPECT_NE(beside.text.find("node 2: available \"SAMPLE USER\""), std::string::npos)
      << beside.text;
  EXPECT_NE(beside.text.find("ProDoor folder \\NODE2 set up"), std::string::npos) << beside.text;

  // Node folders that hold PCBOARD.SYS alone: \PRODOOR's PCBOARD.DAT names the file.
  for (const int node : {1, 2}) {
    drive.remove("NODE" + std::to_string(node) + "/PCBOARD.DAT");
    drive.write("NODE" + std::to_string(node) + "/PCBOARD.SYS", pcboardSys("SAMPLE USER", 60));
  }
  std::string prodoor = testing::textOf(testing::setupFiles().pcboardDat);
  prodoor.replace(prodoor.find(named), named.size(), "\\BBS\\WHO.DAT\r\n");
  drive.write("PRODOOR/PCBOARD.DAT", prodoor);
  EXPECT_EQ(firstLine(nodes().text), "\\BBS\\USERNET.XXX: PCBoard 14.5's layout, 10 nodes");
}

// A USERNET.XXX that is a folder is no file: USERNET.DAT is read instead.
TEST_F(NodesTest, FolderBesideIsPassedOver) {
  drive.remove("PRODOOR/USERNET.XXX");
  drive.makeDirectory("PRODOOR/USERNET.XXX");
  drive.write("PRODOOR/USERNET.DAT", oldLayoutFile());
  EXPECT_EQ(firstLine(nodes().text), "\\PRODOOR\\USERNET.DAT: ProDoor 3.1's layout, 3 nodes");
}

struct NotRead {
  const char* name;
  std::function<void(const TempDrive&, testing::FaultyFileSystem&)> make;
  std::string said;
};

void PrintTo(const NotRead& c, std::ostream* out) {
  *out << c.name;
}

class NodesNotReadTest : public NodesTest, public ::testing::WithParamInterface<NotRead> {};

// A who-is-online file that cannot be read is named with why, and the exit code is 2.
TEST_P(NodesNotReadTest, FileThatCannotBeReadIsAClearError) {
  drive.remove("PRODOOR/USERNET.XXX");
  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem faulty(host);
  GetParam().make(drive, faulty);
  const Run run = nodesOn(faulty, {});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.text, "\\PRODOOR\\USERNET.DAT: " + GetParam().said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, NodesNotReadTest,
    ::testing::Values(NotRead{"Folder",
                              [](const TempDrive& d, testing::FaultyFileSystem&) {
                                d.makeDirectory("PRODOOR/USERNET.DAT");
                              },
                              "is a folder"},
                      NotRead{"OpenFails",
                              [](const TempDrive& d, testing::FaultyFileSystem& f) {
                                d.write("PRODOOR/USERNET.DAT", oldLayoutFile());
                                f.failOn(testing::FaultyFileSystem::Op::Open,
                                         "\\PRODOOR\\USERNET.DAT", dos::DosError::AccessDenied);
                              },
                              "cannot be read (access denied)"},
                      NotRead{"DriveNotReady",
                              [](const TempDrive&, testing::FaultyFileSystem& f) {
                                f.failOn(testing::FaultyFileSystem::Op::FileInfo,
                                         "\\PRODOOR\\USERNET.DAT", dos::DosError::DriveNotReady);
                              },
                              "cannot be read (drive not ready)"},
                      NotRead{
                          "LargerThanAny",
                          [](const TempDrive& d, testing::FaultyFileSystem&) {
                            d.write("PRODOOR/USERNET.DAT", Bytes(largestUsernet() + 1, 0));
                          },
                          "holds 6832031 bytes, more than a who-is-online file of 65535 nodes"}),
    [](const ::testing::TestParamInfo<NotRead>& param) { return std::string(param.param.name); });

// The largest file of either layout is read: 65535 nodes.
TEST_F(NodesTest, FileOfTheMostNodesIsRead) {
  drive.write("PRODOOR/USERNET.XXX", resizedUsernet(seenOnNodeTwo(), 65535));
  ASSERT_EQ(drive.read("PRODOOR/USERNET.XXX").size(), largestUsernet());
  dos::HostFileSystem files = drive.fileSystem();
  const BoardNodes board = readBoardNodes(files, {}, std::nullopt);
  ASSERT_TRUE(board.online.usernet) << board.online.why;
  EXPECT_EQ(board.nodes.size(), 65535u);
  EXPECT_EQ(board.nodes[1].entry->Name, "SAMPLE USER");
  EXPECT_EQ(nodes(clearing(2)).code, 0);
  EXPECT_EQ(
      drive.read("PRODOOR/USERNET.XXX")[usernetRecordOffset(UsernetLayout::Pcboard145, 65535, 2)],
      ' ');
}

// A PCBOARD.SYS shorter than its one record tells of no caller.
TEST_F(NodesTest, ShortPcboardSysIsNone) {
  Bytes sys = pcboardSys("SAMPLE USER", 60);
  sys.resize(PcbSysRecordSize - 1);
  drive.write("NODE2/PCBOARD.SYS", sys);
  NodesOptions options;
  options.json = true;
  EXPECT_TRUE(nlohmann::json::parse(nodes(options).text)["nodes"][1]["pcboardSys"].is_null());
}

// A node that shows a caller who has left is marked in a line of its own, with the command that
// clears it: its PCBOARD.SYS is ProDoor's logged-off record, or its caller log has been quiet
// for longer than the caller's time; the JSON says why too.
TEST_F(NodesTest, CallerWhoHasLeftIsMarkedWithTheCommandThatClearsTheNode) {
  const std::string node2 =
      "node 2: available \"SAMPLE USER\" of \"SPRINGFIELD, IL\" since 03-07-1990 09:05; ProDoor "
      "folder \\NODE2 set up\n";
  const std::string gone =
      "  gone: \"SAMPLE USER\" has left (%s), but callers on other nodes can page \"SAMPLE "
      "USER\" there: run tandem nodes --clear 2\n";
  struct Case {
    const char* name;
    Bytes pcboardSys;
    int quietMinutes;
    std::string reason;  // none: still on
  };
  const std::vector<Case> cases = {
      {"on", pcboardSys("SAMPLE USER", 60), 60, ""},
      {"logged off", loggedOffPcboardSys(), 5,
       "\\NODE2\\PCBOARD.SYS is the record ProDoor leaves at log-off"},
      {"quiet", pcboardSys("SAMPLE USER", 60), 75,
       "\\PRODOOR\\CALLER2 has been quiet for 75 minutes, longer than the 60 PCBOARD.SYS gave "
       "the caller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.write("NODE2/PCBOARD.SYS", c.pcboardSys);
    testing::setAge(drive, "PRODOOR/CALLER2", std::chrono::minutes(c.quietMinutes));
    std::string expected = node2;
    if (!c.reason.empty()) {
      std::string line = gone;
      line.replace(line.find("%s"), 2, c.reason);
      expected += line;
    }
    const std::string text = nodes().text;
    EXPECT_EQ(text.substr(text.find("node 2: ")), expected);
    NodesOptions json;
    json.json = true;
    const auto node = nlohmann::json::parse(nodes(json).text)["nodes"][1];
    if (c.reason.empty()) {
      EXPECT_TRUE(node["callerGone"].is_null());
    } else {
      EXPECT_EQ(node["callerGone"], c.reason);
    }
  }
}

TEST_F(NodesTest, JsonGivesTheSame) {
  // Node 1's last caller has gone: no caller shows, and no time.
  drive.write("NODE1/PCBOARD.SYS", pcboardSys("ANN ARCHER", 30));
  drive.write("PRODOOR/CALLER1", "03-06-1990 (18:40)  ANN ARCHER Entered from Remote Access\r\n");
  NodesOptions options;
  options.json = true;
  const Run run = nodes(options);
  EXPECT_EQ(run.code, 0);
  const nlohmann::json json = nlohmann::json::parse(run.text);
  EXPECT_EQ(json["file"], "\\PRODOOR\\USERNET.XXX");
  EXPECT_EQ(json["layout"], "PCBoard 14.5");
  EXPECT_TRUE(json["error"].is_null());
  ASSERT_EQ(json["nodes"].size(), 10u);
  const nlohmann::json& two = json["nodes"][1];
  EXPECT_EQ(two["node"], 2);
  EXPECT_EQ(two["status"], "available");
  EXPECT_EQ(two["statusByte"], 65);
  EXPECT_EQ(two["caller"], "SAMPLE USER");
  EXPECT_EQ(two["city"], "SPRINGFIELD, IL");
  EXPECT_EQ(two["operation"], "Running ProDoor");
  EXPECT_EQ(two["since"], "1990-03-07T09:05");
  EXPECT_EQ(two["folder"], "\\NODE2");
  EXPECT_EQ(two["setUp"], true);
  EXPECT_EQ(two["callerLog"], "\\PRODOOR\\CALLER2");
  EXPECT_EQ(two["pcboardSys"]["caller"], "SAMPLE USER");
  EXPECT_EQ(two["pcboardSys"]["loggedIn"], true);
  EXPECT_EQ(two["pcboardSys"]["minutesAllowed"], 60);
  const nlohmann::json& one = json["nodes"][0];
  EXPECT_EQ(one["status"], "down");
  EXPECT_TRUE(one["caller"].is_null());
  EXPECT_TRUE(one["since"].is_null());
  EXPECT_EQ(one["pcboardSys"]["caller"], "ANN ARCHER");
  EXPECT_EQ(one["pcboardSys"]["minutesAllowed"], 30);
  EXPECT_EQ(json["nodes"][2]["setUp"], false);
  EXPECT_TRUE(json["nodes"][2]["folder"].is_null());
}

// Without the file the nodes still show from their folders; ProDoor makes the file at its first
// start on a network.
TEST_F(NodesTest, MissingFileIsSaidAndTheFoldersStillShow) {
  drive.remove("PRODOOR/USERNET.XXX");
  const Run run = nodes();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.text,
            "\\PRODOOR\\USERNET.DAT: not there yet; ProDoor makes it at its first start on a "
            "network, seedconf with TANDEM_NODE at set-up\n"
            "node 1: not in the file; ProDoor folder \\NODE1 set up\n"
            "node 2: not in the file; ProDoor folder \\NODE2 set up\n");
  // Without node folders either, there is no node to show.
  drive.remove("NODE1");
  drive.remove("NODE2");
  EXPECT_EQ(nodes().text,
            "\\PRODOOR\\USERNET.DAT: not there yet; ProDoor makes it at its first start on a "
            "network, seedconf with TANDEM_NODE at set-up\n");
}

struct Unreadable {
  const char* name;
  std::size_t size;
  std::string said;  // what the line begins with
};

void PrintTo(const Unreadable& c, std::ostream* out) {
  *out << c.name;
}

class NodesUnreadableTest : public NodesTest, public ::testing::WithParamInterface<Unreadable> {};

// A file of neither layout is named with what it holds instead, and the exit code is 2, also
// for JSON; --clear writes nothing into it.
TEST_P(NodesUnreadableTest, FileOfNeitherLayoutIsAClearError) {
  Bytes bytes = seenOnNodeTwo();
  bytes.resize(GetParam().size);
  drive.write("PRODOOR/USERNET.XXX", bytes);
  const Run run = nodes();
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.text, "\\PRODOOR\\USERNET.XXX: " + GetParam().said + "\n");
  NodesOptions json;
  json.json = true;
  const Run scripted = nodes(json);
  EXPECT_EQ(scripted.code, 2);
  EXPECT_EQ(nlohmann::json::parse(scripted.text)["error"], GetParam().said);
  const Run cleared = nodes(clearing(2));
  EXPECT_EQ(cleared.code, 2);
  EXPECT_EQ(cleared.text, "\\PRODOOR\\USERNET.XXX: " + GetParam().said + "; nothing written\n");
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NodesUnreadableTest,
    ::testing::Values(
        Unreadable{"Empty", 0,
                   "neither PCBoard 14.5's layout (a header of 6 bytes naming 104-byte records, "
                   "and the records it names) nor ProDoor 3.1's (whole 53-byte records): 0 bytes"},
        Unreadable{"ShortHeader", 5,
                   "neither PCBoard 14.5's layout (a header of 6 bytes naming 104-byte records, "
                   "and the records it names) nor ProDoor 3.1's (whole 53-byte records): 5 bytes"},
        Unreadable{"CutShort", 1007,
                   "a PCBoard 14.5 file cut short: its header names 10 nodes of 104-byte "
                   "records, 1050 bytes in all, but it holds 1007 bytes"}),
    [](const ::testing::TestParamInfo<Unreadable>& param) {
      return std::string(param.param.name);
    });

struct Clearing {
  const char* name;
  std::function<Bytes()> file;
  const char* path;
  int node;
  std::size_t offset;
  std::size_t size;
  std::string said;  // what the line begins with
};

void PrintTo(const Clearing& c, std::ostream* out) {
  *out << c.name;
}

class NodesClearTest : public NodesTest, public ::testing::WithParamInterface<Clearing> {};

// --clear writes the node's record as a node without a caller and leaves every other byte of
// the file as it was: the header, the bitmaps, every other node's record.
TEST_P(NodesClearTest, OnlyTheNodesRecordChanges) {
  const Clearing& c = GetParam();
  drive.remove("PRODOOR/USERNET.XXX");
  const Bytes before = c.file();
  drive.write(c.path, before);
  const Run run = nodes(clearing(c.node));
  EXPECT_EQ(run.code, 0) << run.text;
  EXPECT_EQ(run.text.substr(0, c.said.size()), c.said);
  const Bytes after = drive.read(c.path);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t at = 0; at < before.size(); ++at) {
    if (at < c.offset || at >= c.offset + c.size) {
      ASSERT_EQ(after[at], before[at]) << "byte " << at;
    } else {
      ASSERT_EQ(after[at], at == c.offset ? ' ' : 0) << "byte " << at;
    }
  }
}

Bytes everyByteSet(Bytes bytes) {
  // Every byte not zero, so that a byte written where it should not be shows.
  for (std::size_t at = 6; at < bytes.size(); ++at) {
    bytes[at] = static_cast<std::uint8_t>(at % 200 + 40);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, NodesClearTest,
    ::testing::Values(
        Clearing{"NodeTwoAsProDoorLeftIt", seenOnNodeTwo, "PRODOOR/USERNET.XXX", 2, 114, 104,
                 "\\PRODOOR\\USERNET.XXX node 2: no caller now (it showed \"SAMPLE USER\", "
                 "available)\n"},
        Clearing{"NoCallerButAName",
                 [] {
                   Bytes bytes = seenOnNodeTwo();
                   bytes[114] = ' ';
                   return bytes;
                 },
                 "PRODOOR/USERNET.XXX", 2, 114, 104,
                 "\\PRODOOR\\USERNET.XXX node 2: no caller now (it showed no caller)\n"},
        Clearing{"FirstNode", [] { return everyByteSet(seenOnNodeTwo()); }, "PRODOOR/USERNET.XXX",
                 1, 10, 104, "\\PRODOOR\\USERNET.XXX node 1: no caller now (it showed "},
        Clearing{"LastNode", [] { return everyByteSet(seenOnNodeTwo()); }, "PRODOOR/USERNET.XXX",
                 10, 946, 104, "\\PRODOOR\\USERNET.XXX node 10: no caller now (it showed "},
        Clearing{"OldLayout", oldLayoutFile, "PRODOOR/USERNET.DAT", 1, 0, 53,
                 "\\PRODOOR\\USERNET.DAT node 1: no caller now (it showed \"ANN ARCHER\", in a "
                 "transfer)\n"},
        Clearing{"OldLayoutLastNode", [] { return everyByteSet(oldLayoutFile()); },
                 "PRODOOR/USERNET.DAT", 3, 106, 53,
                 "\\PRODOOR\\USERNET.DAT node 3: no caller now (it showed "}),
    [](const ::testing::TestParamInfo<Clearing>& param) { return std::string(param.param.name); });

TEST_F(NodesTest, ClearingWhatShowsNoCallerWritesNothing) {
  const Bytes before = drive.read("PRODOOR/USERNET.XXX");
  const Run beyond = nodes(clearing(11));
  EXPECT_EQ(beyond.code, 0);
  EXPECT_EQ(beyond.text,
            "\\PRODOOR\\USERNET.XXX: holds no record for node 11 (it has 10 nodes), so it shows "
            "no caller there; nothing written\n");
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), before);

  drive.remove("PRODOOR/USERNET.XXX");
  const auto snapshot = drive.snapshot();
  const Run missing = nodes(clearing(2));
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.text, "\\PRODOOR\\USERNET.DAT: not there, so it shows no caller on node 2\n");
  EXPECT_EQ(drive.snapshot(), snapshot);
}

// --clear writes into a file alone: a folder or a pipe where the file should be is named, and a
// drive that cannot tell whether the file is there ends the run with its report.
TEST_F(NodesTest, ClearWritesNothingButAFile) {
  drive.remove("PRODOOR/USERNET.XXX");
  drive.makeDirectory("PRODOOR/USERNET.DAT");
  const Run folder = nodes(clearing(2));
  EXPECT_EQ(folder.code, 2);
  EXPECT_EQ(folder.text,
            "\\PRODOOR\\USERNET.DAT: is no who-is-online file but a folder; nothing written\n");
  drive.remove("PRODOOR/USERNET.DAT");
  ASSERT_EQ(::mkfifo(drive.path("PRODOOR/USERNET.DAT").c_str(), 0600), 0);
  const Run pipe = nodes(clearing(2));
  EXPECT_EQ(pipe.code, 2);
  EXPECT_EQ(pipe.text,
            "\\PRODOOR\\USERNET.DAT: is no who-is-online file but a pipe, a socket or a device; "
            "nothing written\n");
  drive.remove("PRODOOR/USERNET.DAT");

  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem faulty(host);
  faulty.failOn(testing::FaultyFileSystem::Op::FileInfo, "\\PRODOOR\\USERNET.DAT",
                dos::DosError::DriveNotReady);
  faulty.failOn(testing::FaultyFileSystem::Op::Open, "\\PRODOOR\\USERNET.DAT",
                dos::DosError::DriveNotReady);
  const Run notReady = nodesOn(faulty, clearing(2));
  EXPECT_EQ(notReady.code, 152);
  EXPECT_NE(notReady.text.find("Runtime error 152 at "), std::string::npos) << notReady.text;
}

// A read-only file or a failed write ends the run with the run-time error report; nothing else
// of the file is touched.
TEST_F(NodesTest, FileThatCannotBeWrittenEndsTheRunWithItsReport) {
  const Bytes before = drive.read("PRODOOR/USERNET.XXX");
  drive.setReadOnly("PRODOOR/USERNET.XXX");
  const Run readOnly = nodes(clearing(2));
  EXPECT_EQ(readOnly.code, 5);
  EXPECT_NE(readOnly.text.find("Runtime error 5 at "), std::string::npos) << readOnly.text;
  drive.setReadOnly("PRODOOR/USERNET.XXX", false);

  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem faulty(host);
  faulty.failOn(testing::FaultyFileSystem::Op::Write, "\\PRODOOR\\USERNET.XXX",
                dos::DosError::DiskWriteError);
  const Run failed = nodesOn(faulty, clearing(2));
  EXPECT_EQ(failed.code, 101);
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), before);
}

// A file that was read and is left alone (no record for the node, or of neither layout) is closed
// as every file is: a close that fails ends the run with its report, nothing written.
TEST_F(NodesTest, FileLeftAloneThatCannotBeClosedEndsTheRunWithItsReport) {
  const Bytes neither = testing::bytesOf("no who-is-online file");
  for (const bool neitherLayout : {false, true}) {
    SCOPED_TRACE(neitherLayout ? "neither layout" : "no record for the node");
    if (neitherLayout) {
      drive.write("PRODOOR/USERNET.XXX", neither);
    }
    dos::HostFileSystem host = drive.fileSystem();
    testing::FaultyFileSystem faulty(host);
    faulty.failOn(testing::FaultyFileSystem::Op::Close, "\\PRODOOR\\USERNET.XXX",
                  dos::DosError::DriveNotReady);
    const Run run = nodesOn(faulty, clearing(neitherLayout ? 2 : 12));
    EXPECT_EQ(run.code, 152) << run.text;
    EXPECT_TRUE(testing::endsWithReport(run.text, 152)) << run.text;
    EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), neitherLayout ? neither : seenOnNodeTwo());
  }
}

// The record's bytes are locked while they are written: a lock another program holds on them
// holds the run up, one on another node's record does not.
TEST_F(NodesTest, ClearWaitsForALockOnTheRecordAlone) {
  const int holder = ::open(drive.path("PRODOOR/USERNET.XXX").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 10;  // node 1's record
  range.l_len = 104;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
  EXPECT_EQ(nodes(clearing(2)).code, 0);
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX")[114], ' ');

  drive.write("PRODOOR/USERNET.XXX", seenOnNodeTwo());
  range.l_start = 217;  // the last byte of node 2's record
  range.l_len = 1;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &range), 0);
  ::setenv("TANDEM_LOCK_TIMEOUT", "0", 1);
  const Run held = nodes(clearing(2));
  ::unsetenv("TANDEM_LOCK_TIMEOUT");
  ::close(holder);
  EXPECT_EQ(held.code, 33);
  EXPECT_NE(held.text.find("Runtime error 33 at "), std::string::npos) << held.text;
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), seenOnNodeTwo());
}

// ProDoor rewrites the whole file when a node above its count starts, which moves every record:
// a file rewritten while the lock was being taken is read again, and the record written where
// the file as it is now keeps it.
TEST_F(NodesTest, FileRewrittenMeanwhileIsReadAgain) {
  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem faulty(host);
  Usernet grown = *decodeUsernet(seenOnNodeTwo(), nullptr);
  grown.Nodes.resize(20);
  grown.Attention.resize(20);
  grown.Up.resize(20);
  const Bytes bigger = encodeUsernet(grown);
  bool rewritten = false;
  faulty.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
    if (call.op == testing::FaultyFileSystem::Op::LockBytes && !rewritten) {
      rewritten = true;
      drive.write("PRODOOR/USERNET.XXX", bigger);
    }
  });
  const Run run = nodesOn(faulty, clearing(2));
  EXPECT_EQ(run.code, 0) << run.text;
  const Bytes after = drive.read("PRODOOR/USERNET.XXX");
  ASSERT_EQ(after.size(), bigger.size());
  const std::size_t at = usernetRecordOffset(UsernetLayout::Pcboard145, 20, 2);
  EXPECT_EQ(at, 116u);
  EXPECT_EQ(after[at], ' ');
  EXPECT_EQ(Bytes(after.begin(), after.begin() + at), Bytes(bigger.begin(), bigger.begin() + at));
  EXPECT_EQ(Bytes(after.begin() + at + 104, after.end()),
            Bytes(bigger.begin() + at + 104, bigger.end()));

  // A file that changes under every lock is left as it is, as one whose lock stays taken is.
  int locks = 0;
  faulty.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
    if (call.op == testing::FaultyFileSystem::Op::LockBytes) {
      ++locks;
      drive.write("PRODOOR/USERNET.XXX", locks % 2 == 0 ? bigger : seenOnNodeTwo());
    }
  });
  const Run restless = nodesOn(faulty, clearing(2));
  EXPECT_EQ(restless.code, 33) << restless.text;
  EXPECT_EQ(locks, 5);
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), seenOnNodeTwo());
}

// A file renamed over the one being cleared while the record is written (a set-up run making it
// over for more nodes) is what ProDoor reads from then on: the run clears the node there too, and
// says what the file named USERNET.XXX showed.
TEST_F(NodesTest, FileReplacedWhileTheRecordIsWrittenIsClearedToo) {
  dos::HostFileSystem host = drive.fileSystem();
  testing::FaultyFileSystem faulty(host);
  bool replaced = false;
  faulty.beforeCall([&](const testing::FaultyFileSystem::Call& call) {
    if (call.op == testing::FaultyFileSystem::Op::Write && !replaced) {
      replaced = true;
      drive.write("PRODOOR/USERNET.NEW", seenOnNodeTwo());
      std::filesystem::rename(drive.path("PRODOOR/USERNET.NEW"), drive.path("PRODOOR/USERNET.XXX"));
    }
  });
  const Run run = nodesOn(faulty, clearing(2));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(run.code, 0) << run.text;
  EXPECT_EQ(
      run.text,
      "\\PRODOOR\\USERNET.XXX node 2: no caller now (it showed \"SAMPLE USER\", available)\n");
  Bytes cleared = seenOnNodeTwo();
  std::fill_n(cleared.begin() + 114, 104, 0);
  cleared[114] = ' ';
  EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), cleared);
}

// tandem check notes a node that shows a caller who has left: a caller log quiet for longer
// than the minutes PCBOARD.SYS gave, or ProDoor's logged-off PCBOARD.SYS. A note is no problem.
TEST_F(NodesTest, CheckNotesANodeWhoseCallerHasGone) {
  struct Case {
    const char* name;
    int quietMinutes;
    bool loggedOff;
    bool noted;
  };
  for (const Case& c :
       {Case{"within the caller's time", 50, false, false},
        Case{"at the end of the caller's time", 60, false, false},
        Case{"past the caller's time", 75, false, true}, Case{"logged off", 5, true, true}}) {
    drive.write("NODE2/PCBOARD.SYS",
                c.loggedOff ? loggedOffPcboardSys() : pcboardSys("SAMPLE USER", 60));
    testing::setAge(drive, "PRODOOR/CALLER2", std::chrono::minutes(c.quietMinutes));
    dos::HostFileSystem files = drive.fileSystem();
    const BoardReport report = examineBoard(files, {}, dos::BoardLock::Outcome::Unsupported);
    std::vector<Finding> notes;
    for (const Finding& finding : report.findings) {
      if (finding.code == "node-caller-gone") {
        notes.push_back(finding);
      }
    }
    ASSERT_EQ(notes.size(), c.noted ? 1u : 0u) << c.name;
    if (c.noted) {
      EXPECT_TRUE(notes[0].note);
      EXPECT_EQ(notes[0].file, "\\PRODOOR\\USERNET.XXX");
      EXPECT_EQ(notes[0].text,
                std::string("\\PRODOOR\\USERNET.XXX node 2: note: shows \"SAMPLE USER\" "
                            "(available), but ") +
                    (c.loggedOff ? "\\NODE2\\PCBOARD.SYS is the record ProDoor leaves at log-off"
                                 : "\\PRODOOR\\CALLER2 has been quiet for 75 minutes, longer "
                                   "than the 60 PCBOARD.SYS gave the caller") +
                    ": run tandem nodes --clear 2")
          << c.name;
    }
  }
  // Node folders named to the check are its nodes: node 2 is then none.
  {
    dos::HostFileSystem files = drive.fileSystem();
    CheckOptions named;
    named.nodeFolders = {"NODE1"};
    for (const Finding& finding :
         examineBoard(files, named, dos::BoardLock::Outcome::Unsupported).findings) {
      EXPECT_NE(finding.code, "node-caller-gone") << finding.text;
    }
  }
  // A node that shows no caller has nothing to note, however quiet.
  Bytes none = seenOnNodeTwo();
  none[114] = ' ';
  drive.write("PRODOOR/USERNET.XXX", none);
  testing::setAge(drive, "PRODOOR/CALLER2", std::chrono::minutes(600));
  dos::HostFileSystem files = drive.fileSystem();
  for (const Finding& finding :
       examineBoard(files, {}, dos::BoardLock::Outcome::Unsupported).findings) {
    EXPECT_NE(finding.code, "node-caller-gone") << finding.text;
  }
}

// Only a line of HANDOFF's own form is an entry: one like it but with letters where digits go, a
// part missing or another ending is passed over for the entry before it.
TEST_F(NodesTest, OnlyHandoffsOwnLinesAreEntries) {
  const std::string before = "03-06-1990 (18:40)  ANN ARCHER Entered from Remote Access\r\n";
  struct Case {
    std::string line;
    bool entry;
  };
  for (const Case& c : std::vector<Case>{
           {"03-07-1990 (09:05)  SAMPLE USER Entered from Remote Access", true},
           {"03-07-19900 (09:05)  SAMPLE USER Entered from Remote Access", true},
           {"03-07-1 (09:05)  SAMPLE USER Entered from Remote Access", true},
           {"03-07-1990 (09:05)   Entered from Remote Access", true},
           {"03-07- (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"0x-07-1990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03/07-1990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-0x-1990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07/1990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-199x (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-x990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (09:05)  Entered from Remote Access", false},
           {"03-07-1990 [09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (0x:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (09.05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (09:x5)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (09:0x)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (x9:05)  SAMPLE USER Entered from Remote Access", false},
           {"x3-07-1990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-x7-1990 (09:05)  SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (09:05) SAMPLE USER Entered from Remote Access", false},
           {"03-07-1990 (09:05)  SAMPLE USER Entered from RemoteAccess", false},
           {"03-07-1990 (09:05)Entered from Remote Access", false},
           {"03-07-1990", false},
           {"   (09:07) Downloaded: SAMPLE.ZIP", false},
       }) {
    drive.write("PRODOOR/CALLER2", before + c.line + "\r\n");
    dos::HostFileSystem files = drive.fileSystem();
    const auto last = readBoardNodes(files, {}, std::nullopt).nodes.at(1).lastCall;
    ASSERT_TRUE(last) << c.line;
    EXPECT_EQ(last->name, c.entry ? c.line.substr(c.line.find(')') + 3,
                                                  c.line.find(" Entered") - c.line.find(')') - 3)
                                  : "ANN ARCHER")
        << c.line;
    EXPECT_EQ(last->date, c.entry ? c.line.substr(0, c.line.find(' ')) : "03-06-1990") << c.line;
    EXPECT_EQ(last->time, c.entry ? "09:05" : "18:40") << c.line;
  }
  // Only CR ends a line: a log whose lines end with CR alone is read the same.
  drive.write("PRODOOR/CALLER2",
              "   (18:39) Downloaded: SAMPLE.ZIP\r"
              "03-06-1990 (18:40)  ANN ARCHER Entered from Remote Access\r");
  dos::HostFileSystem files = drive.fileSystem();
  const auto last = readBoardNodes(files, {}, std::nullopt).nodes.at(1).lastCall;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->name, "ANN ARCHER");
}

// The caller log's end is searched for HANDOFF's last entry, past ProDoor's own lines, in a log
// of any length.
TEST_F(NodesTest, SinceComesFromTheLastHandoffEntryOfALongLog) {
  std::string log;
  log += "03-01-1990 (08:00)  ANN ARCHER Entered from Remote Access\r\n";
  while (log.size() < std::size_t{300} * 1024) {
    log += "   (08:01) Downloaded: SAMPLE.ZIP, and many more lines of ProDoor's own\r\n";
  }
  log += "03-07-1990 (09:05)  SAMPLE USER Entered from Remote Access\r\n";
  for (int line = 0; line < 1000; ++line) {
    log += "   (09:07) Downloaded: SAMPLE.ZIP\r\n";
  }
  drive.write("PRODOOR/CALLER2", log);
  dos::HostFileSystem files = drive.fileSystem();
  const BoardNodes board = readBoardNodes(files, {}, std::nullopt);
  ASSERT_GE(board.nodes.size(), 2u);
  ASSERT_TRUE(board.nodes[1].lastCall);
  EXPECT_EQ(board.nodes[1].lastCall->date, "03-07-1990");
  EXPECT_EQ(board.nodes[1].lastCall->time, "09:05");
  EXPECT_EQ(board.nodes[1].lastCall->name, "SAMPLE USER");

  // An entry beyond the end searched is not found, and no line cut in two is taken for one.
  drive.write("PRODOOR/CALLER2", "03-01-1990 (08:00)  ANN ARCHER Entered from Remote Access\r\n" +
                                     std::string(std::size_t{300} * 1024, 'x') + "\r\n");
  EXPECT_FALSE(readBoardNodes(files, {}, std::nullopt).nodes[1].lastCall);
}

// Every call of nodes --clear failing in turn with each error a drive gives, or killed there: the
// file shows node 2 as it was or with no caller, every other byte as it was, a failure that does
// not end the run in order is reported, and the next run clears it as a clean run does.
class NodesClearSweepTest : public ::testing::TestWithParam<testing::SweptFault> {};

TEST_P(NodesClearSweepTest, EveryCallFailingOrKilledLeavesTheRecordOldOrCleared) {
  const testing::SweptFault& fault = GetParam();
  Bytes cleared = seenOnNodeTwo();
  std::fill_n(cleared.begin() + 114, 104, 0);
  cleared[114] = ' ';
  const testing::SweptProgram program = [](testing::TestMachine& machine) {
    NodesOptions options;
    options.clear = 2;
    int result = -1;
    const int ended = machine.run([&] {
      result = clearNodeCommand(machine.files, machine.console, machine.console, options);
    });
    return ended != 0 ? ended : result;
  };
  testing::sweepEveryCall(fault, writeTwoNodes, program, 0,
                          [&](const TempDrive& drive, const testing::FaultedRun& run) {
                            const Bytes now = drive.read("PRODOOR/USERNET.XXX");
                            EXPECT_TRUE(now == seenOnNodeTwo() || now == cleared);
                            if (run.exitCode && *run.exitCode != 0) {
                              EXPECT_TRUE(testing::endsWithReport(run.console, *run.exitCode))
                                  << run.console;
                            }
                            testing::TestMachine next(drive);
                            EXPECT_EQ(program(next), 0) << next.text();
                            EXPECT_EQ(drive.read("PRODOOR/USERNET.XXX"), cleared);
                          });
}

INSTANTIATE_TEST_SUITE_P(Faults, NodesClearSweepTest, ::testing::ValuesIn(testing::sweptFaults()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tandem::tool
