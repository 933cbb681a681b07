#include "screens/record_list.h"

#include <algorithm>
#include <chrono>
#include <variant>

#include "catalog/record_count.h"
#include "catalog/record_starts.h"
#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"

namespace {

// The widest where label ("Title", "L1234"); longer line numbers are cut.
constexpr int whereWidth = 5;
// The narrowest the columns of names and the title may be.
constexpr int narrowestImage = 10;
constexpr int narrowestLibrary = 12;

// How many cells `value` takes shown from its start: every byte one, a Tab a blank.
std::string shownCells(std::string_view value) {
  std::string cells(value);
  std::replace(cells.begin(), cells.end(), '\t', ' ');
  return cells;
}

// `value` in `width` cells: whole and filled with blanks where it fits, else its first width - 1
// and a mark.
std::string fitted(std::string_view value, int width) {
  std::string cells = shownCells(value);
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  if (cells.size() > room) {
    cells.resize(room > 0 ? room - 1 : 0);
    if (room > 0) cells += cutValueMark;
  }
  cells.resize(room, ' ');
  return cells;
}

// The line that holds the text in `width` cells, cut so that the text shows: from a few cells
// before it behind a mark where its start does not fit.
std::string fittedAround(std::string_view line, std::string_view text, int width) {
  const std::string cells = shownCells(line);
  const std::vector<std::size_t> places =
      text.empty() ? std::vector<std::size_t>{} : textPlaces(cells, text);
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  if (places.empty() || places.front() + text.size() <= room) return fitted(line, width);
  const std::size_t at = places.front();
  // The text begins a sixth into the room, behind the mark.
  const std::size_t from = at - std::min(at, room / 6);
  return cutValueMark + fitted(std::string_view(cells).substr(from + 1), width - 1);
}

}  // namespace

std::string whereLabel(int64_t lineNumber) {
  switch (lineNumber) {
    case 0: return "Mark";
    case 1: return "Img";
    case 2: return "Lib";
    case 3: return "Title";
    default: {
      // Built by appending: g++ 12 warns wrongly of overlapping copies for "D" + a string.
      std::string label(1, lineNumber <= fieldLines ? 'D' : 'L');
      label += std::to_string(lineNumber <= fieldLines ? lineNumber - 3 : lineNumber);
      if (label.size() > static_cast<std::size_t>(whereWidth)) {
        label.resize(whereWidth - 1);
        label += cutValueMark;
      }
      return label;
    }
  }
}

ListColumns listColumns(int width, bool filtered, int64_t total) {
  ListColumns columns{};
  columns.number =
      std::max<int>(5, static_cast<int>(groupedNumber(std::max<int64_t>(total, 1)).size()));
  columns.where = filtered ? whereWidth : 0;
  // The image and library names take their share of what is left, the title the rest.
  const int blanks = filtered ? 4 : 3;
  const int left = width - columns.number - columns.where - blanks;
  columns.image = std::max(narrowestImage, left * 15 / 100);
  columns.library = std::max(narrowestLibrary, left * 25 / 100);
  columns.last = std::max(0, left - columns.image - columns.library);
  return columns;
}

ListRowCells layOutListRow(const ListEntry& entry, const ListColumns& columns,
                           std::string_view highlight) {
  const bool filtered = columns.where > 0;
  const std::string number = groupedNumber(entry.number);
  std::string cells = std::string(static_cast<std::size_t>(std::max<int>(
                                      0, columns.number - static_cast<int>(number.size()))),
                                  ' ') +
                      number.substr(0, static_cast<std::size_t>(columns.number));
  std::vector<bool> hit(cells.size(), false);
  // A column of the row, the text searched for marked where it stands in it.
  const auto add = [&](const std::string& column, bool marked) {
    cells += ' ';
    hit.push_back(false);
    const std::size_t from = cells.size();
    cells += column;
    hit.resize(cells.size(), false);
    if (!marked || highlight.empty()) return;
    for (const std::size_t at : textPlaces(column, highlight))
      std::fill(hit.begin() + static_cast<std::ptrdiff_t>(from + at),
                hit.begin() + static_cast<std::ptrdiff_t>(from + at + highlight.size()), true);
  };
  add(fitted(entry.imageName, columns.image), filtered);
  add(fitted(entry.libraryName, columns.library), filtered);
  if (filtered) add(fitted(entry.where, columns.where), false);
  const bool lineShown = filtered && !entry.hitLine.empty();
  add(lineShown ? fittedAround(entry.hitLine, highlight, columns.last)
                : fitted(entry.title, columns.last),
      filtered);
  return {cells, hit};
}

