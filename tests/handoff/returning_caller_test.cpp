// A returning caller's record at the next door call: the fields RemoteAccess keeps come from
// EXITINFO.BBS, each written by itself and only where it differs; what ProDoor counted and wrote
// stays as ProDoor left it; transfer totals that an earlier release wrote become ProDoor's.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>

#include "door_call_fixture.h"
#include "support/forwarding_file_system.h"

namespace tandem::handoff {
namespace {

using testing::Bytes;
using testing::indexFile;

constexpr std::size_t CallerAt = 400;  // the caller is record 2

// The USERS writes of a run, where each began and how many bytes it held, and something done
// before the first: what ProDoor on another node does at that moment.
class UsersWrites final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  struct Write {
    std::int64_t offset;
    std::size_t size;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;
  // How often USERS was made afresh or cut short: a door call of a returning caller does neither.
  int creates = 0;
  int truncates = 0;
  std::function<void()> beforeFirst;

  dos::Status open(std::string_view path, dos::OpenMode mode, dos::Handle& handle) override {
    const dos::Status status = ForwardingFileSystem::open(path, mode, handle);
    if (status.ok() && path == "\\PRODOOR\\USERS") {
      users_.insert(handle);
    }
    return status;
  }
  dos::Status create(std::string_view path, dos::Handle& handle) override {
    creates += path == "\\PRODOOR\\USERS" ? 1 : 0;
    const dos::Status status = ForwardingFileSystem::create(path, handle);
    if (status.ok() && path.ends_with("PCBOARD.SYS")) {
      pcboardSys_ = handle;
    }
    return status;
  }
  // With replacedAfterPcboardSys, the USERS locked no longer bears its name once PCBOARD.SYS is
  // written, as after a rename over it, though no file on the disk moved.
  bool replacedAfterPcboardSys = false;
  dos::Status stillNamed(dos::Handle lock, std::string_view path, bool& named) override {
    const dos::Status status = ForwardingFileSystem::stillNamed(lock, path, named);
    named = named && !(replacedAfterPcboardSys && pcboardSysWritten_);
    return status;
  }
  dos::Status truncate(dos::Handle handle) override {
    truncates += users_.contains(handle) ? 1 : 0;
    return ForwardingFileSystem::truncate(handle);
  }
  dos::Status close(dos::Handle handle) override {
    users_.erase(handle);
    pcboardSysWritten_ = pcboardSysWritten_ || handle == pcboardSys_;
    return ForwardingFileSystem::close(handle);
  }
  dos::Status write(dos::Handle handle, std::span<const std::uint8_t> bytes,
                    std::size_t& put) override {
    if (users_.contains(handle)) {
      if (writes.empty() && beforeFirst) {
        beforeFirst();
      }
      std::int64_t at = 0;
      EXPECT_TRUE(position(handle, at).ok());
      writes.push_back({at, bytes.size()});
    }
    return ForwardingFileSystem::write(handle, bytes, put);
  }

 private:
  std::set<dos::Handle> users_;
  dos::Handle pcboardSys_ = -1;
  bool pcboardSysWritten_ = false;
};

Bytes with(Bytes bytes, std::size_t offset, const Bytes& field) {
  std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return bytes;
}

// The sample caller's record once ProDoor counted a download of 4096 bytes since the first call:
// 8 downloads at 113, 39936 bytes today at 115 and 434176 in all at 208, MBF doubles.
Bytes afterProDoorsDownload() {
  Bytes record = testing::sampleUsersRecord();
  record = with(record, 113, {8, 0});
  record = with(record, 115, {0, 0, 0, 0, 0, 0, 0x1C, 0x90});
  return with(record, 208, {0, 0, 0, 0, 0, 0, 0x54, 0x93});
}

// One field's new bytes, at its offset in the record.
struct Field {
  std::size_t offset;
  Bytes bytes;
};

class ReturningCallerTest : public DoorCallTest {
 protected:
  void SetUp() override {
    DoorCallTest::SetUp();
    drive.write("PRODOOR/PCBNDX.O", Index_O);
    drive.write("PRODOOR/PCBNDX.S", Index_S);
  }

  void layOutUsers(const Bytes& callerRecord) {
    users = testing::usersFile({"OTHER"});
    users.insert(users.end(), callerRecord.begin(), callerRecord.end());
    const Bytes last = testing::usersFile({"SOMEONE"});
    users.insert(users.end(), last.begin(), last.end());
    drive.write("PRODOOR/USERS", users);
  }

