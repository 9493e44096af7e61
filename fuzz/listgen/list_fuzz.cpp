// A sysop's list of any content, read line by line as DIRLST.BBS by AREAGEN and as BLTLST.BBS by
// NEWSGEN, and by the line reader alone.
#include <string>

#include "common/dos/files/text_file.h"
#include "common/dos/screen/screen.h"
#include "fuzz/memory_drive.h"
#include "listgen/areagen.h"
#include "listgen/newsgen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  {
    fuzz::MemoryFileSystem files;
    files.put("LIST", fuzz::bytesOf(data, size));
    dos::TextFile list(files);
    if (list.openRead("LIST").ok()) {
      bool end = false;
      // Each read takes at least a byte until the end, so the reads are bounded by the size.
      for (std::size_t reads = 0; reads <= size + 1 && list.atEnd(end).ok() && !end; ++reads) {
        std::string line;
        (void)list.readLine(line, 255);
        if (line.size() > 255) {
          std::abort();
        }
      }
      if (!end) {
        std::abort();
      }
    }
  }
  {
    fuzz::MemoryMachine machine;
    machine.files.put("DIRLST.BBS", fuzz::bytesOf(data, size));
    dos::VirtualScreen screen;
    listgen::AreaGen areaGen(machine.files, screen);
    dos::runProgram(machine.console, [&] { areaGen.run(); });
  }
  {
    fuzz::MemoryMachine machine;
    machine.files.put("BLTLST.BBS", fuzz::bytesOf(data, size));
    dos::VirtualScreen screen;
    listgen::NewsGen newsGen(machine.files, screen);
    dos::runProgram(machine.console, [&] { newsGen.run(); });
  }
  return 0;
}
