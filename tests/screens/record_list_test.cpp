#include "screens/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/command_loop.h"
#include "catalog/record_filter.h"
#include "platform/console/render.h"
#include "platform/console/terminal.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"
#include "tests/catalog_model.h"
#include "tests/screens/record_list_goldens.h"
#include "tests/test_support.h"

namespace {

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up

const std::string right = scanKey(scanCode::right);
const std::string down = scanKey(scanCode::down);
const std::string pageDown = scanKey(scanCode::pageDown);

// The list's fixture: thirty records, the first eleven with what a row must show right (a long
// image name, a Tab, an accent, control bytes, », empty fields) and the text "harbour" in a library
// name, a description line, line 12 (far along a long line) and a marker line.
std::string listCatalog() {
  std::string bytes = catalogOf({
      {"VLM0001", "Harbour Collection", "Fishing boats at first light",
       "Six wooden boats tied along the east quay."},
      {"VLM0002", "Harbour Collection", "The lighthouse in a winter storm"},
      {"VLM0003", "Mountain Series", "Glacier tongue below the north ridge"},
      {"VLM0004-LONG-NAME", "Mountain Series",
       "A title long enough to be cut at eighty columns, and longer still for a wider window"},
      {"VLM0005", "Lib\twith a Tab", "Caf\x82 terrace on the old square"},
      {"VLM0006", "City Life", "Escape \x1b[2J and bell \x07 shown as glyphs"},
      {"VLM0007", "City Life", "Quotes \xaf and \xae stay glyphs"},
      {"VLM0008", "", ""},
      {"VLM0009", "Gardens", "Rose arch", "", "", "", "", "seen from the harbour wall"},
      {"VLM0010", "Gardens", "Lily pond", "", "", "", "", "", "", "", "",
       "a twelfth line that goes on for a long while before it names the HARBOUR lights"},
  });
  bytes += "VLM0011\r\nGardens\r\nThe marker line holds it\r\n'PA harbour\r\n";
  for (int i = 12; i <= 30; ++i) {
    const std::string image = "IMG" + std::to_string(1000 + i);
    const std::string library = "Library " + std::to_string(i % 5);
    const std::string title = "Title number " + std::to_string(i);
    bytes += catalogOf({{image, library, title}});
  }
  return bytes;
}

// One letter for each pair of colours a list shows; '?' for another.
char colourLetter(const Cell& cell) {
  static const std::map<std::pair<int, int>, char> letters = {
      {{7, 1}, '.'}, {{15, 1}, 'W'}, {{1, 7}, 'C'}, {{14, 1}, 'y'}, {{4, 7}, 'c'}};
  const auto found = letters.find({cell.foreground, cell.background});
  return cell.blink || found == letters.end() ? '?' : found->second;
}

// The screen as text in UTF-8, each row without its trailing blanks, then "--" and the colours
// of its cells, one letter a cell, each row without its trailing dots.
std::string screenPicture() {
  std::string text, colours;
  for (int row = 1; row <= console.rows; ++row) {
    std::string line, map;
    int lastShown = 0;
    for (int column = 1; column <= console.columns; ++column) {
      const Cell& cell = cellAt(row, column);
      if (cell.character != ' ') lastShown = column;
      map += colourLetter(cell);
    }
    for (int column = 1; column <= lastShown; ++column)
      appendUtf8(line, cp437ToUnicode[cellAt(row, column).character]);
    map.erase(map.find_last_not_of('.') + 1);
    text += line + "\n";
    colours += map + "\n";
  }
  return text + "--\n" + colours;
}

class RecordListTest : public DataFileTest {
 protected:
  // Runs the program on the fixture in a window of the size given, with the keys typed ahead.
  int runInWindow(int columns, int rows, const std::vector<InputEvent>& keys,
                  const std::string& bytes = listCatalog()) {
    resetProgramState();
    assumeWindowSize(columns, rows);
    directory.write("VELMAR.DAT", bytes);
    queueKeys(keys);
    return runProgram();
  }
};

std::vector<InputEvent> typed(std::vector<InputEvent> keys, std::string_view text) {
  for (const char c : text) keys.emplace_back(std::string(1, c));
  return keys;
}

// The list and its filter at each size, as a person sees them: text and colours, the cursor row
// inverted, the text found highlighted. VELMAR_WRITE_GOLDENS=DIR writes each screen there.
TEST_F(RecordListTest, ScreensAtEachSizeAreAsTheGoldens) {
  const std::vector<InputEvent> onThird = {right, right, "L"};
  const std::vector<InputEvent> filtered = [&] {
    std::vector<InputEvent> keys = typed(onThird, "Fharbour");
    keys.emplace_back("\r");
    return keys;
  }();
  struct Case {
    const char* name;
    int columns, rows;
    std::vector<InputEvent> keys;
    std::string_view golden;
    int consoleColumns, consoleRows;
  };
  const Case cases[] = {
      {"list_80x25", 80, 25, onThird, listGolden80x25, 80, 25},
      {"list_80x22", 80, 22, onThird, listGolden80x22, 80, 22},
      {"list_120x40", 120, 40, onThird, listGolden120x40, 120, 40},
      {"list_250x100", 300, 120, onThird, listGolden250x100, 250, 100},
      {"filter_80x25", 80, 25, filtered, filterGolden80x25, 80, 25},
      {"filter_120x40", 120, 40, filtered, filterGolden120x40, 120, 40},
  };
  const char* const goldensOut = std::getenv("VELMAR_WRITE_GOLDENS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runInWindow(c.columns, c.rows, c.keys), keysRanOut);
    EXPECT_EQ(console.columns, c.consoleColumns);
    EXPECT_EQ(console.rows, c.consoleRows);
    const std::string picture = screenPicture();
    if (goldensOut != nullptr)
      std::ofstream(std::string(goldensOut) + "/" + c.name + ".txt") << picture;
    EXPECT_EQ(picture, c.golden);
  }
}

// The columns fill the row with a blank between them; the number column takes the largest
// number's digits and marks; the names keep their narrowest widths in a narrow window.
TEST(ListLayout, ColumnsShareTheWidth) {
  struct Case {
    int width;
    bool filtered;
    int64_t largest;
    ListColumns columns;
  };
  const Case cases[] = {
      {80, false, 0, {5, 10, 18, 0, 44}},       {80, false, 36, {5, 10, 18, 0, 44}},
      {80, false, 50000, {6, 10, 17, 0, 44}},   {80, false, 1234567890, {13, 10, 16, 0, 38}},
      {80, true, 36, {5, 10, 16, 5, 40}},       {120, false, 36, {5, 16, 28, 0, 68}},
      {250, true, 999999, {7, 35, 58, 5, 141}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.filtered ? " filtered " : " ") +
                 std::to_string(c.largest));
    const ListColumns columns = listColumns(c.width, c.filtered, c.largest);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(columns.number + columns.image + columns.library + columns.where + columns.last +
                  (c.filtered ? 4 : 3),
              c.width);
  }
}

