// The same door call from RemoteAccess 1.x's files and from 2.x's. A 2.x board that holds the
// same values gives the same USERS, index, PCBOARD.SYS, logs and console, byte for byte; what only
// 2.x can hold comes out as the 1.x board holding PCBoard's nearest value gives it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/users_record.h"
#include "handoff/handoff.h"
#include "support/ra_records.h"
#include "support/setting.h"
#include "support/test_machine.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::TempDrive;

// What RemoteAccess keeps for one door call.
struct Board {
  ExitInfo caller = testing::sampleCaller();
  ConfigRa config = testing::sampleConfig();
  ModemRa modem = testing::sampleModem();
};

// Where a 2.x board keeps CONFIG.RA or MODEM.RA: beside EXITINFO.BBS in the node's folder (RA),
// in the system folder that TANDEM_RA names (RASYS), in both (the system folder's copy another
// one), or nowhere.
enum class Where : std::uint8_t { Beside, SystemFolder, Both, Nowhere };

// What a door call leaves: its exit code and console, every file under \PRODOOR and RA.LOG, and
// its notices with the drive's root written DRIVE.
struct Outcome {
  int code = -1;
  std::string console;
  std::map<std::string, Bytes> files;
  std::vector<std::string> notices;
};

std::string withDrive(std::string text, const TempDrive& drive) {
  for (auto at = text.find(drive.root()); at != std::string::npos; at = text.find(drive.root())) {
    text.replace(at, drive.root().size(), "DRIVE");
  }
  return text;
}

struct Layout {
  Where config = Where::Beside;
  Where modem = Where::Beside;
  // Spoils the laid-out drive before the call: a MODEM.RA of another size, one read-only.
  std::function<void(const TempDrive&)> spoil{};
};

Outcome doorCall(RaVersion version, const Board& board, const Layout& layout, int weekday) {
  TempDrive drive;
  drive.makeDirectory("PRODOOR");
  drive.makeDirectory("RASYS");
  drive.write("RA/EXITINFO.BBS", testing::exitInfoBytesOf(version, board.caller));
  const Bytes config = testing::configRaBytesOf(version, board.config);
  // The copy that must not be read where the node's folder has one of its own.
  ConfigRa otherConfig = board.config;
  otherConfig.SysopName = "Not This Sysop";
  otherConfig.PageStart.fill("00:00");
  const ModemRa otherModem{4, 300};
  const auto place = [&](Where where, const std::string& name, const Bytes& own,
                         const Bytes& other) {
    if (where == Where::Beside || where == Where::Both) {
      drive.write("RA/" + name, own);
    }
    if (where == Where::SystemFolder) {
      drive.write("RASYS/" + name, own);
    }
    if (where == Where::Both) {
      drive.write("RASYS/" + name, other);
    }
  };
  const Where configWhere = version == RaVersion::V2 ? layout.config : Where::Beside;
  place(configWhere, "CONFIG.RA", config, testing::configRaBytesOf(version, otherConfig));
  if (version == RaVersion::V2) {
    place(layout.modem, "MODEM.RA", testing::modemRaBytes(board.modem),
          testing::modemRaBytes(otherModem));
    if (layout.spoil) {
      layout.spoil(drive);
    }
  }
  // TANDEM_RA names the system folder where the board keeps a file there.
  std::optional<testing::Setting> system;
  if (version == RaVersion::V2 &&
      (layout.config != Where::Beside ||
       (layout.modem != Where::Beside && layout.modem != Where::Nowhere))) {
    system.emplace("TANDEM_RA", "C:\\RASYS");
  }
  testing::TestMachine machine(drive);
  // 4 March 1990 was a Sunday.
  machine.clock.set(dos::Date{1990, 3, 4 + weekday, weekday}, dos::Time{9, 5, 0, 0});
  Handoff handoff(machine.machine());
  Outcome outcome;
  outcome.code = machine.run([&] { handoff.run(); });
  outcome.console = machine.text();
  for (const auto& [name, bytes] : drive.snapshot()) {
    if (name.rfind("PRODOOR", 0) == 0 || name == "RA/RA.LOG") {
      outcome.files[name] = bytes;
    }
  }
  for (const std::string& notice : handoff.notices) {
    outcome.notices.push_back(withDrive(notice, drive));
  }
  return outcome;
}

// Paging hours that change from day to day around the logon at 09:05: open on Monday, Wednesday
// and Saturday, closed before it starts on Sunday, Tuesday and Thursday, and after it ends on
// Friday.
const std::array<const char*, DaysOfTheWeek> DayStarts = {"09:30", "08:00", "10:00", "07:00",
                                                          "09:06", "08:00", "00:01"};
const std::array<const char*, DaysOfTheWeek> DayEnds = {"23:00", "22:00", "21:00", "09:06",
                                                        "20:00", "09:04", "23:59"};

