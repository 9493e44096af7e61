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
#include "common/node_setting.h"
#include "common/program_info.h"
#include "common/remote_access_files.h"
#include "tandem/board/board.h"
#include "tandem/check/check.h"
#include "tandem/exit_codes.h"
#include "tandem/nodes/nodes.h"
#include "tandem/reindex/reindex.h"
#include "tandem/show/show.h"
#include "tandem/users/users.h"

namespace {

using namespace tandem;

// The help footer that main sets on the program and on its subcommands, so a change here shows in
// the help of them all. The text is kept by hand: 0, 1 and 2 must go on agreeing with
// exit_codes.h, and the other numbers are returned by the calls main makes, not by constants of
// the toolbox.
constexpr const char* Settings =
    "Settings (from the environment; one it does not hold comes from the install's settings\n"
    "file, /etc/tandem/tandem.env, or <prefix>/etc/tandem/tandem.env for a program in\n"
    "<prefix>/bin):\n"
    "  TANDEM_DRIVE         the host folder that stands for the root of the DOS drive\n"
    "                       (check, reindex, users and nodes work on its \\PRODOOR); required\n"
    "                       by them, and by show for a FILE given as a DOS path\n"
    "  TANDEM_LOCK_TIMEOUT  seconds check, reindex and users wait for the board lock while a\n"
    "                       door call or another run holds it, and nodes --clear for a lock\n"
    "                       on the node's record (default 30)\n"
    "  TANDEM_PCBOARD_SYS   the DOS path of a node's PCBOARD.SYS: check (given no FOLDER),\n"
    "                       nodes, users delete and users pack take its folder for a node\n"
    "                       folder when it starts with \\\n"
    "  TANDEM_RA            RemoteAccess's system folder (C:\\RA): check looks at the\n"
    "                       RemoteAccess files there and in the folders under it, beside\n"
    "                       those in the folders under the root\n"
    "\n"
    "Exit codes: 0 done and nothing wrong; 1 problems found, or users delete or pack refused\n"
    "and wrote nothing; 2 a file could not be read, is of no layout the command knows, or the\n"
    "command line is wrong; 33 the board lock (or the node's record) could not be had in\n"
    "time; 78 check, reindex, users, nodes or show of a DOS path without TANDEM_DRIVE, or\n"
    "with one that is no folder; 255 Ctrl-C;\n"
    "after a failed write, the run-time error report and its number.";

// What each command is for, one line each: what tandem alone, or a word that is no command, shows.
constexpr const char* Commands =
    "  tandem show FILE...        decode a board file and print its fields, or its lines\n"
    "  tandem check [FOLDER...]   examine the board as ProDoor will find it\n"
    "  tandem reindex             rebuild PCBNDX.A to PCBNDX.Z from USERS\n"
    "  tandem users               list the users (users delete, users pack change them)\n"
    "  tandem nodes               show who is on which node (nodes --clear N)\n"
    "Run tandem --help, or tandem COMMAND --help, for more.\n";

}  // namespace

