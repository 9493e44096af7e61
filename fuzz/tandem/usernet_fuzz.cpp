// A who-is-online file of any content, as tandem nodes reads it and --clear writes it: the
// decoder says why bytes are of neither layout whenever it refuses them, a file made over for
// more nodes is always one of PCBoard 14.5's layout, and clearing a node changes no byte of the
// file but that node's record.
#include <cstdlib>
#include <string>

#include "common/dos/run/program.h"
#include "common/usernet.h"
#include "fuzz/memory_drive.h"
#include "tandem/nodes/nodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem;
  const fuzz::Bytes bytes = fuzz::bytesOf(data, size);
  std::string why;
  const std::optional<Usernet> file = decodeUsernet(bytes, &why);
  if (!file && why.empty()) {
    std::abort();
  }
  if (const auto nodes = usernetHeaderNodes(bytes); nodes && *nodes < 300) {
    const fuzz::Bytes resized = resizedUsernet(bytes, *nodes + 10);
    const auto grown = decodeUsernet(resized, nullptr);
    if (!grown || grown->Nodes.size() != *nodes + 10) {
      std::abort();
    }
  }
  for (const int node : {1, 2, 11}) {
    fuzz::MemoryFileSystem files;
    files.put("\\PRODOOR\\USERNET.XXX", bytes);
    dos::CapturedOutput output;
    dos::Console console(output);
    tool::NodesOptions options;
    (void)dos::runProgram(console, [&] { (void)tool::nodesCommand(files, console, options); });
    options.clear = node;
    (void)dos::runProgram(console,
                          [&] { (void)tool::clearNodeCommand(files, console, console, options); });
    const fuzz::Bytes& after = files.files["PRODOOR\\USERNET.XXX"];
    if (after.size() != bytes.size()) {
      std::abort();
    }
    std::size_t from = bytes.size();
    std::size_t to = bytes.size();
    if (file && static_cast<std::size_t>(node) <= file->Nodes.size()) {
      from = usernetRecordOffset(file->layout, file->Nodes.size(), static_cast<std::size_t>(node));
      to = from + usernetRecordSizeOf(file->layout);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if ((at < from || at >= to) && after[at] != bytes[at]) {
        std::abort();
      }
    }
  }
  return 0;
}