const char* const NoPortTail =
    ": CONFIG.RA is RemoteAccess 2.x's, which keeps the COM port and its speed in MODEM.RA, so "
    "PCBOARD.SYS names no port (port 0, speed 0); put RemoteAccess's MODEM.RA beside the node's "
    "EXITINFO.BBS or in its system folder";

struct LayoutCase {
  std::string name{};
  // The 2.x board, made from the sample one.
  std::function<void(Board&)> v2{};
  // The 1.x board that gives the same files; none where 1.x cannot hold the values at all.
  std::function<void(Board&)> v1{};
  Layout layout{};
  int weekday = 3;
  std::vector<std::string> notices{};
  // What the 2.x call's USERS record holds, where no 1.x board gives the same.
  std::function<void(const UsersRecord&)> users{};
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// The second caller of the golden door calls.
void annArcher(Board& b) {
  b.caller = testing::annArcher();
}

std::vector<LayoutCase> layoutCases() {
  const auto none = [](Board&) {};
  const auto noPort = [](Board& b) {
    b.config.ComPort = 0;
    b.config.PortSpeed = 0;
  };
  std::vector<LayoutCase> cases = {
      {.name = "SampleCaller", .v2 = none, .v1 = none},
      {.name = "CallerOfTheOtherBranches", .v2 = annArcher, .v1 = annArcher},
      {.name = "CountersPast16BitsAreHeldAt65535",
       .v2 =
           [](Board& b) {
             b.caller.TimesCalled = 70000;
             b.caller.UploadCount = 65536;
             b.caller.DownloadCount = 0xFFFFFFFF;
           },
       .v1 =
           [](Board& b) {
             b.caller.TimesCalled = 65535;
             b.caller.UploadCount = 65535;
             b.caller.DownloadCount = 65535;
           }},
      {.name = "FifteenCharacterPhonesKeepTheirFirstTwelve",
       .v2 =
           [](Board& b) {
             b.caller.DataPhone = "+61-8-9555-0100";
             b.caller.VoicePhone = "08-9555-0199 x3";
           },
       .v1 =
           [](Board& b) {
             b.caller.DataPhone = "+61-8-9555-0";
             b.caller.VoicePhone = "08-9555-0199";
           }},
      {.name = "EmptyPassword",
       .v2 = [](Board& b) { b.caller.UserPassword = ""; },
       .v1 = [](Board& b) { b.caller.UserPassword = ""; }},
      {.name = "KbTotalsPast16Bits",
       .v2 =
           [](Board& b) {
             b.caller.UploadKb = 4000000000U;
             b.caller.DownloadKb = 100000;
             b.caller.TodayDownloadKb = -70000;
           },
       .users =
           [](const UsersRecord& u) {
             EXPECT_EQ(u.TotalUploadK, 4000000000.0 * 1024);
             EXPECT_EQ(u.TotalDownloadK, 100000.0 * 1024);
             EXPECT_EQ(u.DownloadK, -70000.0 * 1024);
           }},
      {.name = "ModemOfItsOwn",
       .v2 =
           [](Board& b) {
             b.modem = ModemRa{3, 38400};
           },
       .v1 =
           [](Board& b) {
             b.config.ComPort = 3;
             b.config.PortSpeed = 38400;
           }},
      {.name = "ModemInTheSystemFolder",
       .v2 =
           [](Board& b) {
             b.modem = ModemRa{2, 19200};
           },
       .v1 =
           [](Board& b) {
             b.config.ComPort = 2;
             b.config.PortSpeed = 19200;
           },
       .layout = {.modem = Where::SystemFolder}},
      {.name = "ConfigAndModemInTheSystemFolder",
       .v2 =
           [](Board& b) {
             b.modem = ModemRa{2, 19200};
           },
       .v1 =
           [](Board& b) {
             b.config.ComPort = 2;
             b.config.PortSpeed = 19200;
           },
       .layout = {.config = Where::SystemFolder, .modem = Where::SystemFolder}},
      {.name = "TheNodesOwnFilesBeforeTheSystemFolders",
       .v2 = none,
       .v1 = none,
       .layout = {.config = Where::Both, .modem = Where::Both}},
      {.name = "NoModem",
       .v2 = none,
       .v1 = noPort,
       .layout = {.modem = Where::Nowhere},
       .notices = {std::string("no MODEM.RA in the current folder") + NoPortTail}},
      {.name = "NoModemInEitherFolder",
       .v2 = none,
       .v1 = noPort,
       .layout = {.config = Where::SystemFolder, .modem = Where::Nowhere},
       .notices = {std::string("no MODEM.RA in the current folder or in \\RASYS (TANDEM_RA)") +
                   NoPortTail}},
      {.name = "ModemOfAnotherSize",
       .v2 = none,
       .v1 = noPort,
       .layout = {.spoil =
                      [](const TempDrive& d) {
                        Bytes cut = d.read("RA/MODEM.RA");
                        cut.pop_back();
                        d.write("RA/MODEM.RA", cut);
                      }},
       .notices = {std::string("MODEM.RA is DRIVE/RA/MODEM.RA: 1286 bytes, a size of no MODEM.RA "
                               "known here: RemoteAccess 2.x's is 1287 bytes") +
                   NoPortTail}},
      {.name = "ReadOnlyModem",
       .v2 = none,
       .v1 = noPort,
       .layout = {.spoil = [](const TempDrive& d) { d.setReadOnly("RA/MODEM.RA"); }},
       .notices = {std::string("MODEM.RA is DRIVE/RA/MODEM.RA: opened for reading and writing, as "
                               "every record file is: the file is read-only") +
                   NoPortTail}},
  };
  // Each day of the week its own paging hours; 1.x has that day's for every day.
  for (int day = 0; day < static_cast<int>(DaysOfTheWeek); ++day) {
    const auto d = static_cast<std::size_t>(day);
    LayoutCase c;
    c.name = "PagingHoursOfWeekday" + std::to_string(day);
    c.v2 = [](Board& b) {
      for (std::size_t i = 0; i < DaysOfTheWeek; ++i) {
        b.config.PageStart.at(i) = DayStarts.at(i);
        b.config.PageEnd.at(i) = DayEnds.at(i);
      }
    };
    c.v1 = [d](Board& b) {
      b.config.PageStart.fill(DayStarts.at(d));
      b.config.PageEnd.fill(DayEnds.at(d));
    };
    c.weekday = day;
    cases.push_back(c);
  }
  return cases;
}

class LayoutsTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutsTest, SecondLayoutGivesTheFilesOfTheFirst) {
  const LayoutCase& c = GetParam();
  Board v2;
  c.v2(v2);
  const Outcome second = doorCall(RaVersion::V2, v2, c.layout, c.weekday);
  EXPECT_EQ(second.code, 0) << second.console;
  EXPECT_EQ(second.notices, c.notices);
  if (c.v1) {
    Board v1;
    c.v1(v1);
    const Outcome first = doorCall(RaVersion::V1, v1, {}, c.weekday);
    EXPECT_EQ(first.code, 0) << first.console;
    EXPECT_EQ(second.console, first.console);
    ASSERT_EQ(second.files.size(), first.files.size());
    for (const auto& [name, bytes] : first.files) {
      EXPECT_EQ(second.files.at(name), bytes) << name;
    }
  }
  if (c.users) {
    const Bytes& users = second.files.at("PRODOOR/USERS");
    ASSERT_EQ(users.size(), UsersRecordSize);
    c.users(decodeUsersRecord(
        std::span<const std::uint8_t, UsersRecordSize>(users.data(), UsersRecordSize)));
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, LayoutsTest, ::testing::ValuesIn(layoutCases()),
                         [](const auto& param) { return param.param.name; });

// The weekday cases tell the days apart: the page bell of PCBOARD.SYS is on for some and off for
// others, so a call that took another day's hours would show.
TEST(LayoutsWeekdayTest, PagingHoursDifferFromDayToDay) {
  std::string bells;
  for (int day = 0; day < static_cast<int>(DaysOfTheWeek); ++day) {
    Board board;
    for (std::size_t i = 0; i < DaysOfTheWeek; ++i) {
      board.config.PageStart.at(i) = DayStarts.at(i);
      board.config.PageEnd.at(i) = DayEnds.at(i);
    }
    const Outcome call = doorCall(RaVersion::V2, board, {}, day);
    const Bytes& sys = call.files.at("PRODOOR/PCBOARD.SYS");
    bells += std::string(sys.begin() + 4, sys.begin() + 6) + "|";
  }
  EXPECT_EQ(bells, " 0|-1| 0|-1| 0| 0|-1|");
}

// An empty 2.x password is a new caller's empty password: twelve spaces in PCBOARD.SYS and USERS,
// and the record says which layout it came from.
TEST(LayoutsPasswordTest, EmptySecondLayoutPasswordIsBlank) {
  Board board;
  board.caller.UserPassword = "";
  const Outcome call = doorCall(RaVersion::V2, board, {}, 3);
  const Bytes& sys = call.files.at("PRODOOR/PCBOARD.SYS");
  const Bytes& users = call.files.at("PRODOOR/USERS");
  EXPECT_EQ(std::string(sys.begin() + 40, sys.begin() + 52), std::string(12, ' '));
  EXPECT_EQ(std::string(users.begin() + 49, users.begin() + 61), std::string(12, ' '));
  const Bytes v2 = testing::exitInfoV2Bytes(board.caller);
  EXPECT_EQ(decodeExitInfoV2(std::span<const std::uint8_t, ExitInfoV2RecordSize>(
                                 v2.data(), ExitInfoV2RecordSize))
                .Layout,
            RaVersion::V2);
}

}  // namespace
}  // namespace tandem::handoff
