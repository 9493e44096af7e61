/*
 * Keeps the text page in memory and has a derived face show each change to it. Calls that show
 * text or read a key first look for a Ctrl-Break and make the file writes still held, and only
 * then touch the page or wait. The in-memory face takes its keys from a queue and asks for a break
 * once that is empty.
 */
#include "common/dos/screen/screen.h"

#include <algorithm>

#include "common/dos/files/write_behind.h"
#include "common/dos/run/break.h"

namespace tandem::dos {

void ScreenGrid::clear() {
  for (auto& line : cells_) {
    line.fill(' ');
  }
  column_ = 1;
  row_ = 1;
}

bool ScreenGrid::moveTo(int column, int row) {
  if (column < 1 || column > Columns || row < 1 || row > Rows) {
    return false;
  }
  column_ = column;
  row_ = row;
  return true;
}

// The cursor never rests past column 80: a character put at column 80 of row 25 scrolls the screen
// at once, not when the next one comes.
void ScreenGrid::put(std::uint8_t character) {
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = character;
  if (++column_ > Columns) {
    newLine();
  }
}

void ScreenGrid::newLine() {
  column_ = 1;
  if (row_ == Rows) {
    scroll();
  } else {
    ++row_;
  }
}

// Row 1 is handed over before the move overwrites it. The cursor is left alone, so after a newLine
// on row 25 it is still on row 25, now blank.
void ScreenGrid::scroll() {
  if (onScrollOff) {
    onScrollOff(rowText(1));
  }
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(' ');
}

std::string ScreenGrid::rowText(int row) const {
  const auto& line = cells_[static_cast<std::size_t>(row - 1)];
  return std::string(line.begin(), line.end());
}

Screen::Screen() {
  setBreakEcho([this] { echoBreak(); });
}

Screen::~Screen() {
  // The echo holds a pointer to this screen, so it must not outlive it.
  setBreakEcho(nullptr);
}

void Screen::echoBreak() {
  discardTypeahead();
  write("^C");
  writeLine();
}

void Screen::clear() {
  checkBreak();
  write_behind::makeAll();
  showClear();
  grid_.clear();
}

void Screen::moveTo(int column, int row) {
  write_behind::makeAll();
  if (grid_.moveTo(column, row)) {
    showMove();
  }
}

void Screen::write(std::string_view text) {
  checkBreak();
  // The screen shows only what comes after the writes the files still hold: a write among them
  // that fails ends the run before this text, as it did when each write went out at once.
  write_behind::makeAll();
  for (const char c : text) {
    grid_.put(static_cast<std::uint8_t>(c));
  }
  showText(text);
}

void Screen::writeChar(std::uint8_t character) {
  const char c = static_cast<char>(character);
  write(std::string_view(&c, 1));
}

// A text of 80 characters from column 1 has already wrapped, so the line end after it leaves a
// blank row.
void Screen::writeLine(std::string_view text) {
  write(text);
  checkBreak();
  grid_.newLine();
  showNewLine();
}

std::uint8_t Screen::readKey() {
  checkBreak();
  write_behind::makeAll();
  const std::uint8_t key = waitForKey();
  checkBreak();
  return key;
}

void Screen::toneOn(int frequency) {
  write_behind::makeAll();
  startTone(frequency);
}
void Screen::toneOff() {
  stopTone();
}
void Screen::delay(int milliseconds) {
  write_behind::makeAll();
  sleep(milliseconds);
}

void VirtualScreen::type(std::string_view keys) {
  for (const char c : keys) {
    keys_.push_back(static_cast<std::uint8_t>(c));
  }
}

void VirtualScreen::typeExtended(std::uint8_t scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

int VirtualScreen::tones() const {
  return static_cast<int>(std::count_if(sounds_.begin(), sounds_.end(), [](const Sound& s) {
    return s.kind == Sound::Kind::ToneOn;
  }));
}

std::string VirtualScreen::text(int row) const {
  std::string text = grid_.rowText(row);
  // For a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::uint8_t VirtualScreen::waitForKey() {
  if (onReadKey) {
    onReadKey(*this);
  }
  if (keys_.empty()) {
    requestBreak();
    checkBreak();
  }
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace tandem::dos
