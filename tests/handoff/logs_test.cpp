// The CALLER and RA.LOG entries of a door call.
#include <vector>

#include "door_call_fixture.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;

// The rule above the entry is 62 asterisks and the date has dashes; RA.LOG below has rules of 68
// and a date with slashes.
const std::string CallerEntry =
    "**************************************************************\r\n"
    "03-07-1990 (09:05)  Sample User Entered from Remote Access\r\n";
const std::string RaLogEntry =
    "********************************************************************\r\n"
    "***************  Sample User Entering ProDoor at 09:05 on 03/07/1990\r\n"
    "********************************************************************\r\n";

// A board that already knows the caller, as record 1 in both USERS and the index, so that a full
// run comes to the logs without adding anyone.
class LogsTest : public DoorCallTest {
 protected:
  void SetUp() override {
    DoorCallTest::SetUp();
    drive.write("PRODOOR/USERS", testing::usersFile({"SAMPLE USER"}));
    drive.write("PRODOOR/PCBNDX.S", testing::indexFile({{1, "SAMPLE USER"}}));
  }
  // Writes the two logs without the rest of the door call. EXITINFO.BBS has to be loaded first,
  // since the caller's name comes from it.
  int writeLogs() {
    return machine->run([&] {
      handoff->loadExitInfo();
      handoff->writeCallerLog();
      handoff->writeRaLog();
    });
  }
};

TEST_F(LogsTest, MissingLogsAreCreatedWithOneEntryEach) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(drive.readText("PRODOOR/CALLER"), CallerEntry);
  EXPECT_EQ(drive.readText("RA/RA.LOG"), RaLogEntry);
  EXPECT_NE(console().find("Updating Logs: CALLER... RA.LOG...\r\n"), std::string::npos);
}

