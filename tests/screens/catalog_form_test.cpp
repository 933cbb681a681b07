/*
 * Compares the console with rows rebuilt from catalogFormRows: the field areas are blanked and the
 * values written over them at the 1-based columns the screen uses. Two tests run the whole program
 * on a data file in a scratch directory, while the others check the form table or draw straight to
 * the console that SetUp has reset. Together they fix where values go, how long ones are cut, when
 * the hint on row 12 appears, and that nothing of an earlier screen shows through in rows 1 to 24.
 */
#include "screens/catalog_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/program.h"
#include "tests/test_support.h"

namespace {

// Row `row` of the form as it stands on the screen: the 77 form columns and three blanks.
std::string formRowOnScreen(int row) {
  return std::string(catalogFormRows[row - 1].text()) + "   ";
}

// `text` written over `row` from `column`.
std::string with(std::string row, int column, std::string_view text) {
  // Column 18 is index 17. The row keeps its length as long as the text ends inside it; a longer
  // text would make the row grow and the comparison fail.
  row.replace(column - 1, text.size(), text);
  return row;
}

std::string blanked(std::string row, const FieldArea& area) {
  return with(std::move(row), area.column, std::string(area.width, ' '));
}

class CatalogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProgramState();
    setColors(7, 1);
    clearScreen();
  }
};

TEST_F(CatalogFormTest, RowsAreLaidOutAsTheFormShowsThem) {
  // Spot checks of the table against the layout: the arrow hints' equals signs share column 60.
  EXPECT_EQ(catalogFormRows[2].text().substr(54, 15), "LEFT = Previous");
  for (int row : {3, 4, 5, 6}) EXPECT_EQ(catalogFormRows[row - 1].text()[59], '=') << row;
  // The table holds underscores where values go, while the screen shows blanks there. Expected
  // rows therefore have their areas blanked first.
  for (const FieldArea& area : fieldAreas)
    EXPECT_EQ(catalogFormRows[area.row - 1].text().substr(area.column - 1, area.width),
              std::string(area.width, '_'));
}

TEST_F(CatalogFormTest, StartUpShowsTheFormTheFirstRecordAndTheMenu) {
  ScratchDirectory directory;
  directory.write(
      "VELMAR.DAT",
      catalogOf({{"IMG0001", "Harbour Lib", "Boats at dawn", "one", "", "three"}, {"IMG0002"}}));
  EXPECT_EQ(runProgram(), 1);  // the queued keys ran out

  for (int row = 1; row <= 24; ++row) {
    std::string expected = formRowOnScreen(row);
    for (const FieldArea& area : fieldAreas)
      if (area.row == row) expected = blanked(expected, area);
    // An empty description line keeps its row: "one" is on row 14, row 15 stays blank and "three"
    // is on row 16.
    if (row == 6) expected = with(expected, 18, "IMG0001");
    if (row == 8) expected = with(expected, 20, "Harbour Lib");
    if (row == 10) expected = with(expected, 13, "Boats at dawn");
    if (row == 14) expected = with(expected, 7, "one");
    if (row == 16) expected = with(expected, 7, "three");
    EXPECT_EQ(cp437ToUtf8(rowText(row)), cp437ToUtf8(expected)) << "row " << row;
  }
  EXPECT_EQ(rowText(25),
            "      Find Record...     Find Next Record     Print     About...     Quit       ");

  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      // The bright pieces: "  F", "N", "     P", "     A", "     Q".
      const auto in = [&](int first, int last) { return column >= first && column <= last; };
      // The blanks in front of a letter are bright too. F stands in column 7, but columns 5 and 6
      // before it must also have colour 15.
      const bool bright =
          row == 25 && (in(5, 7) || in(31, 31) || in(42, 47) || in(52, 57) || in(65, 70));
      const Cell& cell = cellAt(row, column);
      ASSERT_EQ(cell.foreground, bright ? 15 : 7) << row << "," << column;
      ASSERT_EQ(cell.background, 1) << row << "," << column;
      ASSERT_FALSE(cell.blink);
    }
  EXPECT_FALSE(console.cursorVisible);
}

