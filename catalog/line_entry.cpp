#include "catalog/line_entry.h"

#include <algorithm>
#include <variant>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keys.h"
#include "platform/program_end.h"

namespace {

// What a key does to the entry.
enum class Action {
  type,          // the character goes in
  backspace,     // deletes left of the cursor (under it at the first place)
  deleteUnder,   // deletes under the cursor
  left,          // one place left
  right,         // one place right; at the end it adds a blank
  wordLeft,      // to the start of the previous word
  wordRight,     // to the start of the next word
  home,          // to the start
  end,           // to the end
  deleteToEnd,   // deletes from the cursor to the end
  deleteAll,     // empties the line
  tab,           // blanks up to the next multiple of 8
  toggleInsert,  // overwrite <-> insert
  lineFeed,      // nothing, but insert mode ends
  accept,        // Enter
  abandon,       // Ctrl+C
  refuse,        // nothing, with a beep
  ignore,        // nothing
};
using enum Action;

// Keys of one character below 32, by code.
constexpr Action controlKeys[32] = {
    ignore,    type,        wordLeft,     abandon,    //  0 NUL     1 ^A   2 ^B   3 ^C
    type,      deleteToEnd, wordRight,    refuse,     //  4 ^D      5 ^E   6 ^F   7 ^G
    backspace, tab,         lineFeed,     home,       //  8 BS      9 Tab 10 ^J  11 ^K
    refuse,    accept,      end,          type,       // 12 ^L     13 Enter 14 ^N 15 ^O
    type,      type,        toggleInsert, type,       // 16 ^P     17 ^Q  18 ^R  19 ^S
    ignore,    deleteAll,   type,         type,       // 20 ^T     21 ^U  22 ^V  23 ^W
    type,      type,        type,         deleteAll,  // 24 ^X     25 ^Y  26 ^Z  27 Esc
    right,     left,        refuse,       refuse,     // 28 ^\     29 ^]  30 ^6  31 ^-
};

// Keys of code 0 and a scan code that do something; every other scan code is ignored silently
// (F1 to F12 alone, Page Up, Page Down, Alt with a digit, ...).
struct ScanAction {
  int first, last;  // scan codes
  Action action;
};
// clang-format off
constexpr ScanAction scanKeys[] = {
    // first                   last                      action
    {0,                        0,                        type},         // a character code page 437 lacks
    {scanCode::ctrl2,          scanCode::ctrl2,          refuse},
    {scanCode::altQ,           scanCode::altP,           refuse},       // Alt+Q to Alt+P
    {scanCode::altA,           scanCode::altL,           refuse},       // Alt+A to Alt+L
    {scanCode::altZ,           scanCode::altM,           refuse},       // Alt+Z to Alt+M
    {scanCode::home,           scanCode::home,           home},
    {scanCode::up,             scanCode::up,             refuse},
    {scanCode::left,           scanCode::left,           left},
    {scanCode::right,          scanCode::right,          right},
    {scanCode::end,            scanCode::end,            end},
    {scanCode::down,           scanCode::down,           refuse},
    {scanCode::insert,         scanCode::insert,         toggleInsert},
    {scanCode::del,            scanCode::del,            deleteUnder},
    {scanCode::shiftF1,        scanCode::altF10,         refuse},       // Shift, Ctrl, Alt with F1-F10
    {scanCode::ctrlLeft,       scanCode::ctrlLeft,       wordLeft},
    {scanCode::ctrlRight,      scanCode::ctrlRight,      wordRight},
    {scanCode::ctrlEnd,        scanCode::ctrlEnd,        deleteToEnd},
    {scanCode::ctrlPageDown,   scanCode::ctrlHome,       refuse},       // Ctrl+PgDn, Ctrl+Home
    {scanCode::shiftF11,       scanCode::altF12,         refuse},       // Shift, Ctrl, Alt with F11, F12
};
// clang-format on

Action actionOf(std::string_view key) {
  if (key.size() == 1) {
    const auto code = static_cast<unsigned char>(key[0]);
    return code < 32 ? controlKeys[code] : type;
  }
  if (key.size() != 2 || key[0] != '\0') return ignore;
  const auto scanCode = static_cast<unsigned char>(key[1]);
  for (const ScanAction& entry : scanKeys)
    if (scanCode >= entry.first && scanCode <= entry.last) return entry.action;
  return ignore;
}

// Moving and deleting keys end insert mode; typing, Backspace, Del and Tab keep it.
bool endsInsertMode(Action action) {
  switch (action) {
    case left:
    case right:
    case wordLeft:
    case wordRight:
    case home:
    case end:
    case deleteToEnd:
    case deleteAll:
    case lineFeed:
    case accept: return true;
    default: return false;
  }
}

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Puts `c` in at the cursor; false (and nothing changed) when the line would grow too long or
// the field does not take it.
bool typeCharacter(LineEntry& entry, char c) {
  if (entry.rules.numberOnly && !(c >= '0' && c <= '9') && c != ',' && c != ' ') return false;
  if (!entry.insertMode && entry.cursor < entry.text.size()) {
    entry.text[entry.cursor++] = c;
    return true;
  }
  if (entry.text.size() >= entry.rules.longest) return false;
  entry.text.insert(entry.cursor++, 1, c);
  return true;
}

// Blanks up to the next place that is a multiple of 8; false (and a beep) when the line is full.
bool typeTab(LineEntry& entry) {
  do {
    if (!typeCharacter(entry, ' ')) return false;
  } while (entry.cursor % 8 != 0);
  return true;
}

}  // namespace

