// The key decoder over arbitrary terminal input: it must use every byte once the escape delay has
// passed, never more than it was given, and make only well-formed keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keys;
  KeyDecoderState state;
  // As the terminal feeds it: decode what is complete, then the rest once the delay has passed,
  // and then the same bytes again with what the first pass left to drop.
  std::size_t used = decodeKeys(bytes, false, keys, state);
  if (used > size) std::abort();
  used += decodeKeys(bytes.substr(used), true, keys, state);
  if (used != size) std::abort();
  if (decodeKeys(bytes, true, keys, state) != size) std::abort();
  for (const std::string& key : keys) {
    const bool character = key.size() == 1;
    const bool extended = key.size() == 2 && key[0] == '\0';
    if (!character && !extended && !mouseEventOf(key)) std::abort();
  }
  return 0;
}
