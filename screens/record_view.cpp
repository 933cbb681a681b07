#include "screens/record_view.h"

#include <algorithm>
#include <array>
#include <variant>

#include "catalog/record_count.h"
#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keys.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"

namespace {

// Every this many lines the view keeps where a line begins, so that a line far down the record is
// found by reading from the nearest one, and memory stays small for a record of any length.
constexpr int64_t linesPerMark = 64;

constexpr std::array<std::string_view, 3> fieldLabels = {"Image Name", "Library Name", "Title"};

// Hands the record's lines from index `from` on to onLine(index, text) until it returns false or
// the record ends, reading from the nearest mark and keeping marks on the way. The field lines a
// short record lacks come as empty.
template <class OnLine>
void forEachLine(RecordView& view, int64_t from, OnLine onLine) {
  const auto mark = static_cast<std::size_t>(
      std::min(from / linesPerMark, static_cast<int64_t>(view.marks.size()) - 1));
  int64_t next = static_cast<int64_t>(mark) * linesPerMark;  // the index of the next line read
  bool going = true;
  readRecordLinesAt(
      view.marks[mark],
      [&](const RecordLine& line) {
        if (line.number == 0) return false;
        next = line.number;
        if (line.number % linesPerMark == 0 &&
            static_cast<int64_t>(view.marks.size()) == line.number / linesPerMark)
          view.marks.push_back(line.end);
        if (line.number - 1 >= from) going = onLine(line.number - 1, line.text);
        return going;
      },
      next + 1);
  for (int64_t index = std::max(next, from); going && index < fieldLines; ++index)
    going = onLine(index, std::string_view());
}

// Up to `count` rows from `from` on, each with its place.
struct PlacedRow {
  ViewPlace place;
  ViewRow row;
};
std::vector<PlacedRow> collectRows(RecordView& view, ViewPlace from, std::size_t count) {
  std::vector<PlacedRow> rows;
  if (count == 0) return rows;
  forEachLine(view, from.line, [&](int64_t line, std::string_view text) {
    std::vector<ViewRow> laidOut = layOutViewLine(viewLabel(line + 1), text);
    for (std::size_t row = line == from.line ? from.row : 0;
         row < laidOut.size() && rows.size() < count; ++row)
      rows.push_back({{line, row}, std::move(laidOut[row])});
    return rows.size() < count;
  });
  return rows;
}

// How many rows line `line` takes; 0 past the record's end.
std::size_t rowsOfLine(RecordView& view, int64_t line) {
  std::size_t rows = 0;
  forEachLine(view, line, [&](int64_t, std::string_view text) {
    rows = layOutViewLine(viewLabel(line + 1), text).size();
    return false;
  });
  return rows;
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
  for (int row = firstViewRow; row <= viewRows; ++row)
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
  int64_t lines = 0;
  forEachLine(view, static_cast<int64_t>(view.marks.size() - 1) * linesPerMark,
              [&](int64_t line, std::string_view) {
                lines = line + 1;
                return true;
              });
  view.top = placeAbove(view, {lines, 0}, pageRows());
}

// Row 1: which record of how many, and its image name at the right.
void drawHeader(RecordView& view) {
  if (view.number == 0) view.number = numberOfRecord(view.marks[0]);
  const std::string place = recordOfTotal(view.number, recordTotal());
  moveCursor(1, 1);
  setColors(15, 1);
  writeGlyphs(place);
  const int room = screenColumns - static_cast<int>(place.size()) - 3;
  std::string name;
  readRecordLinesAt(view.marks[0], [&](const RecordLine& line) {
    if (line.number == 1) name = line.text;
    return false;
  });
  if (static_cast<int>(name.size()) > room)
    name = name.substr(0, static_cast<std::size_t>(std::max(room - 1, 0))) + cutValueMark;
  moveCursor(1, screenColumns + 1 - static_cast<int>(name.size()));
  setColors(7, 1);
  writeGlyphs(name);
}

// The row's cells, the label in 15 on 1 and the rest in 7 on 1, the highlighted text where it
// stands in 1 on 7.
void drawRow(const ViewRow& row, const std::string& highlight) {
  const std::string_view cells = row.cells;
  std::vector<bool> marked(cells.size(), false);
  if (!highlight.empty())
    for (const std::size_t at : textPlaces(cells, highlight, row.labelCells))
      std::fill(marked.begin() + static_cast<std::ptrdiff_t>(at),
                marked.begin() + static_cast<std::ptrdiff_t>(at + highlight.size()), true);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (marked[i])
      setColors(1, 7);
    else
      setColors(i < row.labelCells ? 15 : 7, 1);
    writeGlyphs(cells.substr(i, 1));
  }
}