std::string listHeaderNames(const ListColumns& columns, bool filtered) {
  std::string names = fitted("No.", columns.number);
  names += ' ' + fitted("Image Name", columns.image);
  names += ' ' + fitted("Library Name", columns.library);
  if (filtered) names += ' ' + fitted("Where", columns.where);
  names += ' ' + fitted(filtered ? "Title, or the line with the text" : "Title", columns.last);
  return names;
}

std::string listPlaceText(int64_t first, int64_t last, int64_t total) {
  if (first == 0 && last == 0 && total == 0) return "Records ... of ...";
  return "Records " + groupedNumber(first) + "-" + groupedNumber(last) + " of " +
         groupedNumber(total);
}

std::string filterPlaceText(const RecordFilter& filter, bool stopped) {
  std::string text = filter.hits == 0 ? "0" : groupedNumber(filter.hits);
  if (!filter.done)
    text += " so far...";
  else
    text += (filter.hits == 1 ? " record holds \"" : " records hold \"") + filter.text + "\"";
  if (filter.field != FilterField::all)
    for (const FilterFieldName& name : filterFields)
      if (name.field == filter.field) text += " in " + std::string(name.shown);
  if (stopped) text += " (stopped)";
  return text;
}

namespace {

// The start of the record after the one that begins at `start`; 0 when the data ends there.
int64_t nextRecordStart(int64_t start) {
  FileReader reader;
  const RecordRead read = readRecordWith(reader, start, nullptr);
  seekPosition(reader, read.end);
  return atEnd(reader) ? 0 : read.end;
}

// The start of the record before the one that begins at `start`; 0 for the first record.
int64_t previousRecordStart(int64_t start) {
  return start <= 1 ? 0 : recordStartBefore(start).start;
}

// The record numbers the list knows, for the catalog's size as it is.
std::map<int64_t, int64_t>& knownNumbers(RecordList& list) {
  if (list.numbersFor != catalogFile.knownSize) {
    list.numbers.clear();
    list.numbersFor = catalogFile.knownSize;
  }
  if (list.numbers.size() > 4096) list.numbers.clear();
  return list.numbers;
}

// The record's number, looked up once for the list.
int64_t numberOf(RecordList& list, int64_t start) {
  std::map<int64_t, int64_t>& numbers = knownNumbers(list);
  if (const auto known = numbers.find(start); known != numbers.end()) return known->second;
  const int64_t number = numberOfRecord(start);
  if (number == 0) return 0;  // not reached yet: asked again on the next page
  numbers.emplace(start, number);
  return number;
}

// The record `neighbour`, `offset` records from `known`, takes its number from it where that is
// known: the rows of a page, and the records a move passes, need no look-up.
void numberNeighbour(RecordList& list, int64_t known, int64_t neighbour, int64_t offset) {
  std::map<int64_t, int64_t>& numbers = knownNumbers(list);
  const auto found = numbers.find(known);
  if (found != numbers.end() && found->second + offset >= 1)
    numbers.insert_or_assign(neighbour, found->second + offset);
}

// Moves `start` to the record after it (`direction` 1) or before it (-1), its number following
// from the one it left where that is known; false, `start` as it was, past either end.
bool stepRecord(RecordList& list, int64_t& start, int direction) {
  const int64_t to = direction > 0 ? nextRecordStart(start) : previousRecordStart(start);
  if (to == 0) return false;
  numberNeighbour(list, start, to, direction);
  start = to;
  return true;
}

// The row of the record that begins at `start`: its three first fields and, in a filtered list,
// where the text stands first in the lines the filter looks in.
ListEntry entryAt(RecordList& list, int64_t start) {
  ListEntry entry;
  entry.start = start;
  CatalogRecord record;
  const RecordFilter* filter = list.filter ? &*list.filter : nullptr;
  std::string upper;
  // The fields the row shows are lines 1 to 3; a filtered row reads on to the first line where
  // the text stands.
  bool found = false;
  readRecordAt(start, record, [&](const RecordLine& line) {
    if (filter != nullptr && !found && fieldLooksIn(filter->field, line.number) &&
        lineHoldsText(line.text, filter->text, upper)) {
      found = true;
      entry.where = whereLabel(line.number);
      if (line.number == 0 || line.number > 3) entry.hitLine.assign(line.text);
    }
    return line.number != 0 && (line.number < 3 || (filter != nullptr && !found));
  });
  entry.imageName = std::move(record.imageName);
  entry.libraryName = std::move(record.libraryName);
  entry.title = std::move(record.title);
  entry.number = numberOf(list, start);
  return entry;
}

// The first row's hit keeps the cursor's in view.
void keepHitInView(RecordList& list) {
  if (list.cursorHit < 0) return;
  if (list.cursorHit < list.topHit) list.topHit = list.cursorHit;
  if (list.cursorHit >= list.topHit + list.rows) list.topHit = list.cursorHit - list.rows + 1;
}

// The first row keeps the cursor's record in view: the cursor's record the first row when it is
// above it, the last when below.
void keepRecordInView(RecordList& list) {
  if (std::find(list.shown.begin(), list.shown.end(), list.cursor) != list.shown.end()) return;
  if (list.cursor < list.top) {
    list.top = list.cursor;
    return;
  }
  list.top = list.cursor;
  for (int row = 1; row < list.rows && stepRecord(list, list.top, -1); ++row) {
  }
}

}  // namespace

