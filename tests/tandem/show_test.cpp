// tandem show against files whose fields are known: the golden files of the other programs'
// tests and records laid out with the encoders, in table and JSON form; short and damaged files.
#include "tandem/show/show.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "common/fields.h"
#include "common/list_records.h"
#include "common/pcboard_sys.h"
#include "common/users_record.h"
#include "support/ra_records.h"
#include "support/temp_drive.h"
#include "tandem/board_fixture.h"

namespace tandem::tool {
namespace {

using testing::Bytes;

// The argument is relative to the directory of test data that the build passes in as
// TANDEM_TEST_DATA.
std::string data(const std::string& relative) {
  return std::string(TANDEM_TEST_DATA) + "/" + relative;
}

// The check is an EXPECT because an ASSERT can only stand in a function that returns nothing. It
// does not stop the function, so callers must pass a name that kindForName knows.
const RecordKind& kind(std::string_view name) {
  const RecordKind* found = kindForName(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// A file walked record by record, fed to the walker block bytes at a time, its records decoded.
struct Walked {
  // Holds the fields of a torn last record too, with null for those whose bytes are missing.
  std::vector<Fields> records;
  std::optional<Problem> problem;
};

// With the default block the whole input goes in with one feed. Smaller blocks cut it anywhere,
// also within a record, and must give the same records and the same problem.
Walked walk(const RecordKind& kind, std::span<const std::uint8_t> bytes,
            std::size_t block = SIZE_MAX) {
  Walked walked;
  RecordWalker walker(kind, [&](const StoredRecord& record) {
    // Records are numbered from 1; the check comes before the push, so the size is still the count
    // of those before this one.
    EXPECT_EQ(record.number, walked.records.size() + 1);
    walked.records.push_back(fieldsOf(kind, record));
  });
  while (!bytes.empty()) {
    const std::size_t size = std::min(block, bytes.size());
    walker.feed(bytes.first(size));
    bytes = bytes.subspan(size);
  }
  // A record cut off by the end of the input can only be recognized here, so records and problem
  // are read after this call and not before.
  walker.finish();
  EXPECT_EQ(walker.records(), walked.records.size());
  walked.problem = walker.problem();
  return walked;
}

// What one run left behind. The code begins as -1, which is neither of the exit codes, 0 and 2,
// that the tests compare it with.
struct Shown {
  int code = -1;
  std::string out;
  std::string err;
};

// Goes through the same entry as the tool, with both outputs caught in memory, so the tests can
// compare whole outputs and see which of the two a message went to.
Shown show(const std::vector<std::string>& paths, const ShowOptions& options = {}) {
  dos::CapturedOutput outSink;
  dos::CapturedOutput errSink;
  dos::Console out(outSink);
  dos::Console err(errSink);
  Shown shown;
  shown.code = showFiles(paths, options, out, err);
  shown.out = outSink.text();
  shown.err = errSink.text();
  return shown;
}

TEST(KindTest, TheNameSaysTheKindWithoutRegardToCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"EXITINFO.BBS", "EXITINFO.BBS"},
      {"/bbs/ra/exitinfo.bbs", "EXITINFO.BBS"},
      {"Config.Ra", "CONFIG.RA"},
      {"c:\\ra\\modem.ra", "MODEM.RA"},
      {"pcboard.sys", "PCBOARD.SYS"},
      {"users", "USERS"},
      {"PCBNDX.A", "PCBNDX"},
      {"pcbndx.z", "PCBNDX"},
      {"PCBNDX", "PCBNDX"},
      {"dir.lst", "DIR.LST"},
      {"BLT.LST", "BLT.LST"},
      // The copies of USERS that a pack keeps and writes.
      {"\\PRODOOR\\USERS.BAK", "USERS"},
      {"users.new", "USERS"},
  };
  for (const auto& [name, expected] : cases) {
    const RecordKind* found = kindForName(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, expected) << name;
  }
  // PCBNDX takes a single letter as its extension, so neither a digit nor two letters will do.
  // USERS takes only the extensions of its copies. "users/" has nothing after its last separator,
  // so there is no name to look up.
  for (const std::string name : {"PCBNDX.1", "PCBNDX.AB", "USERS.TXT", "users/", "README"}) {
    EXPECT_EQ(kindForName(name), nullptr) << name;
  }
}

// Each kind against a file of known fields; the JSON read back and compared field by field.
struct Known {
  std::string path;
  std::size_t records;
  std::size_t record;  // the record whose fields are listed, from 1
  // Only the fields listed here are compared with the JSON; the others of the record may hold
  // anything.
  nlohmann::json fields;
  std::string name{};  // where the file's name alone does not tell the case
};

// A case is named by its file: USERS, PCBNDX_A, DIR_LST.
std::string caseName(const Known& known) {
  // EXITINFO.BBS and CONFIG.RA are each listed in two layouts, and GoogleTest wants every name in
  // a suite to be unique, so the second of each brings a name of its own.
  std::string name =
      known.name.empty() ? std::filesystem::path(known.path).filename().string() : known.name;
  // GoogleTest accepts only letters, digits and underscores in the name of a test, so the dot of
  // DIR.LST has to go.
  for (char& c : name) {
    // isalnum is undefined for negative values other than EOF, which a plain char can hold; hence
    // the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

// Looked up through the namespace of Known, it prints a failing case by its name instead of its
// bytes.
void PrintTo(const Known& known, std::ostream* out) {
  *out << caseName(known);
}

class ShowKnownTest : public ::testing::TestWithParam<Known> {};

// Works in two passes. The JSON of the whole file is compared with the known fields, then the same
// record is shown as a table and compared with that JSON. The second pass goes through every field
// of the record, not just the known ones.
TEST_P(ShowKnownTest, JsonHoldsEveryKnownFieldAndTheTableShowsIt) {
  const Known& known = GetParam();
  ShowOptions options;
  options.json = true;
  const Shown shown = show({known.path}, options);
  ASSERT_EQ(shown.code, 0) << shown.err;
  const nlohmann::json file = nlohmann::json::parse(shown.out);
  EXPECT_EQ(file["file"], known.path);
  EXPECT_FALSE(file.contains("problem"));
  ASSERT_EQ(file["records"].size(), known.records);
  // Known counts records from 1, the JSON array from 0.
  const nlohmann::json& record = file["records"][known.record - 1];
  for (const auto& [name, value] : known.fields.items()) {
    EXPECT_EQ(record[name], value) << name;
  }

  // The table: one aligned line per field of the record, texts in quotes.
  options.json = false;
  // Asking for one record is what gives the form with a line for each field; without it a file of
  // many records comes out as rows.
  options.record = static_cast<std::int64_t>(known.record);
  const Shown table = show({known.path}, options);
  ASSERT_EQ(table.code, 0);
  // Set by the first field looked at, then compared with every other one. The test so asks that
  // the values line up and not where the column is.
  std::size_t valueColumn = std::string::npos;
  for (const auto& [name, value] : record.items()) {
    if (name == "record") {
      continue;  // the number of the record, not one of its fields
    }
    const std::string line = "  " + name;
    // The line end before the name and the space after it keep Name from matching within FirstName
    // or at the start of a longer name. The fields are searched for and not read in order, because
    // this json type sorts its keys.
    const auto at = table.out.find("\n" + line + " ");
    ASSERT_NE(at, std::string::npos) << name << "\n" << table.out;
    const auto lineEnd = table.out.find('\n', at + 1);
    const std::string text = table.out.substr(at + 1, lineEnd - at - 1);
    // The search for the value starts behind the name, so only the padding between the two is
    // skipped.
    const auto column = text.find_first_not_of(' ', line.size());
    if (valueColumn == std::string::npos) {
      valueColumn = column;
    }
    EXPECT_EQ(column, valueColumn) << text;
    // Only texts and whole numbers are compared by value. Lists, flags and totals are written
    // differently in the table than in JSON, so for them just the column counts.
    if (value.is_string()) {
      EXPECT_EQ(text.substr(column), "\"" + value.get<std::string>() + "\"");
    } else if (value.is_number_integer()) {
      EXPECT_EQ(text.substr(column), value.dump());
    }
  }
}

// The macros for the sample paths are joined to the literal beside them, so the build must define
// them as string literals. The files of the new caller agree: PCBOARD.SYS and PCBNDX.A both give
// RecordNumber 2, and record 2 of USERS holds the same name. JSON keeps the padding, so ANN ARCHER
// is followed by 15 spaces up to the field's 25 characters.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShowKnownTest,
    ::testing::Values(
        Known{TANDEM_SAMPLE_DRIVE "/RA/EXITINFO.BBS",
              1,
              1,
              {{"ConnectSpeed", 2400},
               {"UserName", "Sample User"},
               {"UserCity", "Springfield, Il"},
               {"UserPassword", "Secret"},
               {"LastCallDate", "03-06-90"},
               {"UserFlags", 8},
               {"TimesCalled", 12},
               {"TodayDownloadKb", 35},
               {"LogonTime", "09:05"},
               {"EventStartTime", "03:00"},
               {"DownloadLimitKb", 1024}}},
        Known{TANDEM_SAMPLE_DRIVE "/RA/CONFIG.RA",
              1,
              1,
              {{"ComPort", 1},
               {"PortSpeed", 9600},
               {"PageStart", "08:00"},
               {"PageEnd", "22:00"},
               {"SysopName", "Sam Sysop"},
               {"Line5Switch", 0}}},
        // The same caller and board as RemoteAccess 2.x keeps them.
        Known{TANDEM_SAMPLE_RA2 "/EXITINFO.BBS",
              1,
              1,
              {{"ConnectSpeed", 2400},
               {"UserName", "Sample User"},
               {"UserCity", "Springfield, Il"},
               {"UserPassword", "Secret"},
               {"DataPhone", "217-555-0100"},
               {"LastCallDate", "03-06-90"},
               {"UserFlags", 8},
               {"TimesCalled", 12},
               {"TodayDownloadKb", 35},
               {"LogonTime", "09:05"},
               {"EventStartTime", "03:00"},
               {"DownloadLimitKb", 1024}},
              "SecondExitInfo"},
        Known{TANDEM_SAMPLE_RA2 "/CONFIG.RA",
              1,
              1,
              {{"PageStart", std::vector<std::string>(7, "08:00")},
               {"PageEnd", std::vector<std::string>(7, "22:00")},
               {"SysopName", "Sam Sysop"},
               {"Line5Switch", 0}},
              "SecondConfigRa"},
        Known{TANDEM_SAMPLE_RA2 "/MODEM.RA", 1, 1, {{"ComPort", 1}, {"MaxSpeed", 9600}}},
        Known{data("handoff/data/new-caller/PRODOOR/PCBOARD.SYS"),
              1,
              1,
              {{"Display", true},
               {"PageBell", false},
               {"ConnectSpeed", "Local"},
               {"RecordNumber", 2},
               {"FirstName", "ann            "},
               {"Password", "TopSecretWor"},
               {"LogonMinutes", 1350},
               {"ConferencesJoined", {32, 32, 32, 32, 32}},
               {"FullName", "ANN ARCHER               "},
               {"EventActive", true},
               {"SlideEvent", false}}},
        Known{data("handoff/data/new-caller/PRODOOR/USERS"),
              2,
              2,
              {{"Name", "ANN ARCHER               "},
               {"City", "SAINT-JEAN-SUR-RICHELIEU"},
               {"Password", "TopSecretWor"},
               {"LastTimeOn", "08:15"},
               {"SecurityLevel", 10},
               {"DownloadK", {{"value", -1024.0}, {"unit", "bytes"}, {"encoding", "MBF"}}},
               {"TotalDownloadK", {{"value", 67107840.0}, {"unit", "bytes"}, {"encoding", "MBF"}}},
               {"RegistrationExpires", "991231"}}},
        Known{data("handoff/data/new-caller/PRODOOR/PCBNDX.A"),
              1,
              1,
              {{"record", 1}, {"RecordNumber", 2}, {"Name", "ANN ARCHER               "}}},
        Known{data("listgen/data/DIR.LST"),
              4,
              4,
              {{"FirstLine", "C:\\PRODOOR\\MAIN\\DIR4          "},
               {"SecondLine", std::string(30, ' ')},
               {"ThirdLine", "Sysop's Private Area               "}}},
        Known{data("listgen/data/BLT.LST"), 5, 3, {{"Line", "C:\\PRODOOR\\MAIN\\BULLETIN.NEW  "}}}),
    [](const auto& param) { return caseName(param.param); });

TEST(ShowTest, EveryUsersFieldComesBackAsEncoded) {
  UsersRecord user;
  user.Name = "J\x81RGEN M\x94LLER";  // as the PC writes u-umlaut and o-umlaut
  // The largest value of a 16-bit word, which would show as -1 if it were read as signed.
  user.TimesOn = 65535;
  user.DownloadK = 2.5;
  user.ConferencesScanned = {1, 2, 3, 4, 5};
  // A high index in the list, to show that each element is read at its own place and not just the
  // first ones.
  user.LastMessageRead[39] = 1234;
  user.ReservedWord2 = 777;
  RecordBytes<UsersRecordSize> bytes{};
  encodeUsersRecord(user, bytes);
  const Walked view = walk(kind("USERS"), bytes);
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_FALSE(view.problem);
  const Fields& f = view.records[0];
  // 13 letters and 12 spaces fill the field of 25. The padding is counted in characters as the PC
  // stores them, not in the longer UTF-8.
  EXPECT_EQ(f["Name"], "J\u00FCRGEN M\u00F6LLER            ");
  EXPECT_EQ(f["TimesOn"], 65535);
  EXPECT_EQ(f["DownloadK"]["value"], 2.5);
  EXPECT_EQ(f["ConferencesScanned"], nlohmann::ordered_json({1, 2, 3, 4, 5}));
  EXPECT_EQ(f["LastMessageRead"][39], 1234.0);
  EXPECT_EQ(f["ReservedWord2"], 777);
  // Never set above, so this is the default of UsersRecord, carried through the encoder.
  EXPECT_EQ(f["ExpertMode"], "N");
}

// The totals at 115, 208 and 216 as ProDoor writes them (Microsoft Binary Format doubles that
// count bytes) beside the same record as HANDOFF of earlier releases wrote them (IEEE doubles that
// count KB): each shown as what it holds, with its unit, and the JSON names the encoding.
TEST(ShowTest, TotalsAreShownAsTheirWriterStoredThem) {
  UsersRecord user;
  user.Name = "ANN ARCHER";
  RecordBytes<UsersRecordSize> handoffs{};
  encodeUsersRecord(user, handoffs);
  // The encoder fills the whole record first, then the three totals are written over it in the
  // older form. The other way round the encoder would undo them.
  FieldWriter<UsersRecordSize> earlier(handoffs);
  earlier.f64le<115>(5);
  earlier.f64le<208>(1024);
  earlier.f64le<216>(3);
  // Copied after the writes above, so the two records differ in nothing but the totals.
  RecordBytes<UsersRecordSize> proDoors = handoffs;
  // MBF: the exponent biased by 128 last, the mantissa 0.1mmm... before it with the sign in
  // place of its leading 1. 1048576 is 0.5 x 2^21, 3072 is 0.75 x 2^12.
  const std::array<std::uint8_t, 8> mbf1048576{0, 0, 0, 0, 0, 0, 0x00, 0x95};
  // The last byte 8Ch is 140, and 140 - 128 = 12 is the exponent. 40h before it is 0.11 in binary
  // once the leading 1 is put back, which is 0.75, and 0.75 x 4096 = 3072.
  const std::array<std::uint8_t, 8> mbf3072{0, 0, 0, 0, 0, 0, 0x40, 0x8C};
  // 81h gives the exponent 1. In 80h only the sign bit is set, so the mantissa is 0.5 and the
  // value is -(0.5 x 2) = -1.
  const std::array<std::uint8_t, 8> mbfMinus1{0, 0, 0, 0, 0, 0, 0x80, 0x81};
  // Offset 208 is the total of downloads, 216 that of uploads and 115 the day's downloads. Each
  // copy replaces exactly eight bytes.
  std::copy(mbf1048576.begin(), mbf1048576.end(), proDoors.begin() + 208);
  std::copy(mbf3072.begin(), mbf3072.end(), proDoors.begin() + 216);
  std::copy(mbfMinus1.begin(), mbfMinus1.end(), proDoors.begin() + 115);
  Bytes users(handoffs.begin(), handoffs.end());
  users.insert(users.end(), proDoors.begin(), proDoors.end());
  RecordBytes<UsersRecordSize> zero = handoffs;
  // Eight zero bytes mean 0 in either encoding, so nothing tells who wrote them. The JSON then
  // names no unit and calls the encoding "zero".
  std::fill_n(zero.begin() + 115, 8, 0);
  users.insert(users.end(), zero.begin(), zero.end());
  testing::TempDrive drive;
  drive.write("USERS", users);

  ShowOptions options;
  options.json = true;
  const Shown json = show({drive.path("USERS")}, options);
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json records = nlohmann::json::parse(json.out)["records"];
  // Builds the object a total is compared with. The comparison is of the whole object, so a wrong
  // unit or encoding fails as well as a wrong value.
  const auto total = [](double value, const char* unit, const char* encoding) {
    return nlohmann::json{{"value", value}, {"unit", unit}, {"encoding", encoding}};
  };
  EXPECT_EQ(records[0]["DownloadK"], total(5, "KB", "IEEE"));
  EXPECT_EQ(records[0]["TotalDownloadK"], total(1024, "KB", "IEEE"));
  EXPECT_EQ(records[0]["TotalUploadK"], total(3, "KB", "IEEE"));
  EXPECT_EQ(records[1]["DownloadK"], total(-1, "bytes", "MBF"));
  EXPECT_EQ(records[1]["TotalDownloadK"], total(1048576, "bytes", "MBF"));
  EXPECT_EQ(records[1]["TotalUploadK"], total(3072, "bytes", "MBF"));
  EXPECT_EQ(records[2]["DownloadK"],
            (nlohmann::json{{"value", 0}, {"unit", nullptr}, {"encoding", "zero"}}));

  options.json = false;
  options.record = 2;
  const Shown table = show({drive.path("USERS")}, options);
  ASSERT_EQ(table.code, 0) << table.err;
  // The space before the number keeps it from matching as the tail of a longer one.
  EXPECT_NE(table.out.find(" 1048576 bytes (MBF)\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(" 3072 bytes (MBF)\n"), std::string::npos) << table.out;
  options.record = 1;
  const Shown handoff = show({drive.path("USERS")}, options);
  EXPECT_NE(handoff.out.find(" 1024 KB (IEEE)\n"), std::string::npos) << handoff.out;
  // The rows show the day's total the same way.
  options.record.reset();
  const Shown rows = show({drive.path("USERS")}, options);
  EXPECT_NE(rows.out.find("5 KB (IEEE)"), std::string::npos) << rows.out;
  EXPECT_NE(rows.out.find("-1 bytes (MBF)"), std::string::npos) << rows.out;
}

// Bytes that are neither encoding's count are shown as they are.
TEST(ShowTest, TotalOfNeitherEncodingIsShownAsItsBytes) {
  RecordBytes<UsersRecordSize> bytes{};
  encodeUsersRecord(UsersRecord{}, bytes);
  // This is the byte with the exponent in MBF and with the sign and upper exponent bits in IEEE.
  // 12h makes either one a minute fraction: in MBF 18 - 128 = -110, so the value is below 2 to the
  // power of -110, which counts neither bytes nor KB.
  bytes[208 + 7] = 0x12;
  bytes[208] = 0xAB;
  const Walked view = walk(kind("USERS"), bytes);
  ASSERT_EQ(view.records.size(), 1u);
  const Fields& f = view.records[0];
  EXPECT_EQ(f["TotalDownloadK"]["encoding"], "unknown");
  EXPECT_TRUE(f["TotalDownloadK"]["value"].is_null());
  // The bytes are listed in the order they are stored, the lowest offset first. What stands before
  // the bracket is the same bytes as text and is left unchecked.
  EXPECT_TRUE(
      f["TotalDownloadK"]["bytes"].get<std::string>().ends_with("\" (AB 00 00 00 00 00 00 12h)"))
      << f["TotalDownloadK"];
}

// An EXITINFO.BBS cut at every length: the problem says where it ends, and every field shown is
// the field of the whole record; the fields whose bytes are not all there are missing.
TEST(ShowTest, ShortRecordShowsWhatItHoldsAtEveryLength) {
  const Bytes whole = testing::exitInfoBytes(testing::sampleCaller());
  // Copied as a value, since the walk it comes from is gone at the end of this line.
  const Fields full = walk(kind("EXITINFO.BBS"), whole).records.at(0);
  // Stops one short of the whole record, because the whole one has no problem to report.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const Walked view =
        walk(kind("EXITINFO.BBS"), std::span<const std::uint8_t>(whole.data(), length));
    ASSERT_TRUE(view.problem) << length;
    EXPECT_EQ(view.problem->offset, length);
    EXPECT_EQ(view.problem->text,
              "ends at offset " + std::to_string(length) + ", within its record of 476 bytes");
    // With no bytes at all there is a problem but no record, and at(0) below would throw.
    if (length == 0) {
      EXPECT_TRUE(view.records.empty());
      continue;
    }
    const Fields& shown = view.records.at(0);
    for (const auto& [name, value] : shown.items()) {
      // A field is either whole or null: one whose bytes are only partly there must not be decoded
      // from what is left.
      EXPECT_TRUE(value.is_null() || value == full[name]) << name << " at " << length;
    }
    // ConnectSpeed fills bytes 0 and 1, so it appears at length 2. The last byte of
    // DownloadLimitKb is at offset 452, so it appears at length 453.
    EXPECT_EQ(shown["ConnectSpeed"].is_null(), length < 2) << length;
    EXPECT_EQ(shown["DownloadLimitKb"].is_null(), length < 453) << length;
  }
}

struct Broken {
  const char* name;
  std::string kindName;
  Bytes bytes;
  std::size_t offset;
  std::string text;
  // Counts a record that the end of the file cuts short, too: 30 bytes of PCBNDX are one record of
  // 27 and 3 bytes of a second, which makes 2.
  std::size_t records;
};

void PrintTo(const Broken& broken, std::ostream* out) {
  *out << broken.name;
}

// A sound PCBOARD.SYS with the bytes of stored put over it at an offset. The copy does not check
// its end, so the offset and the length together must stay within the record.
Bytes pcbSysWith(std::size_t at, std::string_view stored) {
  RecordBytes<PcbSysRecordSize> bytes{};
  encodePcbSys(PcbSys{}, bytes);
  Bytes record(bytes.begin(), bytes.end());
  std::copy(stored.begin(), stored.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
  return record;
}

// Builds a DIR.LST in which the record numbered badRecord, counted from 1, has a wrong closing
// byte.
Bytes dirLst(std::size_t records, std::size_t badRecord) {
  Bytes bytes;
  for (std::size_t r = 1; r <= records; ++r) {
    const auto record = encodeDirLstRecord(DirLstRecord{"DIR", "PATH", "AREA"});
    bytes.insert(bytes.end(), record.begin(), record.end());
    if (r == badRecord) {
      // Right after the insert, the last byte of the file so far is the last byte of this record.
      // For record 2 that is offset 2 x 96 - 1 = 191, its byte 95.
      bytes.back() = 0x02;
    }
  }
  return bytes;
}

// Puts any value in the place of a length byte. The text behind it stays as it was, so only the
// length is wrong.
Bytes exitInfoWithLength(std::size_t at, std::uint8_t length) {
  Bytes record = testing::exitInfoBytes(testing::sampleCaller());
  record[at] = length;
  return record;
}

// Takes its bytes by value, so the caller's stay whole. It can also lengthen: TornUsers asks for
// 850 bytes of a shorter EXITINFO.BBS, and resize fills up with zeros. The content does not matter
// there, only that 850 = 2 x 400 + 50.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

class ShowBrokenTest : public ::testing::TestWithParam<Broken> {};

// However the reads cut the file, the records and the problem are the same: blocks of one byte,
// of a few, of a record and one byte either side of it.
TEST_P(ShowBrokenTest, SaysWhereTheFileEndsOrGoesWrong) {
  const Broken& broken = GetParam();
  const RecordKind* named = &kind(broken.kindName);
  // A kind with several layouts picks one by the file's size, as the tool does. The others have no
  // such function and are walked as they are. The size in a case must be one that some layout has,
  // as the result is read through at once.
  const RecordKind& brokenKind =
      named->layoutOfSize != nullptr ? *named->layoutOfSize(broken.bytes.size()) : *named;
  const Walked whole = walk(brokenKind, broken.bytes);
  ASSERT_TRUE(whole.problem);
  EXPECT_EQ(whole.problem->offset, broken.offset);
  EXPECT_EQ(whole.problem->text, broken.text);
  EXPECT_EQ(whole.records.size(), broken.records);
  const std::size_t size = brokenKind.recordSize;
  // Blocks of one byte less and one byte more than a record move the cut by one byte from record
  // to record, so it falls at many places within them.
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, size - 1, size, size + 1}) {
    const Walked cut = walk(brokenKind, broken.bytes, block);
    ASSERT_TRUE(cut.problem) << block;
    EXPECT_EQ(cut.problem->text, broken.text) << block;
    // Compared with the records of the undivided walk, so that a block's end cannot change a field
    // without being noticed.
    EXPECT_EQ(cut.records, whole.records) << block;
  }
}

// Of "-0" only the first byte is wrong, as " 0" is a valid flag, so the message names that single
// byte; of "XY" it names both. Record 2 of DIR.LST goes wrong, yet all 3 records are still handed
// over. The torn files divide as 850 = 2 x 400 + 50, 30 = 27 + 3 and 31 = 30 + 1.
INSTANTIATE_TEST_SUITE_P(
    Files, ShowBrokenTest,
    ::testing::Values(
        Broken{
            "FlagNeitherOnNorOff", "PCBOARD.SYS", pcbSysWith(4, "XY"), 4,
            "goes wrong at offset 4: it holds \"XY\" (58 59h), which is written as \" 0\" (20 30h)",
            1},
        Broken{"HalfAFlag", "PCBOARD.SYS", pcbSysWith(117, "-0"), 117,
               "goes wrong at offset 117: it holds \"-\" (2Dh), which is written as \" \" (20h)",
               1},
        Broken{"DirLstRecordWithoutItsClosingByte", "DIR.LST", dirLst(3, 2), 191,
               "record 2 goes wrong at offset 191 (its byte 95): it holds \"\u263B\" (02h), which "
               "is written as \"\u263A\" (01h)",
               3},
        Broken{"TextLongerThanItsField", "EXITINFO.BBS", exitInfoWithLength(303, 16), 303,
               "goes wrong at offset 303: it holds a text's length byte of 16, more than the "
               "text's field holds",
               1},
        Broken{"SecondLayoutTextLongerThanItsField", "EXITINFO.BBS",
               [] {
                 Bytes record = testing::exitInfoV2Bytes(testing::sampleCaller());
                 // The length byte of a text in the second layout. The record keeps its size, and
                 // by that size the test picks this layout.
                 record[644] = 16;
                 return record;
               }(),
               644,
               "goes wrong at offset 644: it holds a text's length byte of 16, more than the "
               "text's field holds",
               1},
        Broken{"TornUsers", "USERS", cut(testing::exitInfoBytes(testing::sampleCaller()), 850), 850,
               "ends at offset 850, 50 bytes into record 3 (a record is 400 bytes)", 3},
        Broken{"TornIndex", "PCBNDX", Bytes(30, ' '), 30,
               "ends at offset 30, 3 bytes into record 2 (a record is 27 bytes)", 2},
        Broken{"TornBulletins", "BLT.LST", Bytes(31, 'B'), 31,
               "ends at offset 31, 1 byte into record 2 (a record is 30 bytes)", 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ShowTest, LengthBytesThatNoProgramReadsAreNoDamage) {
  // The times are read as their five characters, whatever their length bytes say.
  Bytes record = exitInfoWithLength(345, 200);
  // The length byte of another time. Its value is far more than five characters, just as the 200
  // at offset 345 is.
  record[400] = 99;
  const Walked view = walk(kind("EXITINFO.BBS"), record);
  // GoogleTest evaluates what follows the << only when the check fails, so the problem is read
  // only where there is one.
  EXPECT_FALSE(view.problem) << view.problem->text;
  EXPECT_EQ(view.records.at(0)["LastCallTime"], "19:45");
}

// A kind with many records may have none. The kinds of a single record differ: an EXITINFO.BBS of
// length 0 is a problem, as the test of every length shows.
TEST(ShowTest, FilesOfRecordsMayBeEmpty) {
  const Walked view = walk(kind("USERS"), Bytes{});
  EXPECT_TRUE(view.records.empty());
  EXPECT_FALSE(view.problem);
}

// EXITINFO.BBS, CONFIG.RA and MODEM.RA are read in the layout their size tells, whatever the
// name and whether --as names the kind; the head line and the JSON name the layout. A size that
// no layout has is not read at all: standard error names the file, its size and the sizes known.
TEST(ShowTest, SizeTellsTheLayoutOfRemoteAccessFiles) {
  testing::TempDrive drive;
  Bytes second = testing::exitInfoV2Bytes(testing::sampleCaller());
  drive.write("EXITINFO.BBS", second);
  Bytes first = testing::exitInfoBytes(testing::sampleCaller());
  // 1493 lies between 476 and 2362, the sizes taken for the first layout. The filler is not zero,
  // so that it would show if it were read into a field.
  first.resize(1493, 0xEE);  // 1.x's record and its extension
  // This name tells no kind, so the file can be read only through --as below.
  drive.write("DROP.BIN", first);
  drive.write("CONFIG.RA", testing::configRaV2Bytes(testing::sampleConfig()));
  drive.write("MODEM.RA", testing::modemRaBytes(testing::sampleModem()));

  const Shown table =
      show({drive.path("EXITINFO.BBS"), drive.path("CONFIG.RA"), drive.path("MODEM.RA")});
  EXPECT_EQ(table.code, 0) << table.err;
  for (const std::string head :
       {"EXITINFO.BBS: EXITINFO.BBS of RemoteAccess 2.x, one record of 2363 bytes\n",
        "CONFIG.RA: CONFIG.RA of RemoteAccess 2.x, one record of 6331 bytes\n",
        "MODEM.RA: MODEM.RA of RemoteAccess 2.x, one record of 1287 bytes\n"}) {
    EXPECT_NE(table.out.find(head), std::string::npos) << head << table.out;
  }
  // Each day's paging hours, Sunday first.
  std::string days;
  // The seven quoted hours stand on one line with a single space between them, the form a list of
  // texts takes in the table.
  for (int day = 0; day < 7; ++day) {
    days += std::string(day == 0 ? "" : " ") + "\"08:00\"";
  }
  EXPECT_NE(table.out.find(days + "\n"), std::string::npos) << table.out;

  ShowOptions options;
  options.as = "exitinfo.bbs";
  options.json = true;
  const Shown json = show({drive.path("DROP.BIN"), drive.path("EXITINFO.BBS")}, options);
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json files = nlohmann::json::parse(json.out);
  // The same kind was asked for on both files, so the layouts can only come from their sizes.
  EXPECT_EQ(files[0]["layout"], "RemoteAccess 1.x");
  EXPECT_EQ(files[1]["layout"], "RemoteAccess 2.x");
  for (const auto& file : files) {
    EXPECT_EQ(file["kind"], "EXITINFO.BBS");
    EXPECT_EQ(file["records"][0]["UserPassword"], "Secret");
    EXPECT_EQ(file["records"][0]["DownloadLimitKb"], 1024);
  }

  struct Unknown {
    const char* name;
    std::size_t size;
    std::string said;
  };
  const std::vector<Unknown> unknown = {
      {"EXITINFO.BBS", 2364,
       "2364 bytes, a size of no EXITINFO.BBS known here: RemoteAccess 1.x (and QuickBBS) writes "
       "476 to 2362 bytes, 2.00 to 2.5x 2363; 2.60 and later changed the file, and their layout "
       "is not known here"},
      {"CONFIG.RA", 3187,
       "3187 bytes, a size of no CONFIG.RA known here: RemoteAccess 1.x's is 3186 bytes, 2.00 to "
       "2.5x's 6331; 2.60 and later changed the file, and their layout is not known here"},
      {"CONFIG.RA", 6332, ""},
      {"MODEM.RA", 1288,
       "1288 bytes, a size of no MODEM.RA known here: RemoteAccess 2.x's is 1287 bytes"},
  };
  // Each size is one byte more than one that is known, the nearest that must be refused. Where
  // said is empty, just the exit code and the empty output are checked.
  for (const Unknown& u : unknown) {
    drive.write(u.name, Bytes(u.size, 0));
    const Shown refused = show({drive.path(u.name)});
    EXPECT_EQ(refused.code, 2) << u.name;
    EXPECT_EQ(refused.out, "") << u.name;
    if (!u.said.empty()) {
      EXPECT_EQ(refused.err, "tandem show: " + drive.path(u.name) + ": " + u.said + "\n");
    }
  }
  // Shorter than its first layout's record, a file is shown as far as it goes, as that layout.
  drive.write("CONFIG.RA", cut(testing::configRaBytes(testing::sampleConfig()), 1400));
  const Shown cutShort = show({drive.path("CONFIG.RA")});
  EXPECT_EQ(cutShort.code, 2);
  EXPECT_NE(cutShort.out.find("CONFIG.RA of RemoteAccess 1.x"), std::string::npos);
  EXPECT_NE(cutShort.out.find("ends at offset 1400, within its record of 3186 bytes"),
            std::string::npos)
      << cutShort.out;
}

TEST(ShowTest, ProblemsAndUnreadableFilesGiveExitCodeTwo) {
  testing::TempDrive drive;
  // One byte short of two records: 799 - 400 = 399 bytes of the second are there.
  drive.write("USERS", cut(Bytes(800, ' '), 799));
  drive.write("NOTES.TXT", "hello");
  drive.write("PCBNDX.A", Bytes(27, ' '));

  Shown torn = show({drive.path("USERS")});
  EXPECT_EQ(torn.code, 2);
  EXPECT_NE(
      torn.out.find(": ends at offset 799, 399 bytes into record 2 (a record is 400 bytes)\n"),
      std::string::npos)
      << torn.out;

  ShowOptions json;
  json.json = true;
  const nlohmann::json tornJson = nlohmann::json::parse(show({drive.path("USERS")}, json).out);
  EXPECT_EQ(tornJson["problem"]["offset"], 799);
  ASSERT_EQ(tornJson["records"].size(), 2u);
  // What there is of record 2: its first 399 bytes hold every field but the last word.
  EXPECT_EQ(tornJson["records"][1]["Name"], std::string(25, ' '));
  EXPECT_TRUE(tornJson["records"][1]["ReservedWord2"].is_null());
  EXPECT_FALSE(tornJson["records"][1]["ReservedWord1"].is_null());

  // A file that cannot be shown does not stop the run. The next one still appears, and the exit
  // code of 2 covers the run as a whole.
  Shown unknown = show({drive.path("NOTES.TXT"), drive.path("PCBNDX.A")});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("NOTES.TXT: the name does not say what the file holds"),
            std::string::npos);
  EXPECT_NE(unknown.out.find("PCBNDX, 1 record of 27 bytes"), std::string::npos);

  ShowOptions as;
  as.as = "users";
  Shown asUsers = show({drive.path("NOTES.TXT")}, as);
  EXPECT_EQ(asUsers.code, 2);  // five bytes of a 400-byte record
  EXPECT_NE(asUsers.out.find("NOTES.TXT: USERS, 0 records of 400 bytes"), std::string::npos);

  // The kind comes from --as, so the name USERS.GONE is not what fails here, only the reading.
  Shown missing = show({drive.path("USERS.GONE")}, as);
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("USERS.GONE: cannot be read (file not found)"), std::string::npos);

  ShowOptions beyond;
  beyond.record = 2;
  // One past the last record. The message uses the singular for the one record the file holds.
  Shown noSuchRecord = show({drive.path("PCBNDX.A")}, beyond);
  EXPECT_EQ(noSuchRecord.code, 2);
  EXPECT_NE(noSuchRecord.err.find("there is no record 2; the file holds 1 record"),
            std::string::npos);
}

// The rows of a file of many records line up over the whole file, also when the widest value
// comes last, far beyond the first block read: each column is as wide as its widest value and
// two spaces.
TEST(ShowTest, RowsAlignOverTheWholeFile) {
  testing::TempDrive drive;
  Bytes users;
  for (std::uint16_t r = 1; r <= 300; ++r) {
    UsersRecord user;
    // The widest name is in the last record, about 120000 bytes into the file, and the widest
    // DownloadK in the one before it. Widths taken from the first records alone would be too small
    // for both.
    user.Name = r == 300 ? "USER 300, WIDEST OF ALL" : "USER " + std::to_string(r);
    user.DownloadK = r == 299 ? 1234.5 : 0;
    RecordBytes<UsersRecordSize> bytes{};
    encodeUsersRecord(user, bytes);
    users.insert(users.end(), bytes.begin(), bytes.end());
  }
  drive.write("USERS", users);
  const Shown shown = show({drive.path("USERS")});
  ASSERT_EQ(shown.code, 0) << shown.err;

  std::vector<std::string> lines;
  // Every line ends with a line feed, so the step past the last one lands exactly on the size and
  // ends the loop.
  for (std::size_t at = 0; at < shown.out.size();) {
    const std::size_t end = shown.out.find('\n', at);
    lines.push_back(shown.out.substr(at, end - at));
    at = end + 1;
  }
  // The head line, the headings and 300 rows.
  ASSERT_EQ(lines.size(), 302u);
  const std::string& header = lines[1];
  std::vector<std::size_t> columns;
  for (const char* name :
       {"Name", "City", "SecurityLevel", "LastDateOn", "DownloadK", "DeleteFlag"}) {
    // A heading is searched for together with the two spaces before it, then the position moves on
    // past them to where the column starts.
    columns.push_back(header.find(std::string("  ") + name) + 2);
  }
  EXPECT_EQ(columns.front(), 5u);  // "#" and the three digits of record 300
  // For each column, whether some line fills the column before it to the end. Without this,
  // columns that line up but are too wide would pass.
  std::vector<bool> tight(columns.size(), false);
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Stops the test before the line is indexed beyond its end.
      ASSERT_GT(line.size(), columns[c]) << line;
      EXPECT_NE(line[columns[c]], ' ') << line;
      EXPECT_EQ(line.substr(columns[c] - 2, 2), "  ") << line;
      // The two characters before a column are the gap, so the third before it is the last place
      // of the column to its left. The headings count as well, since a heading can be the widest
      // cell.
      tight[c] = tight[c] || line[columns[c] - 3] != ' ';
    }
  }
  EXPECT_EQ(tight, std::vector<bool>(columns.size(), true));
  // Record 300 stands at index 301, behind the head line and the headings. The name's 23
  // characters and two quotes make 25.
  EXPECT_EQ(lines[301].substr(columns[0], 25), "\"USER 300, WIDEST OF ALL\"");
}

// USERS at a glance: each user's texts without their padding, and whether the record is marked
// deleted, in a table narrower than the record's fields side by side, also with every text of
// its whole width.
TEST(ShowTest, UsersTableShowsDeletedRecordsWithinItsWidth) {
  testing::TempDrive drive;
  Bytes users;
  for (const bool deleted : {false, true}) {
    UsersRecord user;
    // 25 and 24 characters, the whole width of the name and the city, so the second row is as wide
    // as these texts can make it.
    user.Name = deleted ? "ALEXANDER MAXIMILIAN SMIT" : "ANN ARCHER";
    user.City = deleted ? "SOUTH SPRINGFIELD HEIGHT" : "SPRINGFIELD";
    user.LastDateOn = "900306";
    user.SecurityLevel = deleted ? 0 : 20;
    user.DeleteFlag = deleted ? 'Y' : 'N';
    RecordBytes<UsersRecordSize> bytes{};
    encodeUsersRecord(user, bytes);
    users.insert(users.end(), bytes.begin(), bytes.end());
  }
  drive.write("USERS.BAK", users);
  const Shown shown = show({drive.path("USERS.BAK")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // The padding is gone from the texts here, while the JSON keeps it. A total of zero has no
  // encoding to name, so DownloadK is a bare 0.
  EXPECT_EQ(shown.out,
            drive.path("USERS.BAK") +
                ": USERS, 2 records of 400 bytes\n"
                "#  Name                         City                        SecurityLevel  "
                "LastDateOn  DownloadK  DeleteFlag\n"
                "1  \"ANN ARCHER\"                 \"SPRINGFIELD\"               20             "
                "\"900306\"    0          \"N\"\n"
                "2  \"ALEXANDER MAXIMILIAN SMIT\"  \"SOUTH SPRINGFIELD HEIGHT\"  0              "
                "\"900306\"    0          \"Y\"\n");
}

// Printed a record at a time, the JSON is laid out exactly as the whole document would be: with
// records, without any, with a problem, for one file and for several.
TEST(ShowTest, JsonIsLaidOutAsTheWholeDocument) {
  testing::TempDrive drive;
  // 1000 bytes are two records and half a third, so this file has both records and a problem.
  drive.write("USERS", cut(Bytes(1200, 'A'), 1000));
  drive.makeDirectory("EMPTY");
  drive.write("EMPTY/USERS", Bytes{});
  drive.write("PCBOARD.SYS", pcbSysWith(4, "XY"));
  const std::string users = drive.path("USERS");
  const std::string empty = drive.path("EMPTY/USERS");
  const std::string sys = drive.path("PCBOARD.SYS");
  ShowOptions json;
  json.json = true;
  ShowOptions second = json;
  // Record 2 is there in USERS but not in PCBOARD.SYS, which holds one. The output must still be
  // one well-formed document.
  second.record = 2;
  const std::vector<std::pair<std::vector<std::string>, ShowOptions>> cases = {
      {{users}, json},        {{empty}, json},
      {{sys}, json},          {{users, empty, sys}, json},
      {{users, sys}, second}, {{drive.path("GONE/USERS"), empty}, json},
  };
  for (const auto& [paths, options] : cases) {
    const Shown shown = show(paths, options);
    // Parsed with the order of the keys kept; sorted keys would make the dump differ from the
    // output.
    const auto document = nlohmann::ordered_json::parse(shown.out);
    EXPECT_EQ(shown.out, document.dump(2) + "\n");
    // The number of paths decides, not the number of files that could be read: with GONE/USERS
    // missing, the one file left still stands in an array.
    EXPECT_EQ(document.is_array(), paths.size() > 1) << shown.out;
  }
}

// A host name need not be UTF-8: JSON shows a byte that is not as U+FFFD.
TEST(ShowTest, JsonNamesAFileWhoseNameIsNotUtf8) {
  testing::TempDrive drive;
  // FFh occurs nowhere in UTF-8. It also makes the name another one than USERS, which is why the
  // kind is given in the options below.
  drive.write("USERS\xFF", testing::usersFile({"ANN ARCHER"}));
  ShowOptions options;
  options.as = "USERS";
  options.json = true;
  const Shown shown = show({drive.path("USERS\xFF")}, options);
  ASSERT_EQ(shown.code, 0) << shown.err;
  const nlohmann::json file = nlohmann::json::parse(shown.out);
  EXPECT_EQ(file["file"], drive.path("USERS") + "\uFFFD");
  EXPECT_EQ(file["records"].size(), 1u);
}

TEST(ShowTest, JsonOfSeveralFilesIsAnArrayInTheirOrder) {
  ShowOptions options;
  options.json = true;
  const std::string users = data("handoff/data/new-caller/PRODOOR/USERS");
  const std::string sys = data("handoff/data/new-caller/PRODOOR/PCBOARD.SYS");
  const Shown shown = show({users, sys}, options);
  ASSERT_EQ(shown.code, 0);
  const nlohmann::json all = nlohmann::json::parse(shown.out);
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["kind"], "USERS");
  // Where a file can hold many records, each carries its number, counted from 1. The single record
  // of PCBOARD.SYS has none.
  EXPECT_EQ(all[0]["records"][1]["record"], 2);
  EXPECT_EQ(all[1]["kind"], "PCBOARD.SYS");
  EXPECT_FALSE(all[1]["records"][0].contains("record"));
}

}  // namespace
}  // namespace tandem::tool
