#include "platform/console/console.h"

#include <algorithm>

#include "platform/deadline.h"
#include "platform/text/cp437.h"

namespace {

Deadline toneEndsAt{};

// The first cell of row `row` (1-based); the row after the last is the end of the screen.
Cell* rowStart(int row) { return console.cells + (row - 1) * console.columns; }

// The rows that scroll: all but the last, the status line.
int scrolledRows() { return console.rows - 1; }

Cell blankCell() {
  return Cell{' ', static_cast<uint8_t>(console.foreground & 15),
              static_cast<uint8_t>(console.background & 7), console.foreground >= 16};
}

// Rows 1-24 move up one row; the new row 24 is blank in the current colours.
void scrollTextArea() {
  std::copy(rowStart(2), rowStart(scrolledRows() + 1), rowStart(1));
  std::fill(rowStart(scrolledRows()), rowStart(scrolledRows() + 1), blankCell());
}

// Column 1 of the next row; from row 24 or 25 the text area scrolls and the cursor stays on 24.
void lineEnd() {
  if (console.row >= scrolledRows()) {
    scrollTextArea();
    console.row = scrolledRows();
  } else {
    ++console.row;
  }
  console.column = 1;
}

// One glyph at the cursor; a cursor waiting past the row's end takes a line end first.
void putCharacter(char character) {
  if (console.column > console.columns) lineEnd();
  Cell cell = blankCell();
  cell.character = static_cast<uint8_t>(character);
  cellAt(console.row, console.column) = cell;
  ++console.column;
}

void tabulate() {
  if (console.column > console.columns) lineEnd();
  console.column = std::min(nextTabColumn(console.column), console.columns + 1);
}

// A non-empty text longer than the room left on the row starts on the next one, unless the cursor
// is in column 1 already.
void startRowFor(std::string_view text) {
  const auto room = static_cast<std::size_t>(console.columns + 1 - console.column);
  if (!text.empty() && text.size() > room && console.column != 1) lineEnd();
}

// Writes `text` from the cursor: the codes that `controls` names act, every other shows as its
// glyph.
void writeCodes(std::string_view text, const ControlCodes& controls) {
  startRowFor(text);
  for (const char character : text) {
    const auto code = static_cast<unsigned char>(character);
    if (!controls[code]) {
      putCharacter(character);
      continue;
    }
    switch (code) {
      case 7: beep(); break;
      case 9: tabulate(); break;
      case 10:
      case 13: lineEnd(); break;
      case 11:
        console.row = 1;
        console.column = 1;
        break;
      case 12: clearTextArea(); break;
      case 28: console.column = std::min(console.column + 1, console.columns); break;
      case 29: console.column = std::max(std::min(console.column, console.columns) - 1, 1); break;
      case 30: console.row = std::max(console.row - 1, 1); break;
      case 31: console.row = std::min(console.row + 1, scrolledRows()); break;
      default: putCharacter(character); break;
    }
  }
}

// No code acts: every byte shows as its glyph.
constexpr ControlCodes noControls{};

// Sounds `sound` once the tone sounding has ended: through the speaker where one is set, else
// kept for the tests.
void sound(const Sound& sound) {
  if (console.speaker == nullptr) {
    console.sounds.push_back(sound);
    return;
  }
  console.speaker(sound, std::max(millisecondsLeft(toneEndsAt), 0));
}

}  // namespace

void resetConsole() { console = Console{}; }

void setScreenSize(int rows, int columns) {
  console.rows = std::clamp(rows, 2, largestScreenRows);
  console.columns = std::clamp(columns, 1, largestScreenColumns);
  clearScreen();
}

void moveCursor(int row, int column) {
  console.row = std::clamp(row, 1, console.rows);
  console.column = std::clamp(column, 1, console.columns);
}

void hideCursor() { console.cursorVisible = false; }

void showCursor(CursorShape shape) {
  console.cursorVisible = true;
  console.cursorShape = shape;
}

void setColors(int foreground, int background) {
  console.foreground = foreground & 31;
  console.background = background & 7;
}

void clearScreen() {
  std::fill(rowStart(1), rowStart(console.rows + 1), blankCell());
  console.row = 1;
  console.column = 1;
}

void clearTextArea() {
  std::fill(rowStart(1), rowStart(scrolledRows() + 1), blankCell());
  console.row = 1;
  console.column = 1;
}

void writeText(std::string_view text) { writeCodes(text, screenControls); }

void writeLine(std::string_view text) {
  writeText(text);
  lineEnd();
}

void writeValue(std::string_view text) { writeCodes(text, valueControls); }

void writeGlyphs(std::string_view text) { writeCodes(text, noControls); }

void beep() { sound({0, 0.0}); }

void playTone(int frequency, double ticks) {
  sound({frequency, ticks});
  toneEndsAt = deadlineIn(toneMilliseconds(ticks));
}

std::string rowText(int row) {
  std::string text(static_cast<std::size_t>(console.columns), ' ');
  for (int column = 1; column <= console.columns; ++column)
    text[column - 1] = static_cast<char>(cellAt(row, column).character);
  return text;
}