RecordList listAt(int64_t start, int rows) {
  RecordList list;
  list.rows = std::max(rows, 1);
  list.cursor = list.top = list.openedOn = std::max<int64_t>(start, 1);
  return list;
}

void filterList(RecordList& list, std::string_view text, FilterField field) {
  list.openedOn = cursorRecord(list) != 0 ? cursorRecord(list) : list.openedOn;
  list.stopped = false;
  list.picked = 0;
  list.shown.clear();
  if (text.empty()) {
    list.filter.reset();
    list.cursor = list.top = list.openedOn;
    return;
  }
  list.filter = beginFilter(text, field);
  list.cursorHit = -1;
  list.topHit = 0;
}

int64_t cursorRecord(const RecordList& list) {
  if (!list.filter) return list.cursor;
  if (list.cursorHit < 0 || list.cursorHit >= list.filter->hits) return 0;
  const std::vector<int64_t> starts = hitStarts(*list.filter, list.cursorHit, 1);
  return starts.empty() ? 0 : starts[0];
}

void moveListCursor(RecordList& list, int64_t steps) {
  list.picked = 0;
  if (list.filter) {
    if (list.filter->hits == 0) return;
    list.cursorHit =
        std::clamp<int64_t>(std::max<int64_t>(list.cursorHit, 0) + steps, 0, list.filter->hits - 1);
    keepHitInView(list);
    return;
  }
  const int direction = steps > 0 ? 1 : -1;
  for (int64_t moved = 0; moved < std::abs(steps) && stepRecord(list, list.cursor, direction);
       ++moved) {
  }
  keepRecordInView(list);
}

void pageListCursor(RecordList& list, int pages) {
  const int64_t steps = int64_t{list.rows} * pages;
  if (list.filter) {
    if (list.filter->hits == 0) return;
    list.picked = 0;
    const int64_t from = std::max<int64_t>(list.cursorHit, 0);
    list.cursorHit = std::clamp<int64_t>(from + steps, 0, list.filter->hits - 1);
    list.topHit = std::max<int64_t>(list.topHit + list.cursorHit - from, 0);
    keepHitInView(list);
    return;
  }
  // From a cursor out of view (the window just became shorter) the page follows it as a move.
  if (std::find(list.shown.begin(), list.shown.end(), list.cursor) == list.shown.end()) {
    moveListCursor(list, steps);
    return;
  }
  list.picked = 0;
  // The first row goes along; a page the end leaves short is filled from above when drawn.
  const int direction = pages > 0 ? 1 : -1;
  for (int64_t moved = 0; moved < std::abs(steps) && stepRecord(list, list.cursor, direction);
       ++moved)
    stepRecord(list, list.top, direction);
  list.shown.clear();
}

void listToFirst(RecordList& list) {
  list.picked = 0;
  if (list.filter) {
    list.cursorHit = list.filter->hits > 0 ? 0 : -1;
    keepHitInView(list);
    return;
  }
  list.cursor = 1;
  knownNumbers(list).insert_or_assign(1, 1);
  keepRecordInView(list);
}

void listToLast(RecordList& list) {
  list.picked = 0;
  if (list.filter) {
    list.cursorHit = list.filter->hits - 1;
    keepHitInView(list);
    return;
  }
  // The end as the catalog is now, records appended since the list opened too; the browsing
  // value stays as it was.
  takeFileSize();
  const int64_t length = fileLength;
  fileLength = catalogFile.knownSize;
  const StepBack last = lastRecordStart();
  fileLength = length;
  list.cursor = last.start;
  keepRecordInView(list);
}

