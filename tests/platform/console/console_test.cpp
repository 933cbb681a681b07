/*
 * Drives the console through its calls and reads back the cursor, the cells, the sounds kept and
 * the keys queued. The tests share one global `console`, so the fixture's SetUp resets it before
 * each test, and the tests that loop over sizes or cases call SetUp again themselves. A size is
 * set after that reset and before the cursor is placed. Rows and columns count from 1.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/keyboard.h"
#include "platform/program_end.h"
#include "tests/test_support.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProgramState();
    setColors(7, 1);
    clearScreen();
  }
};

// The sizes a screen may take: the form's, the short window's list, and larger lists.
struct ScreenSize {
  int rows, columns;
};
constexpr ScreenSize screenSizes[] = {{25, 80}, {22, 80}, {40, 120}, {100, 250}};

// Columns come first, the other way round from ScreenSize: {25, 80} gives "80x25".
std::string sizeName(const ScreenSize& size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

struct WriteCase {
  const char* name;
  int row, column;  // cursor before
  std::string text;
  bool withLineEnd;  // writeLine instead of writeText
  // The cursor after. An endColumn of C + 1 is a cursor waiting past the last column, its line end
  // still to come.
  int endRow, endColumn;
};

// The write rules at every size, with R rows and C columns: the last row is the status line, the
// rows above it scroll.
TEST_F(ConsoleTest, CursorFollowsTheWriteRules) {
  for (const ScreenSize& size : screenSizes) {
    SCOPED_TRACE(sizeName(size));
    const int R = size.rows, C = size.columns;
    // With C = 80, five cells are left from column C - 4 = 76: "abcde" fills them and leaves the
    // cursor at 81, while "abcdef" is one too long and starts whole on row 4, ending at column 7.
    // From column 1 the next row offers no more room, so C + 5 = 85 characters fill row 3 and put
    // five on row 4. The moves from 5, 5 add up to one column right and one row down: 6, 6.
    const WriteCase cases[] = {
        {"fits on the row", 3, 10, "hello", false, 3, 15},
        {"ends exactly at the last column: cursor waits past the row", 3, C - 4, "abcde", false, 3,
         C + 1},
        {"too long for the rest of the row starts on the next", 3, C - 4, "abcdef", false, 4, 7},
        {"too long but at column 1 wraps in place", 3, 1, std::string(C + 5, 'x'), false, 4, 6},
        {"a row short of full on the last text row does not scroll", R - 1, 1,
         std::string(C - 3, 'x'), false, R - 1, C - 2},
        {"line end from the last text row scrolls and stays there", R - 1, 1, "x", true, R - 1, 1},
        {"line end from the status line scrolls and goes to the row above", R, 5, "x", true, R - 1,
         1},
        {"tab to the next multiple of eight plus one", 3, 2, "\t", false, 3, 9},
        {"tab from column 9", 3, 9, "\t", false, 3, 17},
        {"tab from the last column waits past the row", 3, C, "\t", false, 3, C + 1},
        {"CR and LF are line ends", 3, 5, "a\rb\nc", false, 5, 2},
        {"11 homes the cursor", 5, 5, "\x0b", false, 1, 1},
        {"28 29 30 31 move right left up down", 5, 5, "\x1c\x1c\x1d\x1e\x1f\x1f", false, 6, 6},
        {"cursor keys stop at the edges", 1, 1, "\x1d\x1e", false, 1, 1},
        {"down stops above the status line", R - 1, 5, "\x1f", false, R - 1, 5},
        {"a move is kept within the screen", R + 10, C + 10, "", false, R, C},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SetUp();
      setScreenSize(R, C);
      moveCursor(c.row, c.column);
      if (c.withLineEnd)
        writeLine(c.text);
      else
        writeText(c.text);
      EXPECT_EQ(console.row, c.endRow);
      EXPECT_EQ(console.column, c.endColumn);
    }
  }
}

// No size is set here, so this relies on the reset leaving 80 columns. The 'a' fills the last cell
// without moving to row 4; only the 'b' does that, and takes its first cell.
TEST_F(ConsoleTest, WaitingCursorTakesALineEndBeforeTheNextCharacter) {
  moveCursor(3, 80);
  writeText("a");
  EXPECT_EQ(console.column, 81);
  writeText("b");
  EXPECT_EQ(cellAt(4, 1).character, 'b');
  EXPECT_EQ(console.row, 4);
  EXPECT_EQ(console.column, 2);
}

// At every size the rows above the status line scroll, in the current colours, and the status
// line never does; text past its end scrolls them too.
TEST_F(ConsoleTest, ScrollingMovesTheRowsAboveTheStatusLineAndNeverIt) {
  for (const ScreenSize& size : screenSizes) {
    SCOPED_TRACE(sizeName(size));
    SetUp();
    setScreenSize(size.rows, size.columns);
    const int R = size.rows, C = size.columns;
    EXPECT_EQ(statusRow(), R);
    moveCursor(1, 1);
    writeText("top");
    moveCursor(2, 1);
    writeText("second");
    moveCursor(R, 1);
    writeText("status");
    // New colours before the scroll, so that the row it brings in can be told from the old cells:
    // background 2, not SetUp's 1.
    setColors(14, 2);
    moveCursor(R - 1, 1);
    writeLine("last");
    // One scroll moves "second" from row 2 to row 1 and "last" from R - 1 to R - 2.
    EXPECT_EQ(rowText(1).substr(0, 6), "second");
    EXPECT_EQ(rowText(R - 2).substr(0, 4), "last");
    EXPECT_EQ(rowText(R - 1), std::string(static_cast<std::size_t>(C), ' '));
    EXPECT_EQ(cellAt(R - 1, C).background, 2) << "the new row is blank in the current colours";
    EXPECT_EQ(rowText(R).substr(0, 6), "status");

    moveCursor(R, C - 4);
    writeText("12345");
    writeText("6");  // the waiting cursor takes a line end: from the status line that scrolls
    // substr counts from 0, so column C - 4 is index C - 5.
    EXPECT_EQ(rowText(R).substr(static_cast<std::size_t>(C - 5), 5), "12345");
    EXPECT_EQ(cellAt(R - 1, 1).character, '6');

    // The text area cleared leaves the status line; the screen cleared takes it too.
    clearTextArea();
    EXPECT_EQ(rowText(R - 1), std::string(static_cast<std::size_t>(C), ' '));
    EXPECT_EQ(rowText(R).substr(0, 6), "status");
    clearScreen();
    EXPECT_EQ(rowText(R), std::string(static_cast<std::size_t>(C), ' '));
  }
}

TEST_F(ConsoleTest, ColoursAndBlinkGoIntoTheCells) {
  // 23 is 16 + 7: the cell holds colour 7 with the blink flag set, while 15 goes in as it is,
  // without blink.
  setColors(23, 1);
  moveCursor(25, 5);
  writeText("S");
  setColors(15, 1);
  writeText("F");
  EXPECT_EQ(cellAt(25, 5), (Cell{'S', 7, 1, true}));
  EXPECT_EQ(cellAt(25, 6), (Cell{'F', 15, 1, false}));
}

TEST_F(ConsoleTest, ControlCodesClearBeepAndOtherCodesShowGlyphs) {
  moveCursor(1, 1);
  writeText("abc");
  moveCursor(25, 1);
  writeText("keep");
  // Away from row 1, so that the check of console.row below shows that 12 homes the cursor too.
  moveCursor(10, 10);
  writeText("\x0c");
  EXPECT_EQ(rowText(1), std::string(80, ' '));
  EXPECT_EQ(rowText(25).substr(0, 4), "keep") << "12 clears rows 1 to 24 only";
  EXPECT_EQ(console.row, 1);
  writeText("\x07");
  EXPECT_EQ(console.sounds.size(), 1u);
  // The 7 before took no cell, so these five codes fill columns 1 to 5. Code 8 is among them: it
  // shows a glyph and does not step back.
  writeText(std::string{'\x10', '\x01', '\x1a', '\x1b', '\x08'});
  EXPECT_EQ(rowText(1).substr(0, 5), (std::string{'\x10', '\x01', '\x1a', '\x1b', '\x08'}));
}

TEST_F(ConsoleTest, ValuesAndGlyphTextShowControlBytesWithoutActingOnThem) {
  std::string controls;
  for (char code = 1; code < 32; ++code) controls += code;
  struct Case {
    const char* name;
    void (*write)(std::string_view);
    std::string shown;  // row 3 from column 1
    int endColumn;
  };
  // Tab is the ninth code: eight glyphs fill columns 1 to 8, the Tab leaves blanks in 9 to 16, and
  // the other 22 codes fill 17 to 38, so the cursor ends at 39. As glyphs all 31 codes take one
  // cell each and end at 32.
  const Case cases[] = {
      {"value: Tab goes from column 9 to 17, the rest are glyphs", writeValue,
       controls.substr(0, 8) + std::string(8, ' ') + controls.substr(9), 39},
      {"glyph text: Tab too is a glyph", writeGlyphs, controls, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    moveCursor(1, 1);
    // Code 12, if acted on, would wipe this row.
    writeText("above");
    moveCursor(3, 1);
    c.write(controls);
    EXPECT_EQ(rowText(3).substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(console.row, 3);
    EXPECT_EQ(console.column, c.endColumn);
    EXPECT_EQ(rowText(1).substr(0, 5), "above");
    EXPECT_TRUE(console.sounds.empty());

    moveCursor(5, 76);
    c.write("abcdef");  // writeText's wrapping: too long for the row, so it starts on the next
    EXPECT_EQ(rowText(6).substr(0, 6), "abcdef");
  }
}

TEST_F(ConsoleTest, KeysComeOldestFirstAndRunningOutIsInputClosed) {
  queueKeys({"a", scanKey(72)});
  EXPECT_EQ(pollKey(), "a");
  EXPECT_EQ(pollKey(), scanKey(72));
  EXPECT_THROW(pollKey(), InputClosed);
}

TEST_F(ConsoleTest, TonesAndBeepsAreKept) {
  playTone(1000, 3.0);
  playTone(500, 3.0);
  beep();
  // A beep is kept in the same list as the tones, as a Sound of zeros, so its place among them can
  // be checked.
  EXPECT_EQ(console.sounds, (std::vector<Sound>{{1000, 3.0}, {500, 3.0}, {0, 0.0}}));
}

}  // namespace