  // What a door call did to USERS.
  struct Calls {
    std::vector<UsersWrites::Write> writes;
    int creates;
    int truncates;
  };

  // The door call, with the USERS writes it made.
  Calls call(const std::function<void()>& meanwhile = {}) {
    testing::TestMachine& m = fresh();
    UsersWrites files(m.files);
    files.beforeFirst = meanwhile;
    handoff = std::make_unique<Handoff>(dos::Machine{files, m.console, m.clock});
    EXPECT_EQ(m.run([&] { handoff->run(); }), 0) << console();
    EXPECT_TRUE(handoff->callerLocated);
    EXPECT_EQ(handoff->callerRecordNumber, 2);
    return {files.writes, files.creates, files.truncates};
  }

  [[nodiscard]] Bytes callerRecord() const {
    const Bytes now = drive.read("PRODOOR/USERS");
    return {now.begin() + CallerAt, now.begin() + CallerAt + 400};
  }

  // Every byte of USERS but the caller's record, and the index, as they were.
  void expectTheRestAsItWas() const {
    const Bytes now = drive.read("PRODOOR/USERS");
    ASSERT_EQ(now.size(), users.size());
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + CallerAt, users.begin()));
    EXPECT_TRUE(
        std::equal(now.begin() + CallerAt + 400, now.end(), users.begin() + CallerAt + 400));
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.O"), Index_O);
    EXPECT_EQ(drive.read("PRODOOR/PCBNDX.S"), Index_S);
  }

  void expectWrites(const Calls& calls, const std::vector<Field>& fields) const {
    std::vector<UsersWrites::Write> expected;
    for (const Field& field : fields) {
      expected.push_back({static_cast<std::int64_t>(CallerAt + field.offset), field.bytes.size()});
    }
    EXPECT_EQ(calls.writes, expected);
    EXPECT_EQ(calls.creates, 0);
    EXPECT_EQ(calls.truncates, 0);
    const bool said = console().find(
                          "Creating PCBOARD.SYS File...\r\n\r\n"
                          "Processing USERS File...\r\n"
                          "   Updating USERS File...\r\n\r\n"
                          "Updating Logs: ") != std::string::npos;
    EXPECT_EQ(said, !fields.empty()) << console();
    if (fields.empty()) {
      EXPECT_EQ(console().find("Processing USERS File"), std::string::npos);
    }
  }

  const Bytes Index_O = indexFile({{1, "OTHER"}});
  const Bytes Index_S = indexFile({{3, "SOMEONE"}, {2, "SAMPLE USER"}});
  Bytes users;
};

