#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/catalog_form.h"
#include "screens/commands.h"

// The view of the whole record: every line of the current record, from its image name to the line
// before its marker line, each under its label and wrapped at 80 columns, on rows 1 to 24, with
// its keys on row 25. It reads the record from the data file as the user scrolls, through readers
// of its own, so a record of any length opens as fast as a short one and nothing it reads moves
// browsing.

// The rows that can hold record text: 1 to 24, but for those a short window leaves out.
inline constexpr int viewRows = 24;
// How far one wheel step scrolls.
inline constexpr int wheelRows = 3;

// One row of the view: up to 80 cells as code page 437 glyphs, the first labelCells of them the
// line's label.
struct ViewRow {
  std::string cells;
  std::size_t labelCells = 0;
  bool operator==(const ViewRow&) const = default;
};

// The label of the record's line `lineNumber` (from 1): the field it fills on the form, or
// "Line 12" and on for the lines the form has no place for.
std::string viewLabel(int64_t lineNumber);

// The rows of one line of the record: "label: " and the value, 80 cells to a row, every byte as
// its glyph but Tab, which takes the cells to the next multiple of 8 on its row. Never empty.
std::vector<ViewRow> layOutViewLine(std::string_view label, std::string_view value);

// A place in the view: the row `row` (from 0) of the record's line `line` (from 0).
struct ViewPlace {
  int64_t line = 0;
  std::size_t row = 0;
  bool operator==(const ViewPlace&) const = default;
};

// What the view's keys do.
enum class ViewCommand {
  close,
  scrollHint,
  print,
  lineUp,
  lineDown,
  pageUp,
  pageDown,
  top,
  bottom
};

// The view's commands; those with a piece make its key line, from row 25, column 5.
// clang-format off
inline constexpr CommandTable<ViewCommand, 9> viewCommands = {{
    // command               letter keys                                                gap      before key                            after
    {ViewCommand::close,      'V', {characterKey(escapeKey), characterKey('Q')},     "  ",    "",    "Esc",                         " Back to the form"},
    {ViewCommand::scrollHint, 0,   {},                                               "     ", "",    "\x18\x19 PgUp PgDn Home End", " Scroll"},
    {ViewCommand::print,      'P', {},                                               "     ", "",    "",                            "rint"},
    {ViewCommand::lineUp,     0,   {extendedKey(scanCode::up)}},
    {ViewCommand::lineDown,   0,   {extendedKey(scanCode::down)}},
    {ViewCommand::pageUp,     0,   {extendedKey(scanCode::pageUp)}},
    {ViewCommand::pageDown,   0,   {extendedKey(scanCode::pageDown)}},
    {ViewCommand::top,        0,   {extendedKey(scanCode::home)}},
    {ViewCommand::bottom,     0,   {extendedKey(scanCode::end)}},
}};
// clang-format on
inline constexpr CommandColumns closingHint = commandColumns(viewCommands, 0);
// Row 25 from this column while the record goes on below the screen.
inline constexpr std::string_view moreBelowMark = "\x19 More";
inline constexpr int moreBelowColumn = 73;

// The record being viewed.
struct RecordView {
  std::vector<int64_t> marks;  // marks[k]: where the line with index k * linesPerMark begins
  ViewPlace top;               // the place on the first row of text
};

// The view of the current record, read from where its reading began (recordStart); none when
// there is no record to read.
std::optional<RecordView> openRecordView();

// How the view was left: closed by Esc, V, Q or a click on the closing hint, or to have the
// record printed, after which it is run again as it stood.
enum class ViewEnd { closed, print };

// Shows the view and acts on its keys until it is left. Reads nothing but through readers of its
// own: the browsing values and the file position stay as they are, also when a read fails (the
// failure goes on to the error handler).
ViewEnd runRecordView(RecordView& view);