TEST(ListLayout, TheWhereColumnNamesEveryKindOfLine) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "Mark"}, {1, "Img"},  {2, "Lib"},    {3, "Title"},    {4, "D1"},
      {11, "D8"},  {12, "L12"}, {999, "L999"}, {9999, "L9999"}, {123456, "L123\xaf"},
  };
  for (const auto& [line, label] : cases) EXPECT_EQ(whereLabel(line), label) << line;
}

// A row's cells: values fitted to their columns, cut with » where they do not fit; the hit's line
// in the last column cut so the text shows; the text marked wherever the row shows it.
TEST(ListLayout, ARowFitsEachValueAndMarksTheText) {
  const ListColumns columns{5, 10, 12, 5, 20};
  struct Case {
    const char* name;
    ListEntry entry;
    std::string cells;
    std::string marked;  // '^' under each marked cell
  };
  const Case cases[] = {
      {"whole values",
       {1, 7, "IMG1", "Lib", "Title", "Title", ""},
       "    7 IMG1       Lib          Title Title",
       ""},
      {"a value one cell too long is cut with its mark",
       {1, 1234, "ABCDEFGHIJK", "Tab\there", "t", "Img", ""},
       "1,234 ABCDEFGHI\xaf Tab here     Img   t",
       ""},
      {"the text in the names",
       {1, 1, "XHARBOUR", "harbour lib", "t", "Img", ""},
       "    1 XHARBOUR   harbour lib  Img   t",
       "       ^^^^^^^   ^^^^^^^"},
      {"a later line cut around the text",
       {1, 1, "I", "L", "T", "L12", std::string(40, 'x') + " harbour lights"},
       "    1 I          L            L12   \xafx harbour lights",
       "                                       ^^^^^^^"},
      {"a short later line shows whole",
       {1, 1, "I", "L", "T", "D3", "by the harbour"},
       "    1 I          L            D3    by the harbour",
       "                                           ^^^^^^^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListRowCells row = layOutListRow(c.entry, columns, "HARBOUR");
    std::string cells = row.cells;
    cells.erase(cells.find_last_not_of(' ') + 1);
    EXPECT_EQ(cells, c.cells);
    std::string marked;
    for (std::size_t i = 0; i < row.hit.size(); ++i) marked += row.hit[i] ? '^' : ' ';
    marked.erase(marked.find_last_not_of(' ') + 1);
    EXPECT_EQ(marked, c.marked);
  }
}

// Over random catalogs, from random places: every move of the cursor, whole catalog or filtered,
// leaves it and the page where the model says, the cursor always on the page.
TEST_F(RecordListTest, PagingFollowsTheModelFromRandomPlaces) {
  std::mt19937 random(11);
  for (int round = 0; round < randomRounds(80) && !HasFailure(); ++round) {
    const std::string bytes = randomCatalog(random);
    const CatalogModel model(bytes);
    if (model.count() == 0) continue;
    resetProgramState();
    open(bytes);
    fileLength = fileSize();
    std::vector<int64_t> starts;
    for (const ModelRecord& record : model.records) starts.push_back(record.start + 1);
    const int rows = 1 + static_cast<int>(random() % 8);
    const std::size_t from = random() % starts.size();
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(rows) + " rows");
    needRecordCount();
    while (countUnderWay()) countOn();
    RecordList list = listAt(starts[from], rows);

    // The model's cursor and first row, as indexes into `shown` (the records, or the hits).
    std::vector<int64_t> shown = starts;
    int64_t cursor = static_cast<int64_t>(from);
    int64_t top = std::min(cursor, std::max<int64_t>(static_cast<int64_t>(shown.size()) - rows, 0));
    const auto checkPage = [&](const std::string& step) {
      SCOPED_TRACE(step);
      std::vector<int64_t> expected;
      for (int64_t i = top; i < top + rows && i < static_cast<int64_t>(shown.size()); ++i)
        expected.push_back(shown[static_cast<std::size_t>(i)]);
      std::vector<int64_t> page, numbers, expectedNumbers;
      for (const ListEntry& entry : listPage(list)) {
        page.push_back(entry.start);
        numbers.push_back(entry.number);
      }
      for (const int64_t start : expected)
        expectedNumbers.push_back(std::find(starts.begin(), starts.end(), start) - starts.begin() +
                                  1);
      EXPECT_EQ(page, expected);
      EXPECT_EQ(numbers, expectedNumbers);
      EXPECT_EQ(cursorRecord(list), shown.empty() ? 0 : shown[static_cast<std::size_t>(cursor)]);
    };
    const auto modelMove = [&](int64_t to) {
      cursor = std::clamp<int64_t>(to, 0, static_cast<int64_t>(shown.size()) - 1);
      if (cursor < top) top = cursor;
      if (cursor >= top + rows) top = cursor - rows + 1;
      top = std::min(top, std::max<int64_t>(static_cast<int64_t>(shown.size()) - rows, 0));
    };
    checkPage("opened");
    for (int filtered = 0; filtered < 2; ++filtered) {
      for (int step = 0; step < 25 && !HasFailure(); ++step) {
        const auto kind = random() % 6;
        SCOPED_TRACE("move " + std::to_string(kind));
        switch (kind) {
          case 0: moveListCursor(list, 1), modelMove(cursor + 1); break;
          case 1: moveListCursor(list, -1), modelMove(cursor - 1); break;
          case 2: moveListCursor(list, rows), modelMove(cursor + rows); break;
          case 3: moveListCursor(list, -rows), modelMove(cursor - rows); break;
          case 4: listToFirst(list), modelMove(0); break;
          case 5: listToLast(list), modelMove(static_cast<int64_t>(shown.size()) - 1); break;
        }
        checkPage("step " + std::to_string(step));
      }
      if (filtered == 1) break;
      // Filtered for a text: the hits, the cursor on the first at or after the record it was on,
      // or else on the last.
      const int64_t on = cursorRecord(list);
      filterList(list, "harbour", FilterField::all);
      while (filterListOn(list)) {
      }
      shown.clear();
      for (const ModelRecord& record : model.records) {
        if (!record.closed) continue;
        for (const std::string& line : record.lines) {
          std::string upper = line;
          for (char& c : upper) c = upperCase(c);
          if (upper.find("HARBOUR") != std::string::npos) {
            shown.push_back(record.start + 1);
            break;
          }
        }
      }
      if (shown.empty()) {
        EXPECT_EQ(cursorRecord(list), 0);
        break;
      }
      const auto at = std::lower_bound(shown.begin(), shown.end(), on);
      cursor = at == shown.end() ? static_cast<int64_t>(shown.size()) - 1 : at - shown.begin();
      top = 0;
      modelMove(at == shown.end() ? static_cast<int64_t>(shown.size()) - 1 : at - shown.begin());
      if (at != shown.end())
        top = std::min(cursor, std::max<int64_t>(static_cast<int64_t>(shown.size()) - rows, 0));
      checkPage("filtered");
    }
  }
}

}  // namespace

