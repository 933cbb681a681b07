#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/render.h"
#include "platform/text/cp437.h"

namespace {

// A small terminal that understands exactly what the renderer may send, so a test can check
// what a real terminal would show after a frame. Autowrap is off, as the terminal layer sets it.
struct FakeTerminal {
  struct Glyph {
    char32_t character = U' ';
    int foreground = -1;  // -1: the terminal's default colour
    int background = -1;
    bool blink = false;
    bool bold = false;
  };
  int width, height;
  std::vector<std::vector<Glyph>> screen;
  int row = 1, column = 1;
  Glyph pen;
  bool cursorVisible = true;
  std::string cursorShape = "default";
  std::string cursorColour = "default";
  std::vector<std::string> unknown;  // sequences it did not understand

  FakeTerminal(int columns = screenColumns, int rows = screenRows)
      : width(columns), height(rows), screen(rows, std::vector<Glyph>(columns)) {
    for (auto& line : screen)
      for (auto& glyph : line) glyph.character = U'?';  // what stood there before the program
  }

  static int pcColour(int ansi) { return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

  void sgr(const std::vector<int>& parameters) {
    for (const int p : parameters) {
      if (p == 0)
        pen = Glyph{};
      else if (p == 5)
        pen.blink = true;
      else if (p == 25)
        pen.blink = false;
      else if (p == 1)
        pen.bold = true;
      else if (p == 22)
        pen.bold = false;
      else if (p >= 30 && p <= 37)
        pen.foreground = pcColour(p - 30);
      else if (p >= 90 && p <= 97)
        pen.foreground = 8 + pcColour(p - 90);
      else if (p >= 40 && p <= 47)
        pen.background = pcColour(p - 40);
      else
        unknown.push_back("SGR " + std::to_string(p));
    }
  }

  void control(std::string_view parameters, char final) {
    std::vector<int> numbers;
    std::string privateMarker, intermediate;
    int number = -1;
    for (const char c : parameters) {
      if (c >= '0' && c <= '9') {
        number = (number < 0 ? 0 : number * 10) + (c - '0');
      } else if (c == ';') {
        numbers.push_back(number);
        number = -1;
      } else if (c == '?') {
        privateMarker = "?";
      } else {
        intermediate += c;
      }
    }
    numbers.push_back(number);
    const auto at = [&](std::size_t i, int fallback) {
      return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
    };
    const std::string key = privateMarker + std::to_string(at(0, 0)) + intermediate + final;
    if (final == 'H' && privateMarker.empty()) {
      row = at(0, 1);
      column = at(1, 1);
    } else if (final == 'C') {
      column = std::min(column + at(0, 1), width);
    } else if (key == "2J") {
      for (auto& line : screen)
        for (auto& glyph : line) glyph = Glyph{U' ', pen.foreground, pen.background, false};
    } else if (final == 'm') {
      std::vector<int> values;
      for (std::size_t i = 0; i < numbers.size(); ++i) values.push_back(at(i, 0));
      sgr(values);
    } else if (key == "?25h" || key == "?25l") {
      cursorVisible = final == 'h';
    } else if (key == "3 q" || key == "1 q" || key == "?2c" || key == "?4c") {
      cursorShape = key;
    } else {
      unknown.push_back(key);
    }
  }

  // An OSC string's text, up to ST.
  void command(std::string_view text) {
    if (text.starts_with("12;"))
      cursorColour = text.substr(3);
    else if (text == "112")
      cursorColour = "default";
    else
      unknown.push_back("OSC " + std::string(text));
  }

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == ']') {
        const std::size_t end = bytes.find("\x1b\\", i + 2);
        command(bytes.substr(i + 2, end - i - 2));
        i = end == std::string_view::npos ? bytes.size() : end + 2;
      } else if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (byte < 0x20 || byte == 0x7F) {
        unknown.push_back("control " + std::to_string(byte));
        ++i;
      } else {
        const std::optional<char32_t> decoded = decodeUtf8(bytes, i);
        if (!decoded) unknown.push_back("broken UTF-8");
        const char32_t character = decoded.value_or(U'?');
        if (row >= 1 && row <= height && column >= 1 && column <= width) {
          Glyph glyph = pen;
          glyph.character = character;
          screen[row - 1][column - 1] = glyph;
        }
        if (column < width) ++column;
      }
    }
  }

  // Whether the screen shows the console, `top` rows and `left` columns in from the terminal's top
  // left corner: every cell's glyph and colours, and the cursor. The console's `missingRows` are
  // not shown, and those below them stand higher.
  void expectShows(const Console& shownConsole, int top = 0, int left = 0,
                   const std::vector<int>& missingRows = {}) const {
    EXPECT_TRUE(unknown.empty()) << testing::PrintToString(unknown);
    const auto missing = [&](int r) {
      return std::find(missingRows.begin(), missingRows.end(), r) != missingRows.end();
    };
    const auto shownAt = [&](int r) {
      return r - static_cast<int>(std::count_if(missingRows.begin(), missingRows.end(),
                                                [&](int m) { return m < r; }));
    };
    int wrong = 0;
    for (int r = 1; r <= shownConsole.rows; ++r) {
      if (missing(r)) continue;
      for (int c = 1; c <= shownConsole.columns; ++c) {
        const Cell& cell = shownConsole.cells[(r - 1) * shownConsole.columns + c - 1];
        const Glyph& glyph = screen[top + shownAt(r) - 1][left + c - 1];
        if (glyph.character != cp437ToUnicode[cell.character] ||
            glyph.foreground != cell.foreground || glyph.background != cell.background ||
            glyph.blink != cell.blink || glyph.bold != (cell.foreground >= 8)) {
          if (++wrong <= 5) ADD_FAILURE() << "cell (" << r << ", " << c << ") differs";
        }
      }
    }
    EXPECT_EQ(cursorVisible, shownConsole.cursorVisible && !missing(shownConsole.row));
    if (cursorVisible) {
      EXPECT_EQ(row, top + shownAt(shownConsole.row));
      EXPECT_EQ(column, left + std::min(shownConsole.column, shownConsole.columns));
    }
  }
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    setColors(7, 1);
    clearScreen();
    hideCursor();
  }
  // A fresh console in a terminal window of the given size that shows nothing of it yet.
  void startInWindow(int width, int height) {
    SetUp();
    terminal = FakeTerminal(width, height);
    shown = ShownScreen{};
    shown.width = width;
    shown.height = height;
  }
  // Renders a frame and hands it to the fake terminal.
  std::string frame() {
    std::string bytes = renderFrame(console, shown);
    terminal.feed(bytes);
    return bytes;
  }
  ShownScreen shown;
  FakeTerminal terminal;
};

