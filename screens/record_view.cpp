#include "screens/record_view.h"

#include <algorithm>

#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keys.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "printing/printout.h"
#include "screens/catalog_form.h"

namespace {

// Every this many lines the view keeps where a line begins, so that a line far down the record is
// found by reading from the nearest one, and memory stays small for a record of any length.
constexpr int64_t linesPerMark = 64;

constexpr std::array<std::string_view, 3> fieldLabels = {"Image Name", "Library Name", "Title"};

// The record being viewed, read through the data file's one reading position.
struct RecordView {
  std::vector<int64_t> marks;  // marks[k]: where line k * linesPerMark begins
  int64_t next = 0;            // the line the reading position stands at
  bool ended = false;          // the reading met the record's end, at line `next`
  ViewPlace top;               // the place on row 1
};

// Reads line view.next into `text`: true, or false past the record's last line. The field lines a
// short record lacks read as empty.
bool readViewLine(RecordView& view, std::string& text) {
  if (!view.ended) {
    if (atEnd()) {
      view.ended = true;
    } else {
      readLineInto(text);
      view.ended = isMarkerLine(text);
    }
  }
  if (view.ended) {
    if (view.next >= fieldLines) return false;
    text.clear();
  }
  ++view.next;
  if (!view.ended && view.next % linesPerMark == 0 &&
      static_cast<int64_t>(view.marks.size()) == view.next / linesPerMark)
    view.marks.push_back(tellPosition());
  return true;
}

// The reading position to the start of line `line`, or to the record's end before it.
void seekLine(RecordView& view, int64_t line) {
  const int64_t mark = std::min(line / linesPerMark, static_cast<int64_t>(view.marks.size()) - 1);
  seekPosition(view.marks[static_cast<std::size_t>(mark)]);
  view.next = mark * linesPerMark;
  view.ended = false;
  std::string skipped;
  while (view.next < line && readViewLine(view, skipped)) {
  }
}

// Up to `count` rows from `from` on, each with its place.
struct PlacedRow {
  ViewPlace place;
  ViewRow row;
};
std::vector<PlacedRow> collectRows(RecordView& view, ViewPlace from, std::size_t count) {
  std::vector<PlacedRow> rows;
  seekLine(view, from.line);
  std::string text;
  for (int64_t line = from.line; rows.size() < count && readViewLine(view, text); ++line) {
    std::vector<ViewRow> laidOut = layOutViewLine(viewLabel(line + 1), text);
    for (std::size_t row = line == from.line ? from.row : 0;
         row < laidOut.size() && rows.size() < count; ++row)
      rows.push_back({{line, row}, std::move(laidOut[row])});
  }
  return rows;
}

// How many rows line `line` takes; 0 past the record's end.
std::size_t rowsOfLine(RecordView& view, int64_t line) {
  seekLine(view, line);
  std::string text;
  return readViewLine(view, text) ? layOutViewLine(viewLabel(line + 1), text).size() : 0;
}

// Up `count` rows, or to the top.
ViewPlace placeAbove(RecordView& view, ViewPlace place, std::size_t count) {
  while (count > 0 && (place.line > 0 || place.row > 0)) {
    if (place.row == 0) {
      --place.line;
      place.row = rowsOfLine(view, place.line) - 1;
      --count;
    } else {
      const std::size_t step = std::min(place.row, count);
      place.row -= step;
      count -= step;
    }
  }
  return place;
}

// The screen's rows that show record text now, top to bottom.
std::vector<int> textRows() {
  std::vector<int> rows;
  for (int row = 1; row <= viewRows; ++row)
    if (rowShown(row)) rows.push_back(row);
  return rows;
}

// How many rows of the record one screen shows.
std::size_t pageRows() { return textRows().size(); }

// Down `count` rows, but no further than the place that shows the record's last row at the
// bottom.
void scrollDown(RecordView& view, std::size_t count) {
  const std::vector<PlacedRow> rows = collectRows(view, view.top, count + pageRows());
  if (rows.empty()) return;
  const std::size_t shown = std::min(rows.size(), pageRows());
  view.top = rows[std::min(count, rows.size() - shown)].place;
}

void scrollToEnd(RecordView& view) {
  seekLine(view, static_cast<int64_t>(view.marks.size() - 1) * linesPerMark);
  std::string text;
  while (readViewLine(view, text)) {
  }
  view.top = placeAbove(view, {view.next, 0}, pageRows());
}

void drawView(RecordView& view) {
  const std::vector<int> screenRowsShown = textRows();
  const std::vector<PlacedRow> rows = collectRows(view, view.top, screenRowsShown.size() + 1);
  setColors(7, 1);
  clearScreen();
  for (std::size_t i = 0; i < rows.size() && i < screenRowsShown.size(); ++i) {
    const ViewRow& row = rows[i].row;
    moveCursor(screenRowsShown[i], 1);
    setColors(15, 1);
    writeGlyphs(std::string_view(row.cells).substr(0, row.labelCells));
    setColors(7, 1);
    writeGlyphs(std::string_view(row.cells).substr(row.labelCells));
  }
  drawKeyLine(viewKeyCommands);
  setColors(7, 1);
  if (rows.size() > screenRowsShown.size()) {
    moveCursor(screenRows, moreBelowColumn);
    writeGlyphs(moreBelowMark);
  }
}

// Puts the reading position back where it was, however the view ends.
struct ReadingPositionKept {
  int64_t position;
  ~ReadingPositionKept() {
    if (fileIsOpen()) seekPosition(position);
  }
};

// What a key does in the view.
enum class ViewKey { stay, close };

ViewKey actOnViewKey(RecordView& view, const std::string& key) {
  if (key.size() == 1) {
    switch (key[0]) {
      case '\x1b':
      case 'v':
      case 'V':
      case 'q':
      case 'Q': return ViewKey::close;
      case 'p':
      case 'P': printRecord(); break;
      case '\f': redrawScreen(); break;      // Ctrl+L
      case '\x1a': suspendProgram(); break;  // Ctrl+Z
      default: beep(); break;
    }
    return ViewKey::stay;
  }
  switch (key.back()) {
    case 72: view.top = placeAbove(view, view.top, 1); break;           // up arrow
    case 80: scrollDown(view, 1); break;                                // down arrow
    case 73: view.top = placeAbove(view, view.top, pageRows()); break;  // Page Up
    case 81: scrollDown(view, pageRows()); break;                       // Page Down
    case 71: view.top = {}; break;                                      // Home
    case 79: scrollToEnd(view); break;                                  // End
    default: beep(); break;
  }
  return ViewKey::stay;
}

// The wheel scrolls; a left press on a command of the key line acts as its key. Every other press
// does nothing, without a beep.
ViewKey actOnViewMouse(RecordView& view, const MouseEvent& event) {
  switch (event.action) {
    case MouseAction::wheelDown: scrollDown(view, wheelRows); break;
    case MouseAction::wheelUp: view.top = placeAbove(view, view.top, wheelRows); break;
    case MouseAction::press1:
      if (event.row != screenRows) break;
      if (const char key = clickedKey(viewKeyCommands, event.column); key != 0)
        return actOnViewKey(view, std::string(1, key));
      break;
    default: break;
  }
  return ViewKey::stay;
}

ViewKey actOnViewInput(RecordView& view, const InputEvent& input) {
  if (const auto* event = std::get_if<MouseEvent>(&input)) return actOnViewMouse(view, *event);
  const std::string& key = std::get<std::string>(input);
  return key.empty() ? ViewKey::stay : actOnViewKey(view, key);
}

}  // namespace