TEST_F(LogsTest, EntriesFollowTheTextBeforeTheFirstCtrlZ) {
  // The entry takes the place of the first Ctrl-Z, and what stood after it is gone.
  drive.write("PRODOOR/CALLER", "earlier entry\r\n\x1A\x1Agarbage");
  // With no Ctrl-Z in the file the entry goes after the last byte, and all 300 characters stay.
  drive.write("RA/RA.LOG", std::string(300, 'x') + "\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(drive.readText("PRODOOR/CALLER"), "earlier entry\r\n" + CallerEntry);
  EXPECT_EQ(drive.readText("RA/RA.LOG"), std::string(300, 'x') + "\r\n" + RaLogEntry);
}

TEST_F(LogsTest, StampHasTwoDigitFieldsAndTheWholeYear) {
  struct Case {
    dos::Date date;
    dos::Time time;
    const char* caller;
    const char* raLog;
  };
  // The fourth number of a date is the day of the week, which is not written. Seconds are dropped,
  // not rounded: 23:59:59.99 is still 23:59 on the same day.
  const Case cases[] = {
      {{1990, 3, 7, 3}, {9, 5, 0, 0}, "03-07-1990 (09:05)", "at 09:05 on 03/07/1990"},
      {{2001, 12, 31, 1}, {23, 59, 59, 99}, "12-31-2001 (23:59)", "at 23:59 on 12/31/2001"},
      {{2026, 10, 1, 4}, {0, 0, 0, 0}, "10-01-2026 (00:00)", "at 00:00 on 10/01/2026"},
  };
  for (const Case& c : cases) {
    drive.remove("PRODOOR/CALLER");
    drive.remove("RA/RA.LOG");
    fresh().clock.set(c.date, c.time);
    EXPECT_EQ(writeLogs(), 0);
    // The line break in front shows that the stamp starts its line, right after the asterisks.
    EXPECT_NE(drive.readText("PRODOOR/CALLER").find(std::string("\r\n") + c.caller + "  Sample"),
              std::string::npos)
        << c.caller;
    EXPECT_NE(drive.readText("RA/RA.LOG").find(std::string("ProDoor ") + c.raLog + "\r\n"),
              std::string::npos)
        << c.raLog;
  }
}

TEST_F(LogsTest, NameIsWrittenExactlyAsStored) {
  // An empty name, one of mixed case with spaces at its end, one of 35 characters and one with a
  // byte above 127: none is trimmed, padded or converted.
  for (const std::string& name : {std::string(), std::string("sam o'NEIL  "), std::string(35, 'N'),
                                  std::string("m\x84ller")}) {
    drive.remove("PRODOOR/CALLER");
    drive.remove("RA/RA.LOG");
    setCallerName(name);
    fresh();
    EXPECT_EQ(writeLogs(), 0);
    const std::string callerLine = "03-07-1990 (09:05)  " + name + " Entered from Remote Access";
    const std::string raLine =
        "***************  " + name + " Entering ProDoor at 09:05 on 03/07/1990";
    // The stamp and its two spaces take 20 characters and the words after the name 27, which makes
    // 47; in RA.LOG it is 17 before the name and 40 after, which makes 57.
    EXPECT_EQ(callerLine.size(), 47 + name.size());
    EXPECT_EQ(raLine.size(), 57 + name.size());
    EXPECT_EQ(drive.readText("PRODOOR/CALLER"),
              std::string(62, '*') + "\r\n" + callerLine + "\r\n");
    EXPECT_EQ(drive.readText("RA/RA.LOG"),
              std::string(68, '*') + "\r\n" + raLine + "\r\n" + std::string(68, '*') + "\r\n");
  }
}

// The clock is read once, date first: both logs carry the same minute even when the clock moves on.
class MovingClock final : public dos::Clock {
 public:
  dos::Date date() override {
    reads.emplace_back("date");
    return dos::Date{1990, 3, 7, 3};
  }
  dos::Time time() override {
    reads.emplace_back("time");
    // The first read gives 09:05 and a second would give 09:06, so a log stamped by a read of its
    // own would differ from the expected entry.
    return dos::Time{9, minute_++, 59, 99};
  }
  std::vector<std::string> reads;

 private:
  int minute_ = 5;
};

TEST_F(LogsTest, BothLogsCarryTheOneStampReadAtTheStart) {
  MovingClock clock;
  fresh();
  // Shares the files and console of the fresh machine but takes the moving clock instead of the
  // machine's own.
  Handoff run(dos::Machine{machine->files, machine->console, clock});
  EXPECT_EQ(machine->run([&] { run.run(); }), 0);
  // Holds for the whole run, not just the logs: one date and one time, in that order.
  EXPECT_EQ(clock.reads, (std::vector<std::string>{"date", "time"}));
  EXPECT_EQ(drive.readText("PRODOOR/CALLER"), CallerEntry);
  EXPECT_EQ(drive.readText("RA/RA.LOG"), RaLogEntry);
}

// A log that exists but cannot be opened is never created afresh: it keeps every entry, and the
// run ends with the report on the progress line.
TEST_F(LogsTest, CallerThatCannotBeOpenedIsKeptAndEndsTheRun) {
  const std::string earlier = "earlier entry\r\n";
  const std::vector<std::function<void()>> spoilers = {
      [&] { drive.setReadOnly("PRODOOR/CALLER"); },
      [&] {
        // The folder holds a file, so that replacing or deleting the folder would lose the text
        // checked below.
        drive.remove("PRODOOR/CALLER");
        drive.makeDirectory("PRODOOR/CALLER");
        drive.write("PRODOOR/CALLER/inside", earlier);
      },
      [&] {
        // The failure is set on a machine, not on the drive, so it has to be the one that run()
        // then uses.
        fresh().files.failOn(testing::FaultyFileSystem::Op::Open, "\\PRODOOR\\CALLER",
                             dos::DosError::TooManyOpenFiles);
      },
  };
  for (std::size_t i = 0; i < spoilers.size(); ++i) {
    drive.remove("PRODOOR/CALLER");
    drive.write("PRODOOR/CALLER", earlier);
    fresh();
    spoilers[i]();
    // The third case passes on DOS error 4, too many open files; a read-only file and a folder
    // both give 5, access denied.
    const int code = i == 2 ? 4 : 5;
    EXPECT_EQ(run(), code);
    EXPECT_NE(console().find("Updating Logs: CALLER... Runtime error " + std::to_string(code)),
              std::string::npos)
        << console();
    EXPECT_TRUE(endsWithReport(code));
    const std::string kept =
        i == 1 ? drive.readText("PRODOOR/CALLER/inside") : drive.readText("PRODOOR/CALLER");
    EXPECT_EQ(kept, earlier);
    // CALLER is written first, so a failure there leaves RA.LOG unmade.
    EXPECT_FALSE(drive.exists("RA/RA.LOG"));
    // Clears the attribute the first case set, so the next round starts from an ordinary file.
    drive.setReadOnly("PRODOOR/CALLER", false);
  }
}

TEST_F(LogsTest, RaLogThatCannotBeOpenedIsKeptAndTheCallerEntryStays) {
  drive.write("RA/RA.LOG", "earlier entry\r\n");
  drive.setReadOnly("RA/RA.LOG");
  EXPECT_EQ(run(), 5);
  // The progress line is ended once RA.LOG is named, so this report starts a line of its own,
  // while a CALLER failure is reported on the progress line.
  EXPECT_NE(console().find("Updating Logs: CALLER... RA.LOG...\r\nRuntime error 5"),
            std::string::npos);
  EXPECT_EQ(drive.readText("RA/RA.LOG"), "earlier entry\r\n");
  EXPECT_EQ(drive.readText("PRODOOR/CALLER"), CallerEntry);
}

TEST_F(LogsTest, FullDiskWhileWritingTheLogIsAnError) {
  // Here the log opens and only the write fails, which is reported as 101 and not as an open
  // error.
  fresh().files.failOn(testing::FaultyFileSystem::Op::Write, "\\PRODOOR\\CALLER",
                       dos::DosError::DiskWriteError);
  EXPECT_EQ(run(), 101);
  EXPECT_NE(console().find("Updating Logs: CALLER... Runtime error 101"), std::string::npos);
  EXPECT_FALSE(drive.exists("RA/RA.LOG"));
}

}  // namespace
}  // namespace tandem::handoff
