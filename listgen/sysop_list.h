#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/files/file_system.h"
#include "common/dos/files/text_file.h"
#include "common/dos/run/error.h"
#include "common/dos/screen/console.h"
#include "common/sysop_lists.h"

namespace tandem::listgen {

// What the two list builders share about the text lists a sysop keeps (DIRLST.BBS, BLTLST.BBS).

// The screen line for a list that ran out before its END line. A list written with LF line ends
// reads as one long line, because only CR ends a line, so the sysop is told what to fix.
std::string missingEndLineNotice(std::string_view listName, const dos::TextFile& list);

// A builder writes its list under a name of its own beside the old list (newPath), which ProDoor
// never reads, and renames it over the old one (path) only when the run ends in order: a full
// disk or Ctrl-Break half-way leaves the old list whole. Before the new list is begun, the old
// one must be one that a rename can replace, neither read-only nor a folder, so that such a list
// ends the run before anything is read, as it did when the list was written in place. A new list
// that a killed run left behind goes first.
void prepareReplacement(dos::FileSystem& files, std::string_view path, std::string_view newPath,
                        dos::CallSite site = dos::CallSite::current());

// A source list found damaged keeps the old list: the new one is removed, and the run ends with
// the builder's exit code for it once its screen is shown as ever. What makes a list damaged.
struct ListDamage {
  // The end of the file came before an END line: the list may have been cut short.
  bool endLineMissing = false;
  // Its lines end with LF alone, as a Linux editor saves them: DOS reads the file as one line.
  bool lineFeedsAlone = false;
  // The first line that held an LF, where some lines do: the END line may be hidden in one.
  std::optional<std::size_t> firstLineFeedLine;
  // NEWSGEN: the first line longer than a bulletin line, its number and the characters read of
  // it: 255 stands for 255 or more, as no more are read.
  std::optional<std::pair<std::size_t, std::size_t>> lineTooLong;

  [[nodiscard]] bool any() const { return endLineMissing || lineTooLong; }
};

// What the sysop types to name the list in the current directory on the host: its host path, or
// its name when the drive cannot tell the host path.
std::string listPathForCommands(dos::FileSystem& files, std::string_view listName);

// Once a builder has read its list through (lines, from the text file list): what makes it
// damaged, besides the line too long that NEWSGEN sets itself, and a warning in notices for each
// line that held an LF. Gives the path that the commands mending the list name, or nothing when
// none is due.
std::string takeStockOfList(dos::FileSystem& files, std::string_view listName,
                            const dos::TextFile& list, const ListLines& lines,
                            std::string_view program, ListDamage& damage,
                            std::vector<std::string>& notices);

// The warnings, a line each for standard error, of the lines of a list that held an LF, each with
// its number, what was read of it and the command that mends the file (mendPath names it), and
// one line that counts those not named. program is the builder's name, for its "run again".
std::vector<std::string> lineFeedWarnings(std::string_view listName, const ListLines& lines,
                                          std::string_view mendPath, std::string_view program);

// The one line for standard error that tells why the list built from listName was not put in
// place of builtName, and what to do before program runs again.
std::string damagedListLine(std::string_view listName, std::string_view builtName,
                            const ListDamage& damage, std::string_view mendPath,
                            std::string_view program);

// Writes each notice on errors after the program's name, a line each; a notice that cannot be
// written is dropped, as the screen is finished and the run's outcome is decided.
void writeNotices(dos::ConsoleSink& errors, std::string_view program,
                  const std::vector<std::string>& notices);

}  // namespace tandem::listgen