namespace {

// What the screen shows once the keys are used up.
bool showsList() { return rowText(1).starts_with("No."); }
bool showsForm() {
  return console.rows == screenRows && rowText(3).find("VELMAR CATALOG") != std::string::npos;
}
bool showsView() { return rowText(1).starts_with("Record "); }
std::string statusText() {
  std::string text = rowText(statusRow());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The keys of the table every screen shares (Tab, Esc, Backspace, Q, Ctrl+C, L), on each screen
// and field that has them.
TEST_F(RecordListTest, EachScreenActsOnTheSharedKeysAsItsTableSays) {
  const std::string end = scanKey(scanCode::end);
  struct Case {
    const char* name;
    std::vector<InputEvent> keys;
    int status;
    int beeps;
    std::function<bool()> shows;
  };
  const auto fieldHolds = [](std::string_view prompt, std::string_view text) {
    std::string shown = "    " + std::string(prompt) + std::string(text);
    shown.erase(shown.find_last_not_of(' ') + 1);
    return [shown] { return statusText() == shown; };
  };
  const std::string filter = "Filter \x10 ", find = "Find \x10 ", goTo = "Go to record \x10 ";
  const Case cases[] = {
      {"form: Tab opens the list", {"\t"}, keysRanOut, 0, showsList},
      {"form: L opens the list", {"l"}, keysRanOut, 0, showsList},
      {"form: Esc beeps", {"\x1b"}, keysRanOut, 1, showsForm},
      {"form: Backspace with no place beeps", {"\b"}, keysRanOut, 1, showsForm},
      {"form: Backspace goes back",
       {end, "\b"},
       keysRanOut,
       0,
       [] { return showsForm() && rowText(6).find("VLM0001") != std::string::npos; }},
      {"form: Q quits", {"q"}, 0, 0, [] { return true; }},
      {"form: Ctrl+C beeps", {"\x03"}, keysRanOut, 1, showsForm},
      {"list: Tab leaves", {"L", "\t"}, keysRanOut, 0, showsForm},
      {"list: L leaves", {"L", "l"}, keysRanOut, 0, showsForm},
      {"list: Q leaves", {"L", "q"}, keysRanOut, 0, showsForm},
      {"list: Esc leaves", {"L", "\x1b"}, keysRanOut, 0, showsForm},
      {"list: Backspace beeps", {"L", "\b"}, keysRanOut, 1, showsList},
      {"list: Ctrl+C with no filter running does nothing", {"L", "\x03"}, keysRanOut, 0, showsList},
      {"filter: Tab chooses the next field",
       {"L", "F", "\t"},
       keysRanOut,
       0,
       [] { return rowText(1).find("Filter: Tab looks in the image name") != std::string::npos; }},
      {"filter: Q, L and Backspace type and delete",
       {"L", "F", "q", "l", "x", "\b"},
       keysRanOut,
       0,
       fieldHolds(filter, "ql")},
      {"filter: Esc empties the field",
       {"L", "F", "a", "\x1b"},
       keysRanOut,
       0,
       fieldHolds(filter, "")},
      {"filter: Esc in an empty field leaves it",
       {"L", "F", "\x1b"},
       keysRanOut,
       0,
       [] { return showsList() && statusText().find("Filter \x10") == std::string::npos; }},
      {"filter: Ctrl+C leaves the field",
       {"L", "F", "a", "\x03"},
       keysRanOut,
       0,
       [] { return showsList() && statusText().find("Filter \x10") == std::string::npos; }},
      {"Find: Tab types blanks",
       {"F", "a", "\t", "b"},
       keysRanOut,
       0,
       fieldHolds(find, "a       b")},
      {"Find: Ctrl+C ends the program", {"F", "a", "\x03"}, 130, 0, [] { return true; }},
      {"Go to: Tab types blanks",
       {"G", "1", "\t", "2"},
       keysRanOut,
       0,
       fieldHolds(goTo, "1       2")},
      {"Go to: Ctrl+C leaves the field",
       {"G", "1", "\x03"},
       keysRanOut,
       0,
       [] { return showsForm() && statusText().find("Go to") == std::string::npos; }},
      {"view: Tab beeps", {"V", "\t"}, keysRanOut, 1, showsView},
      {"view: L beeps", {"V", "l"}, keysRanOut, 1, showsView},
      {"view: Backspace beeps", {"V", "\b"}, keysRanOut, 1, showsView},
      {"view: Esc closes it", {"V", "\x1b"}, keysRanOut, 0, showsForm},
      {"view: Q closes it", {"V", "q"}, keysRanOut, 0, showsForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runInWindow(80, 25, c.keys), c.status);
    EXPECT_EQ(console.sounds.size(), static_cast<std::size_t>(c.beeps));
    EXPECT_TRUE(c.shows()) << statusText() << "\n" << rowText(1);
  }
}

}  // namespace

namespace {

// Leaving the list, however it was used, shows the form as it was and leaves every browsing value
// as it was; opening a record makes it current, a jump Backspace goes back from, and after a
// filter N goes on with the filter's text.
TEST_F(RecordListTest, LeavingPutsEverythingBackAndOpeningMovesThere) {
  runInWindow(80, 25, {right, right});
  const std::vector<Cell> form(console.cells, console.cells + screenRows * screenColumns);
  const int64_t position = recordPosition, start = recordStart;
  const std::vector<std::vector<InputEvent>> leaving = {
      {right, right, "L", down, down, pageDown, "\x1b"},
      typed({right, right, "L", pageDown, "F"}, "harbour\r"),
      typed({right, right, "L", "F"}, "garden\rF\tTitle\r"),
  };
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    SCOPED_TRACE("keys " + std::to_string(i));
    std::vector<InputEvent> keys = leaving[i];
    for (const char* leave : {"\x1b", "\x1b", "\x1b"}) keys.emplace_back(leave);
    runInWindow(80, 25, keys);
    EXPECT_TRUE(std::equal(form.begin(), form.end(), console.cells));
    EXPECT_EQ(recordPosition, position);
    EXPECT_EQ(recordStart, start);
    EXPECT_TRUE(searchText.empty());
  }

