#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos/run/error.h"

namespace tandem::dos {

// The size of a terminal window in character cells.
struct WindowSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const WindowSize&) const = default;
};

// Where console bytes go: standard output, or a capture in tests.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual Status write(std::string_view bytes) = 0;
  [[nodiscard]] virtual bool isTerminal() const = 0;
  // The size of the terminal, when the sink is one and its size can be read.
  [[nodiscard]] virtual std::optional<WindowSize> windowSize() const { return std::nullopt; }
  // Where the last words of a run go when write() could not take them. A sink without a second
  // way out drops them.
  virtual void writeFallback(std::string_view /*bytes*/) {}
};

// Standard output, written at once: what a program has written is out when the run ends. When it
// cannot be written (a full device, a closed pipe), the run-time error report goes to standard
// error instead, so that the sysop still learns why the run failed.
class StandardOutput final : public ConsoleSink {
 public:
  Status write(std::string_view bytes) override;
  [[nodiscard]] bool isTerminal() const override;
  // As the terminal tells it (TIOCGWINSZ); none when it cannot, or tells a size of nothing.
  [[nodiscard]] std::optional<WindowSize> windowSize() const override;
  void writeFallback(std::string_view bytes) override;
};

// Standard error, for a tool's messages that must not mix with what it prints for scripts.
class StandardError final : public ConsoleSink {
 public:
  Status write(std::string_view bytes) override;
  [[nodiscard]] bool isTerminal() const override;
};

// Keeps what is written, for tests.
class CapturedOutput final : public ConsoleSink {
 public:
  explicit CapturedOutput(bool terminal = false, std::optional<WindowSize> size = std::nullopt)
      : terminal_(terminal), size_(size) {}
  Status write(std::string_view bytes) override {
    text_.append(bytes);
    return {};
  }
  [[nodiscard]] bool isTerminal() const override { return terminal_; }
  [[nodiscard]] std::optional<WindowSize> windowSize() const override { return size_; }
  [[nodiscard]] const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  bool terminal_;
  std::optional<WindowSize> size_;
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

  void write(std::string_view text, CallSite site = CallSite::current());
  void writeLine(std::string_view text = {}, CallSite site = CallSite::current());
  // A value written with a field width: right-aligned with leading spaces, never cut.
  void writeField(std::string_view text, int width, CallSite site = CallSite::current());
  void writeField(std::int64_t value, int width, CallSite site = CallSite::current());
  // The BIOS screen clear: clear and home on a terminal, nothing when the output is redirected,
  // so that a redirected run holds the program's lines alone.
  void clearScreen(CallSite site = CallSite::current());

  // The last words of a run (the run-time error report): no break check, no error path. When the
  // console cannot take them, they go to the sink's fallback; when that fails too, they are lost.
  void writeFinal(std::string_view text);

  [[nodiscard]] bool isTerminal() const { return sink_.isTerminal(); }

 private:
  ConsoleSink& sink_;
};

}  // namespace tandem::dos