EntryStep editLine(LineEntry entry, std::string_view key) {
  const Action action = actionOf(key);
  if (endsInsertMode(action)) entry.insertMode = false;
  std::string& text = entry.text;
  std::size_t& cursor = entry.cursor;
  EntryEffect effect = EntryEffect::none;
  switch (action) {
    case type:
      if (!typeCharacter(entry, key[0])) effect = EntryEffect::beep;
      break;
    case backspace:
      if (cursor > 0)
        text.erase(--cursor, 1);
      else if (!text.empty())
        text.erase(0, 1);
      break;
    case deleteUnder:
      if (cursor < text.size()) text.erase(cursor, 1);
      break;
    case left:
      if (cursor > 0) --cursor;
      break;
    case right:
      if (cursor < text.size())
        ++cursor;
      else if (!typeCharacter(entry, ' '))
        effect = EntryEffect::beep;
      break;
    case wordLeft:
      while (cursor > 0 && !isWordCharacter(text[cursor - 1])) --cursor;
      while (cursor > 0 && isWordCharacter(text[cursor - 1])) --cursor;
      break;
    case wordRight:
      while (cursor < text.size() && isWordCharacter(text[cursor])) ++cursor;
      while (cursor < text.size() && !isWordCharacter(text[cursor])) ++cursor;
      break;
    case home: cursor = 0; break;
    case end: cursor = text.size(); break;
    case deleteToEnd: text.erase(cursor); break;
    case deleteAll:
      if (text.empty()) effect = EntryEffect::leave;
      text.clear();
      cursor = 0;
      break;
    case tab:
      if (entry.rules.onNextField != nullptr)
        effect = EntryEffect::nextField;
      else if (!typeTab(entry))
        effect = EntryEffect::beep;
      break;
    case toggleInsert: entry.insertMode = !entry.insertMode; break;
    case accept: effect = EntryEffect::accept; break;
    case abandon:
      effect = entry.rules.breakLeaves ? EntryEffect::leave : EntryEffect::abandon;
      break;
    case refuse: effect = EntryEffect::beep; break;
    case lineFeed:
    case ignore: break;
  }
  return {std::move(entry), effect};
}