  // Opened: the form shows it, and Backspace goes back.
  runInWindow(80, 25, {"L", down, down, down, "\r"});
  EXPECT_TRUE(showsForm());
  EXPECT_NE(rowText(6).find("VLM0004"), std::string::npos);
  runInWindow(80, 25, {"L", down, down, down, "\r", "\b"});
  EXPECT_NE(rowText(6).find("VLM0001"), std::string::npos);
  // A click picks a row, a second click on it opens it; a click on another picks that one.
  const auto click = [](int row) { return MouseEvent{MouseAction::press1, row, 10}; };
  runInWindow(80, 25, {"L", click(5), click(6), click(6)});
  EXPECT_NE(rowText(6).find("VLM0005"), std::string::npos);
  // After a filter: N goes on to the next record that holds the text, whatever field it was in.
  runInWindow(80, 25, typed({"L", "F"}, "harbour\r\rN"));
  EXPECT_NE(rowText(6).find("VLM0002"), std::string::npos);
  EXPECT_EQ(searchText, "HARBOUR");
  // In the titles only: the record whose title holds it, which N then finds alone.
  runInWindow(80, 25, typed({"L", "F"}, "\t\t\tmarker\r\rN"));
  EXPECT_NE(rowText(6).find("VLM0011"), std::string::npos);
  EXPECT_NE(statusText().find("Only this record holds the text."), std::string::npos);
  // The header's names give way to where the list stands, a name cut ending in the mark.
  runInWindow(80, 25, typed({"L", "F"}, "\t\t\tmarker\r"));
  EXPECT_EQ(rowText(1).substr(34), "Where \xaf   1 record holds \"MARKER\" in the title");
}

}  // namespace

