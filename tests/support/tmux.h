#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandem::testing {

// The size of a terminal in character cells.
struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

// A program on a real terminal: tmux (80 x 25 unless told otherwise) on a server of its own,
// driven as a person would drive it. The pane and its screen stay after the program ends, and its
// exit status is kept.
class TmuxSession {
 public:
  // Starts command (run by the shell) in workingDirectory with environment added.
  TmuxSession(const std::string& command, const std::string& workingDirectory,
              const std::vector<std::pair<std::string, std::string>>& environment = {},
              TerminalSize size = {});
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();

  // tmux key names ("Enter", "Left", "BSpace", "C-c", "F1") or literal text, one argument each.
  void sendKeys(const std::vector<std::string>& keys);
  void sendText(const std::string& text);

  // The rows of the screen as tmux shows them, trailing spaces removed.
  [[nodiscard]] std::vector<std::string> screen();
  // The cursor, 0-based column and row.
  [[nodiscard]] std::pair<int, int> cursor();
  // The exit status once the program has ended.
  [[nodiscard]] std::optional<int> exitStatus();

  // Waits until condition holds of the screen; false on timeout.
  bool waitForScreen(const std::function<bool(const std::vector<std::string>&)>& condition,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool waitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the cursor stands at (column, row), 0-based.
  bool waitForCursor(int column, int row,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the program has put the terminal's input into raw mode (no line editing), so
  // that keys sent from then on reach it as typed; false on timeout.
  bool waitForRawInput(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // The terminal device of the pane.
  [[nodiscard]] std::string paneTty();

  // Whether tmux can be run here at all.
  static bool available();

 private:
  std::string tmux(const std::vector<std::string>& arguments);

  std::string socket_;
  std::string configFile_;
  std::string statusFile_;
  TerminalSize size_;
};

}  // namespace tandem::testing
