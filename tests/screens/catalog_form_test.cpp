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
  for (const FieldArea& area : fieldAreas)
    EXPECT_EQ(catalogFormRows[area.row - 1].text().substr(area.column - 1, area.width),
              std::string(area.width, '_'));

}

TEST_F(CatalogFormTest, StartUpShowsTheFormTheFirstRecordAndTheMenu) {
  ScratchDirectory directory;
  directory.write("VELMAR.DAT", catalogOf({{"IMG0001", "Harbour Lib", "Boats at dawn", "one",
                                            "", "three"},
                                           {"IMG0002"}}));
  EXPECT_EQ(runProgram(), 1);  // the queued keys ran out

  for (int row = 1; row <= 24; ++row) {
    std::string expected = formRowOnScreen(row);
    for (const FieldArea& area : fieldAreas)
      if (area.row == row) expected = blanked(expected, area);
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
      const bool bright =
          row == 25 && (in(5, 7) || in(31, 31) || in(42, 47) || in(52, 57) || in(65, 70));
      const Cell& cell = cellAt(row, column);
      ASSERT_EQ(cell.foreground, bright ? 15 : 7) << row << "," << column;
      ASSERT_EQ(cell.background, 1) << row << "," << column;
      ASSERT_FALSE(cell.blink);
    }
  EXPECT_FALSE(console.cursorVisible);
}

TEST_F(CatalogFormTest, LongValuesRunOnWhileShownAndTheNextRecordGetsTheWholeForm) {
  drawCatalogForm();
  currentRecord.imageName = std::string(38, 'I');  // reaches "DOWN = Last"
  currentRecord.title = std::string(69, 'T');       // too long for row 10: starts on row 11
  currentRecord.descriptionLines[0] = std::string(74, 'D');
  showRecord();
  EXPECT_EQ(rowText(6).substr(17, 40), std::string(38, 'I') + "OW");
  EXPECT_EQ(rowText(10).substr(12, 50), std::string(50, ' '));
  EXPECT_EQ(rowText(11).substr(0, 69), std::string(69, 'T'));
  EXPECT_EQ(rowText(14).substr(6, 74), std::string(74, 'D')) << "over the box and the frame";

  clearRecord();
  currentRecord.imageName = "short";
  showRecord();
  EXPECT_EQ(rowText(6), with(blanked(formRowOnScreen(6), fieldAreas[0]), 18, "short"))
      << "the key hint the long value covered is back";
  EXPECT_EQ(rowText(11), formRowOnScreen(11));
  EXPECT_EQ(rowText(14), blanked(formRowOnScreen(14), fieldAreas[3])) << "box side and frame";
}

TEST_F(CatalogFormTest, AValuePastRow24ScrollsTheFormAndTheNextRecordIsDrawnInPlace) {
  drawCatalogForm();
  // From row 22: three full rows, 60 characters on a scrolled row 24, and its line end.
  currentRecord.descriptionLines[7] = std::string(300, 'x');
  showRecord();
  EXPECT_EQ(rowText(1).substr(8, 14), "VELMAR CATALOG") << "the form went up two rows";
  EXPECT_EQ(rowText(22), std::string(80, 'x'));
  EXPECT_EQ(rowText(24), std::string(80, ' '));

  clearRecord();
  showRecord();
  for (int row = 1; row <= 24; ++row) {
    std::string expected = formRowOnScreen(row);
    for (const FieldArea& area : fieldAreas)
      if (area.row == row) expected = blanked(expected, area);
    EXPECT_EQ(cp437ToUtf8(rowText(row)), cp437ToUtf8(expected)) << "row " << row;
  }
}

TEST_F(CatalogFormTest, RowsOneToTwentyFourDependOnTheRecordAlone) {
  CatalogRecord plain{"IMG0001", "Harbour Lib", "Boats at dawn", {"one", "", "three"}};
  CatalogRecord longValues{std::string(90, 'I'),
                           std::string(61, 'L'),
                           std::string(69, 'T'),
                           {std::string(74, 'D'), "", "", "", "", "", "", std::string(170, 'E')}};
  CatalogRecord controls{"a\x07\x0c\x0b",
                         "\x1c\x1d\x1e\x1f",
                         "\r\nline\x1b[2J",
                         {"tab\tstop", std::string{'\x01', '\x08', '\x7f', '\x1a'}}};
  const CatalogRecord* records[] = {&plain, &longValues, &controls};
  for (const CatalogRecord* before : records)
    for (const CatalogRecord* record : records) {
      SCOPED_TRACE(std::to_string(before - records[0]) + " then " +
                   std::to_string(record - records[0]));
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
  currentRecord.descriptionLines[0] = "x\ty\r\x1e";
  showRecord();
  EXPECT_EQ(rowText(6).substr(17, 4), "a\x07\x0c ");
  EXPECT_EQ(rowText(14).substr(6, 6), "x y\r\x1e ") << "Tab to column 9";
  EXPECT_EQ(rowText(3).substr(8, 14), "VELMAR CATALOG") << "form feed did not clear the form";
  EXPECT_TRUE(console.sounds.empty());
}

TEST_F(CatalogFormTest, StatusLineClearingLeavesTheOuterColumns) {
  moveCursor(25, 1);
  writeText(std::string(80, 'x'));
  clearStatusLine();
  EXPECT_EQ(rowText(25), "xxxx" + std::string(70, ' ') + "xxxxxx");
  drawMenuLine();
  EXPECT_EQ(rowText(25).substr(72, 8), "t xxxxxx") << "the menu ends in column 73";
  EXPECT_EQ(console.foreground, 7);
  EXPECT_EQ(console.background, 1);
}

}  // namespace