TEST_F(RendererTest, FirstFrameDrawsTheWholeScreen) {
  setColors(15, 1);
  moveCursor(3, 9);
  writeText("VELMAR CATALOG");
  setColors(23, 4);
  moveCursor(25, 75);
  writeText("blink!");
  const std::string bytes = frame();
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  terminal.expectShows(console);
}

TEST_F(RendererTest, UnchangedScreenSendsNothing) {
  frame();
  EXPECT_EQ(renderFrame(console, shown), "");
  // Writing the same text over itself changes no cell either.
  moveCursor(10, 13);
  writeText("          ");
  EXPECT_EQ(renderFrame(console, shown), "");
}

TEST_F(RendererTest, OneChangedCellIsOneMoveAndOneGlyph) {
  frame();
  moveCursor(6, 18);
  writeText("X");
  EXPECT_EQ(frame(), "\x1b[6;18HX");
  // The next cell follows without a move; a cell a little further on rewrites the gap.
  moveCursor(6, 19);
  writeText("Y");
  moveCursor(6, 23);
  writeText("Z");
  EXPECT_EQ(frame(), "Y   Z");
  terminal.expectShows(console);
}

TEST_F(RendererTest, ChangedRunsAreJoinedAndFarCellsReachedByMoves) {
  frame();
  moveCursor(8, 20);
  writeText("library");
  moveCursor(8, 60);
  writeText("x");
  moveCursor(21, 1);
  writeText("\xc9\xcd\xbb");  // ╔═╗
  EXPECT_EQ(frame(), "\x1b[8;20Hlibrary\x1b[33Cx\x1b[21H\u2554\u2550\u2557");
  terminal.expectShows(console);
}

