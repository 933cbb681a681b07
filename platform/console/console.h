#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keys.h"

// The text console: an 80x25 screen of code page 437 cells with a cursor and current colours,
// a queue of input events and a speaker; a screen of its own (the list) may take another size, up
// to largestScreenRows by largestScreenColumns, the last row its status line. This is the model
// the whole program writes to; the terminal layer (platform/terminal.h) shows it and fills the
// queue, which platform/keyboard.h takes from. Without a started terminal it works on its own,
// which is how the tests use it.

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
constexpr int textAreaRows = 24;  // rows 1-24 scroll; row 25, the status line, never does
constexpr int largestScreenRows = 100;
constexpr int largestScreenColumns = 250;
// The column a Tab moves on to from `column`: the next tab stop, one every 8 columns.
constexpr int nextTabColumn(int column) { return (column - 1) / 8 * 8 + 9; }

// One character cell of the screen.
struct Cell {
  uint8_t character = ' ';  // code page 437
  uint8_t foreground = 7;   // 0-15
  uint8_t background = 0;   // 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { underline, halfBlock };

// A sound of the speaker: the short console beep, or a tone.
struct Sound {
  int frequency;  // 0 for the short console beep
  double ticks;   // length in clock ticks of 1/18.2 s; 0 for the beep
  bool operator==(const Sound&) const = default;
};

// A tone's length in milliseconds: one tick of the speaker's clock is 1/18.2 s.
constexpr int toneMilliseconds(double ticks) {
  return static_cast<int>(ticks * 1000.0 / 18.2 + 0.5);
}

// Where the console's sounds go: the terminal sets it when it starts, to wait the milliseconds
// given (the rest of the tone sounding) with the screen kept up, then sound it.
using Speaker = void (*)(const Sound& sound, int waitMilliseconds);

struct Console {
  Cell cells[largestScreenRows * largestScreenColumns];  // row by row, `columns` to a row
  int rows = screenRows;       // the screen's size; the last row is its status line
  int columns = screenColumns;
  int row = 1;                 // 1 to rows
  int column = 1;              // 1 to columns, or one more while waiting past the end of the row
  int foreground = 7;         // 0-31; 16-31 blink
  int background = 0;         // 0-7
  bool cursorVisible = true;  // at program start the cursor shows
  CursorShape cursorShape = CursorShape::underline;
  std::deque<InputEvent> keys;  // keys and mouse events waiting, oldest first
  std::vector<Sound> sounds;    // sounds made while no speaker is set, for the tests to read
  Speaker speaker = nullptr;    // set by the terminal while it is started
};

// The one console.
inline Console console;

// Puts the console back to its state at program start: blank 7 on 0 screen, cursor (1, 1), no keys.
void resetConsole();
// The screen from now on `rows` by `columns` (80x25 for the form), cleared in the current
// colours, the cursor at (1, 1). The write rules hold at every size: rows 1 to rows - 1 scroll,
// the last row never does.
void setScreenSize(int rows, int columns);

// Cursor to (row, column); both from 1, kept within the screen's rows and columns.
void moveCursor(int row, int column);
// The cursor is invisible from now on.
void hideCursor();
// The cursor shows, in the given shape (used while the Find prompt waits for typing).
void showCursor(CursorShape shape);
// Colours for later writes, clears and scrolls: foreground 0-31 (16-31 blinking), background 0-7.
void setColors(int foreground, int background);
// Every row blank in the current colours; cursor to (1, 1).
void clearScreen();
// The rows above the status line blank in the current colours; cursor to (1, 1). The status
// line is left as it is.
void clearTextArea();
// Writes text from the cursor with the console's wrapping, scrolling and control codes (the codes
// of screenControls, platform/cp437.h).
void writeText(std::string_view text);
// writeText, then a line end.
void writeLine(std::string_view text);
// Writes a record's value with writeText's wrapping and scrolling, every byte shown as its glyph
// but Tab, which still moves to the next tab stop: no byte of the data file acts on the screen.
void writeValue(std::string_view text);
// Writes text with writeText's wrapping and scrolling, every byte shown as its glyph.
void writeGlyphs(std::string_view text);

// Waits for a sounding tone to end, then sounds the short console beep.
void beep();
// Waits for an earlier tone to end, starts this one and returns at once; it lasts ticks / 18.2 s.
void playTone(int frequency, double ticks);

// The screen's last row, its status line: 25 on the form.
inline int statusRow() { return console.rows; }

// The cell at (row, column), both from 1.
inline Cell& cellAt(int row, int column) {
  return console.cells[(row - 1) * console.columns + column - 1];
}

// The characters of one row (from 1) as CP437 text, for tests and diagnostics.
std::string rowText(int row);
