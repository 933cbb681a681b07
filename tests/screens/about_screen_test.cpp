#include "screens/about_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/program.h"
#include "platform/console/render.h"
#include "tests/test_support.h"

namespace {

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up

const std::string threeRecords = catalogOf({{"IMG0001", "Harbour Lib", "Boats at dawn", "nets"},
                                            {"IMG0002", "Town Lib"},
                                            {"IMG0003", "Hill Lib", "Sheep"}});

// A screen as 25 lines of UTF-8 text and, beside it, 25 lines of foreground colours (one hex
// digit a cell), so that a difference shows where it is.
struct Screen {
  std::vector<std::string> text;
  std::vector<std::string> colours;
};

Screen screenShown() {
  Screen screen;
  for (int row = 1; row <= screenRows; ++row) {
    screen.text.push_back(cp437ToUtf8(rowText(row)));
    std::string colours;
    for (int column = 1; column <= screenColumns; ++column)
      colours += "0123456789abcdef"[cellAt(row, column).foreground];
    screen.colours.push_back(colours);
  }
  return screen;
}

void expectScreen(const Screen& expected) {
  const Screen shown = screenShown();
  for (int row = 0; row < screenRows; ++row) {
    EXPECT_EQ(shown.text[row], expected.text[row]) << "row " << row + 1;
    EXPECT_EQ(shown.colours[row], expected.colours[row]) << "colours of row " << row + 1;
  }
  for (int row = 1; row <= screenRows; ++row)
    for (int column = 1; column <= screenColumns; ++column) {
      ASSERT_EQ(cellAt(row, column).background, 1) << row << "," << column;
      ASSERT_FALSE(cellAt(row, column).blink) << row << "," << column;
    }
}

// Builds an expected screen in CP437: the page rows in light grey, then texts written over them.
class ExpectedScreen {
 public:
  ExpectedScreen()
      : text_(screenRows, std::string(screenColumns, ' ')),
        colours_(screenRows, std::string(screenColumns, '7')) {}

  ExpectedScreen& write(int row, int column, std::string_view text, char colour = '7') {
    text_[row - 1].replace(column - 1, text.size(), text);
    colours_[row - 1].replace(column - 1, text.size(), std::string(text.size(), colour));
    return *this;
  }

  Screen build() const {
    Screen screen{{}, colours_};
    for (const auto& row : text_) screen.text.push_back(cp437ToUtf8(row));
    return screen;
  }