// Rows 1 to 24 of the form with an empty record, as text.
std::vector<std::string> emptyFormRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= 24; ++row) {
    std::string expected = formRowOnScreen(row);
    for (const FieldArea& area : fieldAreas)
      if (area.row == row) expected = blanked(expected, area);
    rows.push_back(expected);
  }
  return rows;
}

TEST_F(CatalogFormTest, AValueThatFitsTheRowIsWholeAndALongerOneIsCutWithAMarkInColumn80) {
  const std::vector<std::string> empty = emptyFormRows();
  // Index 11 is row 12, and offset 18 puts the hint at column 19.
  std::string hinted = empty[11];
  hinted.replace(18, moreOfRecordHint.size(), moreOfRecordHint);
  struct Case {
    const char* name;
    std::size_t length;  // of a value of letters; a Tab first when `tab`
    bool tab;
    bool cut;
  };
  for (std::size_t field = 0; field < fieldAreas.size(); ++field) {
    const FieldArea& area = fieldAreas[field];
    // Counts the cells from the area's first column up to and including column 80. The image name
    // starts in column 18 and has 63.
    const auto toColumn80 = static_cast<std::size_t>(81 - area.column);
    // A Tab from the area's first column (18, 20, 13 or 7) takes up to 8 cells.
    const auto tabCells = static_cast<std::size_t>((area.column - 1) / 8 * 8 + 9 - area.column);
    // For the image name, a Tab goes from column 18 to the stop at 25 and takes 7 cells. A value
    // of 63 - 7 + 1 = 57 characters, the Tab included, therefore ends in column 80, and one of 58
    // is cut.
    const Case cases[] = {
        {"as wide as the area", static_cast<std::size_t>(area.width), false, false},
        {"up to column 80", toColumn80, false, false},
        {"one past column 80", toColumn80 + 1, false, true},
        {"10,000 characters", 10000, false, true},
        {"a Tab and up to column 80", toColumn80 - tabCells + 1, true, false},
        {"a Tab and one past column 80", toColumn80 - tabCells + 2, true, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(field) + ": " + c.name);
      std::string value;
      for (std::size_t i = 0; i < c.length; ++i) value += static_cast<char>('a' + i % 26);
      if (c.tab) value[0] = '\t';
      // Indexes 0 to 2 pick the three single values, and from 3 on the index less 3 picks the
      // description line. One field is filled per case, so the other areas must stay blank.
      CatalogRecord record;
      (field == 0   ? record.imageName
       : field == 1 ? record.libraryName
       : field == 2 ? record.title
                    : record.descriptionLines[field - 3]) = value;
      formOnBlankScreen(record);

      std::string cells = c.tab ? std::string(tabCells, ' ') + value.substr(1) : value;
      // The mark takes column 80 itself, so a cut image name shows 62 cells of its value and then
      // the mark.
      if (c.cut) cells = cells.substr(0, toColumn80 - 1) + "\xaf";
      for (int row = 1; row <= 24; ++row) {
        std::string expected = row == 12 && c.cut ? hinted : empty[row - 1];
        // A value wider than its area is expected to run over the form's own characters to its
        // right, up to column 80.
        if (row == area.row) expected = with(expected, area.column, cells);
        EXPECT_EQ(cp437ToUtf8(rowText(row)), cp437ToUtf8(expected)) << "row " << row;
      }
    }
  }
}