std::string viewLabel(int64_t lineNumber) {
  if (lineNumber <= static_cast<int64_t>(fieldLabels.size()))
    return std::string(fieldLabels[static_cast<std::size_t>(lineNumber - 1)]);
  if (lineNumber <= fieldLines)
    return "Description " + std::to_string(lineNumber - static_cast<int64_t>(fieldLabels.size()));
  return "Line " + std::to_string(lineNumber);
}

std::vector<ViewRow> layOutViewLine(std::string_view label, std::string_view value) {
  std::vector<ViewRow> rows(1);
  rows[0].cells = std::string(label) + ": ";
  rows[0].labelCells = rows[0].cells.size();
  const auto width = static_cast<std::size_t>(screenColumns);
  for (const char byte : value) {
    if (rows.back().cells.size() == width) rows.emplace_back();
    std::string& cells = rows.back().cells;
    if (byte == '\t')
      cells.resize(std::min((cells.size() / 8 + 1) * 8, width), ' ');
    else
      cells += byte;
  }
  return rows;
}

void showRecordView() {
  const ReadingPositionKept kept{tellPosition()};
  if (recordStart <= 0) {
    beep();
    return;
  }
  seekPosition(recordStart);
  if (atEnd()) {
    beep();
    return;
  }
  RecordView view;
  view.marks.push_back(recordStart);
  for (;;) {
    drawView(view);
    if (actOnViewInput(view, pollInput()) == ViewKey::close) break;
  }
  showRecord();
}
