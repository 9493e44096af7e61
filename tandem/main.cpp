// tandem: the sysop's toolbox for the PCBoard files of a TANDEM board.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "common/program_info.h"
#include "tandem/board/board.h"
#include "tandem/check/check.h"
#include "tandem/exit_codes.h"
#include "tandem/reindex/reindex.h"
#include "tandem/show/show.h"

namespace {

using namespace tandem;

constexpr const char* Settings =
    "Settings:\n"
    "  TANDEM_DRIVE         the host folder that stands for the root of the DOS drive\n"
    "                       (check and reindex work on its \\PRODOOR); required by them,\n"
    "                       and by show for a FILE given as a DOS path\n"
    "  TANDEM_LOCK_TIMEOUT  seconds check and reindex wait for the board lock while a door\n"
    "                       call or another run holds it (default 30)\n"
    "  TANDEM_PCBOARD_SYS   the DOS path of a node's PCBOARD.SYS: check takes its folder for\n"
    "                       a node folder when no FOLDER is given and it starts with \\\n"
    "\n"
    "Exit codes: 0 done and nothing wrong; 1 problems found; 2 a file could not be read or\n"
    "the command line is wrong; 33 the board lock could not be had in time; 78 check,\n"
    "reindex or show of a DOS path without TANDEM_DRIVE, or with one that is no folder;\n"
    "255 Ctrl-C; after a failed write, the run-time error report and its number.";

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app(
      "tandem: show the PCBoard files of a TANDEM board, check the board and rebuild "
      "its user index.",
      "tandem");
  std::string version = versionLine("tandem");
  version.pop_back();  // CLI11 ends the line itself
  app.set_version_flag("--version", version);
  app.require_subcommand(1);
  app.footer(Settings);

  tool::ShowOptions showOptions;
  std::vector<std::string> showPaths;
  std::string as;
  std::int64_t record = 0;
  CLI::App* show = app.add_subcommand(
      "show",
      "Decode EXITINFO.BBS, CONFIG.RA, PCBOARD.SYS, USERS, PCBNDX.A-Z, DIR.LST, BLT.LST or "
      "USERNET.DAT and print its fields, or show PCBOARD.DAT, CNAMES or a CALLER log line by "
      "line. Never writes.");
  show->add_option("FILE", showPaths,
                   "the files to show; the name says the kind. A DOS path (\\PRODOOR\\USERS) is "
                   "read on the drive at TANDEM_DRIVE")
      ->required()
      ->type_name("");
  show->add_option(
          "--as", as,
          "the kind of every FILE, named as such a file is named: " + tool::shownKindNames())
      ->type_name("KIND");
  show->add_option("--record", record,
                   "show only record N of a file of records, line N of a text file or node N of "
                   "USERNET.DAT, from 1")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
                value.find_first_not_of('0') != std::string::npos) {
              return {};
            }
            return "records are numbered from 1: " + value + " is no record number";
          },
          // No description: CLI11 would show it after the type, as "N:N".
          "", "a record number"))
      ->type_name("N");
  show->add_flag("--json", showOptions.json,
                 "print JSON, an object per record, for scripts; a USERS total is an object of "
                 "its value, unit (KB or bytes) and encoding (IEEE as HANDOFF writes it, MBF as "
                 "ProDoor does, or zero)");
  show->footer(Settings);

  tool::CheckOptions checkOptions;
  CLI::App* check = app.add_subcommand(
      "check",
      "Examine the board at TANDEM_DRIVE as ProDoor will find it: USERS and the index, each "
      "node's PCBOARD.DAT, CNAMES, DIR.LST and BLT.LST, the files ProDoor needs beside them "
      "(FSEC, UPSEC, DLPATH.LST, PCBTEXT, ...), the board's files on the host (new index files "
      "left behind, a file under two names, what the board's owner cannot write) and the drive's "
      "locks; one line per finding.");
  check
      ->add_option("FOLDER", checkOptions.nodeFolders,
                   "the node folders, as DOS paths (\\BBS\\NODE2) or paths under the drive's root "
                   "(NODE2, BBS/NODE2); "
                   "none given, the folder of TANDEM_PCBOARD_SYS and every folder under the "
                   "root that holds PCBOARD.SYS or PCBOARD.DAT")
      ->type_name("");
  check->add_flag("--json", checkOptions.json,
                  "print JSON, an object per finding with its file, code and text, for scripts");
  check->footer(Settings);

  CLI::App* reindex = app.add_subcommand(
      "reindex",
      "Rebuild PCBNDX.A to PCBNDX.Z from USERS under the board lock; each file is replaced "
      "whole.");
  reindex->footer(Settings);

  // CLI11 would say only that a command is required: a word that is no command is named.
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "show" && first != "check" &&
      first != "reindex") {
    std::fprintf(stderr,
                 "tandem: %s is no command; the commands are show, check and reindex\n"
                 "Run with --help for more information.\n",
                 first.c_str());
    return tool::CouldNotRead;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? tool::Clean : tool::CouldNotRead;
  }
  if (!as.empty()) {
    showOptions.as = as;
  }
  if (record > 0) {
    showOptions.record = record;
  }

  // check and reindex work on the board of the drive; show only on the files it is given, and
  // on the drive for those it is given as DOS paths.
  const bool onDrive =
      show->parsed() && std::any_of(showPaths.begin(), showPaths.end(),
                                    [](const std::string& path) { return tool::isDosPath(path); });
  if (check->parsed() || reindex->parsed() || onDrive) {
    if (const auto refused = dos::refuseUnusableDrive("tandem")) {
      return *refused;
    }
  }
  std::optional<dos::HostFileSystem> drive;
  if (onDrive) {
    drive.emplace(dos::HostFileSystem::fromEnvironment());
    showOptions.drive = &*drive;
  }

  dos::HostMachine host;
  dos::StandardError errorSink;
  dos::Console errors(errorSink);
  int code = tool::Clean;
  const int ended = dos::runProgram("tandem", errorSink, host.console(), [&] {
    if (show->parsed()) {
      code = tool::showFiles(showPaths, showOptions, host.console(), errors);
    } else if (check->parsed()) {
      checkOptions.pcboardSys = dos::setting("TANDEM_PCBOARD_SYS");
      // JSON on standard output is for a script: the board lock's waiting line goes aside.
      code = tool::checkCommand(host.machine().files, host.console(),
                                checkOptions.json ? errors : host.console(), checkOptions);
    } else if (reindex->parsed()) {
      code = tool::reindexBoard(host.machine().files, host.console());
    }
  });
  return ended != 0 ? ended : code;
} catch (const std::exception& error) {
  // Nothing the tool does throws on purpose; a failure of the library or of memory still ends
  // with a word and the exit code of a board that could not be read.
  std::fprintf(stderr, "tandem: %s\n", error.what());
  return 2;
}