 private:
  std::vector<std::string> text_;
  std::vector<std::string> colours_;
};

ExpectedScreen pageOne() {
  ExpectedScreen page;
  for (int row = 1; row <= textAreaRows; ++row)
    page.write(row, 1, aboutScreenRows[row - 1]->text());
  page.write(3, 9, "VELMAR CATALOG", 'e');
  for (int i = 0; i < 3; ++i) page.write(19 + i, 7, aboutCreditLines[i], 'e');
  page.write(23, 23, formNotice, 'f');
  page.write(25, 28, "Press any key to continue...", 'f');
  return page;
}

ExpectedScreen pageTwo() {
  ExpectedScreen page = pageOne();
  page.write(19, 7, "MORE INFO: In addition to the RIGHT arrow key, the SPACE, RETURN ", 'e');
  page.write(20, 7, "and ENTER keys can be used to browse forward through the records.", 'e');
  page.write(21, 7, "L or Tab: list  G: go to record  Backspace: back  V: whole record", 'e');
  return page;
}

class AboutScreenTest : public DataFileTest {
 protected:
  // Runs the whole program on the three records with the keys typed ahead.
  int run(const std::vector<std::string>& keys) { return DataFileTest::run(threeRecords, keys); }
};

TEST_F(AboutScreenTest, RowsShareTheFormsFrameAndBoxRows) {
  const struct {
    int aboutRow;
    int formRow;
  } shared[] = {{1, 1}, {18, 13}, {22, 22}, {23, 7}, {24, 24}};
  for (const auto& row : shared)
    EXPECT_EQ(aboutScreenRows[row.aboutRow - 1], &catalogFormRows[row.formRow - 1]) << row.aboutRow;
  for (int row : {2, 4})
    EXPECT_EQ(aboutScreenRows[row - 1]->text().substr(0, 26),
              catalogFormRows[row - 1].text().substr(0, 26))
        << "the title box, row " << row;
  EXPECT_EQ(cp437ToUtf8(aboutScreenRows[2]->text().substr(0, 26)), "  │ ║                    ║")
      << "the title box is empty";
  for (int row = 19; row <= 21; ++row)
    EXPECT_EQ(cp437ToUtf8(aboutScreenRows[row - 1]->text()),
              "  │ │" + std::string(69, ' ') + "│ │");
}

// Windows of 24, 23 and 22 rows leave out rows 7, 9 and 11; what stands there on each screen
// can go without a loss: on the form an empty framed row, on About a repeat of the row above or
// below (and the row it repeats is never left out).
TEST_F(AboutScreenTest, TheRowsShortWindowsLeaveOutRepeatANeighbour) {
  for (const int row : leftOutRows) {
    SCOPED_TRACE(row);
    const std::string_view text = aboutScreenRows[row - 1]->text();
    EXPECT_TRUE(text == aboutScreenRows[row - 2]->text() || text == aboutScreenRows[row]->text());
    EXPECT_EQ(cp437ToUtf8(catalogFormRows[row - 1].text()), "  │" + std::string(73, ' ') + "│")
        << "the form's empty framed row";
  }
}

TEST_F(AboutScreenTest, PictureIsPlainAsciiWithinItsColumns) {
  for (int row = 2; row <= 17; ++row) {
    const std::string_view text = aboutScreenRows[row - 1]->text();
    EXPECT_EQ(cp437ToUtf8(text.substr(2, 1)), "│") << row;
    EXPECT_EQ(cp437ToUtf8(text.substr(76, 1)), "│") << row;
    // Right of the title box on its rows, columns 18 to 63 below it.
    const int first = row <= 4 ? 27 : 4;
    for (int column = first; column <= 76; ++column) {
      const char character = text[column - 1];
      EXPECT_TRUE(character >= ' ' && character <= '~') << row << "," << column;
      if (column < 18 || column > 63) {
        EXPECT_EQ(character, ' ') << row << "," << column;
      }
    }
    if (row >= 5) {
      EXPECT_EQ(text.substr(3, 14), std::string(14, ' ')) << row;
    }
  }
  EXPECT_NE(aboutScreenRows[1]->text().substr(26, 37), std::string(37, ' ')) << "starts on row 2";
  EXPECT_NE(aboutScreenRows[16]->text().substr(17, 46), std::string(46, ' ')) << "ends on row 17";
}

TEST_F(AboutScreenTest, PageOneReplacesTheFormAndWaitsForAKey) {
  EXPECT_EQ(run({"a"}), keysRanOut);  // the keys ran out in page one's wait
  expectScreen(pageOne().build());
}

TEST_F(AboutScreenTest, AnyKeyTurnsToPageTwo) {
  EXPECT_EQ(run({"A", "x"}), keysRanOut);  // the keys ran out in page two's wait
  expectScreen(pageTwo().build());
  EXPECT_TRUE(console.sounds.empty()) << "the key is not acted on";
}

TEST_F(AboutScreenTest, ShowAboutScreenTakesOneKeyAndLeavesLightGreyOnBlue) {
  setColors(7, 1);
  clearScreen();
  queueKeys({"x", "y"});
  showAboutScreen();
  EXPECT_EQ(waitingKeys(), std::vector<std::string>{"y"});
  EXPECT_EQ(console.foreground, 7);
  EXPECT_EQ(console.background, 1);
  expectScreen(pageTwo().build());
}

// Every pair of keys ends the two pages without acting: the same record, file position, search
// text and screen as before the About key, and no beep.
TEST_F(AboutScreenTest, LeavingReturnsToTheFormAsItWas) {
  run({" "});  // the second record
  const Screen before = screenShown();
  const CatalogRecord record = currentRecord;
  const int64_t position = recordPosition;
  const int64_t filePosition = tellPosition();

  const struct {
    const char* name;
    std::initializer_list<std::string> keys;
  } cases[] = {
      {"letters", {"x", "y"}},
      {"arrows", {scanKey(77), scanKey(80)}},
      {"commands", {"q", "f"}},
      {"Enter and Space", {"\r", " "}},
      {"function keys and Escape", {scanKey(59), "\x1b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    searchText = "LIB";
    directory.write("VELMAR.DAT", threeRecords);
    queueKeys({" ", "a"});
    queueKeys(c.keys);
    EXPECT_EQ(runProgram(), keysRanOut);
    const Screen after = screenShown();
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.colours, before.colours);
    EXPECT_EQ(currentRecord.imageName, record.imageName);
    EXPECT_EQ(currentRecord.libraryName, record.libraryName);
    EXPECT_EQ(recordPosition, position);
    EXPECT_EQ(tellPosition(), filePosition);
    EXPECT_EQ(searchText, "LIB");
    EXPECT_TRUE(console.sounds.empty());
  }
}

TEST_F(AboutScreenTest, KeysTypedAheadEndThePagesAndTheLoopGoesOn) {
  // A, two keys for the pages, then Space: the third record, as if About had not been there.
  run({"a", "1", "2", " ", " "});
  const Screen viaAbout = screenShown();
  run({" ", " "});
  EXPECT_EQ(viaAbout.text, screenShown().text);
  EXPECT_EQ(rowText(6).substr(17, 10), "IMG0003   ");
}

TEST_F(AboutScreenTest, FormCharactersCoveredByLongValuesAreWholeAgain) {
  // The first image name covers "DOWN = Last"; the next record, with or without About between,
  // is drawn into the whole form.
  const std::string bytes = catalogOf({{std::string(40, 'I')}, {"short"}});
  for (const bool about : {false, true}) {
    SCOPED_TRACE(about ? "after About" : "before About");
    resetProgramState();
    directory.write("VELMAR.DAT", bytes);
    queueKeys({" "});
    if (about) queueKeys({"a", "x", "y"});
    EXPECT_EQ(runProgram(), keysRanOut);
    EXPECT_EQ(rowText(6).substr(17, 10), "short     ");
    EXPECT_EQ(rowText(6).substr(54, 11), "DOWN = Last");
  }
}

}  // namespace
