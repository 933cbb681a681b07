// The Find prompt's line entry over arbitrary key sequences. The input is split into keys: a byte
// 0 and the byte after it make a key of code 0 and a scan code, every other byte is a key of one
// character. The editor must keep the cursor on the line and the line within its limit, the
// parser must give a field the line can hold, and promptForText on the console must end as the
// editor and parser say: at Enter with the parsed field, at an Esc that leaves the field, at
// Ctrl+C, or when the keys run out, with only row 25 written and the cursor in the field.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/line_entry.h"
#include "catalog/search.h"
#include "platform/console/console.h"
#include "platform/program_end.h"

namespace {

std::vector<std::string> keysOf(std::string_view bytes) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0' && i + 1 < bytes.size()) {
      keys.emplace_back(bytes.substr(i, 2));
      ++i;
    } else {
      keys.emplace_back(1, bytes[i]);
    }
  }
  return keys;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// A field the parser gives from `line`: a part of it, and without outer blanks unless the line
// quotes it.
void checkField(std::string_view line, const std::string& field) {
  check(line.find(field) != std::string_view::npos);
  const std::size_t start = line.find_first_not_of(' ');
  if (start != std::string_view::npos && line[start] == '"') return;
  check(field.empty() || (field.front() != ' ' && field.back() != ' '));
  check(parseEntry(field) == field);
}

// How promptForText must end for these keys.
struct Outcome {
  enum { returned, left, abandoned, keysRanOut } way = keysRanOut;
  std::string field;  // when returned
};

Outcome editAll(const std::vector<std::string>& keys) {
  Outcome outcome;
  LineEntry entry;
  for (const std::string& key : keys) {
    const EntryStep step = editLine(entry, key);
    entry = step.entry;
    check(entry.cursor <= entry.text.size());
    check(entry.text.size() <= longestEntry);
    switch (step.effect) {
      case EntryEffect::abandon: outcome.way = Outcome::abandoned; return outcome;
      case EntryEffect::leave: outcome.way = Outcome::left; return outcome;
      case EntryEffect::accept:
        outcome.way = Outcome::returned;
        outcome.field = parseEntry(entry.text);
        checkField(entry.text, outcome.field);
        return outcome;
      default: break;
    }
  }
  return outcome;
}

// promptForText as the Find prompt runs it: on a blank screen, from row 25, column 5.
void checkPrompt(const std::vector<std::string>& keys, const Outcome& expected) {
  resetConsole();
  setColors(7, 1);
  clearScreen();
  moveCursor(25, 5);
  for (const std::string& key : keys) console.keys.push_back(key);
  try {
    const std::optional<std::string> field = promptForText(findPrompt);
    check(field ? expected.way == Outcome::returned && *field == expected.field
                : expected.way == Outcome::left);
    check(!console.cursorVisible);
    check(rowText(25).substr(4, findPrompt.size()) == findPrompt);
  } catch (const ProgramEnd& end) {
    check(expected.way == Outcome::abandoned && end.status == 130);
  } catch (const InputClosed&) {
    check(expected.way == Outcome::keysRanOut);
    check(console.row == 25 && console.column >= 12 && console.column <= screenColumns);
  }
  for (int row = 1; row < screenRows; ++row) check(rowText(row) == std::string(80, ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> keys =
      keysOf(std::string_view(reinterpret_cast<const char*>(data), size));
  checkPrompt(keys, editAll(keys));
  return 0;
}
