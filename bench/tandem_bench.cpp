// Runs the programs on boards and lists at the formats' limits, each against a floor command that
// only reads (or copies) the same file, and prints the medians, their ratio and the peak memory.
// It is a measuring tool, not a test: nothing here passes or fails.
//
//   build/bench/tandem-bench [runs] [programs-folder]
//
// runs defaults to 7, and the programs are those of the same build unless a folder is given.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/remote_access.h"
#include "handoff/user_index.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Sample {
  double milliseconds = 0;
  long peakKb = 0;
  int exitCode = -1;
};

// Runs argv in directory with TANDEM_DRIVE set, standard output to output (a file made afresh,
// relative to directory) or else /dev/null. The child is spawned, not forked, so that its peak
// memory is its own and not this process's.
Sample runOnce(const std::vector<std::string>& argv, const fs::path& directory,
               const fs::path& drive, const std::string& output = {}) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).rfind("TANDEM_DRIVE=", 0) != 0) {
      environment.emplace_back(*entry);
    }
  }
  environment.push_back("TANDEM_DRIVE=" + drive.string());
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  Sample sample;
  if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return sample;
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  sample.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
  sample.peakKb = usage.ru_maxrss;
  sample.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return sample;
}

// The peak memory of one run of argv, as /usr/bin/time measures it. Taken apart from the timed
// runs, and through that small program, because a child's peak counts from the memory of the
// process that started it, and this one holds far more than the programs do.
long peakKb(const std::vector<std::string>& argv, const fs::path& directory, const fs::path& drive,
            const std::string& output = {}) {
  const fs::path time = "/usr/bin/time";
  if (!fs::exists(time)) {
    return runOnce(argv, directory, drive, output).peakKb;
  }
  const fs::path report = drive / "peak.txt";
  std::vector<std::string> timed = {time.string(), "-f", "%M", "-o", report.string()};
  timed.insert(timed.end(), argv.begin(), argv.end());
  (void)runOnce(timed, directory, drive, output);
  std::ifstream in(report);
  long kb = -1;
  in >> kb;
  fs::remove(report);
  return kb;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The same, written as a board's USERS is: by the programs' blocks of 256 records (and ProDoor's
// single records), never in one piece. Linux keeps a file written in one piece in large pages of
// cache, and every small write into such a page costs a walk over all of it: the reset's eight-
// byte writes would take twice as long there as on any USERS a board has.
void writeInBlocks(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  constexpr std::size_t block = std::size_t{256} * 400;
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    (void)!::write(fd, bytes.data() + at, std::min(block, bytes.size() - at));
  }
  ::close(fd);
}

void writeText(const fs::path& path, const std::string& text) {
  writeFile(path, Bytes(text.begin(), text.end()));
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string padded(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// The day's download total of 5 KB, as HANDOFF writes it at offset 115.
constexpr std::array<std::uint8_t, 8> FiveKb{0, 0, 0, 0, 0, 0, 0x14, 0x40};

// USERS of count records, named by name(n) for record n from 1, with a day's total of 5 KB where
// downloaded(n) holds and zero elsewhere.
Bytes usersFile(
    int count, const std::function<std::string(int)>& name,
    const std::function<bool(int)>& downloaded = [](int) { return true; }) {
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(count) * 400);
  for (int n = 1; n <= count; ++n) {
    const std::string field = padded(name(n), 25);
    bytes.insert(bytes.end(), field.begin(), field.end());
    for (int i = 25; i < 400; ++i) {
      const bool total = i >= 115 && i < 123;
      bytes.push_back(total ? (downloaded(n) ? FiveKb[static_cast<std::size_t>(i - 115)] : 0)
                            : 'u');
    }
  }
  return bytes;
}

// Gives every record n (from 1) of USERS for which downloaded(n) holds its day's total of 5 KB
// again after a reset, eight bytes at a time as ProDoor saves them during the day, so that each
// reset finds the night it is measured on. The day's saves reached the disk hours before the
// daily event: so do these, before the reset starts, which would otherwise wait for their
// write-back.
void setTotals(const fs::path& users, int count, const std::function<bool(int)>& downloaded) {
  const int fd = ::open(users.c_str(), O_WRONLY);
  for (int n = 1; n <= count; ++n) {
    if (downloaded(n)) {
      (void)!::pwrite(fd, FiveKb.data(), FiveKb.size(), static_cast<off_t>(n - 1) * 400 + 115);
    }
  }
  (void)::fdatasync(fd);
  ::close(fd);
}

struct Case {
  std::string name;
  fs::path drive;
  std::vector<std::string> program;
  std::vector<std::string> floor;
  std::function<void()> before;  // puts the board back before each run of the program
  std::string floorOutput = {};  // where the floor's standard output goes, beside its input
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path bin = argc > 2 ? fs::path(argv[2]) : fs::path(TANDEM_BIN_DIR);
  const fs::path root = fs::temp_directory_path() / ("tandem-bench-" + std::to_string(::getpid()));
  const fs::path sample = TANDEM_SAMPLE_DRIVE;

  const Bytes exitInfoBytes = readFile(sample / "RA/EXITINFO.BBS");
  if (exitInfoBytes.size() != tandem::ExitInfoRecordSize) {
    std::fprintf(stderr, "no sample EXITINFO.BBS under %s\n", sample.c_str());
    return 2;
  }
  const tandem::ExitInfo caller =
      tandem::decodeExitInfo(std::span<const std::uint8_t, tandem::ExitInfoRecordSize>(
          exitInfoBytes.data(), tandem::ExitInfoRecordSize));
  const std::string key = tandem::handoff::indexKey(caller.UserName);
  const char initial = key.empty() ? 'A' : key[0];
  const std::string indexName = std::string("PCBNDX.") + initial;
  const auto other = [&](int n) { return std::string(1, initial) + "OMEONE " + std::to_string(n); };

  // The boards and lists are made by a child of their own, so that this process stays small: a
  // spawned program's peak memory would otherwise start from this one's.
  const bool generator = ::fork() == 0;
  if (!generator) {
    int status = 0;
    ::wait(&status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "could not make the boards under %s\n", root.c_str());
      return 2;
    }
  }
  // The five runs on a board of users USERS records and lists of lines entries, made under base.
  const auto makeCases = [&](const fs::path& base, int users, int lines) {
    std::vector<Case> cases;
    // A returning caller, found in the index's last entry.
    {
      const fs::path drive = base / "found";
      if (generator) {
        fs::create_directories(drive / "PRODOOR");
        fs::copy(sample / "RA", drive / "RA", fs::copy_options::recursive);
        writeFile(drive / "PRODOOR/USERS",
                  usersFile(users - 1, [&](int n) { return n == users - 1 ? key : other(n); }));
        Bytes index;
        for (int n = 1; n <= users - 1; ++n) {
          std::array<std::uint8_t, tandem::IndexRecordSize> entry{};
          tandem::encodeIndexRecord({static_cast<std::int16_t>(n), n == users - 1 ? key : other(n)},
                                    entry);
          index.insert(index.end(), entry.begin(), entry.end());
        }
        writeFile(drive / "PRODOOR" / indexName, index);
      }
      cases.push_back({"handoff, caller last of " + std::to_string(users - 1) + " index entries",
                       drive,
                       {(bin / "handoff").string()},
                       {"cat", (drive / "PRODOOR" / indexName).string()},
                       [] {}});
    }
    // The caller's index file missing, written afresh from a full USERS file.
    {
      const fs::path drive = base / "rebuild";
      if (generator) {
        fs::create_directories(drive / "PRODOOR");
        fs::copy(sample / "RA", drive / "RA", fs::copy_options::recursive);
        writeFile(drive / "PRODOOR/USERS",
                  usersFile(users, [&](int n) { return n == users ? key : other(n); }));
      }
      const fs::path index = drive / "PRODOOR" / indexName;
      cases.push_back({"handoff, index rebuilt from " + std::to_string(users) + " USERS records",
                       drive,
                       {(bin / "handoff").string()},
                       {"cat", (drive / "PRODOOR/USERS").string()},
                       [index] { fs::remove(index); }});
    }
    // The daily reset on a usual night, when one user in twenty downloaded, and on a night when
    // every user did.
    for (const int every : {20, 1}) {
      const fs::path drive = base / ("midnite-" + std::to_string(every));
      if (generator) {
        fs::create_directories(drive / "RA");
        writeInBlocks(drive / "PRODOOR/USERS",
                      usersFile(users, other, [every](int n) { return n % every == 0; }));
      }
      const fs::path path = drive / "PRODOOR/USERS";
      cases.push_back({"midnite, " + std::to_string(users) + " USERS records, " +
                           (every == 1 ? std::string("every total") : "1 total in 20") +
                           " not zero",
                       drive,
                       {(bin / "midnite").string()},
                       {"cat", path.string()},
                       [path, users, every] {
                         setTotals(path, users, [every](int n) { return n % every == 0; });
                       }});
    }
    // The pack of a full USERS file in which one user in twenty is marked deleted, each letter's
    // users in an index file of their own. Each run starts from the same board.
    {
      const fs::path drive = base / "pack";
      const fs::path saved = base / "pack-saved";
      const auto named = [](int n) {
        return std::string(1, static_cast<char>('A' + n % 26)) + "USER " + std::to_string(n);
      };
      if (generator) {
        fs::create_directories(drive / "RA");
        fs::create_directories(saved);
        Bytes records = usersFile(users, named);
        std::array<Bytes, 26> index;
        for (int n = 1; n <= users; ++n) {
          const auto record = static_cast<std::size_t>(n - 1) * 400;
          if (n > 1 && n % 20 == 0) {
            records[record + 107] = 0;
            records[record + 191] = 0;
            records[record + 224] = 'Y';
            continue;
          }
          std::array<std::uint8_t, tandem::IndexRecordSize> entry{};
          tandem::encodeIndexRecord({static_cast<std::int16_t>(n), named(n)}, entry);
          Bytes& file = index[static_cast<std::size_t>(n % 26)];
          file.insert(file.end(), entry.begin(), entry.end());
        }
        writeInBlocks(saved / "USERS", records);
        for (std::size_t letter = 0; letter < index.size(); ++letter) {
          writeFile(saved / (std::string("PCBNDX.") + static_cast<char>('A' + letter)),
                    index[letter]);
        }
      }
      cases.push_back(
          {"tandem users pack, " + std::to_string(users) + " USERS records, 1 in 20 deleted",
           drive,
           {(bin / "tandem").string(), "users", "pack", "--all-nodes-offline"},
           {"cp", (drive / "PRODOOR/USERS").string(), (drive / "USERS.CPY").string()},
           [drive, saved] {
             // The board as it was, written out long before the pack as a board's is.
             fs::create_directories(drive / "PRODOOR");
             for (const auto& entry : fs::directory_iterator(saved)) {
               const fs::path to = drive / "PRODOOR" / entry.path().filename();
               fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
               const int fd = ::open(to.c_str(), O_RDONLY);
               (void)::fsync(fd);
               ::close(fd);
             }
           }});
    }
    {
      const fs::path drive = base / "areagen";
      if (generator) {
        std::string list;
        for (int n = 1; n <= lines; ++n) {
          list += "Area " + std::to_string(n) + "\r\nFiles of area " + std::to_string(n) +
                  "\r\nC:\\FILES\\AREA" + std::to_string(n) + "\r\n";
        }
        writeText(drive / "RA/DIRLST.BBS", list + "END\r\n");
      }
      // Every area's second line is a folder of its own: DLPATH.LST gets a line for each. The
      // floor copies what the run reads, the list and the DLPATH.LST of the run before.
      cases.push_back({"areagen, " + std::to_string(lines) + " file areas",
                       drive,
                       {(bin / "areagen").string()},
                       {"cat", "DIRLST.BBS", "DLPATH.LST"},
                       [] {},
                       "DIRLST.CPY"});
    }
    {
      // As a board has them: many areas in few download folders.
      const fs::path drive = base / "areagen-folders";
      if (generator) {
        std::string list;
        for (int n = 1; n <= lines; ++n) {
          list += "C:\\PRODOOR\\MAIN\\DIR" + std::to_string(n) + "\r\nC:\\FILES\\DISK" +
                  std::to_string(n % 20) + "\\\r\nFiles of area " + std::to_string(n) + "\r\n";
        }
        writeText(drive / "RA/DIRLST.BBS", list + "END\r\n");
      }
      cases.push_back({"areagen, " + std::to_string(lines) + " file areas in 20 folders",
                       drive,
                       {(bin / "areagen").string()},
                       {"cat", "DIRLST.BBS", "DLPATH.LST"},
                       [] {},
                       "DIRLST.CPY"});
    }
    {
      const fs::path drive = base / "newsgen";
      if (generator) {
        std::string list;
        for (int n = 1; n <= lines; ++n) {
          list += "Bulletin number " + std::to_string(n) + "\r\n";
        }
        writeText(drive / "RA/BLTLST.BBS", list + "END\r\n");
      }
      cases.push_back({"newsgen, " + std::to_string(lines) + " bulletins",
                       drive,
                       {(bin / "newsgen").string()},
                       {"cp", "BLTLST.BBS", "BLTLST.CPY"},
                       [] {}});
    }
    return cases;
  };
  // At the formats' limits, and the same with 10 records each for the peak memory of a small run.
  std::vector<Case> cases = makeCases(root / "limits", 32767, 100000);
  std::vector<Case> small = makeCases(root / "small", 10, 10);

  if (generator) {
    std::fflush(stdout);
    ::_exit(0);
  }
  // The files just made are still being written out: on a board they have long been on the disk,
  // and a write to a page the kernel is writing out waits for it, which the runs would measure.
  ::sync();
  std::printf("%-56s %10s %10s %7s %10s %10s %10s\n", "run", "program", "floor", "ratio", "peak",
              "floor peak", "peak at 10");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    std::vector<double> program;
    std::vector<double> floor;
    long peak = 0;
    long floorPeak = 0;
    int exitCode = 0;
    for (int run = 0; run < runs; ++run) {
      c.before();
      const Sample p = runOnce(c.program, c.drive / "RA", c.drive);
      const Sample f = runOnce(c.floor, c.drive / "RA", c.drive, c.floorOutput);
      program.push_back(p.milliseconds);
      floor.push_back(f.milliseconds);
      exitCode = std::max(exitCode, p.exitCode);
    }
    c.before();
    peak = peakKb(c.program, c.drive / "RA", c.drive);
    floorPeak = peakKb(c.floor, c.drive / "RA", c.drive, c.floorOutput);
    small[i].before();
    const long smallPeak = peakKb(small[i].program, small[i].drive / "RA", small[i].drive);
    const double p = median(program);
    const double f = median(floor);
    if (generator) {
      std::fflush(stdout);
      ::_exit(0);
    }
    std::printf("%-56s %7.2f ms %7.2f ms %6.2fx %7ld KB %7ld KB %7ld KB%s\n", c.name.c_str(), p, f,
                p / f, peak, floorPeak, smallPeak,
                exitCode == 0 ? "" : "  (a run did not end with 0)");
    std::fflush(stdout);
  }
  fs::remove_all(root);
  return 0;
}