void listToRecord(RecordList& list, int64_t start) {
  list.picked = 0;
  if (list.filter) {
    list.cursorHit = std::min(firstHitFrom(*list.filter, start), list.filter->hits - 1);
    keepHitInView(list);
    return;
  }
  list.cursor = start;
  keepRecordInView(list);
}

std::vector<ListEntry> listPage(RecordList& list) {
  std::vector<ListEntry> page;
  list.shown.clear();
  // A page that the end leaves short shows the rows before it in place of blank rows.
  if (list.filter) {
    list.topHit = std::min(list.topHit, std::max<int64_t>(list.filter->hits - list.rows, 0));
    for (const int64_t start : hitStarts(*list.filter, list.topHit, list.rows))
      page.push_back(entryAt(list, start));
  } else {
    const auto readPage = [&] {
      page.clear();
      for (int64_t start = list.top; start != 0 && static_cast<int>(page.size()) < list.rows;
           start = nextRecordStart(start)) {
        if (!page.empty()) numberNeighbour(list, page.back().start, start, 1);
        page.push_back(entryAt(list, start));
      }
    };
    readPage();
    if (static_cast<int>(page.size()) < list.rows && list.top > 1) {
      for (auto missing = static_cast<int>(page.size());
           missing < list.rows && stepRecord(list, list.top, -1); ++missing) {
      }
      readPage();
    }
  }
  for (const ListEntry& entry : page) list.shown.push_back(entry.start);
  return page;
}

namespace {

using Clock = std::chrono::steady_clock;

// A stretch of the filter ended early; what it found stays, and it goes on from there.
struct FilterPaused {};

// The filter's stretch under way: when it began, the hits and the input waiting then, and its
// filter.
struct FilterStretch {
  Clock::time_point began;
  int64_t hitsBefore = 0;
  std::size_t inputBefore = 0;
  const RecordFilter* filter = nullptr;
  Clock::time_point nextLook;
};
FilterStretch filterStretch;

// Between the filter's reads: input that comes ends the stretch so that it acts at once, and so
// do hits found once the stretch has gone on a while (a record of gigabytes, a slow disk), so
// that they show. What the terminal sent is taken at most every 10 ms.
void watchFilterRead() {
  const Clock::time_point now = Clock::now();
  if (now < filterStretch.nextLook) return;
  filterStretch.nextLook = now + std::chrono::milliseconds(10);
  if (terminalActive()) receiveKeys(false);
  if (console.keys.size() > filterStretch.inputBefore) throw FilterPaused{};
  if (filterStretch.filter->hits > filterStretch.hitsBefore &&
      now - filterStretch.began > std::chrono::milliseconds(100))
    throw FilterPaused{};
}

}  // namespace

bool filterListOn(RecordList& list) {
  if (!list.filter || list.filter->done) return false;
  filterStretch = {Clock::now(), list.filter->hits, console.keys.size(), &*list.filter, {}};
  try {
    const ReadsCheckedBy watched{watchFilterRead};
    filterOn(*list.filter);
  } catch (const FilterPaused&) {
  }
  // The cursor waits for the first hit at or after the record it was on.
  if (list.cursorHit < 0 && list.filter->hits > 0) {
    const int64_t at = firstHitFrom(*list.filter, list.openedOn);
    if (at < list.filter->hits) {
      list.cursorHit = at;
      list.topHit = at;
    } else if (list.filter->done) {
      list.cursorHit = list.filter->hits - 1;
    }
    keepHitInView(list);
  }
  return !list.filter->done;
}

