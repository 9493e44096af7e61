// Writes the sample caller's EXITINFO.BBS and CONFIG.RA into a folder: how the files of the
// shipped sample drive were made. Usage: make-sample-drive FOLDER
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-drive FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = writeFile(folder + "/EXITINFO.BBS",
                            tandem::testing::exitInfoBytes(tandem::testing::sampleCaller(), 0)) &&
                  writeFile(folder + "/CONFIG.RA",
                            tandem::testing::configRaBytes(tandem::testing::sampleConfig(), 0));
  return ok ? 0 : 1;
}
