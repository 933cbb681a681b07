#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console.h"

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

// What the terminal shows, as far as the renderer has told it. Unknown parts are sent anew.
struct ShownScreen {
  TerminalKind kind = TerminalKind::standard;
  int width = screenColumns;  // the terminal's size in columns and rows
  int height = screenRows;
  bool valid = false;  // false: the terminal's screen is unknown, so the next frame draws it all
  Cell cells[screenRows][screenColumns];
  int noticeWidth = 0;  // the size the too-small notice shows for; 0 while it does not show
  int noticeHeight = 0;
  int cursorRow = 0;  // where the terminal's cursor stands, from 1; 0 when unknown
  int cursorColumn = 0;
  std::optional<Attributes> attributes;  // the terminal's current attributes
  std::optional<bool> cursorVisible;
  std::optional<CursorShape> cursorShape;
};

// The bytes that make the terminal show `console`, given what it shows now; updates `shown` to
// match. Empty when nothing differs. A terminal smaller than the screen gets a one-line notice
// in place of the screen, and the whole screen again once it is large enough.
std::string renderFrame(const Console& console, ShownScreen& shown);

// The notice shown while the terminal is smaller than the screen.
std::string tooSmallNotice(int width, int height);
