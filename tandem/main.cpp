// tandem: the sysop's toolbox for the PCBoard files of a TANDEM board.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/dos/run/program.h"
#include "common/dos/screen/console.h"
#include "common/node_setting.h"
#include "common/program_info.h"
#include "tandem/board/board.h"
#include "tandem/check/check.h"
#include "tandem/exit_codes.h"
#include "tandem/nodes/nodes.h"
#include "tandem/reindex/reindex.h"
#include "tandem/show/show.h"

namespace {

using namespace tandem;

constexpr const char* Settings =
    "Settings:\n"
    "  TANDEM_DRIVE         the host folder that stands for the root of the DOS drive\n"
    "                       (check, reindex and nodes work on its \\PRODOOR); required by\n"
    "                       them\n"
    "  TANDEM_LOCK_TIMEOUT  seconds check and reindex wait for the board lock while a door\n"
    "                       call or another run holds it, and nodes --clear for a lock on\n"
    "                       the node's record (default 30)\n"
    "  TANDEM_PCBOARD_SYS   the DOS path of a node's PCBOARD.SYS: check and nodes take its\n"
    "                       folder for a node folder when it starts with \\ (and check is\n"
    "                       given no FOLDER)\n"
    "\n"
    "Exit codes: 0 done and nothing wrong; 1 problems found; 2 a file could not be read, is\n"
    "of no layout the command knows, or the command line is wrong; 33 the board lock (or\n"
    "the node's record) could not be had in time; 78 check, reindex or nodes without\n"
    "TANDEM_DRIVE, or with one that is no folder; 255 Ctrl-C;\n"
    "after a failed write, the run-time error report and its number.";

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app(
      "tandem: show the PCBoard files of a TANDEM board, check the board, rebuild its user "
      "index and show who is on which node.",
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
      "Decode EXITINFO.BBS, CONFIG.RA, PCBOARD.SYS, USERS, PCBNDX.A-Z, DIR.LST or BLT.LST and "
      "print its fields. Never writes.");
  show->add_option("FILE", showPaths, "the files to show; the name says the kind")
      ->required()
      ->type_name("");
  show->add_option("--as", as,
                   "the kind of every FILE, named as such a file is named: " + tool::kindNames())
      ->type_name("KIND");
  show->add_option("--record", record, "show only record N of a file of records, from 1")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
                value.find_first_not_of('0') != std::string::npos) {
              return {};
            }
            return "records are numbered from 1: " + value + " is no record number";
          },
          "N", "a record number"))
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
      "node's PCBOARD.DAT, CNAMES, DIR.LST and BLT.LST, and the drive's locks; one line per "
      "finding.");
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

  tool::NodesOptions nodesOptions;
  std::string clear;
  CLI::App* nodes = app.add_subcommand(
      "nodes",
      "Show who is on which node: one line per node from the who-is-online file (USERNET.XXX "
      "or USERNET.DAT), each node's PCBOARD.SYS and its caller log; or mark a node as having no "
      "caller.");
  nodes->add_flag("--json", nodesOptions.json, "print JSON, an object per node, for scripts");
  nodes
      ->add_option("--clear", clear,
                   "write node N's record of the who-is-online file as no caller, and no other "
                   "byte, under a lock on that record; the door scripts run it when ProDoor ends")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            if (nodeFromSetting(value).node) {
              return {};
            }
            return "a node is a number from 1 to 255: " + value + " is none";
          },
          "", "a node number"))
      ->type_name("N")
      ->excludes("--json");
  nodes->footer(Settings);

  CLI::App* reindex = app.add_subcommand(
      "reindex",
      "Rebuild PCBNDX.A to PCBNDX.Z from USERS under the board lock; each file is replaced "
      "whole.");
  reindex->footer(Settings);

  // CLI11 would say only that a command is required: a word that is no command is named.
  const std::string first = argc > 1 ? argv[1] : "";
  if (!first.empty() && first[0] != '-' && first != "show" && first != "check" &&
      first != "reindex" && first != "nodes") {
    std::fprintf(stderr,
                 "tandem: %s is no command; the commands are show, check, reindex and nodes\n"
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

  if (!clear.empty()) {
    nodesOptions.clear = nodeFromSetting(clear).node;
  }

  // check, reindex and nodes work on the board of the drive; show only on the files it is given.
  if (check->parsed() || reindex->parsed() || nodes->parsed()) {
    if (const auto refused = dos::refuseUnusableDrive("tandem")) {
      return *refused;
    }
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
    } else if (nodes->parsed()) {
      nodesOptions.pcboardSys = dos::setting("TANDEM_PCBOARD_SYS");
      code = nodesOptions.clear
                 ? tool::clearNodeCommand(host.machine().files, host.console(), host.console(),
                                          nodesOptions)
                 : tool::nodesCommand(host.machine().files, host.console(), nodesOptions);
    }
  });
  return ended != 0 ? ended : code;
} catch (const std::exception& error) {
  // Nothing the tool does throws on purpose; a failure of the library or of memory still ends
  // with a word and the exit code of a board that could not be read.
  std::fprintf(stderr, "tandem: %s\n", error.what());
  return 2;
}
