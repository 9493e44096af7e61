// Bytes from a terminal, as any terminal or a person pasting anything may send them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/dos/screen/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tandem::dos;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)decodeKeys(bytes);
  // Key by key, as the keyboard takes them: with more bytes to come a key may wait (length 0),
  // at the end of the input every byte must be taken.
  std::string_view rest = bytes;
  for (const bool more : {true, false}) {
    rest = bytes;
    while (!rest.empty()) {
      const DecodedKey key = decodeKey(rest, more);
      if (key.length > rest.size() || key.count > key.codes.size()) {
        std::abort();
      }
      if (key.length == 0) {
        if (!more) {
          std::abort();
        }
        break;
      }
      rest.remove_prefix(key.length);
    }
  }
  return 0;
}
