/*
 * Checks the full-screen view of a whole record: how its lines are labelled and wrapped, how it
 * scrolls, where it opens, how it closes and what it prints. The layout tests call the layout
 * functions directly. Most others build a data file as a string, pass it with a list of keys and
 * clicks to run, and, once the keys are used up, read the screen, sounds and current record that
 * the last input left. Keys ahead of "V" act on the form and those after it on the view, so their
 * order in a list decides what is tested. Two tests open the file and the view themselves, because
 * they need a state between reading and drawing that a list of keys cannot give.
 */
#include "screens/record_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "catalog/program.h"
#include "catalog/record_count.h"
#include "platform/console/keys.h"
#include "platform/printer/printer.h"
#include "printing/error_handler.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up

// The alphabet repeated to the length asked for. A shorter result is always the start of a longer
// one, and there are no blanks, so text made of it wraps only where a row is full and each
// expected row can be cut out with substr.
std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A row of the screen as text, without its trailing blanks.
std::string shownRow(int row) {
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty string. Trimming also drops the blank after a label's colon when the value is empty.
  std::string text = rowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> shownRows(int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(shownRow(row));
  return rows;
}

TEST(ViewLayout, LabelsEachLineAndWrapsItAt80Columns) {
  struct Case {
    const char* name;
    std::string label;
    std::string value;
    std::vector<std::string> rows;
  };
  const std::string fill = letters(200);
  const Case cases[] = {
      {"an empty value", "Title", "", {"Title: "}},
      {"a short value", "Image Name", "IMG0001", {"Image Name: IMG0001"}},
      {"up to column 80 exactly", "Title", fill.substr(0, 73), {"Title: " + fill.substr(0, 73)}},
      {"one more goes to the next row",
       "Title",
       fill.substr(0, 74),
       {"Title: " + fill.substr(0, 73), fill.substr(73, 1)}},
      {"three rows",
       "Line 12",
       fill.substr(0, 180),
       {"Line 12: " + fill.substr(0, 71), fill.substr(71, 80), fill.substr(151, 29)}},
      {"a Tab goes to the next multiple of 8 on its row",
       "Title",
       "a\tb",
       {"Title: a" + std::string(8, ' ') + "b"}},
      {"a Tab at the row's end ends the row",
       "Title",
       fill.substr(0, 70) + "\tz",
       {"Title: " + fill.substr(0, 70) + "   ", "z"}},
      {"control bytes are glyphs", "Title", "\x07\r\n\x1b[2J", {"Title: \x07\r\n\x1b[2J"}},
      {"a long line wraps after a blank in its row's last 20 columns",
       "Title",
       fill.substr(0, 60) + " " + fill.substr(0, 30),
       {"Title: " + fill.substr(0, 60) + " ", fill.substr(0, 30)}},
      {"a blank further left leaves the row full",
       "Title",
       fill.substr(0, 50) + " " + fill.substr(0, 40),
       {"Title: " + fill.substr(0, 50) + " " + fill.substr(0, 22), fill.substr(22, 18)}},
      {"a blank in the last column ends a full row as it is",
       "Title",
       fill.substr(0, 72) + " " + fill.substr(0, 5),
       {"Title: " + fill.substr(0, 72) + " ", fill.substr(0, 5)}},
      {"the last blank of several",
       "Line 12",
       "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq",
       {"Line 12: aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn ",
        "oooo pppp qqqq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ViewRow> rows = layOutViewLine(c.label, c.value);
    // The row count is asserted first, since the loop below indexes the expected rows by the
    // actual number of rows.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].cells, c.rows[i]) << "row " << i;
      // labelCells tells where the label's colours stop. It covers the colon and the blank after
      // it, and is 0 on continuation rows, which hold value text only.
      EXPECT_EQ(rows[i].labelCells, i == 0 ? c.label.size() + 2 : 0);
    }
  }
}

TEST(ViewLayout, NamesTheFieldsAndThenTheLineNumbers) {
  const std::vector<std::string> expected = {
      "Image Name",    "Library Name",  "Title",         "Description 1", "Description 2",
      "Description 3", "Description 4", "Description 5", "Description 6", "Description 7",
      "Description 8", "Line 12",       "Line 13"};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(viewLabel(static_cast<int64_t>(i) + 1), expected[i]);
  EXPECT_EQ(viewLabel(1000), "Line 1000");
}

class RecordViewTest : public DataFileTest {
 protected:
  // A record IMG0001 of eleven fields, all but the first empty, then `count` lines "line 1",
  // "line 2", ... (or of `width` letters each); then a short one.
  static std::string catalogWithLines(int count, std::size_t width = 0) {
    std::string bytes = "IMG0001\r\n";
    for (int field = 2; field <= 11; ++field) bytes += "\r\n";
    for (int line = 1; line <= count; ++line)
      bytes += (width ? letters(width) : "line " + std::to_string(line)) + "\r\n";
    // The 'PA line ends the record. The short record after it gives Next somewhere to go, which
    // the test on leaving the view relies on.
    return bytes + "'PA\r\n" + catalogOf({{"IMG0003"}});
  }
};

TEST_F(RecordViewTest, ShowsEveryLineLabelledWithTheKeysOnRow25) {
  const std::string bytes = catalogOf({{"IMG0001"},
                                       {"IMG0002", "Harbour Lib", "Boats", "d1", "", "d3", "d4",
                                        "d5", "d6", "d7", "d8", "twelfth", letters(100)}});
  EXPECT_EQ(run(bytes, {" ", "V"}), keysRanOut);
  const std::vector<std::string> expected = {
      "Image Name: IMG0002",
      "Library Name: Harbour Lib",
      "Title: Boats",
      "Description 1: d1",
      "Description 2:",
      "Description 3: d3",
      "Description 4: d4",
      "Description 5: d5",
      "Description 6: d6",
      "Description 7: d7",
      "Description 8: d8",
      "Line 12: twelfth",
      "Line 13: " + letters(71),
      letters(100).substr(71),
  };
  EXPECT_EQ(shownRows(2, 15), expected);
  EXPECT_EQ(shownRows(16, 24), std::vector<std::string>(9, ""));
  // 13 characters, 60 blanks and 7 characters make 80: the image name ends in the last column.
  EXPECT_EQ(shownRow(1), "Record 2 of 2" + std::string(60, ' ') + "IMG0002");
  EXPECT_EQ(cellAt(1, 1), (Cell{'R', 15, 1, false}));
  EXPECT_EQ(cellAt(1, 80), (Cell{'2', 7, 1, false}));
  EXPECT_EQ(shownRow(25),
            "      Esc Back to the form     \x18\x19 PgUp PgDn Home End Scroll     Print");
  // Labels bright white, values light grey, all on blue; on row 25 the keys stand out.
  EXPECT_EQ(cellAt(3, 1), (Cell{'L', 15, 1, false}));
  // Column 14 is the blank after "Library Name:". It still has the label's colour, and the value
  // starts at column 15.
  EXPECT_EQ(cellAt(3, 14), (Cell{' ', 15, 1, false}));
  EXPECT_EQ(cellAt(3, 15), (Cell{'H', 7, 1, false}));
  // The first cell of a continuation row has the value's colour, because no label stands there.
  EXPECT_EQ(cellAt(15, 1), (Cell{static_cast<uint8_t>(letters(100)[71]), 7, 1, false}));
  EXPECT_EQ(cellAt(25, 7), (Cell{'E', 15, 1, false}));
  EXPECT_EQ(cellAt(25, 11), (Cell{'B', 7, 1, false}));
  // The last column is checked too, so that the background is known to reach the row's end.
  EXPECT_EQ(cellAt(25, 80).background, 1);
  EXPECT_FALSE(console.cursorVisible);
}

TEST_F(RecordViewTest, AShortRecordShowsItsElevenFieldsAndAMarkerAloneShowsThemEmpty) {
  // Line n of a record with short lines is on row n + 1, so the eleventh field is on row 12 and
  // row 13 stays empty when there is no twelfth line.
  EXPECT_EQ(run(catalogOf({{"IMG0001", "lib"}}), {"v"}), keysRanOut);
  EXPECT_EQ(shownRows(2, 4),
            (std::vector<std::string>{"Image Name: IMG0001", "Library Name: lib", "Title:"}));
  EXPECT_EQ(shownRow(12), "Description 8:");
  EXPECT_EQ(shownRow(13), "");

  EXPECT_EQ(run("'PA\r\n" + catalogOf({{"IMG0002"}}), {"v"}), keysRanOut);
  EXPECT_EQ(shownRow(1), "Record 1 of 2") << "a record with no image name";
  EXPECT_EQ(shownRow(2), "Image Name:");
  EXPECT_EQ(shownRow(12), "Description 8:");
}

TEST_F(RecordViewTest, KeysAndTheWheelScrollALongRecord) {
  const std::string bytes = catalogWithLines(1000);
  // Lines 12 to 1011 hold "line 1" to "line 1000"; the record has 1011 lines.
  const auto recordLine = [](int number) {
    if (number == 1) return std::string("Image Name: IMG0001");
    if (number <= 11) return viewLabel(number) + ":";
    return "Line " + std::to_string(number) + ": line " + std::to_string(number - 11);
  };
  const std::string down = scanKey(80), up = scanKey(72), pageDown = scanKey(81),
                    pageUp = scanKey(73), home = scanKey(71), end = scanKey(79);
  const MouseEvent wheelDown{MouseAction::wheelDown, 5, 5};
  const MouseEvent wheelUp{MouseAction::wheelUp, 5, 5};
  struct Case {
    const char* name;
    std::vector<InputEvent> keys;
    int topLine;
    // Whether row 25 carries the mark for more lines below. It goes away only when the record's
    // last row is on the screen.
    bool more;
  };
  const Case cases[] = {
      {"opened at the top", {}, 1, true},
      {"Up at the top stays", {up}, 1, true},
      {"Down", {down, down}, 3, true},
      {"Up", {down, down, up}, 2, true},
      {"PgDn", {pageDown, pageDown}, 47, true},
      {"PgUp", {pageDown, pageDown, pageUp}, 24, true},
      {"PgUp near the top goes to the top", {down, pageUp}, 1, true},
      {"End shows the last line on row 24", {end}, 1011 - 22, false},
      {"Down at the end stays", {end, down, pageDown}, 1011 - 22, false},
      {"PgDn near the end stops there", {end, pageUp, down, pageDown}, 1011 - 22, false},
      {"Up from the end", {end, up}, 1011 - 23, true},
      {"Home", {end, home}, 1, true},
      {"the wheel", {wheelDown, wheelDown, wheelUp}, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputEvent> keys = {"V"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(run(bytes, keys), keysRanOut);
    for (int row = 2; row <= 24; ++row)
      ASSERT_EQ(shownRow(row), recordLine(c.topLine + row - 2)) << "row " << row;
    // The mark has columns 73 to 78 of the key line, and they are blank when nothing is below.
    EXPECT_EQ(rowText(25).substr(72, 6), c.more ? std::string(moreBelowMark) : "      ");
    // Keys that cannot scroll any further are silent; they are not treated as wrong keys.
    EXPECT_TRUE(console.sounds.empty());
  }
}

TEST_F(RecordViewTest, WrappedLinesScrollRowByRow) {
  // Lines 12 to 14 of 200 characters: 3 rows each (9 + 71, 80, 49).
  const std::string bytes = catalogWithLines(3, 200);
  const std::string text = letters(200);
  EXPECT_EQ(run(bytes, {"V", scanKey(79)}), keysRanOut);
  // 11 field rows and 9 wrapped rows: 20 rows fit on the screen's 23, so End changes nothing.
  EXPECT_EQ(shownRow(13), "Line 12: " + text.substr(0, 71));
  EXPECT_EQ(shownRow(21), text.substr(151));
  EXPECT_EQ(shownRow(22), "");

  const std::string many = catalogWithLines(20, 200);
  EXPECT_EQ(run(many, {"V", scanKey(81)}), keysRanOut);
  // Row 24 of the record's rows, the first row of line 16, is on row 2.
  EXPECT_EQ(shownRow(2), "Line 16: " + text.substr(0, 71));
  EXPECT_EQ(shownRow(3), text.substr(71, 80));
  EXPECT_EQ(shownRow(5), "Line 17: " + text.substr(0, 71));
  EXPECT_EQ(run(many, {"V", scanKey(81), scanKey(72), scanKey(72)}), keysRanOut);
  EXPECT_EQ(shownRow(2), text.substr(71, 80)) << "the second row of line 15";
  EXPECT_EQ(run(many, {"V", scanKey(79)}), keysRanOut);
  EXPECT_EQ(shownRow(24), text.substr(151));
  EXPECT_EQ(shownRow(22), "Line 31: " + text.substr(0, 71));
}

TEST_F(RecordViewTest, OpensOnTheRecordOnTheFormHoweverItWasReached) {
  const std::string bytes =
      catalogOf({{"IMG0001", "x"},
                 {"IMG0002", "x", "", "", "", "", "", "", "", "", "", "needle"},
                 {"IMG0003", "x"},
                 {"IMG0004", "y"}});
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    const char* image;
  };
  // The search case has to stay last: the checks after the loop read the screen it leaves.
  const Case cases[] = {
      {"start-up", {}, "IMG0001"},
      {"Next", {" "}, "IMG0002"},
      {"Next after the last: the first again", {scanKey(80), " "}, "IMG0001"},
      {"Previous", {" ", " ", scanKey(75)}, "IMG0002"},
      {"Last", {scanKey(80)}, "IMG0004"},
      {"a search that found a twelfth line", {"F", "n", "e", "e", "d", "l", "e", "\r"}, "IMG0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys = c.keys;
    keys.push_back("V");
    EXPECT_EQ(run(bytes, keys), keysRanOut);
    // The name is right-aligned, so the text from column 80 minus its length onwards must be the
    // name and nothing else.
    EXPECT_EQ(shownRow(1).substr(80 - std::string_view(c.image).size()), c.image);
    EXPECT_EQ(currentRecord.imageName, c.image);
  }
  // After the search the view shows the line that holds the text, which this record shows from
  // its top, the text in the form's colours inverted.
  EXPECT_EQ(shownRow(13), "Line 12: needle");
  EXPECT_EQ(cellAt(13, 10), (Cell{'n', 1, 7, false}));
  EXPECT_EQ(cellAt(13, 15), (Cell{'e', 1, 7, false}));
  EXPECT_EQ(cellAt(13, 9), (Cell{' ', 15, 1, false}));
}

// V after a search opens at the first line that holds the text, on the second row of text, the
// text highlighted there; near the end of a record it goes no further than a full last screen.
TEST_F(RecordViewTest, AfterASearchTheViewOpensAtTheLineThatHoldsTheText) {
  struct Case {
    int hitLine;  // the record's line that holds the text
    int topLine;  // the line on row 2 then
  };
  for (const Case& c : {Case{14, 13}, Case{40, 40 - 22}, Case{2, 1}}) {
    SCOPED_TRACE(c.hitLine);
    std::string bytes = catalogOf({{"IMG0001"}}) + "IMG0002\r\n";
    for (int line = 2; line <= 40; ++line)
      bytes += (line == c.hitLine ? "a Zebra here" : "line " + std::to_string(line)) + "\r\n";
    bytes += "'PA\r\n";
    // The text is typed in small letters and stored with a capital, so a match must ignore case,
    // and the highlight must cover the text as stored.
    EXPECT_EQ(run(bytes, {"F", "z", "e", "b", "r", "a", "\r", "V"}), keysRanOut);
    const std::string hitRow = viewLabel(c.hitLine) + ": a Zebra here";
    EXPECT_EQ(shownRow(2 + c.hitLine - c.topLine), hitRow);
    // find counts from 0 and screen columns from 1.
    const int column = static_cast<int>(hitRow.find("Zebra")) + 1;
    EXPECT_EQ(cellAt(2 + c.hitLine - c.topLine, column), (Cell{'Z', 1, 7, false}));
    // The cell just after the five letters is back in the value's colours, so the highlight is no
    // longer than the text.
    EXPECT_EQ(cellAt(2 + c.hitLine - c.topLine, column + 5), (Cell{' ', 7, 1, false}));
  }
  // Not after a move: the view opens at the top, nothing highlighted.
  std::string bytes = catalogOf({{"IMG0001", "zebra"}, {"IMG0002"}});
  // Next and then the first record again come back to the very record that was found. The
  // highlight belongs to the search, not to the record, so it must be gone.
  EXPECT_EQ(run(bytes, {"F", "z", "e", "b", "r", "a", "\r", " ", scanKey(72), "V"}), keysRanOut);
  EXPECT_EQ(shownRow(2), "Image Name: IMG0001");
  EXPECT_EQ(cellAt(3, 15), (Cell{'z', 7, 1, false}));
}

TEST_F(RecordViewTest, ARecordOfLongestLinesOpensAndScrollsToItsEnd) {
  const std::string bytes = catalogWithLines(30, textLimit);
  const std::string text = letters(textLimit);
  EXPECT_EQ(run(bytes, {"V"}), keysRanOut);
  EXPECT_EQ(shownRow(13), "Line 12: " + text.substr(0, 71));
  EXPECT_EQ(shownRow(24), text.substr(71 + 10 * 80, 80));
  EXPECT_EQ(run(bytes, {"V", scanKey(79)}), keysRanOut);
  // Each line takes 1 + (32767 - 71 + 79) / 80 rows; the last of line 41 is on row 24.
  const std::size_t lastRowStart = 71 + (textLimit - 71 - 1) / 80 * 80;
  EXPECT_EQ(shownRow(24), text.substr(lastRowStart));
  EXPECT_EQ(rowText(25).substr(72, 6), "      ");
}

TEST_F(RecordViewTest, LeavingGivesTheFormWithTheSameRecordAndNextGoesOn) {
  const std::string bytes = catalogWithLines(40);
  // Both end columns of the closing hint are clicked, to pin down the area that reacts.
  const MouseEvent click{MouseAction::press1, 25, closingHint.first};
  const MouseEvent clickEnd{MouseAction::press1, 25, closingHint.last};
  for (const InputEvent& leave :
       {InputEvent("\x1b"), InputEvent("v"), InputEvent("V"), InputEvent("q"), InputEvent("Q"),
        InputEvent(click), InputEvent(clickEnd)}) {
    SCOPED_TRACE(testing::PrintToString(leave));
    EXPECT_EQ(run(bytes, {"V", scanKey(79), leave}), keysRanOut);
    EXPECT_EQ(rowText(25).substr(4, 16), "  Find Record...");
    EXPECT_EQ(currentRecord.imageName, "IMG0001");
    EXPECT_TRUE(textAreaCells() == formOnBlankScreen(currentRecord));
    // The view has been scrolled to the end before it is left. Next must still go to the record
    // after this one, however much of the file the view has read.
    EXPECT_EQ(run(bytes, {"V", scanKey(79), leave, " "}), keysRanOut);
    EXPECT_EQ(currentRecord.imageName, "IMG0003") << "the reading position is as before";
  }
}

// The view's command table: a click on a command of the key line does what its key does (Print
// prints, the closing hint closes); a click on the scroll hint, a hint only, does nothing; the
// key line drawn from the table is the view's own text.
TEST_F(RecordViewTest, EachKeyLineCommandActsAlikeForItsKeyAndAClickOnIt) {
  directory.write("printer", "");
  printerDevicePath = (directory.path() / "printer").string();
  const std::string bytes = catalogWithLines(40);
  // All that an input can change that this test looks at. Two inputs act alike when screen, sounds
  // and printed bytes are all equal.
  struct Outcome {
    std::vector<Cell> screen;
    std::vector<Sound> sounds;
    std::string printed;
    bool operator==(const Outcome&) const = default;
  };
  const auto outcome = [&](const InputEvent& input) {
    directory.write("printer", "");
    // PgDn comes first so that the view is away from its top and can scroll both ways. The last
    // key tells an open view from a closed one: it moves the view down a row, but takes the form
    // to the last record.
    EXPECT_EQ(run(bytes, {"V", scanKey(81), input, scanKey(80)}), keysRanOut);
    closePrinter();
    std::ifstream printed(printerDevicePath, std::ios::binary);
    return Outcome{{console.cells, console.cells + 25 * 80},
                   console.sounds,
                   std::string(std::istreambuf_iterator<char>(printed), {})};
  };
  const Outcome nothing = outcome(std::string());
  for (std::size_t i = 0; i < viewCommands.size(); ++i) {
    const ScreenCommand<ViewCommand>& command = viewCommands[i];
    // A command that is not shown has no columns on the key line to click.
    if (!command.shown()) continue;
    SCOPED_TRACE(command.after);
    const CommandColumns columns = commandColumns(viewCommands, i);
    // The command's letter is typed where it has one, otherwise the character of its first key.
    const std::string key = command.letter != 0 ? std::string(1, command.letter)
                                                : std::string(1, char(command.keys[0].character));
    // A command without keys is a hint only, so its clicks are compared with the run that had no
    // real input.
    const Outcome typed = command.hasKeys() ? outcome(key) : nothing;
    for (const int column : {columns.first, columns.last})
      EXPECT_TRUE(outcome(MouseEvent{MouseAction::press1, 25, column}) == typed)
          << "a click in column " << column;
  }
  // The path is a global that outlives the test, so it is put back for the tests that follow.
  printerDevicePath = "/dev/lp0";
  // The key line is drawn on a fresh console, so that the text can come only from the command
  // table.
  resetConsole();
  drawKeyLine(viewCommands);
  EXPECT_EQ(shownRow(25),
            "      Esc Back to the form     \x18\x19 PgUp PgDn Home End Scroll     Print");
}

TEST_F(RecordViewTest, OtherKeysBeepAndAnEmptyCatalogBeepsAtV) {
  const std::string bytes = catalogWithLines(40);
  // Six keys that the view has no use for, among them Next, Find and Previous of the form, each
  // beep once. The seventh input is a click one column past the closing hint, and it is silent.
  EXPECT_EQ(run(bytes, {"V", "x", " ", "\r", "f", scanKey(75), scanKey(59),
                        MouseEvent{MouseAction::press1, 25, closingHint.last + 1}}),
            keysRanOut);
  EXPECT_EQ(console.sounds.size(), 6u) << "the click beside the hint does nothing";
  EXPECT_EQ(shownRow(2), "Image Name: IMG0001") << "still the view";

  EXPECT_EQ(run("", {" ", "V"}), keysRanOut);  // the error message takes the first key
  EXPECT_EQ(console.sounds.back(), (Sound{0, 0.0}));
  // With no record to show, "V" beeps and the form's key line is still there.
  EXPECT_EQ(rowText(25).substr(4, 16), "  Find Record...");
}

TEST_F(RecordViewTest, AReadThatFailsGivesTheDataFileMessageAndThenTheForm) {
  open(catalogWithLines(40));
  readRecord();
  showRecord();
  const std::vector<Cell> form = textAreaCells();
  // Every read of the data file fails from here on.
  makeReadsFail(catalogFile.handle);
  queueKeys({"x"});  // for the message
  // Opening and running are both inside the try, because either may be the one that reads. The
  // ADD_FAILURE is reached only if neither throws.
  try {
    std::optional<RecordView> view = openRecordView();
    ASSERT_TRUE(view);
    runRecordView(*view);
    ADD_FAILURE() << "the read did not fail";
  } catch (const RunError& error) {
    EXPECT_EQ(error.source, ErrorSource::dataFile);
    onRunTimeError(error);
  }
  EXPECT_EQ(console.sounds, (std::vector<Sound>{{1000, 3.0}, {500, 3.0}}));
  EXPECT_TRUE(console.keys.empty()) << "the message took its key";
  // After the message has taken its key, the text area must be cell for cell what it was before
  // the view was opened.
  EXPECT_TRUE(textAreaCells() == form);
}

// The header: which record of how many, "..." where the count has not got that far yet, and
// the image name at the row's right, cut with a mark where it does not fit.
TEST_F(RecordViewTest, TheHeaderSaysWhichRecordOfHowMany) {
  EXPECT_EQ(recordOfTotal(37501, 50000), "Record 37,501 of 50,000");
  // A number of 0 means not known yet and is shown as "...", separately for the record's number
  // and for the total.
  EXPECT_EQ(recordOfTotal(1, 0), "Record 1 of ...");
  EXPECT_EQ(recordOfTotal(0, 0), "Record ... of ...");
  EXPECT_EQ(recordOfTotal(999, 1000000), "Record 999 of 1,000,000");

  const std::string longName(90, 'n');
  open(catalogOf({{"IMG0001"}, {longName}}));
  // The second read makes the record with the 90-letter name the current one.
  readRecord();
  clearRecord();
  readRecord();
  std::optional<RecordView> view = openRecordView();
  ASSERT_TRUE(view);
  queueKeys({"\x1b"});
  runRecordView(*view);  // the count has begun; the view is drawn before it steps on
  // 17 characters of header, 3 blanks, 59 letters and the cut mark make exactly 80, so a long name
  // gives way to the header and never runs over it.
  EXPECT_EQ(shownRow(1), "Record ... of ...   " + std::string(59, 'n') + "\xaf");
  while (countUnderWay()) countOn();
  // The same view is run again once the count is complete, and the header now has both numbers.
  queueKeys({"\x1b"});
  runRecordView(*view);
  EXPECT_EQ(shownRow(1).substr(0, 13), "Record 2 of 2");
}

// P in the view prints the whole record: the form's printout, and then every later line.
TEST_F(RecordViewTest, PrintsTheWholeRecord) {
  directory.write("printer", "");
  printerDevicePath = (directory.path() / "printer").string();
  EXPECT_EQ(run(catalogWithLines(2), {"V", "P"}), keysRanOut);
  closePrinter();
  std::ifstream printed(printerDevicePath, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}),
            "Image Name: IMG0001\r\n\r\nLibrary Name: \r\n\r\nTitle: \r\n\r\nDescription:\r\n"
            "Line 12: line 1\r\nLine 13: line 2\r\n\r\n\r\n");
  printerDevicePath = "/dev/lp0";
}

TEST_F(RecordViewTest, PrintsTheRecordAsTheFormDoes) {
  directory.write("printer", "");
  printerDevicePath = (directory.path() / "printer").string();
  const std::string bytes = catalogOf({{"IMG0001", "lib", "title", "one"}});
  EXPECT_EQ(run(bytes, {"P"}), keysRanOut);
  std::ifstream fromForm(printerDevicePath, std::ios::binary);
  const std::string printedFromForm{std::istreambuf_iterator<char>(fromForm), {}};
  closePrinter();
  // The file is emptied between the two runs, so that the second reading holds only what the view
  // printed.
  directory.write("printer", "");
  EXPECT_EQ(run(bytes, {"V", "p"}), keysRanOut);
  closePrinter();
  std::ifstream fromView(printerDevicePath, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fromView), {}), printedFromForm);
  // Two empty printouts would also be equal, so the text is checked for the record's name.
  EXPECT_NE(printedFromForm.find("IMG0001"), std::string::npos);
  EXPECT_EQ(shownRow(2), "Image Name: IMG0001") << "the view stays";
  printerDevicePath = "/dev/lp0";
}

}  // namespace