// Each change RemoteAccess knows of reaches the record at the next call, field by field, and the
// download ProDoor counted stays; what RemoteAccess says of ProDoor's fields changes nothing.
TEST_F(ReturningCallerTest, FieldsRemoteAccessKeepsAreWrittenAndProDoorsStay) {
  struct Case {
    const char* name;
    RaVersion layout;
    std::function<void(ExitInfo&)> change;
    std::vector<Field> fields;  // in offset order
  };
  const Case cases[] = {
      {"nothing changed", RaVersion::V1, [](ExitInfo&) {}, {}},
      {"nothing changed, 2.x", RaVersion::V2, [](ExitInfo&) {}, {}},
      {"security raised",
       RaVersion::V1,
       [](ExitInfo& e) { e.SecurityLevel = 100; },
       {{107, {100}}, {191, {100}}}},
      {"security lowered, 2.x",
       RaVersion::V2,
       [](ExitInfo& e) { e.SecurityLevel = 5; },
       {{107, {5}}, {191, {5}}}},
      {"password changed",
       RaVersion::V1,
       [](ExitInfo& e) { e.UserPassword = "NewWord"; },
       {{49, testing::bytesOf("NewWord     ")}}},
      {"password changed, 2.x",
       RaVersion::V2,
       [](ExitInfo& e) { e.UserPassword = "AnotherWord1234"; },
       {{49, testing::bytesOf("AnotherWord1")}}},
      {"2.x keeps no password: the record's stays",
       RaVersion::V2,
       [](ExitInfo& e) { e.UserPassword = ""; },
       {}},
      {"2.x keeps no password, and the level changed",
       RaVersion::V2,
       [](ExitInfo& e) {
         e.UserPassword = "";
         e.SecurityLevel = 30;
       },
       {{107, {30}}, {191, {30}}}},
      {"an empty password of 1.x is the caller's",
       RaVersion::V1,
       [](ExitInfo& e) { e.UserPassword = ""; },
       {{49, testing::bytesOf("            ")}}},
      {"city",
       RaVersion::V1,
       [](ExitInfo& e) { e.UserCity = "Shelbyville, Il"; },
       {{25, testing::bytesOf("SHELBYVILLE, IL         ")}}},
      {"phones",
       RaVersion::V2,
       [](ExitInfo& e) {
         e.DataPhone = "312-555-0101";
         e.VoicePhone = "";
       },
       {{61, testing::bytesOf("(312)555-0101")}, {74, testing::bytesOf("(            ")}}},
      {"times on", RaVersion::V1, [](ExitInfo& e) { e.TimesCalled = 13; }, {{108, {13, 0}}}},
      {"times on past 16 bits, 2.x",
       RaVersion::V2,
       [](ExitInfo& e) { e.TimesCalled = 70000; },
       {{108, {0xFF, 0xFF}}}},
      {"page length", RaVersion::V1, [](ExitInfo& e) { e.ScreenLines = 50; }, {{110, {50}}}},
      {"everything at once",
       RaVersion::V1,
       [](ExitInfo& e) {
         e.UserCity = "Ogdenville";
         e.UserPassword = "Monorail";
         e.DataPhone = "555-0111";
         e.VoicePhone = "555-0112";
         e.SecurityLevel = 0x0132;  // the low byte
         e.TimesCalled = 0x0201;
         e.ScreenLines = 0x0119;
       },
       {{25, testing::bytesOf("OGDENVILLE              ")},
        {49, testing::bytesOf("Monorail    ")},
        {61, testing::bytesOf("(555)0111    ")},
        {74, testing::bytesOf("(555)0112    ")},
        {107, {0x32}},
        {108, {0x01, 0x02}},
        {110, {0x19}},
        {191, {0x32}}}},
      {"ProDoor's fields as RemoteAccess counts them",
       RaVersion::V2,
       [](ExitInfo& e) {
         e.UploadCount = 9;
         e.DownloadCount = 99;
         e.UploadKb = 1;
         e.DownloadKb = 2;
         e.TodayDownloadKb = 3;
         e.MinutesUsedToday = 44;
         e.LastCallDate = "12-24-93";
         e.LastCallTime = {'2', '3', ':', '5', '9'};
         e.UserFlags = 0;
         e.MinutesAllowed = 5;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = afterProDoorsDownload();
    layOutUsers(before);
    ExitInfo caller = testing::sampleCaller();
    c.change(caller);
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytesOf(c.layout, caller));
    const auto writes = call();
    expectWrites(writes, c.fields);
    Bytes expected = before;
    for (const Field& field : c.fields) {
      expected = with(expected, field.offset, field.bytes);
    }
    EXPECT_EQ(callerRecord(), expected);
    expectTheRestAsItWas();
    // Up to date now: the call after writes nothing.
    expectWrites(call(), {});
    EXPECT_EQ(callerRecord(), expected);
  }
}

// However the index step finds the caller (in the index, in a letter file written afresh from
// USERS, or by the USERS names alone for an initial without an index file), the record it found
// is the one compared and written.
TEST_F(ReturningCallerTest, RecordFoundEachWayIsTheOneWritten) {
  struct Case {
    const char* name;
    const char* caller;
    std::function<void()> index;
  };
  const Case cases[] = {
      {"in the index", "Sample User", [] {}},
      {"index file missing", "Sample User", [&] { drive.remove("PRODOOR/PCBNDX.S"); }},
      {"index entry stale", "Sample User",
       [&] {
         drive.write("PRODOOR/PCBNDX.S", indexFile({{3, "SAMPLE USER"}}));
       }},
      {"caller not in the index", "Sample User",
       [&] {
         drive.write("PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}}));
       }},
      {"initial without an index file", "1st Sample", [] {}},
  };
  for (const Case& c : cases) {
    for (const bool raised : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (raised ? ", level raised" : ""));
      drive.write("PRODOOR/PCBNDX.S", Index_S);
      c.index();
      std::string key = c.caller;
      for (char& ch : key) {
        ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
      }
      layOutUsers(testing::sampleUsersRecord(key));
      ExitInfo caller = testing::sampleCaller();
      caller.UserName = c.caller;
      caller.SecurityLevel = raised ? 60 : 20;
      setCaller(caller);
      const auto writes = call();
      expectWrites(writes,
                   raised ? std::vector<Field>{{107, {60}}, {191, {60}}} : std::vector<Field>{});
      const Bytes expected = testing::sampleUsersRecord(key);
      EXPECT_EQ(callerRecord(), raised ? with(with(expected, 107, {60}), 191, {60}) : expected);
    }
  }
}

// A level raised and then lowered in RemoteAccess reaches ProDoor at each next call, while each
// download ProDoor counts in between stays.
TEST_F(ReturningCallerTest, SecurityRaisedThenLoweredKeepsProDoorsCounts) {
  layOutUsers(testing::sampleUsersRecord());
  ExitInfo caller = testing::sampleCaller();
  caller.SecurityLevel = 80;
  setCaller(caller);
  (void)call();
  EXPECT_EQ(callerRecord(), with(with(testing::sampleUsersRecord(), 107, {80}), 191, {80}));

  // ProDoor counts a download, writing the whole record back as it read it but for its counts.
  Bytes proDoors = with(with(afterProDoorsDownload(), 107, {80}), 191, {80});
  Bytes saved = drive.read("PRODOOR/USERS");
  std::copy(proDoors.begin(), proDoors.end(), saved.begin() + CallerAt);
  drive.write("PRODOOR/USERS", saved);

  caller.SecurityLevel = 10;
  setCaller(caller);
  (void)call();
  EXPECT_EQ(callerRecord(), with(with(afterProDoorsDownload(), 107, {10}), 191, {10}));
  expectTheRestAsItWas();
}

// The totals of a record written before ProDoor's form was used, IEEE doubles of KB, become MBF
// doubles of the same amount in bytes, once; an MBF total is ProDoor's count and stays, and so
// does one of no form known.
TEST_F(ReturningCallerTest, IeeeKilobyteTotalsBecomeMbfDoublesOfTheirBytes) {
  struct Case {
    const char* name;
    std::vector<Field> stored;  // over the sample caller's record
    std::vector<Field> written;
  };
  const Bytes ieee35 = {0, 0, 0, 0, 0, 0x80, 0x41, 0x40};
  const Bytes ieee420 = {0, 0, 0, 0, 0, 0x40, 0x7A, 0x40};
  const Bytes ieee150 = {0, 0, 0, 0, 0, 0xC0, 0x62, 0x40};
  const Bytes mbf35840 = {0, 0, 0, 0, 0, 0, 0x0C, 0x90};
  const Bytes mbf430080 = {0, 0, 0, 0, 0, 0, 0x52, 0x93};
  const Bytes mbf153600 = {0, 0, 0, 0, 0, 0, 0x16, 0x92};
  const Case cases[] = {
      {"all three",
       {{115, ieee35}, {208, ieee420}, {216, ieee150}},
       {{115, mbf35840}, {208, mbf430080}, {216, mbf153600}}},
      {"a day's total below zero",
       {{115, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}}},
       {{115, {0, 0, 0, 0, 0, 0, 0x80, 0x8B}}}},
      {"half a KB", {{216, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}}}, {{216, {0, 0, 0, 0, 0, 0, 0, 0x8A}}}},
      {"one total of each form",
       {{115, {0, 0, 0, 0, 0, 0, 0, 0}}, {208, ieee420}, {216, {0xAB, 0, 0, 0, 0, 0, 0, 0x12}}},
       {{208, mbf430080}}},
      {"ProDoor's own", {{115, mbf35840}, {208, mbf430080}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes before = testing::sampleUsersRecord();
    for (const Field& field : c.stored) {
      before = with(before, field.offset, field.bytes);
    }
    layOutUsers(before);
    expectWrites(call(), c.written);
    Bytes expected = before;
    for (const Field& field : c.written) {
      expected = with(expected, field.offset, field.bytes);
    }
    EXPECT_EQ(callerRecord(), expected);
    expectTheRestAsItWas();
    expectWrites(call(), {});
  }
}

// ProDoor on another node saving the same caller's whole record, without a lock, just as the door
// call writes: every byte ProDoor wrote stays but the fields the call changes.
TEST_F(ReturningCallerTest, RecordProDoorWritesMeanwhileKeepsEveryByteButTheFieldsWritten) {
  layOutUsers(testing::sampleUsersRecord());
  ExitInfo caller = testing::sampleCaller();
  caller.SecurityLevel = 90;
  caller.UserCity = "Capital City";
  setCaller(caller);
  // ProDoor's record: the download counted, a later call's date and time, its expert mode on.
  Bytes proDoors = afterProDoorsDownload();
  proDoors = with(proDoors, 87, testing::bytesOf("900307"));
  proDoors = with(proDoors, 93, testing::bytesOf("09:40"));
  proDoors = with(proDoors, 98, testing::bytesOf("Y"));
  const auto writes = call([&] {
    const int fd = ::open(drive.path("PRODOOR/USERS").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, proDoors.data(), proDoors.size(), CallerAt),
              static_cast<ssize_t>(proDoors.size()));
    ::close(fd);
  });
  expectWrites(writes,
               {{25, testing::bytesOf("CAPITAL CITY            ")}, {107, {90}}, {191, {90}}});
  EXPECT_EQ(callerRecord(),
            with(with(with(proDoors, 25, testing::bytesOf("CAPITAL CITY            ")), 107, {90}),
                 191, {90}));
  expectTheRestAsItWas();
}

