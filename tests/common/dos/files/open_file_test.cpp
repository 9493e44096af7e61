// A file a program opens for calls of its own on it (a lock on some bytes, a write at an offset):
// closed once on every way out, and never a handle it did not open.
#include "common/dos/files/open_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/dos/files/host_file_system.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"

namespace tandem::dos {
namespace {

using Op = testing::FaultyFileSystem::Op;

// Each case uses the file its own way; the closes it leaves are counted once it is gone.
TEST(OpenFileTest, ClosesWhatItOpenedOnceAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(OpenFile&)> use;
    std::size_t closes;
  };
  const Case cases[] = {
      {"never opened", [](OpenFile&) {}, 0},
      {"open that fails",
       [](OpenFile& file) { EXPECT_TRUE(file.open("\\NOTHERE", OpenMode::Read).notFound()); }, 0},
      {"opened, left open",
       [](OpenFile& file) { EXPECT_TRUE(file.open("\\DATA.BIN", OpenMode::Read).ok()); }, 1},
      {"opened and closed",
       [](OpenFile& file) {
         EXPECT_TRUE(file.open("\\DATA.BIN", OpenMode::Read).ok());
         EXPECT_TRUE(file.close().ok());
       },
       1},
      {"opened again",
       [](OpenFile& file) {
         EXPECT_TRUE(file.open("\\DATA.BIN", OpenMode::Read).ok());
         EXPECT_TRUE(file.open("\\DATA.BIN", OpenMode::ReadWrite).ok());
       },
       2},
      {"opened again where it fails",
       [](OpenFile& file) {
         EXPECT_TRUE(file.open("\\DATA.BIN", OpenMode::Read).ok());
         EXPECT_TRUE(file.open("\\NOTHERE", OpenMode::Read).notFound());
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDrive drive;
    drive.write("DATA.BIN", testing::Bytes{1, 2, 3});
    HostFileSystem host = drive.fileSystem();
    testing::FaultyFileSystem files(host);
    {
      OpenFile file(files);
      c.use(file);
    }
    const auto& calls = files.calls();
    EXPECT_EQ(
        static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [](const auto& call) { return call.op == Op::Close; })),
        c.closes);
  }
}

}  // namespace
}  // namespace tandem::dos
