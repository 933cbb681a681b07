#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keys.h"

// The renderer: turns the console into the bytes that bring a terminal's screen up to date.
// Pure: it knows the terminal only through ShownScreen, so tests can read the frames it makes.

// Terminals that need other sequences for the same thing.
enum class TerminalKind : uint8_t {
  standard,      // ECMA-48 with the xterm additions (DECSCUSR cursor shapes)
  linuxConsole,  // the Linux virtual console: its own cursor shapes, no DECSCUSR
};

// Colours and blinking as a terminal holds them for the characters it is sent.
struct Attributes {
  uint8_t foreground = 7;  // 0-15
  uint8_t background = 0;  // 0-7
  bool blink = false;
  bool operator==(const Attributes&) const = default;
};

// The cursor's colour while it shows on the screen (OSC 12), where the terminal said the colour it
// had, so that it can be put back. Never for the Linux console, which would print it.
inline constexpr std::string_view cursorColourSequence = "\x1b]12;rgb:ff/ff/ff\x1b\\";

// The largest window the renderer takes a terminal for: a size reported past it in either
// direction is taken as this, so that no report, however absurd, leaves the screen nowhere.
inline constexpr int largestWindowSide = 1000;

// What the terminal shows, as far as the renderer has told it. Unknown parts are sent anew.
struct ShownScreen {
  TerminalKind kind = TerminalKind::standard;
  int width = screenColumns;  // the terminal's size in columns and rows
  int height = screenRows;
  bool valid = false;  // false: the terminal's screen is unknown, so the next frame draws it all
  int rows = screenRows;  // the size of the console's screen it shows
  int columns = screenColumns;
  Cell cells[largestScreenRows][largestScreenColumns];
  int noticeWidth = 0;  // the size the too-small notice shows for; 0 while it does not show
  int noticeHeight = 0;
  int cursorRow = 0;  // where the terminal's cursor stands, from 1; 0 when unknown
  int cursorColumn = 0;
  std::optional<Attributes> attributes;  // the terminal's current attributes
  std::optional<bool> cursorVisible;
  std::optional<CursorShape> cursorShape;
  bool cursorColoured = false;  // the cursor's colour was sent since the screen was drawn whole
  bool cursorStyled = false;    // a cursor shape or colour was sent, so the exit puts them back
  // What the terminal said of its cursor at start-up: only what it said is changed, so that it
  // can be put back. Where the shape is unknown, insert mode's cursor is its cell in reverse
  // colours, the terminal's own cursor hidden. (The Linux console's shapes are always known.)
  bool shapeKnown = false;
  bool colourKnown = false;
};

// The bytes that make the terminal show `console`, given what it shows now; updates `shown` to
// match. Empty when nothing differs. A larger terminal shows the screen in its middle on a margin
// in its own default colours. A terminal smaller than the screen gets a notice in place of the
// screen, and the whole screen again once it is large enough.
std::string renderFrame(const Console& console, ShownScreen& shown);

// The fewest rows a window may have and show the screen.
constexpr int fewestRows = 22;

// True when the terminal is large enough to show the screen rather than the notice: 80 columns
// and fewestRows rows at least.
bool screenFits(const ShownScreen& shown);

// In a window of 24 rows the first of these rows of the screen is not drawn, in 23 rows the first
// two, in 22 rows all three: empty framed rows on every screen that can show there (or rows that
// repeat the one above). The rows below them stand higher.
constexpr int leftOutRows[screenRows - fewestRows] = {7, 9, 11};

// The terminal's row (from 1) that shows the screen's `row`; 0 for a row left out. The screen
// stands at the window's top while rows are left out.
int terminalRowOf(int row, const ShownScreen& shown);

// How many rows and columns of the terminal lie above and left of the screen: half the spare
// ones, an odd one going below and to the right.
struct ScreenOrigin {
  int rows, columns;
};
ScreenOrigin screenOrigin(const ShownScreen& shown);

// A mouse event's place moved from the terminal onto the screen, following the rows as drawn;
// 0, 0 when it lies off it.
MouseEvent placeOnScreen(MouseEvent event, const ShownScreen& shown);

// The notice shown while the terminal is smaller than the screen.
std::string tooSmallNotice(int width, int height);

// The notice's lines for a terminal of that size: wrapped at blanks to its width, a word longer
// than the width cut, and no more lines than it has rows.
std::vector<std::string> noticeLines(int width, int height);