// Declares the whole command line first, binding options to local variables, then tests the first
// word, parses, turns the plain values into the option structures, tests the drive, and last runs
// one command inside dos::runProgram. The try covers the whole body, the building of the CLI11
// objects too, and by the time its handler runs the locals are already destroyed, so the handler
// can use only the exception.
int main(int argc, char** argv) try {
  CLI::App app(
      "tandem: show the PCBoard files of a TANDEM board, check the board, rebuild its user "
      "index, list, delete and pack its users, and show who is on which node.",
      "tandem");
  std::string version = versionLine("tandem");
  // Drops the last character whatever it is, so versionLine must give a text that is not empty and
  // ends in a newline.
  version.pop_back();  // CLI11 ends the line itself
  app.set_version_flag("--version", version);
  // Exactly one subcommand at this level. --help and --version are still answered without one,
  // since CLI11 deals with them before it counts subcommands.
  app.require_subcommand(1);
  app.footer(Settings);

  // CLI11 keeps references to these variables and fills them during app.parse, so they must live
  // in main's scope and hold nothing of the command line before then.
  tool::ShowOptions showOptions;
  std::vector<std::string> showPaths;
  std::string as;
  // 0 stands for "not given": the validator below refuses a zero, so no accepted value can be
  // mistaken for it. The value moves into showOptions only after parsing.
  std::int64_t record = 0;
  CLI::App* show = app.add_subcommand(
      "show",
      "Decode EXITINFO.BBS, CONFIG.RA, MODEM.RA, PCBOARD.SYS, USERS, PCBNDX.A-Z, DIR.LST, "
      "BLT.LST or USERNET.DAT and print its fields, or show PCBOARD.DAT, CNAMES or a CALLER log "
      "line by line. RemoteAccess's files are read in the layout their size tells, 1.x's or "
      "2.x's; a size no layout has is refused. Never writes.");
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
            // Digits only, with at least one that is not 0: 12 passes, while 0, 000, -1 and an
            // empty value are refused. The test runs on the text, before CLI11 turns it into a
            // number.
            if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
                value.find_first_not_of('0') != std::string::npos) {
              // To CLI11 an empty string from a validator means the value is accepted; other text
              // is the error message it prints.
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
      "Examine the board at TANDEM_DRIVE as ProDoor will find it: RemoteAccess's files (the "
      "version of each folder's, sizes no layout has, CONFIG.RA copies that differ), USERS and "
      "the index, each node's PCBOARD.DAT and PCBOARD.SYS (against USERS too) and what the "
      "nodes must agree on, CNAMES, DIR.LST and BLT.LST, the files and folders ProDoor needs "
      "beside them (FSEC, UPSEC, DLPATH.LST and its folders, the areas' file lists, PCBTEXT, "
      "...), the board's files on the host (new index files left behind, a file under two names, "
      "what the board's owner cannot write, wherever on the drive) and the drive's locks; one "
      "line per finding, with the command that mends it.");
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
  // Kept as text, since nodeFromSetting does the converting: once in the validator to judge the
  // value, and again after parsing to store the node.
  std::string clear;
  CLI::App* nodes = app.add_subcommand(
      "nodes",
      "Show who is on which node: one line per node from the who-is-online file (USERNET.XXX "
      "or USERNET.DAT), each node's PCBOARD.SYS and its caller log; or mark a node as having no "
      "caller.");
  // Must be added before --clear, whose excludes("--json") looks the option up by name among those
  // already there and throws when it finds none.
  nodes->add_flag("--json", nodesOptions.json, "print JSON, an object per node, for scripts");
  nodes
      ->add_option("--clear", clear,
                   "write node N's record of the who-is-online file as no caller, and no other "
                   "byte, under a lock on that record; the door scripts run it when ProDoor ends")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // Asks the same function that later gives the value to nodesOptions.clear, so a value
            // that passes here cannot turn out to be no node there.
            if (nodeFromSetting(value).node) {
              return {};
            }
            return "a node is a number from 1 to 255: " + value + " is none";
          },
          "", "a node number"))
      ->type_name("N")
      ->excludes("--json");
  nodes->footer(Settings);

  // Has no option variables: parsed() alone tells main to run it, and the drive gives it the rest.
  CLI::App* reindex = app.add_subcommand(
      "reindex",
      "Rebuild PCBNDX.A to PCBNDX.Z from USERS under the board lock; each file is replaced "
      "whole.");
  reindex->footer(Settings);

  tool::ListOptions listOptions;
  CLI::App* users = app.add_subcommand(
      "users",
      "List the users of USERS under the board lock: record number, name, city, last date on, "
      "security and whether the record is marked deleted. With delete or pack, change them.");
  users->add_option("--find", listOptions.find, "only the users whose names hold TEXT, in any case")
      ->type_name("TEXT");
  users->add_flag("--json", listOptions.json, "print JSON, an object per user, for scripts");
  // None or one: with no further word users lists, and two of list, delete and pack cannot be
  // given together.
  users->require_subcommand(0, 1);
  users->footer(Settings);
  // The list is what users does without a word more; "users list" is what a sysop types too.
  CLI::App* list = users->add_subcommand("list", "The same as tandem users: list the users.");
  // Bound to the same listOptions as the options of users itself, so "users --find X" and "users
  // list --find X" fill one structure and the run needs no branch for list.
  list->add_option("--find", listOptions.find, "only the users whose names hold TEXT, in any case")
      ->type_name("TEXT");
  list->add_flag("--json", listOptions.json, "print JSON, an object per user, for scripts");
  list->footer(Settings);

  tool::DeleteOptions deleteOptions;
  // A vector, so that a name typed without quotes, which the shell splits into words, is gathered
  // whole instead of being refused as extra arguments.
  std::vector<std::string> deleteName;
  std::int64_t deleteRecord = 0;
  CLI::App* remove = users->add_subcommand(
      "delete",
      "Mark one user deleted as PCBoard does (security 0, delete flag Y) and remove the user's "
      "index entry, under the board lock. No record moves; the next door call by that name "
      "gets a new record. Refuses record 1, a name of no user or of several, and a user a "
      "node's PCBOARD.SYS names (who may be online) unless --force.");
  remove->add_option("NAME", deleteName, "the user's whole name, in any case")->type_name("");
  // PositiveNumber refuses 0 and below, which leaves the starting 0 of deleteRecord free to mean
  // that no record was given.
  remove->add_option("--record", deleteRecord, "the user's record number, from 1, instead of NAME")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  remove->add_flag("--force", deleteOptions.force,
                   "delete even when a node's PCBOARD.SYS names the user");
  remove->footer(Settings);

  tool::PackOptions packOptions;
  CLI::App* pack = users->add_subcommand(
      "pack",
      "Remove every record marked deleted (never record 1), renumber the rest in order and "
      "write PCBNDX.A to PCBNDX.Z afresh, under the board lock. The new files are renamed in "
      "only when all are written, USERS last; the old USERS stays as \\PRODOOR\\USERS.BAK. "
      "Refuses while the who-is-online file shows a caller on any node.");
  // Not marked required for CLI11: parsing succeeds without it, and packUsers is given the flag as
  // it stands.
  pack->add_flag("--all-nodes-offline", packOptions.allNodesOffline,
                 "required: every node is down and no ProDoor session runs, which no file can "
                 "prove");
  pack->add_flag("--force", packOptions.force,
                 "pack even when a node's PCBOARD.SYS names a record that moves");
  pack->footer(Settings);

  // CLI11 would say only that a command is required: the commands are shown, and a word that is
  // no command is named.
  if (argc < 2) {
    std::fprintf(stderr, "tandem: name a command:\n%s", Commands);
    return tool::CouldNotRead;
  }
  // Reading argv[1] relies on the argc test above having returned already.
  const std::string first = argv[1];
  // This list must match the subcommands declared above: one added there but not here would be
  // refused before CLI11 saw it. Words that start with a dash, such as --help, and an empty word
  // go on to CLI11.
  if (!first.empty() && first[0] != '-' && first != "show" && first != "check" &&
      first != "reindex" && first != "users" && first != "nodes") {
    std::fprintf(stderr,
                 "tandem: %s is no command; the commands are show, check, reindex, users and "
                 "nodes\n"
                 "Run with --help for more information.\n",
                 first.c_str());
    return tool::CouldNotRead;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive here too, since CLI11 throws for them as it does for errors;
    // exit prints the help, the version or the message and gives 0 only for the first two.
    const int code = app.exit(e);
    // CLI11 has failure numbers of its own, such as 105 for a value a validator refuses; they are
    // folded into the one code the toolbox has for a wrong command line.
    return code == 0 ? tool::Clean : tool::CouldNotRead;
  }
  // The optional in showOptions is set only when a kind was given, so that showFiles can tell no
  // --as from a named one.
  if (!as.empty()) {
    showOptions.as = as;
  }
  if (record > 0) {
    showOptions.record = record;
  }

  if (remove->parsed()) {
    // True when both or neither were given. Neither: empty is true and the record is 0, true ==
    // true, refused. Both: false == false, refused. A name alone gives false == true and a record
    // alone true == false, and both go on.
    if (deleteName.empty() == (deleteRecord == 0)) {
      std::fprintf(stderr,
                   "tandem users delete: name the user, or give --record N, not both\n"
                   "Run with --help for more information.\n");
      return tool::CouldNotRead;
    }
    if (deleteRecord > 0) {
      deleteOptions.record = deleteRecord;
    } else {
      // A name given as several words, unquoted, is the words with a space between each.
      std::string name;
      for (const std::string& word : deleteName) {
        // The words JOHN and SMITH become "JOHN SMITH"; the first word gets no space before it,
        // and a name quoted as one word stays as typed.
        name += (name.empty() ? "" : " ") + word;
      }
      deleteOptions.name = name;
    }
  }
  if (!clear.empty()) {
    nodesOptions.clear = nodeFromSetting(clear).node;
  }
  // check, reindex, users and nodes work on the board of the drive; show only on the files it is
  // given, and on the drive for those it is given as DOS paths.
  const bool onDrive =
      show->parsed() && std::any_of(showPaths.begin(), showPaths.end(),
                                    [](const std::string& path) { return tool::isDosPath(path); });
  if (check->parsed() || reindex->parsed() || users->parsed() || nodes->parsed() || onDrive) {
    // Done before the file systems below are made, so a missing or unusable drive ends the run
    // with the code returned here and no command starts. A show of host paths alone skips the test
    // and works without TANDEM_DRIVE.
    if (const auto refused = dos::refuseUnusableDrive("tandem")) {
      return *refused;
    }
  }
  std::optional<dos::HostFileSystem> drive;
  if (onDrive) {
    drive.emplace(dos::HostFileSystem::fromEnvironment());
    // Points into the optional above, which must outlive the run below; for host paths alone the
    // pointer is not set here.
    showOptions.drive = &*drive;
  }

  dos::HostMachine host;
  dos::StandardError errorSink;
  // A console on standard error, which takes messages that must not mix with the output proper.
  dos::Console errors(errorSink);
  // Set by the command inside the lambda. If the run breaks off before a command returns, it still
  // says Clean, so it must not be trusted without looking at ended.
  int code = tool::Clean;
  const int ended = dos::runProgram("tandem", errorSink, host.console(), [&] {
    // The order matters: parsed() of users is true for its subcommands as well, so delete and pack
    // are tested before it. Tested later, "users delete" would only list the users.
    if (show->parsed()) {
      code = tool::showFiles(showPaths, showOptions, host.console(), errors);
    } else if (check->parsed()) {
      checkOptions.pcboardSys = dos::setting("TANDEM_PCBOARD_SYS");
      checkOptions.remoteAccess = dos::setting(RaSettingName);
      // JSON on standard output is for a script: the board lock's waiting line goes aside.
      code = tool::checkCommand(host.machine().files, host.console(),
                                checkOptions.json ? errors : host.console(), checkOptions);
    } else if (reindex->parsed()) {
      code = tool::reindexBoard(host.machine().files, host.console());
    } else if (remove->parsed()) {
      deleteOptions.pcboardSys = dos::setting("TANDEM_PCBOARD_SYS");
      code = tool::deleteUser(host.machine().files, host.console(), deleteOptions);
    } else if (pack->parsed()) {
      packOptions.pcboardSys = dos::setting("TANDEM_PCBOARD_SYS");
      code = tool::packUsers(host.machine().files, host.console(), packOptions);
    } else if (users->parsed()) {
      // Reached by plain users and by users list alike.
      code = tool::listUsers(host.machine().files, host.console(),
                             listOptions.json ? errors : host.console(), listOptions);
    } else if (nodes->parsed()) {
      nodesOptions.pcboardSys = dos::setting("TANDEM_PCBOARD_SYS");
      // A node given with --clear selects the writing command. Both of its consoles may be
      // standard output, because --clear excludes --json and there is no JSON to keep apart.
      code = nodesOptions.clear
                 ? tool::clearNodeCommand(host.machine().files, host.console(), host.console(),
                                          nodesOptions)
                 : tool::nodesCommand(host.machine().files, host.console(), nodesOptions);
    }
  });
  // A code from runProgram itself wins, since the command may not have finished; only when that is
  // 0 does the command's own result count.
  return ended != 0 ? ended : code;
} catch (const std::exception& error) {
  // Nothing the tool does throws on purpose; a failure of the library or of memory still ends
  // with a word and the exit code of a board that could not be read.
  std::fprintf(stderr, "tandem: %s\n", error.what());
  return 2;
}
