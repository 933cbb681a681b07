#include "screens/catalog_form.h"

#include <gtest/gtest.h>

#include <string>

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

TEST_F(CatalogFormTest, LongValuesRunOnAndShortOnesBlankTheRest) {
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
  EXPECT_EQ(rowText(6).substr(17, 40), "short" + std::string(5, ' ') + std::string(28, 'I') + "OW")
      << "only the area is blanked; what a long value covered stays covered";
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
