#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one-line keyboard entry of the Find prompt: an editor of one line of up to 255 characters,
// the parser of the accepted line, and promptForText, which runs both on the console.

// The longest text an entry holds.
inline constexpr std::size_t longestEntry = 255;

// The line being edited.
struct LineEntry {
  std::string text;
  std::size_t cursor = 0;   // 0 to text.size(): the place before which the next character goes
  bool insertMode = false;  // false: typed characters replace the one under the cursor
  bool operator==(const LineEntry&) const = default;
};

// What a key does besides changing the line.
enum class EntryEffect {
  none,
  beep,     // the key is refused or ignored with a beep
  accept,   // Enter: the line is done
  abandon,  // Ctrl+C: the entry, and the program, end at once
};

struct EntryStep {
  LineEntry entry;
  EntryEffect effect;
  bool operator==(const EntryStep&) const = default;
};

// The line after one key. A key is one character, or code 0 and a scan code.
EntryStep editLine(LineEntry entry, std::string_view key);

// The one field of an accepted line: leading blanks skipped; a field in double quotes runs to the
// next double quote or the line's end, and only blanks may follow the closing quote; any other
// field runs to the line's end without its trailing blanks and holds no comma. nullopt for a line
// that breaks these rules.
std::optional<std::string> parseEntry(std::string_view line);

// Writes `prompt` at the cursor and lets the user edit one line after it, echoed in the colours
// in force; returns the field parsed from it (possibly empty). A rejected line is answered with
// "Redo from start" on a line of its own, and the prompt comes again below it. Leaves the cursor
// hidden, after the line's characters where the user left it. Ctrl+C ends the program (130).
std::string promptForText(std::string_view prompt);
