// TANDEM_RA as the programs read it: RemoteAccess's system folder, named as RemoteAccess's own
// RA setting names it, and no value that leaves the drive's root or could name a folder of
// another node's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/remote_access_files.h"

namespace tandem {
namespace {

TEST(RaSettingTest, FoldersFromTheDrivesRootAreKeptInUpperCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\RA", "\\RA\\"},
      {"c:\\ra\\", "\\RA\\"},
      {"\\RA", "\\RA\\"},
      {"\\RA\\\\", "\\RA\\"},
      {"A:\\BBS\\Ra", "\\BBS\\RA\\"},
      {"Z:\\RA", "\\RA\\"},
      {"a:\\RA", "\\RA\\"},
      {"z:\\RA", "\\RA\\"},
      {"C:\\", "\\"},
      {"\\", "\\"},
      {"C:\\\\", "\\"},
      // Only the letters a to z change: the characters beside them stay as they are.
      {"\\za`{", "\\ZA`{\\"},
      {"\\MY RA", "\\MY RA\\"},
  };
  for (const auto& [text, folder] : cases) {
    const RaSetting setting = raFolderFromSetting(text);
    EXPECT_FALSE(setting.refused) << text;
    EXPECT_EQ(setting.folder, folder) << text;
  }
  for (const std::optional<std::string>& unset : {std::optional<std::string>{}, {""}}) {
    const RaSetting setting = raFolderFromSetting(unset);
    EXPECT_FALSE(setting.refused);
    EXPECT_FALSE(setting.folder);
  }
}

// A path from the current folder, which is each node's own, a letter that is no drive's, a name
// DOS cannot hold and a control character are refused.
TEST(RaSettingTest, EveryOtherValueIsRefused) {
  const std::string control = std::string("\\R") + '\x01' + "A";
  for (const std::string& text : std::vector<std::string>{
           "RA", "C:RA", "C:", ":\\RA", "1:\\RA", "@:\\RA", "[:\\RA", "`:\\RA", "{:\\RA", "/bbs/RA",
           "\\RA\\..\\X", "\\RA\\.\\X", "\\RA\\\\X", control, "\\RA\x7F", "C:\\RA:X"}) {
    const RaSetting setting = raFolderFromSetting(text);
    EXPECT_TRUE(setting.refused) << text;
    EXPECT_FALSE(setting.folder) << text;
  }
}

TEST(RaSettingTest, SystemFolderIsShownWithTheSettingsName) {
  EXPECT_EQ(raFolderShown("\\RA\\"), "\\RA (TANDEM_RA)");
  EXPECT_EQ(raFolderShown("\\"), "\\ (TANDEM_RA)");
}

}  // namespace
}  // namespace tandem
