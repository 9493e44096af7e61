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

// Each line of the SYNOPSIS is one command: the program, then that command's own words. Two
// commands run together on a line ("... pack --all-nodes-offline [--force] nodes [--json]") read
// as one command that does not exist.
TEST_P(ManPageTest, SynopsisGivesOneCommandALine) {
  if (std::string(TANDEM_MANDOC).empty()) {
    GTEST_SKIP() << "mandoc is not installed; the pages are not rendered";
  }
  const std::string name = GetParam().name;
  std::string errors;
  const std::string page = rendered(name, errors);
  const auto start = page.find("\nSYNOPSIS\n");
  if (start == std::string::npos) {
    return;  // an overview, such as tandem(7), gives no command
  }
  const auto end = page.find("\n\n", start + 10);
  std::istringstream lines(page.substr(start + 10, end - start - 10));
  const std::string program = name.substr(0, name.find('.'));
  std::vector<std::vector<std::string>> commands;
  for (std::string line; std::getline(lines, line);) {
    commands.push_back(wordsOf(line));
    ASSERT_FALSE(commands.back().empty());
    EXPECT_EQ(commands.back()[0], program) << name << ": " << line;
  }
  // The commands are the words that open a line after the program's name.
  std::vector<std::string> heads;
  for (const auto& words : commands) {
    if (words.size() > 1 && words[1].rfind('-', 0) != 0) {
      heads.push_back(words[1]);
    }
  }
  for (const auto& words : commands) {
    for (std::size_t i = 2; i < words.size(); ++i) {
      EXPECT_EQ(std::find(heads.begin(), heads.end(), words[i]), heads.end())
          << name << ": the command \"" << words[i] << "\" runs on in a line of " << words[1];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPageTest, ::testing::ValuesIn(pages()), pageName);

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The lines of the README's fenced blocks, each with its number.
std::vector<Example> readmeExamples(const std::string& readme) {
  std::vector<Example> examples;
  std::istringstream in(readme);
  bool fenced = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find("```") != std::string::npos) {
      fenced = !fenced;
    } else if (fenced) {
      examples.push_back({number, line});
    }
  }
  return examples;
}

// Every example line of the README and of each page, named by its place.
std::vector<std::pair<std::string, std::string>> everyExampleLine() {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Example& example : readmeExamples(readText(TANDEM_README))) {
    lines.emplace_back("README.md:" + std::to_string(example.line), example.text);
  }
  for (const Page& page : pages()) {
    for (const Example& example :
         examplesOf(readText(std::string(TANDEM_MAN_DIR) + "/" + page.name))) {
      lines.emplace_back(page.name + ":" + std::to_string(example.line), example.text);
    }
  }
  return lines;
}

// The words of a command line: split at spaces, quotes dropped, the shell's comment left out.
std::vector<std::string> commandWords(const std::string& line) {
  std::string text = line.substr(0, line.find(" # "));
  std::replace(text.begin(), text.end(), '\'', ' ');
  std::replace(text.begin(), text.end(), '"', ' ');
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

std::string upper(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Each emulator runs the door batch written for it: DOSBox PDNODE.BAT, dosemu2 DOORPD.BAT (which
// runs HANDOFF itself from DOS); and ProDoor is started as it must be, with its configuration
// file and system folder after it ("Missing parameters" without them).
TEST(DocumentExamplesTest, EachEmulatorRunsItsOwnBatchAndProDoorItsTwoArguments) {
  for (const auto& [place, line] : everyExampleLine()) {
    const std::string shown = upper(line);
    if (shown.find("DOSEMU") != std::string::npos) {
      EXPECT_EQ(shown.find("PDNODE.BAT"), std::string::npos) << place << ": " << line;
    }
    if (shown.find("DOSBOX ") != std::string::npos) {
      EXPECT_EQ(shown.find("DOORPD.BAT"), std::string::npos) << place << ": " << line;
    }
    const std::vector<std::string> words = commandWords(line);
    for (std::size_t i = 0; i < words.size(); ++i) {
      // A DOS command is written in one case: "ProDoor" is the program's name in a text.
      const auto has = [&](int (*kind)(int)) {
        return std::any_of(words[i].begin(), words[i].end(),
                           [&](char c) { return kind(static_cast<unsigned char>(c)) != 0; });
      };
      if (has(std::isupper) && has(std::islower)) {
        continue;
      }
      const std::string word = upper(words[i]);
      const std::string program = word.substr(word.rfind('\\') + 1);
      const bool starts = program == "PRODOOR.EXE" ||
                          (program == "PRODOOR" && (i == 0 || upper(words[i - 1]) == "CALL" ||
                                                    upper(words[i - 1]) == "-C"));
      if (starts) {
        EXPECT_GE(words.size(), i + 3) << place << ": ProDoor started without its config file "
                                       << "and system folder: " << line;
        if (words.size() >= i + 3) {
          EXPECT_NE(words[i + 1].rfind('-', 0), 0U) << place << ": " << line;
        }
      }
    }
  }
}

// The examples run only what a Debian host has, the package's programs and what the package
// pulls in or suggests: jq, say, is not installed by default.
TEST(DocumentExamplesTest, ExamplesRunNoProgramAHostLacks) {
  for (const auto& [place, line] : everyExampleLine()) {
    const std::vector<std::string> words = commandWords(line);
    for (std::size_t i = 0; i < words.size(); ++i) {
      const bool command = i == 0 || words[i - 1] == "|" || words[i - 1] == "&&" ||
                           words[i - 1] == "||" || words[i - 1] == ";" || words[i - 1] == "--";
      if (command) {
        for (const char* absent : {"jq", "unix2dos", "dos2unix", "python3", "hyperfine"}) {
          EXPECT_NE(words[i], absent) << place << ": " << line;
        }
      }
    }
  }
}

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
