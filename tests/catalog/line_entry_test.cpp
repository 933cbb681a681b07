/*
 * Checks a one-line text editor at two levels. The lower tests hand a line state and a key, a
 * paste or a field width to pure functions and compare the result, so no row of a table depends on
 * another. The prompt tests queue keys on a simulated console, run the whole prompt and read back
 * its screen cells, cursor, sounds and leftover keys. Keys must be queued before the prompt is
 * called. A queue that runs dry makes it throw InputClosed, which the tests use to look at the
 * screen in the middle of an entry.
 */
#include "catalog/line_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/program_end.h"
#include "tests/test_support.h"

// Shown when an expectation fails.
void PrintTo(const LineEntry& e, std::ostream* out) {
  *out << testing::PrintToString(e.text) << " cursor " << e.cursor
       << (e.insertMode ? " insert" : "");
}
// GoogleTest finds these printers by argument-dependent lookup, so they stand in the global
// namespace with the types they print and not in the unnamed one below. The effect is printed as
// its enumerator's number.
void PrintTo(const EntryStep& step, std::ostream* out) {
  PrintTo(step.entry, out);
  *out << " effect " << static_cast<int>(step.effect);
}

namespace {

using Effect = EntryEffect;

// The cursor is an offset from 0, before the first character, to text.size(), just after the last.
// Because insertMode defaults to false, an expected state that leaves it out also asserts that the
// key ended insert mode.
LineEntry entry(std::string text, std::size_t cursor, bool insertMode = false) {
  return {std::move(text), cursor, insertMode};
}

// A full line of 255 characters: the cursor may stand at 255, but nothing more can be added there.
const std::string longest(longestEntry, 'x');

// The rows also pin down which keys keep insert mode: typing, Tab, Backspace and Del do, while
// cursor moves, deleting to the end, Esc, Enter and Ctrl+J switch it off.
TEST(LineEditor, EachKeyOfTheTableChangesTheLineAsItShould) {
  struct Case {
    const char* name;
    LineEntry before;
    std::string key;
    LineEntry after;
    // A row that names no effect therefore asserts that the key neither beeps nor ends the entry.
    Effect effect = Effect::none;
  };
  // Tab fills up to the next multiple of 8. From 2 in overwrite mode, 6 blanks replace "cdefgh"
  // and leave "ij"; from 1 in insert mode, 7 blanks push "bc" along; from 252 it would need 4
  // blanks to reach 256, so 3 go in and it beeps. The literal "ab\x82" "cd" is in two pieces
  // because a hex escape takes in every hex digit after it, and c and d are hex digits.
  const Case cases[] = {
      // Typing
      {"a character into an empty line", entry("", 0), "a", entry("a", 1)},
      {"overwrite replaces the character under the cursor", entry("abc", 1), "X", entry("aXc", 2)},
      {"overwrite at the end adds", entry("ab", 2), "c", entry("abc", 3)},
      {"insert puts it in before the cursor", entry("abc", 1, true), "X", entry("aXbc", 2, true)},
      {"a code page 437 character", entry("caf", 3), "\x82", entry("caf\x82", 4)},
      {"Ctrl+A types code 1", entry("", 0), "\x01", entry("\x01", 1)},
      {"Ctrl+Z types code 26", entry("", 0), "\x1A", entry("\x1A", 1)},
      {"the 256th character is refused", entry(longest, 255), "y", entry(longest, 255),
       Effect::beep},
      {"also in insert mode", entry(longest, 3, true), "y", entry(longest, 3, true), Effect::beep},
      {"overwriting a full line is fine", entry(longest, 3), "y",
       entry("xxxy" + longest.substr(4), 4)},
      // Deleting
      {"Backspace deletes left of the cursor", entry("abc", 2, true), "\b", entry("ac", 1, true)},
      {"Backspace at the first place deletes under it", entry("abc", 0), "\b", entry("bc", 0)},
      {"Backspace on an empty line", entry("", 0), "\b", entry("", 0)},
      {"Del deletes under the cursor", entry("abc", 1, true), scanKey(83), entry("ac", 1, true)},
      {"Del at the end", entry("abc", 3), scanKey(83), entry("abc", 3)},
      {"Ctrl+End deletes to the end", entry("abcdef", 2, true), scanKey(117), entry("ab", 2)},
      {"Ctrl+E likewise", entry("abcdef", 2), "\x05", entry("ab", 2)},
      {"Esc empties the line", entry("abc", 2, true), "\x1b", entry("", 0)},
      {"Ctrl+U likewise", entry("abc", 2), "\x15", entry("", 0)},
      // Moving
      {"Left", entry("abc", 2, true), scanKey(75), entry("abc", 1)},
      {"Left at the start", entry("abc", 0), scanKey(75), entry("abc", 0)},
      {"Ctrl+] is Left", entry("abc", 2), "\x1d", entry("abc", 1)},
      {"Right", entry("abc", 1, true), scanKey(77), entry("abc", 2)},
      {"Right at the end adds a blank", entry("abc", 3), scanKey(77), entry("abc ", 4)},
      {"Right at the end of a full line", entry(longest, 255), scanKey(77), entry(longest, 255),
       Effect::beep},
      {"Ctrl+\\ is Right", entry("abc", 1), "\x1c", entry("abc", 2)},
      {"Home", entry("abc", 2, true), scanKey(71), entry("abc", 0)},
      {"Ctrl+K is Home", entry("abc", 2), "\x0b", entry("abc", 0)},
      {"End", entry("abc", 1, true), scanKey(79), entry("abc", 3)},
      {"Ctrl+N is End", entry("abc", 1), "\x0e", entry("abc", 3)},
      // Words: runs of A-Z, a-z and 0-9
      {"Ctrl+Left from the end", entry("one two  three", 14, true), scanKey(115),
       entry("one two  three", 9)},
      {"Ctrl+Left from a word's start", entry("one two  three", 9), scanKey(115),
       entry("one two  three", 4)},
      {"Ctrl+Left inside a word", entry("one two", 5), scanKey(115), entry("one two", 4)},
      {"Ctrl+Left with no word before", entry("  one", 2), scanKey(115), entry("  one", 0)},
      {"Ctrl+B is Ctrl+Left", entry("one two", 7), "\x02", entry("one two", 4)},
      {"an accented letter is no word character",
       entry("ab\x82"
             "cd",
             5),
       "\x02",
       entry("ab\x82"
             "cd",
             3)},
      {"Ctrl+Right", entry("one, two", 1, true), scanKey(116), entry("one, two", 5)},
      {"Ctrl+Right with no word after", entry("one two", 4), scanKey(116), entry("one two", 7)},
      {"Ctrl+F is Ctrl+Right", entry("one 2nd", 0), "\x06", entry("one 2nd", 4)},
      // Tab: blanks up to a multiple of 8
      {"Tab from the start", entry("", 0), "\t", entry("        ", 8)},
      {"Tab from 3", entry("abc", 3, true), "\t", entry("abc     ", 8, true)},
      {"Tab from a multiple of 8 goes to the next", entry("abcdefgh", 8), "\t",
       entry("abcdefgh        ", 16)},
      {"Tab overwrites", entry("abcdefghij", 2), "\t", entry("ab      ij", 8)},
      {"Tab inserts", entry("abc", 1, true), "\t", entry("a       bc", 8, true)},
      {"Tab stops at the limit", entry(longest.substr(0, 252), 252), "\t",
       entry(longest.substr(0, 252) + "   ", 255), Effect::beep},
      // Modes and the end of the entry
      {"Ins", entry("abc", 1), scanKey(82), entry("abc", 1, true)},
      {"Ins again", entry("abc", 1, true), scanKey(82), entry("abc", 1)},
      {"Ctrl+R is Ins", entry("abc", 1), "\x12", entry("abc", 1, true)},
      {"Enter accepts", entry("abc", 1, true), "\r", entry("abc", 1), Effect::accept},
      {"Ctrl+J ends insert mode only", entry("abc", 1, true), "\n", entry("abc", 1)},
      {"Ctrl+C abandons", entry("abc", 1), "\x03", entry("abc", 1), Effect::abandon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryStep step = editLine(c.before, c.key);
    EXPECT_EQ(step.entry, c.after);
    EXPECT_EQ(step.effect, c.effect);
  }
}

TEST(LineEditor, TypesTheControlCharactersThatAreText) {
  // The codes below 32 here are the ones that are no editing command, so they must go into the
  // line like a letter. 127 and 255 check that the upper end of the range is not filtered either.
  for (const int code : {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26, 32, 127, 255}) {
    SCOPED_TRACE(code);
    const std::string key(1, static_cast<char>(code));
    EXPECT_EQ(editLine(entry("", 0), key), (EntryStep{entry(key, 1), Effect::none}));
  }
}

TEST(LineEditor, RefusesSomeKeysWithABeepAndIgnoresTheRestSilently) {
  const std::vector<std::string> beeping = {
      scanKey(72),  scanKey(80),  scanKey(119), scanKey(118),  // Up Down Ctrl+Home Ctrl+PgDn
      scanKey(16),  scanKey(25),  scanKey(30),  scanKey(38),   // Alt+Q Alt+P Alt+A Alt+L
      scanKey(44),  scanKey(50),  scanKey(84),  scanKey(93),   // Alt+Z Alt+M Shift+F1 Shift+F10
      scanKey(94),  scanKey(103), scanKey(104), scanKey(113),  // Ctrl+F1 Ctrl+F10 Alt+F1 Alt+F10
      scanKey(135), scanKey(138), scanKey(140), scanKey(3),    // Shift+F11 Ctrl+F12 Alt+F12 Ctrl+2
      "\x1e",       "\x07",       "\x0c",       "\x1f",        // Ctrl+6 Ctrl+G Ctrl+L Ctrl+minus
  };
  const std::vector<std::string> silent = {
      "\x14",       scanKey(59),  scanKey(68), scanKey(133),  // Ctrl+T F1 F10 F11
      scanKey(134), scanKey(73),  scanKey(81), scanKey(120),  // F12 PgUp PgDn Alt+1
      scanKey(129), scanKey(132), scanKey(76), scanKey(1),    // Alt+0 Ctrl+PgUp keypad 5 Alt+Esc
  };
  // Both modes are tried because these keys, unlike the cursor keys, must leave insert mode as it
  // was: the whole of `before` is expected back, mode included.
  for (const bool insertMode : {false, true}) {
    const LineEntry before = entry("abc", 1, insertMode);
    for (const auto& key : beeping) {
      // The keys hold control and zero bytes, which PrintToString turns into readable escapes for
      // the failure message.
      SCOPED_TRACE(testing::PrintToString(key));
      EXPECT_EQ(editLine(before, key), (EntryStep{before, Effect::beep}));
    }
    for (const auto& key : silent) {
      SCOPED_TRACE(testing::PrintToString(key));
      EXPECT_EQ(editLine(before, key), (EntryStep{before, Effect::none}));
    }
  }
}

// A typed character that code page 437 lacks goes in as characterWithoutCode, apart from the
// code page's own small square (254), and says the text can be in no record.
TEST(LineEditor, TypesACharacterWithoutCodeApartFromTheSquare) {
  const std::string withoutCode(1, characterWithoutCode);
  // The line already ends in the real square, so the result must hold both characters side by
  // side, three in all, without one being turned into the other.
  const EntryStep step = editLine(entry("a\xfe", 2), keyWithoutCode);
  EXPECT_EQ(step, (EntryStep{entry("a\xfe" + withoutCode, 3), Effect::none}));
  EXPECT_TRUE(holdsCharacterWithoutCode(step.entry.text));
  // Guards against a check that takes the ordinary square for a character without a code.
  EXPECT_FALSE(holdsCharacterWithoutCode("a\xfe"));
}

// A paste goes in as typed text, in the mode in force, a Tab as the Tab key; at the line's limit
// the rest is dropped with one beep.
TEST(LineEditor, APasteGoesInAsTypedText) {
  struct Case {
    const char* name;
    LineEntry before;
    std::string text;
    LineEntry after;
    Effect effect = Effect::none;
  };
  // Esc and carriage return in a paste are stored as characters, where editLine would empty or
  // accept the line. At the limit, 253 characters take "ab" of "abc" and drop the c. A Tab at 252
  // gets 3 blanks, and the z after it is dropped under the same single beep.
  const Case cases[] = {
      {"into an empty line", entry("", 0), "zebra finch", entry("zebra finch", 11)},
      {"over the line in overwrite mode", entry("abcdef", 1), "XY", entry("aXYdef", 3)},
      {"before the cursor in insert mode", entry("abcdef", 1, true), "XY",
       entry("aXYbcdef", 3, true)},
      {"a Tab to the next stop", entry("", 0), "ab\tc", entry("ab      c", 9)},
      {"commands are text", entry("", 0), "q\x1b\r", entry("q\x1b\r", 3)},
      {"up to the limit, then a beep", entry(std::string(longestEntry - 2, 'x'), 253), "abc",
       entry(std::string(longestEntry - 2, 'x') + "ab", 255), Effect::beep},
      {"a Tab past the limit", entry(std::string(longestEntry - 3, 'x'), 252), "\tz",
       entry(std::string(longestEntry, 'x').replace(252, 3, "   "), 255), Effect::beep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pasteIntoLine(c.before, c.text), (EntryStep{c.after, c.effect}));
  }
}

TEST(LineParser, TakesOneFieldFromTheLine) {
  struct Case {
    std::string line;
    std::string field;
  };
  // Blanks around unquoted text are cut, and commas are ordinary characters. A quote counts only
  // as the first character that is not blank; the field then runs to the next quote or the end of
  // the line, keeps its blanks, and whatever follows the closing quote is dropped. A doubled quote
  // is no escape, so "a""b" in quotes gives just a.
  const Case cases[] = {
      {"", ""},
      {"     ", ""},
      {"abc", "abc"},
      {"   a b c   ", "a b c"},
      {"'PA", "'PA"},
      {"ab\"c", "ab\"c"},
      {"\"\"", ""},
      {"  \"\"  ", ""},
      {"\" a, b \"", " a, b "},
      {"\"unclosed, to the end  ", "unclosed, to the end  "},
      {"  \"quoted\"   ", "quoted"},
      {"Long exposure, tripod", "Long exposure, tripod"},
      {",", ","},
      {" abc,  ", "abc,"},
      {"ab\"c,\"", "ab\"c,\""},
      {"\"abc\"x", "abc"},
      {"\"abc\" ,", "abc"},
      {"\"a\"\"b\"", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parseEntry(c.line), c.field);
  }
}

TEST(EntryField, MovesSidewaysOnlyAsFarAsTheCursorNeeds) {
  // A field of 5 cells; the place after the last character is a cell too.
  struct Case {
    const char* name;
    // The offset of the first character shown before the change; `start` is the one expected after
    // it.
    std::size_t shownFrom;
    std::string text;
    std::size_t cursor;
    std::size_t start;
  };
  // With 5 cells the last one shows offset start + 4, so a cursor at 10 needs a start of 6. The
  // start also falls when the text gets shorter: 7 characters and the place after them take 8
  // cells, so it is pulled from 6 to 3 although the cursor at 7 was already in view.
  const Case cases[] = {
      {"an empty line", 0, "", 0, 0},
      {"a line one short of the field fits with the cursor after it", 0, "abcd", 4, 0},
      {"a line as wide as the field: the cursor after it needs one more", 0, "abcde", 5, 1},
      {"typing on at the end keeps the cursor in the last cell", 1, "abcdefghij", 10, 6},
      {"Home shows the start", 6, "abcdefghij", 0, 0},
      {"moving inside the field moves nothing", 6, "abcdefghij", 7, 6},
      {"Left past the first cell goes one place", 6, "abcdefghij", 5, 5},
      {"Right past the last cell goes one place", 2, "abcdefghij", 7, 3},
      {"deleting at the end pulls the line back into the field", 6, "abcdefg", 7, 3},
      {"a line that fits again is shown from its start", 4, "abc", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fieldStart(c.shownFrom, entry(c.text, c.cursor), 5), c.start);
  }
}

class PromptTest : public ::testing::Test {
 protected:
  // The console is shared by all tests, so each begins by resetting it. Tests with several cases
  // call this again themselves to give every case the same fresh screen.
  void SetUp() override {
    resetConsole();
    // The echoed text is expected in these colours; the first test below looks for 7 on 1 in its
    // cell.
    setColors(7, 1);
    clearScreen();
    // Rows to watch scrolling by: row n holds "row n".
    for (int row = 1; row <= 24; ++row) {
      moveCursor(row, 1);
      writeText("row " + std::to_string(row));
    }
    // The prompts start at column 5 and are 7 characters long, so the field begins at column 12.
    // In rowText, which counts from 0, these are offsets 4 and 11.
    moveCursor(25, 5);
  }

  // Queues one key per character. A scan key is two bytes and would be torn apart here, so those
  // go through queueKeys or straight into console.keys.
  static void type(std::string_view text) {
    for (const char c : text) console.keys.push_back(std::string(1, c));
  }
};

TEST_F(PromptTest, EchoesTheLineAfterThePromptAndHidesTheCursorAtEnter) {
  type("abcd");
  // Left twice puts the cursor at 2, Ins and X make "abXcd", two Backspaces take out X and b, and
  // End goes to 3 in "acd".
  queueKeys({scanKey(75), scanKey(75), scanKey(82), "X", "\b", "\b", scanKey(79), "\r"});
  EXPECT_EQ(promptForText("Find \x10 "), "acd");
  // The two blanks at the end are cells that "abXcd" covered at its longest; they show that the
  // echo wipes what a shorter line leaves behind.
  EXPECT_EQ(rowText(25).substr(4, 12), "Find \x10 acd  ");
  EXPECT_EQ(cellAt(25, 12), (Cell{'a', 7, 1, false}));
  EXPECT_FALSE(console.cursorVisible);
  // Field column 12 plus cursor offset 3.
  EXPECT_EQ(console.column, 15) << "Enter writes no line end";
  // A line end on the bottom row would have scrolled this row off the top.
  EXPECT_EQ(rowText(1).substr(0, 6), "row 1 ");
}

TEST_F(PromptTest, ShowsTheCursorAtItsPlaceInTheShapeOfTheMode) {
  struct Case {
    std::initializer_list<std::string> keys;
    int column;
    CursorShape shape;
  };
  // The column is 12 plus the cursor offset. In the last case Home ends insert mode, so the shape
  // goes back to the underline.
  const Case cases[] = {
      {{}, 12, CursorShape::underline},
      {{"a", "b", scanKey(75)}, 13, CursorShape::underline},
      {{"a", "b", scanKey(75), scanKey(82)}, 13, CursorShape::halfBlock},
      {{scanKey(82), "a", scanKey(71)}, 12, CursorShape::underline},
  };
  for (const auto& c : cases) {
    SetUp();
    queueKeys(c.keys);
    // The keys run out while the entry waits for the next one.
    EXPECT_THROW(promptForText("Find \x10 "), InputClosed);
    EXPECT_TRUE(console.cursorVisible);
    EXPECT_EQ(console.cursorShape, c.shape);
    EXPECT_EQ(console.row, 25);
    EXPECT_EQ(console.column, c.column);
  }
}

TEST_F(PromptTest, ALongLineScrollsSidewaysInTheFieldAndNothingElseMoves) {
  // From column 12 of row 25 the field has 69 cells.
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  // Taken from the screen the fixture has just drawn. Each case redraws the same rows, so one copy
  // serves for all of them.
  const std::vector<std::string> above = [] {
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) rows.push_back(rowText(row));
    return rows;
  }();
  const auto fieldShows = [](std::string_view part, int cursorColumn) {
    // The prompt itself must stay in place while the text beside it scrolls.
    EXPECT_EQ(rowText(25).substr(4, 7), "Find \x10 ");
    EXPECT_EQ(rowText(25).substr(11), part);
    EXPECT_EQ(console.row, 25);
    EXPECT_EQ(console.column, cursorColumn);
  };
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string shown;
    int cursorColumn;
  };
  // The 69 cells hold 68 characters and the cursor after them, so with all 100 typed the field
  // starts at 100 - 68 = 32, and after two Backspaces at 98 - 68 = 30. Home brings the start back
  // to 0, where all 69 cells show text.
  const Case cases[] = {
      {"68 characters and the cursor after them", {}, text.substr(0, 68) + " ", 80},
      {"the 69th takes the field one place on", {text.substr(68, 1)}, text.substr(1, 68) + " ", 80},
      {"all 100: the last 68 and the cursor", {text.substr(68)}, text.substr(32, 68) + " ", 80},
      {"Home shows the start", {text.substr(68), scanKey(71)}, text.substr(0, 69), 12},
      {"End the end again",
       {text.substr(68), scanKey(71), scanKey(79)},
       text.substr(32, 68) + " ",
       80},
      {"Left from the first cell",
       {text.substr(68), scanKey(71), scanKey(77), scanKey(75), scanKey(75)},
       text.substr(0, 69),
       12},
      {"Backspace at the end pulls the text back",
       {text.substr(68), "\b", "\b"},
       text.substr(30, 68) + " ",
       80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    type(text.substr(0, 68));
    for (const auto& key : c.keys) {
      // A scan key is two characters, the first a zero byte, and must be queued whole. Any other
      // entry is text to be typed character by character.
      if (key.size() == 2 && key[0] == '\0')
        console.keys.push_back(key);
      else
        type(key);
    }
    EXPECT_THROW(promptForText("Find \x10 "), InputClosed);
    fieldShows(c.shown, c.cursorColumn);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(rowText(row), above[row - 1]) << row;
  }

  SetUp();
  type(text);
  // Home leaves only the first 69 characters in view and the cursor at 0, so a prompt that
  // returned what is shown, or only what lies before the cursor, would fail.
  queueKeys({scanKey(71), "\r"});
  EXPECT_EQ(promptForText("Find \x10 "), text) << "the whole line, wherever the field shows it";
  EXPECT_FALSE(console.cursorVisible);
}

TEST_F(PromptTest, RefusedKeysBeepAndTheLineStopsAt255Characters) {
  type(std::string(256, 'q'));
  queueKeys({scanKey(72), "\r"});
  EXPECT_EQ(promptForText("Find \x10 "), std::string(255, 'q'));
  // One beep for the 256th q and one for the Up key.
  EXPECT_EQ(console.sounds, (std::vector<Sound>{{0, 0.0}, {0, 0.0}}));
}

// The field takes a paste as text: "zebrafinch", a line end and "quay mist" pasted search for
// the whole of it, and nothing of it quits or accepts. A character without a code shows as a
// square, the code page's own square beside it.
TEST_F(PromptTest, APasteIsTextInTheField) {
  // The paste is queued as a single entry, not as separate keys as `type` would do it.
  console.keys.push_back(PastedText{"zebrafinch quay mist"});
  queueKeys({"\r"});
  EXPECT_EQ(promptForText("Find \x10 "), "zebrafinch quay mist");
  EXPECT_EQ(rowText(25).substr(11, 21), "zebrafinch quay mist ");

  SetUp();
  console.keys.push_back(PastedText{std::string("a") + characterWithoutCode + "\xfe"});
  queueKeys({"\r"});
  const std::optional<std::string> entered = promptForText("Find \x10 ");
  // The optional is tested first because reading an empty one is undefined.
  EXPECT_TRUE(entered && holdsCharacterWithoutCode(*entered));
  // Both look the same on the screen, though the entered text still tells them apart.
  EXPECT_EQ(rowText(25).substr(11, 3), "a\xfe\xfe");
  EXPECT_TRUE(console.sounds.empty());
}

TEST_F(PromptTest, EscEmptiesTheFieldAndInAnEmptyFieldLeavesIt) {
  type("abc");
  queueKeys({"\x1b"});
  // InputClosed shows that the first Esc only emptied the line: the prompt was still waiting for a
  // key and had not returned.
  EXPECT_THROW(promptForText("Find \x10 "), InputClosed);
  EXPECT_EQ(rowText(25).substr(4, 10), "Find \x10    ");
  EXPECT_EQ(console.column, 12);

  SetUp();
  type("abc");
  // Ctrl+U empties the field first, so this single Esc meets an empty line and leaves the prompt.
  queueKeys({"\x15", "\x1b", "x"});
  EXPECT_EQ(promptForText("Find \x10 "), std::nullopt);
  EXPECT_FALSE(console.cursorVisible);
  EXPECT_EQ(waitingKeys(), std::vector<std::string>{"x"}) << "the key after it waits";
}

}  // namespace