// A disk that fills in the middle of the city: the fields before it are written, of the city the
// bytes that fitted, and the run ends with the report after the line that announced the writes;
// the next call writes what is left.
TEST_F(ReturningCallerTest, DiskThatFillsInAFieldLeavesTheRestToTheNextCall) {
  layOutUsers(testing::sampleUsersRecord());
  ExitInfo caller = testing::sampleCaller();
  caller.UserCity = "Capital City";
  caller.SecurityLevel = 90;
  setCaller(caller);
  fresh().files.failAtByte(testing::FaultyFileSystem::Op::Write, "\\PRODOOR\\USERS",
                           CallerAt + 25 + 4, dos::DosError::DiskWriteError);
  EXPECT_EQ(run(), 101);
  EXPECT_TRUE(std::regex_search(console(), std::regex("   Updating USERS File...\r\n"
                                                      "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}"
                                                      "\r\n$")))
      << console();
  EXPECT_EQ(callerRecord(), with(testing::sampleUsersRecord(), 25, testing::bytesOf("CAPI")));
  expectTheRestAsItWas();
  expectWrites(call(),
               {{25, testing::bytesOf("CAPITAL CITY            ")}, {107, {90}}, {191, {90}}});
  EXPECT_EQ(callerRecord(), with(with(with(testing::sampleUsersRecord(), 25,
                                           testing::bytesOf("CAPITAL CITY            ")),
                                      107, {90}),
                                 191, {90}));
}

