// Runs the whole program without a terminal over arbitrary data-file bytes and an arbitrary key
// script: start-up, Next, First, Previous, Last, Find with typed text, Go to, the view, the list
// and its filter, About, quit. Input layout:
// one byte n, then n key bytes, then the data file. Nothing may crash, hang or leak.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalog/program.h"
#include "tests/program_state.h"

namespace {

// Key bytes 0 to 7 stand for the arrow keys, Ctrl+2, Page Down, Page Up and End; the rest are
// typed as they are, but for the print keys, which would reach a real printer.
std::string keyFor(uint8_t byte) {
  switch (byte) {
    case 0: return scanKey(72);
    case 1: return scanKey(75);
    case 2: return scanKey(77);
    case 3: return scanKey(80);
    case 4: return scanKey(3);
    case 5: return scanKey(81);
    case 6: return scanKey(73);
    case 7: return scanKey(79);
    case 'p':
    case 'P': return " ";
    default: return std::string(1, static_cast<char>(byte));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory* directory = new ScratchDirectory();
  if (size == 0) return 0;
  const std::size_t keyCount = std::min<std::size_t>(data[0], size - 1);
  resetProgramState();
  for (std::size_t i = 0; i < keyCount; ++i) console.keys.push_back(keyFor(data[1 + i]));
  directory->write(
      "VELMAR.DAT",
      std::string_view(reinterpret_cast<const char*>(data) + 1 + keyCount, size - 1 - keyCount));
  const int status = runProgram();
  if (status != 0 && status != 1 && status != 130) std::abort();
  return 0;
}
