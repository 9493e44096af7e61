/*
 * Checks which command lines get an information text instead of a normal run, and what that text
 * is. A table pairs argument lists with the expected answer, and the project version is checked on
 * its own because the answers are built from it.
 */
#include "common/program_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/version.h"

namespace tandem {
namespace {

constexpr ProgramInfo Sample{"sample", "Usage: sample\n"};

TEST(ProgramInfoTest, OnlyTheInfoOptionsAreAnswered) {
  const std::string usage = "Usage: sample\n";
  const std::string version = "sample (TANDEM) " + std::string(ProjectVersion) + "\n";
  // An empty text means that no information was asked for. With several options the first one
  // decides, so the order of the arguments matters in these cases.
  struct Case {
    std::vector<const char*> arguments;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--version"}, version},
      // A batch file's own arguments are ignored, before or after an option.
      {{"/N", "%1"}, std::nullopt},
      {{"/N", "--version"}, version},
      {{"--version", "--help"}, version},
      {{"-h", "--version"}, usage},
      // Only the exact words count.
      {{"--HELP", "-H", "--versions", "-help", "help", "--help=1", "-v", "-V"}, std::nullopt},
      {{""}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) {
      // The brackets make an empty argument visible in a failure message: it shows as [], while no
      // arguments at all show as nothing.
      shown += std::string("[") + argument + "]";
    }
    SCOPED_TRACE(shown);
    EXPECT_EQ(infoRequested(Sample, c.arguments), c.text);
  }
}

TEST(ProgramInfoTest, VersionIsTheProjectsDottedVersion) {
  const std::string version(ProjectVersion);
  ASSERT_FALSE(version.empty());
  // Digits and dots alone are not enough, so the count below also asks for exactly two dots, as in
  // 1.2.3.
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace
}  // namespace tandem
