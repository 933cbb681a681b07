#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/keys.h"
#include "platform/text/cp437.h"

// A screen's commands, in one table each: which keys run a command, and its piece of the screen's
// key line on row 25. The one table draws the key line, finds the command a key or a click stands
// for, and the screen's code acts on that command in one switch, in the table's order. So every
// command letter is written once, and a click on a command does what its key does.

// One command of a screen. Its piece of the key line is `before`, the key and `after`: the key
// in 15, the rest in 7, all on blue, after `gap` blanks that take the colour of the piece's first
// part; the key shown is `keyText`, or the command's letter. A command without `after` has no
// piece. A left press on a piece (not on its gap) stands for its command, where the command has
// keys at all: a piece without is a hint, shown only.
template <class Command>
struct ScreenCommand {
  Command command;
  char letter = 0;                // its letter, matched in either case; 0 for none
  std::array<KeyCode, 4> keys{};  // its other keys, letters in either case; {} for none
  std::string_view gap = {};
  std::string_view before = {};
  std::string_view keyText = {};
  std::string_view after = {};

  constexpr bool shown() const { return !after.empty(); }
  constexpr bool hasKeys() const { return letter != 0 || keys[0] != KeyCode{}; }
  constexpr std::string_view shownKey() const {
    return keyText.empty() ? std::string_view(&letter, letter != 0 ? 1 : 0) : keyText;
  }
};

template <class Command, std::size_t N>
using CommandTable = std::array<ScreenCommand<Command>, N>;

// Where a key line starts on row 25.
inline constexpr int keyLineColumn = 5;

// The first and last column of row 25 that a key line's piece covers, gap left out; {0, -1} for
// a command without a piece.
struct CommandColumns {
  int first, last;
};
template <class Command, std::size_t N>
constexpr CommandColumns commandColumns(const CommandTable<Command, N>& table, std::size_t index) {
  int column = keyLineColumn;
  for (std::size_t i = 0; i < N; ++i) {
    const ScreenCommand<Command>& command = table[i];
    if (!command.shown()) {
      if (i == index) return {0, -1};
      continue;
    }
    column += static_cast<int>(command.gap.size());
    const int width =
        static_cast<int>(command.before.size() + command.shownKey().size() + command.after.size());
    if (i == index) return {column, column + width - 1};
    column += width;
  }
  return {0, -1};
}

// Whether `code` is the table's key `named`: a letter in either case, any other key exactly.
constexpr bool sameKey(KeyCode named, KeyCode code) {
  if (named == KeyCode{}) return false;
  if (named.scanCode != 0 || code.scanCode != 0) return named == code;
  return upperCaseAscii(static_cast<char>(named.character)) ==
         upperCaseAscii(static_cast<char>(code.character));
}

// The command a key stands for: its letter or one of its other keys.
template <class Command, std::size_t N>
constexpr std::optional<Command> commandForKey(const CommandTable<Command, N>& table,
                                               std::string_view key) {
  const KeyCode code = keyCodeOf(key);
  for (const ScreenCommand<Command>& command : table) {
    if (command.letter != 0 && sameKey(characterKey(command.letter), code)) return command.command;
    for (const KeyCode& other : command.keys)
      if (sameKey(other, code)) return command.command;
  }
  return std::nullopt;
}

// The command a left press in `column` of row 25 stands for; none off the pieces and on a hint.
template <class Command, std::size_t N>
constexpr std::optional<Command> commandAtColumn(const CommandTable<Command, N>& table,
                                                 int column) {
  for (std::size_t i = 0; i < N; ++i) {
    const CommandColumns covered = commandColumns(table, i);
    if (column >= covered.first && column <= covered.last)
      return table[i].hasKeys() ? std::optional<Command>(table[i].command) : std::nullopt;
  }
  return std::nullopt;
}

// The cursor to row 25, keyLineColumn, where a key line begins.
void startKeyLine();
// Writes one piece of a key line at the cursor, every byte as its glyph; leaves 7 on 1 in force.
void drawKeyLinePiece(std::string_view gap, std::string_view before, std::string_view key,
                      std::string_view after);

// Writes a table's key line on row 25 from keyLineColumn; leaves 7 on 1 in force.
template <class Command, std::size_t N>
void drawKeyLine(const CommandTable<Command, N>& table) {
  startKeyLine();
  for (const ScreenCommand<Command>& command : table)
    if (command.shown())
      drawKeyLinePiece(command.gap, command.before, command.shownKey(), command.after);
}

// A record number as the screens show it, its thousands marked with commas; "..." for 0, a
// number the count of the records has not reached yet.
std::string groupedNumber(int64_t value);
