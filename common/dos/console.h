#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "error.h"

namespace tandem::dos {

// Where console bytes go: standard output, or a capture in tests.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual Status write(std::string_view bytes) = 0;
  [[nodiscard]] virtual bool isTerminal() const = 0;
};

// Standard output, written at once: what a program has written is out when the run ends.
class StandardOutput final : public ConsoleSink {
 public:
  Status write(std::string_view bytes) override;
  [[nodiscard]] bool isTerminal() const override;
};

// Keeps what is written, for tests.
class CapturedOutput final : public ConsoleSink {
 public:
  explicit CapturedOutput(bool terminal = false) : terminal_(terminal) {}
  Status write(std::string_view bytes) override {
    text_.append(bytes);
    return {};
  }
  [[nodiscard]] bool isTerminal() const override { return terminal_; }
  [[nodiscard]] const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  bool terminal_;
  std::string text_;
};

// The line console of HANDOFF and MIDNITE. Lines end with CR LF as on DOS. A failed write ends
// the run with the run-time error report for the caller's site; Ctrl-Break is noticed at every
// write.
class Console {
 public:
  explicit Console(ConsoleSink& sink) : sink_(sink) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  void write(std::string_view text, std::source_location site = std::source_location::current());
  void writeLine(std::string_view text = {},
                 std::source_location site = std::source_location::current());
  // A value written with a field width: right-aligned with leading spaces, never cut.
  void writeField(std::string_view text, int width,
                  std::source_location site = std::source_location::current());
  void writeField(std::int64_t value, int width,
                  std::source_location site = std::source_location::current());
  // The BIOS screen clear: clear and home on a terminal, nothing when the output is redirected,
  // so that a redirected run holds the program's lines alone.
  void clearScreen(std::source_location site = std::source_location::current());

  // The last words of a run (the run-time error report): no break check, no error path.
  void writeFinal(std::string_view text);

  [[nodiscard]] bool isTerminal() const { return sink_.isTerminal(); }

 private:
  ConsoleSink& sink_;
};

}  // namespace tandem::dos