TEST_F(RendererTest, AttributesAreSentOnlyWhenTheyChange) {
  frame();
  struct Case {
    const char* name;
    int foreground, background;
    const char* expected;
  };
  const Case cases[] = {
      {"bright white on blue, bold", 15, 1, "\x1b[2;2H\x1b[1;97mab"},
      {"PC blue 1 is ANSI 4", 1, 1, "\x1b[2;2H\x1b[34mab"},
      {"PC red 4 is ANSI 1, background cyan 3 is ANSI 6", 4, 3, "\x1b[2;2H\x1b[31;46mab"},
      {"bright yellow 14, bold", 14, 1, "\x1b[2;2H\x1b[1;93mab"},
      {"blinking light grey", 23, 1, "\x1b[2;2H\x1b[5mab"},
      {"same colours as the screen around", 7, 1, "\x1b[2;2Hab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    shown = ShownScreen{};
    frame();
    setColors(c.foreground, c.background);
    moveCursor(2, 2);
    writeText("ab");
    EXPECT_EQ(frame(), c.expected);
    terminal.expectShows(console);
  }
}

TEST_F(RendererTest, BrightToNormalTakesTheIntensityOff) {
  setColors(15, 1);
  writeText("A");
  setColors(7, 1);
  writeText("b");
  frame();
  terminal.expectShows(console);
  setColors(15, 1);
  moveCursor(5, 5);
  writeText("C");
  setColors(7, 1);
  writeText("d");
  EXPECT_EQ(frame(), "\x1b[5;5H\x1b[1;97mC\x1b[22;37md");
}

TEST_F(RendererTest, EveryCodeShowsAsItsGlyph) {
  for (int code = 0; code < 256; ++code)
    cellAt(code / 80 + 1, code % 80 + 1).character = static_cast<uint8_t>(code);
  const std::string bytes = frame();
  terminal.expectShows(console);  // also: no control byte reached the terminal raw
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    EXPECT_TRUE(value >= 0x20 || value == 0x1b) << "raw byte " << int(value);
  }
}

