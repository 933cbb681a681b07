#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/keys.h"

// The one-line keyboard entry of the Find prompt: an editor of one line of up to 255 characters,
// the parser of the accepted line, and promptForText, which runs both in a field of the row the
// prompt stands on.

// The longest text an entry holds.
inline constexpr std::size_t longestEntry = 255;

// What a field takes, and what its keys do: the Find field any character up to longestEntry of
// them, Ctrl+C ending the program; the Go to field digits, with commas and blanks between them;
// the list's filter field the Find field's text, where a typed Tab chooses the next field to look
// in (onNextField) rather than typing blanks. In Go to and the filter Ctrl+C leaves the field.
struct EntryRules {
  std::size_t longest = longestEntry;
  bool numberOnly = false;
  bool breakLeaves = false;
  void (*onNextField)() = nullptr;
  bool operator==(const EntryRules&) const = default;
};
inline constexpr EntryRules numberEntry{20, true, true, nullptr};

// The line being edited.
struct LineEntry {
  std::string text;
  std::size_t cursor = 0;   // 0 to text.size(): the place before which the next character goes
  bool insertMode = false;  // false: typed characters replace the one under the cursor
  EntryRules rules{};
  bool operator==(const LineEntry&) const = default;
};

// What a key does besides changing the line.
enum class EntryEffect {
  none,
  beep,       // the key is refused or ignored with a beep
  accept,     // Enter: the line is done
  leave,      // Esc or Ctrl+U on an empty line: the entry ends without a text
  abandon,    // Ctrl+C: the entry, and the program, end at once
  nextField,  // Tab in the filter field: the next field to look in
};

struct EntryStep {
  LineEntry entry;
  EntryEffect effect;
  bool operator==(const EntryStep&) const = default;
};

// The line after one key. A key is one character, or code 0 and a scan code; a character that
// code page 437 lacks (keyWithoutCode) goes in as characterWithoutCode.
EntryStep editLine(LineEntry entry, std::string_view key);

// The line after a paste of `text` (PastedText's): its characters go in as typed, a Tab as the Tab
// key, up to the line's limit; what does not fit is dropped with one beep. No character of it
// acts as a key.
EntryStep pasteIntoLine(LineEntry entry, std::string_view text);

// True when the text holds a character that code page 437 lacks, so that no record can hold it.
inline bool holdsCharacterWithoutCode(std::string_view text) {
  return text.find(characterWithoutCode) != std::string_view::npos;
}

// The one field of an accepted line: leading blanks skipped; a field in double quotes runs to the
// next double quote or the line's end, whatever follows the closing quote; any other field runs
// to the line's end without its trailing blanks. Commas are text like any other.
std::string parseEntry(std::string_view line);

// Where the field shows the line from: the index of the line's character in the field's first
// cell. `shownFrom` is where it showed it before the key; the field moves no further than it must
// to keep the cursor in one of its `width` cells, and shows as much of the line as fits.
std::size_t fieldStart(std::size_t shownFrom, const LineEntry& entry, std::size_t width);

// Writes `prompt` at the cursor and lets the user edit one line in the field from there to the
// end of the row, beginning with `initial`, under `rules`, echoed in the colours in force (a
// character that code page 437 lacks as a small square); a line longer than the field scrolls
// sideways in it, and nothing else on the screen moves. A paste goes in as typed text. Returns the
// field parsed from the line (possibly empty), or nothing when Esc or Ctrl+U left an empty line.
// Leaves the cursor hidden, in the field. Ctrl+C ends the program (130).
std::optional<std::string> promptForText(std::string_view prompt, EntryRules rules = {},
                                         std::string_view initial = {});