void drawView(RecordView& view) {
  const std::vector<int> screenRowsShown = textRows();
  const std::vector<PlacedRow> rows = collectRows(view, view.top, screenRowsShown.size() + 1);
  setColors(7, 1);
  clearScreen();
  drawHeader(view);
  for (std::size_t i = 0; i < rows.size() && i < screenRowsShown.size(); ++i) {
    moveCursor(screenRowsShown[i], 1);
    drawRow(rows[i].row, view.highlight);
  }
  drawKeyLine(viewCommands);
  setColors(7, 1);
  if (rows.size() > screenRowsShown.size()) {
    moveCursor(screenRows, moreBelowColumn);
    writeGlyphs(moreBelowMark);
  }
}

// The first line that holds the highlighted text on the second row of text (or as high as the
// record allows, when it ends within a screen); the top when no line shown holds it.
void scrollToHighlight(RecordView& view) {
  int64_t found = -1;
  std::string upper;
  forEachLine(view, 0, [&](int64_t line, std::string_view text) {
    if (!lineHoldsText(text, view.highlight, upper)) return true;
    found = line;
    return false;
  });
  if (found <= 0) return;
  ViewPlace top = placeAbove(view, {found, 0}, 1);
  // No further down than the place that shows the record's last row at the bottom.
  const std::size_t below = collectRows(view, top, pageRows()).size();
  if (below < pageRows()) top = placeAbove(view, top, pageRows() - below);
  view.top = top;
}

// Acts on one of the view's commands; the view's end, or none while it goes on.
std::optional<ViewEnd> runViewCommand(RecordView& view, ViewCommand command) {
  switch (command) {
    case ViewCommand::close: return ViewEnd::closed;
    case ViewCommand::print: return ViewEnd::print;
    case ViewCommand::goTo: return ViewEnd::goTo;
    case ViewCommand::scrollHint: break;
    case ViewCommand::lineUp: view.top = placeAbove(view, view.top, 1); break;
    case ViewCommand::lineDown: scrollDown(view, 1); break;
    case ViewCommand::pageUp: view.top = placeAbove(view, view.top, pageRows()); break;
    case ViewCommand::pageDown: scrollDown(view, pageRows()); break;
    case ViewCommand::top: view.top = {}; break;
    case ViewCommand::bottom: scrollToEnd(view); break;
  }
  return std::nullopt;
}

// A key that names no command beeps; the wheel scrolls; a left press on a command of the key line
// acts as its key. Every other press does nothing, without a beep.
std::optional<ViewEnd> actOnViewInput(RecordView& view, const InputEvent& input) {
  if (const auto* event = std::get_if<MouseEvent>(&input)) {
    switch (event->action) {
      case MouseAction::wheelDown: scrollDown(view, wheelRows); break;
      case MouseAction::wheelUp: view.top = placeAbove(view, view.top, wheelRows); break;
      case MouseAction::press1:
        if (event->row != screenRows) break;
        if (const std::optional<ViewCommand> command = commandAtColumn(viewCommands, event->column))
          return runViewCommand(view, *command);
        break;
      default: break;
    }
    return std::nullopt;
  }
  if (std::holds_alternative<PastedText>(input)) {
    beep();  // the view has no field to take it
    return std::nullopt;
  }
  const std::string& key = std::get<std::string>(input);
  if (key.empty()) return std::nullopt;
  if (const std::optional<ViewCommand> command = commandForKey(viewCommands, key))
    return runViewCommand(view, *command);
  beep();
  return std::nullopt;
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
    if (rows.back().cells.size() == width) {
      // The line goes on: its row ends after its last blank near the end, the rest goes down.
      std::string& full = rows.back().cells;
      const std::size_t blank = full.find_last_of(' ');
      std::string carried;
      if (blank != std::string::npos && blank + 1 < width && blank >= width - wrapColumns &&
          blank >= rows.back().labelCells) {
        carried = full.substr(blank + 1);
        full.resize(blank + 1);
      }
      rows.emplace_back();
      rows.back().cells = std::move(carried);
    }
    std::string& cells = rows.back().cells;
    if (byte == '\t')
      cells.resize(std::min((cells.size() / 8 + 1) * 8, width), ' ');
    else
      cells += byte;
  }
  return rows;
}

std::string recordOfTotal(int64_t number, int64_t total) {
  return "Record " + groupedNumber(number) + " of " + groupedNumber(total);
}

std::optional<RecordView> openRecordView(std::string_view highlight) {
  if (recordStart <= 0) return std::nullopt;
  takeFileSize();
  // A record the file no longer holds was cut by its shrinking; an empty catalog has none.
  FileReader reader;
  seekPosition(reader, recordStart);
  if (atEnd(reader)) {
    if (cutByShrink(reader)) raiseCutRecord();
    return std::nullopt;
  }
  needRecordCount();
  RecordView view{
      .marks = {recordStart}, .top = {}, .number = 0, .highlight = std::string(highlight)};
  if (!view.highlight.empty()) scrollToHighlight(view);
  return view;
}

ViewEnd runRecordView(RecordView& view) {
  for (;;) {
    drawView(view);
    if (const std::optional<ViewEnd> end = actOnViewInput(view, pollScreenInput())) return *end;
  }
}
