// The Find prompt's line entry over arbitrary key sequences. The input is split into keys: a byte
// 0 and the byte after it make a key of code 0 and a scan code, every other byte is a key of one
// character. The editor must keep the cursor on the line and the line within its limit, the
// parser must give a field the line can hold, and promptForText on the console must end as the
// editor and parser say: with the first line that parses, at Ctrl+C, or when the keys run out.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/line_entry.h"
#include "catalog/search.h"
#include "platform/console.h"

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

// A field the parser gives from `line`: never longer than the line, and without a comma or
// outer blanks unless the line quotes it.
void checkField(std::string_view line, const std::optional<std::string>& field) {
  if (!field) return;
  check(field->size() <= line.size());
  const std::size_t start = line.find_first_not_of(' ');
  if (start != std::string_view::npos && line[start] == '"') return;
  check(field->find(',') == std::string::npos);
  check(field->empty() || (field->front() != ' ' && field->back() != ' '));
  check(parseEntry(*field) == field);
}

// How promptForText must end for these keys.
struct Outcome {
  enum { returned, abandoned, keysRanOut } way = keysRanOut;
  std::string field;      // when returned
  std::string firstLine;  // the first entry's line as it was accepted or left
};

Outcome editAll(const std::vector<std::string>& keys) {
  Outcome outcome;
  LineEntry entry;
  bool first = true;
  for (const std::string& key : keys) {
    const EntryStep step = editLine(entry, key);
    entry = step.entry;
    check(entry.cursor <= entry.text.size());
    check(entry.text.size() <= longestEntry);
    if (first) outcome.firstLine = entry.text;
    if (step.effect == EntryEffect::abandon) {
      outcome.way = Outcome::abandoned;
      return outcome;
    }
    if (step.effect != EntryEffect::accept) continue;
    const std::optional<std::string> field = parseEntry(entry.text);
    checkField(entry.text, field);
    if (field) {
      outcome.way = Outcome::returned;
      outcome.field = *field;
      return outcome;
    }
    entry = LineEntry{};
    first = false;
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
    const std::string field = promptForText(findPrompt);
    check(expected.way == Outcome::returned && field == expected.field);
    check(!console.cursorVisible);
    // Row 25 holds the prompt and the first 69 characters of the first line; nothing scrolls it.
    std::string row = std::string(findPrompt) + expected.firstLine.substr(0, 69);
    row.resize(76, ' ');
    check(rowText(25).substr(4) == row);
  } catch (const ProgramEnd& end) {
    check(expected.way == Outcome::abandoned && end.status == 130);
  } catch (const InputClosed&) {
    check(expected.way == Outcome::keysRanOut);
  }
  check(console.row >= 1 && console.row <= screenRows);
  check(console.column >= 1 && console.column <= screenColumns + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> keys =
      keysOf(std::string_view(reinterpret_cast<const char*>(data), size));
  checkPrompt(keys, editAll(keys));
  return 0;
}