// USERS found no longer the file locked when the record is to be written: no field is written,
// and the run ends with the lock's report, so that no ProDoor starts on the record.
TEST_F(ReturningCallerTest, UsersNoLongerTheOneLockedGetsNoField) {
  layOutUsers(testing::sampleUsersRecord());
  ExitInfo caller = testing::sampleCaller();
  caller.SecurityLevel = 90;
  setCaller(caller);
  testing::TestMachine& m = fresh();
  UsersWrites files(m.files);
  files.replacedAfterPcboardSys = true;
  handoff = std::make_unique<Handoff>(dos::Machine{files, m.console, m.clock});
  EXPECT_EQ(m.run([&] { handoff->run(); }), 33) << console();
  EXPECT_TRUE(endsWithReport(33)) << console();
  EXPECT_EQ(files.writes, std::vector<UsersWrites::Write>{});
  EXPECT_EQ(drive.read("PRODOOR/USERS"), users);
}

// A caller's record that a new call does not find (a name of a deleted record) is never written:
// the caller is a new one, and the deleted record stays as it was, whatever EXITINFO.BBS says.
TEST_F(ReturningCallerTest, DeletedRecordOfTheNameIsNeverWritten) {
  Bytes deleted = testing::sampleUsersRecord();
  deleted = with(deleted, 107, {0});
  deleted = with(deleted, 191, {0});
  deleted = with(deleted, 224, testing::bytesOf("Y"));
  layOutUsers(deleted);
  drive.write("PRODOOR/PCBNDX.S", indexFile({{3, "SOMEONE"}}));
  EXPECT_EQ(run(), 0) << console();
  EXPECT_FALSE(handoff->callerLocated);
  EXPECT_EQ(handoff->callerRecordNumber, 4);
  const Bytes now = drive.read("PRODOOR/USERS");
  ASSERT_EQ(now.size(), 1600U);
  EXPECT_TRUE(std::equal(users.begin(), users.end(), now.begin()));
  EXPECT_EQ(Bytes(now.begin() + 1200, now.end()), testing::sampleUsersRecord());
}

}  // namespace
}  // namespace tandem::handoff