TEST_F(CatalogFormTest, Row12SaysWhenTheRecordHasMoreThanTheFormShows) {
  struct Case {
    const char* name;
    std::string bytes;
    bool hint;
  };
  // The form has room for eleven lines: three single values and eight description lines. A twelfth
  // brings the hint even when it is empty. The 70 letters are a library name, which has 61 cells
  // from column 20, so it is cut.
  const Case cases[] = {
      {"eleven lines", catalogOf({{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}}),
       false},
      {"a twelfth line, empty",
       catalogOf({{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", ""}}), true},
      {"a long value", catalogOf({{"1", std::string(70, 'L')}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.write("VELMAR.DAT", c.bytes);
    resetProgramState();
    EXPECT_EQ(runProgram(), 1);  // the queued keys ran out
    const std::string hint = rowText(12).substr(18, moreOfRecordHint.size());
    EXPECT_EQ(hint,
              c.hint ? std::string(moreOfRecordHint) : std::string(moreOfRecordHint.size(), ' '));
    // The cell is compared with its own character, so this checks just the colours and the blink
    // flag, with or without a hint.
    EXPECT_EQ(cellAt(12, 19), (Cell{cellAt(12, 19).character, 7, 1, false}));
  }
}

TEST_F(CatalogFormTest, RowsOneToTwentyFourDependOnTheRecordAlone) {
  CatalogRecord plain{"IMG0001", "Harbour Lib", "Boats at dawn", {"one", "", "three"}};
  // The lengths lie around the limits. From columns 18, 20, 13 and 7 there are 63, 61, 68 and 74
  // cells, so the library name and the first description line just fit, the title is one too long,
  // and the image name and the last line are far over.
  CatalogRecord longValues{std::string(90, 'I'),
                           std::string(61, 'L'),
                           std::string(69, 'T'),
                           {std::string(74, 'D'), "", "", "", "", "", "", std::string(170, 'E')}};
  CatalogRecord controls{"a\x07\x0c\x0b",
                         "\x1c\x1d\x1e\x1f",
                         "\r\nline\x1b[2J",
                         {"tab\tstop", std::string{'\x01', '\x08', '\x7f', '\x1a'}}};
  const CatalogRecord* records[] = {&plain, &longValues, &controls};
  // Runs the nine ordered pairs, a record after itself included, so leftovers of a long or cut
  // value would show under a shorter one.
  for (const CatalogRecord* before : records)
    for (const CatalogRecord* record : records) {
      SCOPED_TRACE(std::to_string(before - records[0]) + " then " +
                   std::to_string(record - records[0]));
      // The reference has to be taken before the console is reset and filled with stray text
      // below.
      const std::vector<Cell> expected = formOnBlankScreen(*record);

      // A screen left in another state: other colours, stray text on every row, then the
      // record before, shown over it.
      resetConsole();
      setColors(14, 2);
      for (int row = 1; row <= 25; ++row) {
        moveCursor(row, 1);
        writeText(std::string(80, '#'));
      }
      currentRecord = *before;
      showRecord();
      currentRecord = *record;
      showRecord();
      EXPECT_TRUE(textAreaCells() == expected);
      EXPECT_EQ(rowText(25), std::string(80, '#')) << "row 25 is not touched";
      EXPECT_EQ(cellAt(25, 1).background, 2);
      EXPECT_EQ(console.foreground, 7);
      EXPECT_EQ(console.background, 1);
    }
  EXPECT_TRUE(console.sounds.empty()) << "a BEL in a value does not ring";
}

TEST_F(CatalogFormTest, ControlBytesInValuesShowAsGlyphsAndTabStillMoves) {
  drawCatalogForm();
  currentRecord.imageName = "a\x07\x0c";
  // The value starts in column 7, so the Tab skips just column 8 and "y" lands in column 9. The CR
  // and the byte after it take a cell each.
  currentRecord.descriptionLines[0] = "x\ty\r\x1e";
  showRecord();
  EXPECT_EQ(rowText(6).substr(17, 4), "a\x07\x0c ");
  EXPECT_EQ(rowText(14).substr(6, 6), "x y\r\x1e ") << "Tab to column 9";
  EXPECT_EQ(rowText(3).substr(8, 14), "VELMAR CATALOG") << "form feed did not clear the form";
  EXPECT_TRUE(console.sounds.empty());
}

TEST_F(CatalogFormTest, TheStatusLineIsClearedAndTheMenuDrawnOnTheWholeRow) {
  moveCursor(25, 1);
  writeText(std::string(80, 'x'));
  clearStatusLine();
  EXPECT_EQ(rowText(25), std::string(80, ' '));
  // The row is filled again because the menu must cover all 80 columns by itself, without
  // clearStatusLine having run just before.
  moveCursor(25, 1);
  writeText(std::string(80, 'x'));
  drawMenuLine();
  EXPECT_EQ(rowText(25),
            "      Find Record...     Find Next Record     Print     About...     Quit       ");
  EXPECT_EQ(console.foreground, 7);
  EXPECT_EQ(console.background, 1);
}

}  // namespace
