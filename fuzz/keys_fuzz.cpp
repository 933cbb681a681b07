// The key decoder over arbitrary terminal input: it must use every byte once the escape delay has
// passed, never more than it was given, and make only well-formed keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "platform/console/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<InputEvent> keys;
  KeyDecoderState state;
  // As the terminal feeds it: decode what is complete, then the rest once the delay has passed,
  // and then the same bytes again with what the first pass left to drop.
  std::size_t used = decodeKeys(bytes, false, keys, state);
  if (used > size) std::abort();
  used += decodeKeys(bytes.substr(used), true, keys, state);
  if (used != size) std::abort();
  if (decodeKeys(bytes, true, keys, state) != size || state.inPaste) std::abort();
  for (const InputEvent& input : keys) {
    if (const auto* event = std::get_if<MouseEvent>(&input)) {
      if (event->action < MouseAction::press1 || event->action > MouseAction::wheelDown)
        std::abort();
      continue;
    }
    if (const auto* paste = std::get_if<PastedText>(&input)) {
      if (paste->text.size() > pastedCharactersAtMost) std::abort();
      continue;
    }
    const std::string& key = std::get<std::string>(input);
    const bool character = key.size() == 1;
    const bool extended = key.size() == 2 && key[0] == '\0';
    if (!character && !extended) std::abort();
  }
  return 0;
}