// The shape and the colour are set only where the terminal said what they were, so that they can
// be put back; the colour once a screen is drawn.
TEST_F(RendererTest, CursorVisibilityAndShape) {
  struct Case {
    const char* name;
    bool shapeKnown, colourKnown;
    const char* underline;  // the frame that first shows the cursor, in overwrite mode
    const char* halfBlock;  // the frame that turns it to insert mode
  };
  const Case cases[] = {
      {"both known", true, true, "\x1b[25;12H\x1b[3 q\x1b]12;rgb:ff/ff/ff\x1b\\\x1b[?25h",
       "\x1b[1 q"},
      {"the shape known", true, false, "\x1b[25;12H\x1b[3 q\x1b[?25h", "\x1b[1 q"},
      {"the colour known", false, true, "\x1b[25;12H\x1b]12;rgb:ff/ff/ff\x1b\\\x1b[?25h", nullptr},
      {"neither", false, false, "\x1b[25;12H\x1b[?25h", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    shown = ShownScreen{};
    shown.shapeKnown = c.shapeKnown;
    shown.colourKnown = c.colourKnown;
    frame();
    EXPECT_FALSE(terminal.cursorVisible);
    EXPECT_FALSE(shown.cursorStyled) << "a hidden cursor keeps the terminal's shape";
    showCursor(CursorShape::underline);
    moveCursor(25, 12);
    EXPECT_EQ(frame(), c.underline);
    EXPECT_EQ(shown.cursorStyled, c.shapeKnown || c.colourKnown);
    EXPECT_EQ(renderFrame(console, shown), "");
    // Typing: the cursor is hidden while cells change and shown at its new place after them.
    writeText("a");
    EXPECT_EQ(frame(), "\x1b[?25la\x1b[?25h");
    terminal.expectShows(console);
    showCursor(CursorShape::halfBlock);
    if (c.halfBlock) {
      EXPECT_EQ(frame(), c.halfBlock);
    } else {
      // Insert mode without a shape to set: the cell under the cursor in reverse colours, the
      // terminal's cursor hidden, and the cell as it is again once the cursor moves on.
      EXPECT_EQ(frame(), "\x1b[?25l\x1b[34;47m ");
      moveCursor(25, 14);
      frame();
      EXPECT_EQ(terminal.screen[24][12].background, 1);
      EXPECT_EQ(terminal.screen[24][13].background, 7);
    }
    // A cursor waiting past the row's end shows on column 80.
    showCursor(CursorShape::underline);
    moveCursor(25, 80);
    writeText("z");
    ASSERT_EQ(console.column, 81);
    frame();
    terminal.expectShows(console);
    hideCursor();
    EXPECT_EQ(frame(), "\x1b[?25l");
    EXPECT_EQ(renderFrame(console, shown), "");
  }
}

TEST_F(RendererTest, LinuxConsoleCursorShapes) {
  shown.kind = TerminalKind::linuxConsole;
  frame();
  showCursor(CursorShape::underline);
  EXPECT_NE(frame().find("\x1b[?2c"), std::string::npos);
  showCursor(CursorShape::halfBlock);
  EXPECT_EQ(frame(), "\x1b[?4c");
}

// A larger terminal shows the screen in its middle, an odd spare row or column going below or
// to the right, on a margin cleared to the terminal's own colours; later frames and the cursor
// land there too, and a new size moves the screen at once.
TEST_F(RendererTest, LargerTerminalShowsTheScreenCentredOnACleanMargin) {
  struct Case {
    int width, height, top, left;
  };
  const Case cases[] = {
      {80, 25, 0, 0}, {120, 40, 7, 20}, {101, 30, 2, 10}, {81, 26, 0, 0}, {200, 60, 17, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    startInWindow(c.width, c.height);
    EXPECT_EQ(screenOrigin(shown).rows, c.top);
    EXPECT_EQ(screenOrigin(shown).columns, c.left);
    writeText("top left");
    frame();
    terminal.expectShows(console, c.top, c.left);
    for (int row = 0; row < c.height; ++row)
      for (int column = 0; column < c.width; ++column)
        if (row < c.top || row >= c.top + screenRows || column < c.left ||
            column >= c.left + screenColumns) {
          ASSERT_EQ(terminal.screen[row][column].character, U' ') << row << "," << column;
          ASSERT_EQ(terminal.screen[row][column].background, -1);
        }
    moveCursor(25, 80);
    writeText("Z");
    moveCursor(12, 3);
    writeText("middle");
    showCursor(CursorShape::underline);
    frame();
    terminal.expectShows(console, c.top, c.left);
  }
  // Resized: the terminal layer marks the screen unknown and the next frame draws it anew.
  terminal = FakeTerminal(90, 27);
  shown.width = 90;
  shown.height = 27;
  shown.valid = false;
  frame();
  terminal.expectShows(console, 1, 5);
}

// A screen of another size (the list's) is drawn whole at its size, in the window's middle where
// the window is larger, no row left out whatever the window's height; the form's screen after it
// is drawn whole again.
TEST_F(RendererTest, AScreenOfAnotherSizeIsDrawnWholeInTheWindowsMiddle) {
  struct Case {
    int rows, columns, width, height, top, left;
  };
  const Case cases[] = {{22, 80, 80, 22, 0, 0},
                        {24, 80, 80, 24, 0, 0},
                        {40, 120, 120, 40, 0, 0},
                        {100, 250, 250, 100, 0, 0},
                        {100, 250, 300, 121, 10, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " in " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    startInWindow(c.width, c.height);
    frame();  // the form's screen first, as the program starts
    setScreenSize(c.rows, c.columns);
    for (int row = 1; row <= c.rows; ++row) {
      moveCursor(row, 1);
      setColors(row % 15 + 1, row % 8);
      writeText("row " + std::to_string(row));
    }
    moveCursor(c.rows, c.columns);
    writeText("Z");
    frame();
    terminal.expectShows(console, c.top, c.left);
    for (int row = 0; row < c.height; ++row)
      for (int column = 0; column < c.width; ++column)
        if (row < c.top || row >= c.top + c.rows || column < c.left ||
            column >= c.left + c.columns) {
          ASSERT_EQ(terminal.screen[row][column].background, -1) << row << "," << column;
        }
    // One cell changed is one move and one glyph, at any size.
    moveCursor(c.rows - 1, c.columns);
    writeText("Q");
    const std::string bytes = frame();
    EXPECT_LE(bytes.size(), 24u) << testing::PrintToString(bytes);
    terminal.expectShows(console, c.top, c.left);
    // Back to the form's 80x25: drawn whole, in the window's middle (or rows left out).
    setScreenSize(screenRows, screenColumns);
    writeText("form");
    frame();
    if (c.height >= screenRows)
      terminal.expectShows(console, (c.height - 25) / 2, (c.width - 80) / 2);
  }
}

std::vector<int> rowRange(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

// The screen's rows but `missing`.
std::vector<int> rowsWithout(const std::vector<int>& missing) {
  std::vector<int> rows;
  for (const int row : rowRange(1, 25))
    if (std::find(missing.begin(), missing.end(), row) == missing.end()) rows.push_back(row);
  return rows;
}

// Which row of the screen each row of the terminal shows: in exactly 24 rows, row 7 is left out
// and the rows below it stand one higher, at any width; in 23 rows rows 7 and 9, in 22 rows 7, 9
// and 11; in 25 rows or more, the screen is whole.
TEST_F(RendererTest, EachRowOfTheScreenGoesToItsRowOfTheTerminal) {
  struct Case {
    int width, height, top, left;
    std::vector<int> missingRows;
  };
  const Case cases[] = {
      {80, 24, 0, 0, {7}},        {100, 24, 0, 10, {7}}, {80, 23, 0, 0, {7, 9}},
      {90, 22, 0, 5, {7, 9, 11}}, {80, 25, 0, 0, {}},    {120, 40, 7, 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    startInWindow(c.width, c.height);
    const auto label = [](int row) { return "row " + std::to_string(row); };
    for (int row = 1; row <= screenRows; ++row) {
      moveCursor(row, 1);
      writeText(label(row));
    }
    frame();
    const auto textAt = [&](int row, int column, std::size_t length) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>(terminal.screen[row - 1][column - 1 + i].character);
      return text;
    };
    const std::vector<int> shownRows = rowsWithout(c.missingRows);
    for (std::size_t i = 0; i < shownRows.size(); ++i)
      EXPECT_EQ(textAt(c.top + 1 + static_cast<int>(i), c.left + 1, 6),
                label(shownRows[i]) + std::string(6 - label(shownRows[i]).size(), ' '));
    terminal.expectShows(console, c.top, c.left, c.missingRows);
    for (int row = 1; row <= screenRows; ++row)
      EXPECT_EQ(terminalRowOf(row, shown) == 0,
                std::find(c.missingRows.begin(), c.missingRows.end(), row) != c.missingRows.end());
    // Later changes land on the same rows; one on a row left out sends nothing, and neither
    // does a cursor there.
    for (const int row : {7, 9, 11}) {
      moveCursor(row, 40);
      writeText("left " + std::to_string(row));
    }
    moveCursor(leftOutRows[0], 40);
    showCursor(CursorShape::underline);
    const std::string bytes = frame();
    for (const int row : {7, 9, 11})
      EXPECT_EQ(bytes.find("left " + std::to_string(row)) == std::string::npos,
                std::find(c.missingRows.begin(), c.missingRows.end(), row) != c.missingRows.end());
    terminal.expectShows(console, c.top, c.left, c.missingRows);
    moveCursor(25, 70);
    writeText("Quit");
    moveCursor(8, 20);
    writeText("library");
    frame();
    terminal.expectShows(console, c.top, c.left, c.missingRows);
  }
}

TEST(MousePlaces, AreTakenRelativeToTheCentredScreen) {
  struct Case {
    int width, height, row, column, screenRow, screenColumn;
  };
  const Case cases[] = {
      {80, 25, 25, 70, 25, 70},
      {120, 40, 32, 90, 25, 70},
      {120, 40, 8, 21, 1, 1},
      {120, 40, 7, 21, 0, 0},
      {120, 40, 8, 20, 0, 0},
      {120, 40, 33, 50, 0, 0},
      {120, 40, 20, 101, 0, 0},
      {80, 25, 0, 0, 0, 0},
      {101, 30, 27, 80, 25, 70},
      // 24 rows: the rows below the one left out are one row higher on the terminal.
      {80, 24, 24, 71, 25, 71},
      {80, 24, 6, 18, 6, 18},
      {80, 24, 7, 20, 8, 20},
      {80, 24, 1, 1, 1, 1},
      {100, 24, 24, 81, 25, 71},
      {100, 24, 7, 10, 0, 0},
      {80, 24, 25, 1, 0, 0},
      // 23 and 22 rows: below each row left out, one more row higher.
      {80, 23, 7, 5, 8, 5},
      {80, 23, 8, 5, 10, 5},
      {80, 23, 23, 70, 25, 70},
      {80, 22, 8, 5, 10, 5},
      {80, 22, 9, 5, 12, 5},
      {80, 22, 22, 70, 25, 70},
      {80, 22, 6, 5, 6, 5},
      {80, 22, 23, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>{c.width, c.height, c.row, c.column}));
    ShownScreen shown;
    shown.width = c.width;
    shown.height = c.height;
    const MouseEvent event = placeOnScreen({MouseAction::press1, c.row, c.column}, shown);
    EXPECT_EQ(event, (MouseEvent{MouseAction::press1, c.screenRow, c.screenColumn}));
  }
}

TEST_F(RendererTest, TooSmallTerminalShowsANoticeUntilItFitsAgain) {
  writeText("kept");
  frame();
  terminal = FakeTerminal(60, 20);
  shown.width = 60;
  shown.height = 20;
  const std::string notice = frame();
  EXPECT_EQ(notice.find("kept"), std::string::npos);
  EXPECT_FALSE(terminal.cursorVisible);
  EXPECT_TRUE(terminal.unknown.empty());
  const auto shownRow = [&](int row) {
    std::string text;
    for (const auto& glyph : terminal.screen[row - 1]) text += static_cast<char>(glyph.character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(shownRow(1), "velmar: make the window at least 80 columns by 22 rows (now");
  EXPECT_EQ(shownRow(2), "60x20), or press Q to quit");
  EXPECT_EQ(shownRow(3), "");
  // Changes while too small send nothing; the same small size shows the notice once.
  moveCursor(10, 10);
  writeText("meanwhile");
  EXPECT_EQ(renderFrame(console, shown), "");
  shown.width = 70;
  EXPECT_NE(renderFrame(console, shown).find("(now 70x20)"), std::string::npos);
  // Large enough again: the whole screen comes back, changes made meanwhile included.
  terminal = FakeTerminal(80, 25);
  shown.width = 80;
  shown.height = 25;
  frame();
  terminal.expectShows(console);
}

// Down to 20x5 the notice is whole, wrapped at blanks, the way out included; below that each line
// is cut to the width and the lines to the rows.
TEST(TooSmallNotice, IsWrappedToTheWindow) {
  struct Case {
    int width, height;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {79,
       30,
       {"velmar: make the window at least 80 columns by 22 rows (now 79x30), or press Q",
        "to quit"}},
      {40,
       21,
       {"velmar: make the window at least 80", "columns by 22 rows (now 40x21), or press",
        "Q to quit"}},
      {20,
       5,
       {"velmar: make the", "window at least 80", "columns by 22 rows", "(now 20x5), or press",
        "Q to quit"}},
      {12, 3, {"velmar: make", "the window", "at least 80"}},
      {5, 2, {"velma", "make"}},
      {1, 1, {"v"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(noticeLines(c.width, c.height), c.lines);
  }
}

TEST(TooSmallNotice, NamesTheSizeNeededAndTheSizeNow) {
  EXPECT_EQ(tooSmallNotice(79, 30),
            "velmar: make the window at least 80 columns by 22 rows (now 79x30), or press Q to "
            "quit");
}

}  // namespace