namespace {

// The list that goes on between keys: its filter, and else the count.
RecordList* listGoingOn = nullptr;

// The idle work while the list shows: a stretch of its filter, or else of the count.
bool listIdleStep() {
  if (listGoingOn != nullptr && listGoingOn->filter && !listGoingOn->filter->done) {
    filterListOn(*listGoingOn);
    return true;
  }
  countOn();
  return countUnderWay();
}

// The page as it shows now, and which row the cursor is on (-1 for none).
struct ShownPage {
  std::vector<ListEntry> rows;
  int cursorRow = -1;
};

ShownPage pageOf(RecordList& list) {
  ShownPage page{listPage(list), -1};
  const int64_t cursor = cursorRecord(list);
  for (std::size_t i = 0; i < page.rows.size(); ++i)
    if (page.rows[i].start == cursor) page.cursorRow = static_cast<int>(i);
  return page;
}

// Where the list stands, for the header's right.
std::string placeText(RecordList& list, const std::vector<ListEntry>& rows) {
  if (list.filter) return filterPlaceText(*list.filter, list.stopped);
  const int64_t first = rows.empty() ? 0 : rows.front().number;
  const int64_t last = rows.empty() ? 0 : rows.back().number;
  return listPlaceText(first, last, recordTotal());
}

void drawHeaderRow(const ListColumns& columns, bool filtered, const std::string& place) {
  std::string names = listHeaderNames(columns, filtered);
  const auto width = static_cast<std::size_t>(console.columns);
  names.resize(width, ' ');
  // Where the list stands takes the row's right, the names giving way to it after three blanks;
  // a name it cuts ends in the mark, as a cut value does.
  if (place.size() + 3 < width) {
    const std::size_t room = width - place.size() - 3;
    if (room > 0 && names[room] != ' ' && names[room - 1] != ' ') names[room - 1] = cutValueMark;
    names.replace(room, place.size() + 3, "   " + place);
  }
  moveCursor(1, 1);
  setColors(15, 1);
  writeGlyphs(names.substr(0, width));
  setColors(7, 1);
}

void drawRows(const ShownPage& page, const ListColumns& columns, const std::string& highlight) {
  for (std::size_t i = 0; i < page.rows.size(); ++i) {
    const ListRowCells row = layOutListRow(page.rows[i], columns, highlight);
    const bool cursor = static_cast<int>(i) == page.cursorRow;
    moveCursor(2 + static_cast<int>(i), 1);
    std::string cells = row.cells;
    cells.resize(static_cast<std::size_t>(console.columns), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const bool hit = c < row.hit.size() && row.hit[c];
      if (cursor)
        setColors(hit ? 4 : 1, 7);
      else
        setColors(hit ? 14 : 7, 1);
      writeGlyphs(std::string_view(cells).substr(c, 1));
    }
  }
  setColors(7, 1);
}

// The number column holds the total's digits, or while the count runs the largest number known.
ListColumns columnsOf(const RecordList& list) {
  int64_t largest = recordTotal();
  for (const auto& known : list.numbers) largest = std::max(largest, known.second);
  return listColumns(console.columns, list.filter.has_value(), largest);
}

void drawList(RecordList& list) {
  setColors(7, 1);
  clearScreen();
  const ShownPage page = pageOf(list);
  const ListColumns columns = columnsOf(list);
  drawHeaderRow(columns, list.filter.has_value(), placeText(list, page.rows));
  drawRows(page, columns, list.filter ? list.filter->text : std::string());
  drawKeyLine(listCommands);
}

// The screen is the list's size for the window, its page as many rows as fit.
void fitList(RecordList& list) {
  const int rows = listScreenRows(), columns = listScreenColumns();
  if (console.rows != rows || console.columns != columns) {
    setColors(7, 1);
    setScreenSize(rows, columns);
  }
  // A shorter page keeps the cursor's record in view.
  const int page = rows - 2;
  if (page == list.rows) return;
  list.rows = page;
  if (list.shown.size() > static_cast<std::size_t>(page))
    list.shown.resize(static_cast<std::size_t>(page));
  if (list.filter)
    keepHitInView(list);
  else
    keepRecordInView(list);
}

// The catalog's size, taken as every move takes it: once it changed, the count begins again, a
// filter runs again from byte 1, and a cursor past the new end goes to the last record.
void followFileSize(RecordList& list) {
  takeFileSize();
  if (recordCount.forSize == catalogFile.knownSize) return;
  needRecordCount();
  idleWork = listIdleStep;
  if (list.filter) {
    const std::string text = list.filter->text;
    filterList(list, text, list.filter->field);
  } else if (list.cursor > catalogFile.knownSize) {
    listToLast(list);
  }
}

// Esc: the first that applies of stopping a running filter, clearing the filter, leaving.
bool escapeList(RecordList& list) {
  if (list.filter && !list.filter->done) {
    list.filter->done = true;
    list.stopped = true;
    return false;
  }
  if (list.filter) {
    filterList(list, {}, FilterField::all);
    return false;
  }
  return true;
}

std::optional<ListEnd> runListCommand(RecordList& list, ListCommand command) {
  const int64_t cursor = cursorRecord(list);
  switch (command) {
    case ListCommand::open:
      if (cursor == 0) break;
      return ListEnd{ListEnd::open, cursor};
    case ListCommand::filter: return ListEnd{ListEnd::filter};
    case ListCommand::goTo: return ListEnd{ListEnd::goTo};
    case ListCommand::view:
      if (cursor == 0) break;
      return ListEnd{ListEnd::view, cursor};
    case ListCommand::print:
      if (cursor == 0) break;
      return ListEnd{ListEnd::print, cursor};
    case ListCommand::about: return ListEnd{ListEnd::about};
    case ListCommand::escape:
      if (escapeList(list)) return ListEnd{ListEnd::leave};
      return std::nullopt;
    case ListCommand::leave: return ListEnd{ListEnd::leave};
    case ListCommand::stop:
      if (list.filter && !list.filter->done) escapeList(list);
      return std::nullopt;
    case ListCommand::up: moveListCursor(list, -1); return std::nullopt;
    case ListCommand::down: moveListCursor(list, 1); return std::nullopt;
    case ListCommand::pageUp: pageListCursor(list, -1); return std::nullopt;
    case ListCommand::pageDown: pageListCursor(list, 1); return std::nullopt;
    case ListCommand::first: listToFirst(list); return std::nullopt;
    case ListCommand::last: listToLast(list); return std::nullopt;
  }
  beep();  // Enter, V or P on an empty list
  return std::nullopt;
}

// A left press on a row picks it, and a second on the picked row opens it; on the key line it is
// the command's key; the wheel moves the cursor three rows.
std::optional<ListEnd> actOnListMouse(RecordList& list, const MouseEvent& event) {
  switch (event.action) {
    case MouseAction::wheelDown: moveListCursor(list, 3); break;
    case MouseAction::wheelUp: moveListCursor(list, -3); break;
    case MouseAction::press1: {
      if (event.row == statusRow()) {
        if (const std::optional<ListCommand> command = commandAtColumn(listCommands, event.column))
          return runListCommand(list, *command);
        break;
      }
      const int index = event.row - 2;
      if (index < 0 || index >= static_cast<int>(list.shown.size())) break;
      const int64_t start = list.shown[static_cast<std::size_t>(index)];
      if (list.picked == start) return ListEnd{ListEnd::open, start};
      // The cursor to the row clicked.
      const int64_t steps = index - [&] {
        const int64_t cursor = cursorRecord(list);
        const auto at = std::find(list.shown.begin(), list.shown.end(), cursor);
        return at == list.shown.end() ? 0 : static_cast<int>(at - list.shown.begin());
      }();
      moveListCursor(list, steps);
      list.picked = start;
      break;
    }
    default: break;
  }
  return std::nullopt;
}

}  // namespace

