// Writes the sample caller's RemoteAccess files into a folder: how the files of the shipped
// sample drive were made. Usage: make-sample-drive [--ra2] FOLDER. Without --ra2, EXITINFO.BBS and
// CONFIG.RA as RemoteAccess 1.x lays them out (sample/drive/RA); with it, EXITINFO.BBS, CONFIG.RA
// and MODEM.RA as 2.x does (sample/ra2), holding the same caller and board.
#include <cstdio>
#include <fstream>
#include <string>

#include "ra_records.h"

namespace {
bool writeFile(const std::string& path, const tandem::testing::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
  const bool second = argc == 3 && std::string(argv[1]) == "--ra2";
  if (argc != 2 && !second) {
    std::fprintf(stderr, "usage: make-sample-drive [--ra2] FOLDER\n");
    return 2;
  }
  namespace t = tandem::testing;
  const std::string folder = argv[argc - 1];
  if (second) {
    const bool ok = writeFile(folder + "/EXITINFO.BBS", t::exitInfoV2Bytes(t::sampleCaller(), 0)) &&
                    writeFile(folder + "/CONFIG.RA", t::configRaV2Bytes(t::sampleConfig(), 0)) &&
                    writeFile(folder + "/MODEM.RA", t::modemRaBytes(t::sampleModem(), 0));
    return ok ? 0 : 1;
  }
  const bool ok = writeFile(folder + "/EXITINFO.BBS", t::exitInfoBytes(t::sampleCaller(), 0)) &&
                  writeFile(folder + "/CONFIG.RA", t::configRaBytes(t::sampleConfig(), 0));
  return ok ? 0 : 1;
}
