// The manual pages as man shows them. In mdoc a word on a macro line that is also a macro's name
// (No, Ns, At, An, ...) is taken for that macro and vanishes from the page, so each page is
// rendered and every word of its examples looked for: the texts quoted with Dq, Ql, Sq or Qq,
// the displays of Dl, and the lines of literal displays. An example is plain text; a word meant
// as a word is written as the page's source has it, `\&No` where mdoc would take it for a macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tandem::testing {
namespace {

namespace fs = std::filesystem;

struct Page {
  std::string name;  // as the file is named: "tandem.7"
};

void PrintTo(const Page& page, std::ostream* out) {
  *out << page.name;
}

// Every page in the folder of the manual's sources, named NAME.SECTION, in name order.
std::vector<Page> pages() {
  std::vector<Page> found;
  for (const auto& entry : fs::directory_iterator(TANDEM_MAN_DIR)) {
    const std::string name = entry.path().filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && name.size() == dot + 2 && name[dot + 1] >= '1' &&
        name[dot + 1] <= '9') {
      found.push_back({name});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Page& a, const Page& b) { return a.name < b.name; });
  return found;
}

// "tandem.7" as a test's name: "tandem7".
std::string pageName(const ::testing::TestParamInfo<Page>& info) {
  std::string name;
  for (const char c : info.param.name) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    }
  }
  return name;
}

// The text of a source line with mandoc's escapes read: \e a backslash, \& nothing, "\ " a space.
std::string unescaped(const std::string& line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      text += line[i];
      continue;
    }
    const char next = line[++i];
    if (next == 'e') {
      text += '\\';
    } else if (line.compare(i, 3, "(dq") == 0) {
      text += '"';
      i += 2;
    } else if (next == ' ' || next == '-') {
      text += next == ' ' ? ' ' : '-';
    } else if (next != '&') {
      text += '\\';
      text += next;
    }
  }
  return text;
}

// The words of a text, each without the quotes and punctuation that open or close it, so that
// mandoc's quotes and a macro's closing delimiters do not count.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  const std::string around = "\"'`()[],.;:!?";
  for (std::string word; in >> word;) {
    const auto first = word.find_first_not_of(around);
    if (first == std::string::npos) {
      continue;
    }
    const auto last = word.find_last_not_of(around);
    words.push_back(word.substr(first, last - first + 1));
  }
  return words;
}

struct Example {
  int line = 0;  // in the page's source, from 1
  std::string text;
};

// The page's examples as its source gives them.
std::vector<Example> examplesOf(const std::string& source) {
  std::vector<Example> examples;
  std::istringstream in(source);
  bool literal = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.rfind(".Bd -literal", 0) == 0) {
      literal = true;
    } else if (line.rfind(".Ed", 0) == 0) {
      literal = false;
    } else if (literal && !line.empty() && line[0] != '.') {
      examples.push_back({number, unescaped(line)});
    } else {
      for (const std::string macro : {".Dq ", ".Ql ", ".Sq ", ".Qq ", ".Dl "}) {
        if (line.rfind(macro, 0) == 0) {
          examples.push_back({number, unescaped(line.substr(macro.size()))});
        }
      }
    }
  }
  return examples;
}

// What man shows, as plain words: mandoc's terminal output without the overstrikes of bold and
// underlined text.
std::string rendered(const std::string& page, std::string& errors) {
  ProgramOptions options;
  options.arguments = {"-T", "ascii", std::string(TANDEM_MAN_DIR) + "/" + page};
  options.separateErrors = true;
  const ProgramResult result = runProgramBinary(TANDEM_MANDOC, options);
  errors = result.errors;
  EXPECT_EQ(result.exitCode, 0) << page << ": " << result.errors;
  std::string text;
  for (const char c : result.output) {
    if (c == '\b') {
      if (!text.empty()) {
        text.pop_back();
      }
    } else {
      text += c;
    }
  }
  return text;
}

class ManPageTest : public ::testing::TestWithParam<Page> {};

TEST_P(ManPageTest, ShowsEveryWordOfItsExamples) {
  if (std::string(TANDEM_MANDOC).empty()) {
    GTEST_SKIP() << "mandoc is not installed; the pages are not rendered";
  }
  const std::string name = GetParam().name;
  std::ifstream in(std::string(TANDEM_MAN_DIR) + "/" + name, std::ios::binary);
  ASSERT_TRUE(in) << name;
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  std::string errors;
  const std::vector<std::string> shown = wordsOf(rendered(name, errors));
  EXPECT_EQ(errors, "") << name;
  const std::vector<Example> examples = examplesOf(source);
  EXPECT_FALSE(examples.empty()) << name << " has no example";
  for (const Example& example : examples) {
    const std::vector<std::string> words = wordsOf(example.text);
    if (words.empty()) {
      continue;
    }
    EXPECT_NE(std::search(shown.begin(), shown.end(), words.begin(), words.end()), shown.end())
        << name << ":" << example.line << ": the page does not show \"" << example.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPageTest, ::testing::ValuesIn(pages()), pageName);

// A word that mdoc takes for a macro is lost from the rendered page: the check above notices.
TEST(ManPageExampleTest, AWordTakenForAMacroIsMissed) {
  EXPECT_EQ(
      wordsOf(unescaped("handoff: \\ePRODOOR\\eUSERS is x: \\&No such file .")),
      (std::vector<std::string>{"handoff", "\\PRODOOR\\USERS", "is", "x", "No", "such", "file"}));
  const std::vector<Example> examples = examplesOf(
      ".Sh EXAMPLES\n.Bd -literal -offset indent\ncd /bbs\\eRA\n.Ed\n.Dq Runtime error ,\ntext\n");
  ASSERT_EQ(examples.size(), 2U);
  EXPECT_EQ(examples[0].text, "cd /bbs\\RA");
  EXPECT_EQ(examples[0].line, 3);
  EXPECT_EQ(examples[1].text, "Runtime error ,");
}

}  // namespace
}  // namespace tandem::testing