int listScreenRows() { return std::clamp(windowRows(), 2, largestListRows); }

int listScreenColumns() { return std::clamp(windowColumns(), screenColumns, largestListColumns); }

void drawListHeader(RecordList& list, std::optional<FilterField> choosing) {
  std::string place = placeText(list, {});
  if (choosing)
    for (const FilterFieldName& name : filterFields)
      if (name.field == *choosing) place = "Filter: Tab looks in " + std::string(name.shown);
  drawHeaderRow(columnsOf(list), list.filter.has_value(), place);
}

ListEnd runRecordList(RecordList& list) {
  RecordList* const before = listGoingOn;
  listGoingOn = &list;
  idleWork = listIdleStep;
  // Once the list is left the count, if it is under way, goes on on its own.
  struct Restore {
    RecordList* before;
    ~Restore() {
      listGoingOn = before;
      if (listGoingOn != nullptr || idleWork != listIdleStep) return;
      idleWork = nullptr;
      if (countUnderWay()) needRecordCount();
    }
  } restore{before};
  for (;;) {
    followFileSize(list);
    fitList(list);
    drawList(list);
    const InputEvent input = pollScreenInput();
    if (const auto* event = std::get_if<MouseEvent>(&input)) {
      if (const std::optional<ListEnd> end = actOnListMouse(list, *event)) return *end;
      continue;
    }
    if (std::holds_alternative<PastedText>(input)) {
      beep();
      continue;
    }
    const std::string& key = std::get<std::string>(input);
    if (key.empty()) continue;
    if (const std::optional<ListCommand> command = commandForKey(listCommands, key)) {
      list.picked = 0;
      if (const std::optional<ListEnd> end = runListCommand(list, *command)) return *end;
    } else {
      beep();
    }
  }
}