EntryStep pasteIntoLine(LineEntry entry, std::string_view text) {
  // A pasted Tab types blanks in every field.
  for (const char c : text)
    if (c == '\t' ? !typeTab(entry) : !typeCharacter(entry, c))
      return {std::move(entry), EntryEffect::beep};
  return {std::move(entry), EntryEffect::none};
}

std::string parseEntry(std::string_view line) {
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  line.remove_prefix(start);
  if (line.empty()) return {};
  if (line.front() == '"') return std::string(line.substr(1, line.find('"', 1) - 1));
  return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
}

std::size_t fieldStart(std::size_t shownFrom, const LineEntry& entry, std::size_t width) {
  std::size_t start = std::min(shownFrom, entry.cursor);
  if (entry.cursor >= start + width) start = entry.cursor - width + 1;
  // The place after the last character is a cell too, where the cursor goes to type on.
  const std::size_t cells = entry.text.size() + 1;
  return std::min(start, cells > width ? cells - width : 0);
}

namespace {

constexpr std::string_view breakMessage = "*Break*";
// How the field shows a character that code page 437 lacks: as the small square (254) it is not.
constexpr char characterWithoutCodeGlyph = '\xfe';

// The cells of the row from where the entry begins to column 80.
struct EntryField {
  int row;
  int column;
  std::size_t width;
  std::size_t shownFrom = 0;  // the line's character in the first cell
};

// Draws the part of the line the field shows, blanks after its end, and puts the cursor on it.
void drawField(EntryField& field, const LineEntry& entry) {
  field.shownFrom = fieldStart(field.shownFrom, entry, field.width);
  std::string cells = entry.text.substr(std::min(field.shownFrom, entry.text.size()), field.width);
  cells.resize(field.width, ' ');
  std::replace(cells.begin(), cells.end(), characterWithoutCode, characterWithoutCodeGlyph);
  moveCursor(field.row, field.column);
  writeGlyphs(cells);
  moveCursor(field.row, field.column + static_cast<int>(entry.cursor - field.shownFrom));
}

// The next key or paste; mouse events mean nothing here.
InputEvent nextKeyOrPaste() {
  for (;;) {
    InputEvent input = pollInput();
    if (const auto* key = std::get_if<std::string>(&input); key && key->empty()) continue;
    if (!std::holds_alternative<MouseEvent>(input)) return input;
  }
}

}  // namespace

std::optional<std::string> promptForText(std::string_view prompt, EntryRules rules,
                                         std::string_view initial) {
  writeGlyphs(prompt);
  const int column = std::min(console.column, console.columns);
  EntryField field{console.row, column, static_cast<std::size_t>(console.columns + 1 - column)};
  LineEntry entry{.text = std::string(initial), .cursor = initial.size(), .rules = rules};
  for (;;) {
    drawField(field, entry);
    showCursor(entry.insertMode ? CursorShape::halfBlock : CursorShape::underline);
    const InputEvent input = nextKeyOrPaste();
    const auto* paste = std::get_if<PastedText>(&input);
    EntryStep step =
        paste ? pasteIntoLine(entry, paste->text) : editLine(entry, std::get<std::string>(input));
    entry = std::move(step.entry);
    switch (step.effect) {
      case EntryEffect::none: break;
      case EntryEffect::beep: beep(); break;
      case EntryEffect::accept:
        drawField(field, entry);
        hideCursor();
        return parseEntry(entry.text);
      case EntryEffect::leave: hideCursor(); return std::nullopt;
      case EntryEffect::nextField: rules.onNextField(); break;
      case EntryEffect::abandon:
        clearKeyboard();
        drawField(field, entry);
        // Where it fits on the row, which never scrolls the screen.
        moveCursor(field.row, std::min(console.column, console.columns + 1 -
                                                           static_cast<int>(breakMessage.size())));
        writeText(breakMessage);
        throw ProgramEnd{breakStatus};
    }
  }
}