namespace {

// One step of the cursor sends the two rows whose colours change, no more, at every size.
TEST_F(RecordListTest, OneCursorStepSendsTheTwoRowsItChanges) {
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{120, 40}, std::pair{250, 100}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    const auto shown = std::make_unique<ShownScreen>();
    shown->width = columns;
    shown->height = rows;
    runInWindow(columns, rows, {"L"});
    renderFrame(console, *shown);
    runInWindow(columns, rows, {"L", down});
    const std::string bytes = renderFrame(console, *shown);
    EXPECT_GT(bytes.size(), 2u * 7);
    EXPECT_LE(bytes.size(), 2u * static_cast<std::size_t>(columns) + 40) << bytes;
  }
}

}  // namespace

namespace {

// The number of the record the cursor row shows.
int cursorRowNumber() {
  for (int row = 2; row < statusRow(); ++row)
    if (cellAt(row, 1).background == 7) return std::atoi(rowText(row).c_str());
  return 0;
}

TEST_F(RecordListTest, GoToTheWheelAndTheKeysMoveTheCursor) {
  const MouseEvent wheelDown{MouseAction::wheelDown, 5, 5}, wheelUp{MouseAction::wheelUp, 5, 5};
  struct Case {
    std::vector<InputEvent> keys;
    int number;
  };
  const Case cases[] = {
      {{"L"}, 1},
      {typed({"L", "G"}, "25\r"), 25},
      {{"L", wheelDown, wheelDown}, 7},
      {{"L", wheelDown, wheelUp, down}, 2},
      {{"L", scanKey(scanCode::end), scanKey(scanCode::pageUp)}, 7},
      {{"L", pageDown, pageDown, scanKey(scanCode::home)}, 1},
      {{"L", scanKey(scanCode::up)}, 1},
      {{right, "L", pageDown}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    runInWindow(80, 25, c.keys);
    EXPECT_TRUE(showsList()) << rowText(1) << "\n" << statusText();
    EXPECT_EQ(cursorRowNumber(), c.number) << rowText(2) << "\n" << rowText(1);
  }
  // No such record: a beep, and the field kept with the number typed.
  runInWindow(80, 25, typed({"L", "G"}, "2\rG31\r"));
  EXPECT_EQ(console.sounds.size(), 1u);
  EXPECT_EQ(statusText(), "    Go to record \x10 31");
  EXPECT_EQ(cursorRowNumber(), 2);
}

}  // namespace

namespace {

// Twelve records of 15 bytes each: record n begins at 1 + 15 (n - 1).
std::string twelveRecords() {
  std::string bytes;
  for (int number = 1; number <= 12; ++number)
    bytes +=
        "IMAGE-" + std::string(number < 10 ? "0" : "") + std::to_string(number) + "\r\n'PA\r\n";
  return bytes;
}

int64_t startOf(int number) { return 1 + 15 * int64_t{number - 1}; }
int64_t numberAt(int64_t start) { return (start - 1) / 15 + 1; }

// The numbers of the first row and of the cursor's row, the page read as the screen reads it.
std::pair<int64_t, int64_t> topAndCursor(RecordList& list) {
  const std::vector<ListEntry> page = listPage(list);
  return {page.empty() ? 0 : numberAt(page.front().start), numberAt(cursorRecord(list))};
}

// A page down or up moves the first row with the cursor, which keeps its row, while the page
// stays full; at the ends the cursor goes on to the first or last record. The same over the whole
// catalog and over a filter that every record passes.
TEST_F(RecordListTest, PagesMoveTheFirstRowWithTheCursor) {
  struct Case {
    int pages;
    int64_t top, cursor;
  };
  // clang-format off
  const Case cases[] = {
      // pages  top  cursor
      {1,       6,   7},   // from the second row of 1-5
      {1,       8,   12},  // 8-12 is the last full page
      {1,       8,   12},
      {-1,      3,   7},
      {-1,      1,   2},
      {-1,      1,   1},
  };
  // clang-format on
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "whole catalog");
    open(twelveRecords());
    RecordList list = listAt(startOf(2), 5);
    list.top = startOf(1);
    if (filtered) {
      filterList(list, "image", FilterField::all);
      while (filterListOn(list)) {
      }
      list.topHit = 0;  // the first row on the first hit, as over the whole catalog
    }
    EXPECT_EQ(topAndCursor(list), std::make_pair(int64_t{1}, int64_t{2}));
    for (const Case& c : cases) {
      pageListCursor(list, c.pages);
      EXPECT_EQ(topAndCursor(list), std::make_pair(c.top, c.cursor)) << "pages " << c.pages;
    }
    closeFile();
  }
}

}  // namespace
