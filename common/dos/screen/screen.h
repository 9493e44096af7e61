#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/screen/console.h"

namespace tandem::dos {

// Extended keys arrive as 0 followed by the PC keyboard scan code.
namespace scan {
inline constexpr std::uint8_t F1 = 59, F10 = 68, F11 = 133, F12 = 134;
inline constexpr std::uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PageDown = 81, Insert = 82, Delete = 83, ShiftTab = 15;
}  // namespace scan

// The characters of an 80 x 25 text screen and its cursor, in code page 437, columns and rows
// counted from 1 at the top left. Writing moves the cursor right; past column 80 it goes on at the
// start of the next row, and past the last row the screen scrolls up one row.
class ScreenGrid {
 public:
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  ScreenGrid() { clear(); }

  void clear();
  // False, and the cursor stays, for a position off the screen.
  bool moveTo(int column, int row);
  void put(std::uint8_t character);
  // CR LF: the start of the next row, scrolling at the bottom.
  void newLine();

  [[nodiscard]] int column() const { return column_; }
  [[nodiscard]] int row() const { return row_; }
  [[nodiscard]] std::uint8_t cell(int column, int row) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // The 80 characters of a row.
  [[nodiscard]] std::string rowText(int row) const;

  // Told each row that scrolls off the top, before it goes.
  std::function<void(const std::string& row)> onScrollOff;

 private:
  void scroll();

  std::array<std::array<std::uint8_t, Columns>, Rows> cells_{};
  int column_ = 1;
  int row_ = 1;
};

// The text screen, keyboard and tone of SEEDCONF, AREAGEN and NEWSGEN. Every screen write and
// every key read first looks for Ctrl-Break; after one, the keyboard buffer is emptied, "^C" and a
// line end are shown and the run ends with exit code 255.
class Screen {
 public:
  static constexpr int Columns = ScreenGrid::Columns;
  static constexpr int Rows = ScreenGrid::Rows;

  Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  virtual ~Screen();

  // Clears the screen and puts the cursor at column 1, row 1.
  void clear();
  // A position off the screen is ignored and the cursor stays where it was.
  void moveTo(int column, int row);
  // Characters of code page 437 at the cursor, in the colours found there.
  void write(std::string_view text);
  void writeChar(std::uint8_t character);
  // text, then a line end.
  void writeLine(std::string_view text = {});
  // Waits for a key: its character code, or 0 and then (at the next read) its scan code.
  std::uint8_t readKey();
  void toneOn(int frequency);
  void toneOff();
  void delay(int milliseconds);

  [[nodiscard]] int column() const { return grid_.column(); }
  [[nodiscard]] int row() const { return grid_.row(); }
  [[nodiscard]] const ScreenGrid& grid() const { return grid_; }

  // The size of the terminal the screen is shown on, which may be smaller than the screen; none
  // without a terminal or when its size cannot be read.
  [[nodiscard]] virtual std::optional<WindowSize> terminalSize() const { return std::nullopt; }

  // Brings the host up to date and gives it back as it was found: called once on every way out,
  // before a run-time error report is written. The host is given back also when the screen
  // could not be brought up to date, and that failure then ends the run with its report.
  virtual void finish() {}

 protected:
  // What a face does besides keeping the grid. showClear comes while the grid still holds the
  // page being cleared; the others after the grid has changed.
  virtual void showClear() {}
  virtual void showMove() {}
  virtual void showText(std::string_view /*text*/) {}
  virtual void showNewLine() {}
  virtual std::uint8_t waitForKey() = 0;
  // Forgets keys typed but not yet read.
  virtual void discardTypeahead() {}
  virtual void startTone(int /*frequency*/) {}
  virtual void stopTone() {}
  virtual void sleep(int /*milliseconds*/) {}

  ScreenGrid grid_;

 private:
  void echoBreak();
};

// The screen in memory, for tests: keys from a script, tones recorded. When the script has run
// out, the next key read is a Ctrl-Break, so a test never waits.
class VirtualScreen final : public Screen {
 public:
  struct Sound {
    enum class Kind { ToneOn, Delay, ToneOff } kind;
    int value = 0;  // frequency or milliseconds
    bool operator==(const Sound&) const = default;
  };

  VirtualScreen() = default;
  explicit VirtualScreen(std::string_view keys) { type(keys); }

  // Key codes to be read, in order; an extended key is written as '\0' and its scan code.
  void type(std::string_view keys);
  void typeExtended(std::uint8_t scanCode);

  [[nodiscard]] const std::vector<Sound>& sounds() const { return sounds_; }
  // Number of tones started.
  [[nodiscard]] int tones() const;
  // A row without its trailing spaces, bytes as stored.
  [[nodiscard]] std::string text(int row) const;
  [[nodiscard]] std::size_t keysLeft() const { return keys_.size(); }

  // The terminal it stands for; none, as on the plain face, unless a test sets one.
  [[nodiscard]] std::optional<WindowSize> terminalSize() const override { return terminal; }
  std::optional<WindowSize> terminal;

  // Told before each key is read, with the screen as it stands then, so that a test can look at
  // the screen and the cursor while the program waits for a key.
  std::function<void(const VirtualScreen&)> onReadKey;

 protected:
  std::uint8_t waitForKey() override;
  void discardTypeahead() override { keys_.clear(); }
  void startTone(int frequency) override { sounds_.push_back({Sound::Kind::ToneOn, frequency}); }
  void stopTone() override { sounds_.push_back({Sound::Kind::ToneOff, 0}); }
  void sleep(int milliseconds) override { sounds_.push_back({Sound::Kind::Delay, milliseconds}); }

 private:
  std::deque<std::uint8_t> keys_;
  std::vector<Sound> sounds_;
};

}  // namespace tandem::dos
