#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/catalog_form.h"
#include "screens/commands.h"

// The view of the whole record: a header on row 1 that says which record of how many it is, then
// every line of the current record, from its image name to the line before its marker line, each
// under its label and wrapped within 80 columns, on rows 2 to 24, with its keys on row 25. It reads
// the record from the data file as the user scrolls, through readers of its own, so a record of any
// length opens as fast as a short one and nothing it reads moves browsing.

// The rows that can hold record text: 2 to 24, but for those a short window leaves out; row 1 is
// the header.
inline constexpr int firstViewRow = 2;
inline constexpr int viewRows = 24;
// A long line wraps at the last blank in its row's last wrapColumns columns, else at column 80.
inline constexpr int wrapColumns = 20;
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

// The rows of one line of the record: "label: " and the value, up to 80 cells to a row, every
// byte as its glyph but Tab, which takes the cells to the next multiple of 8 on its row; a row
// that the line goes on from ends after the last blank in its last wrapColumns cells, where one
// stands. Never empty.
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
  goTo,
  lineUp,
  lineDown,
  pageUp,
  pageDown,
  top,
  bottom
};

// The view's commands; those with a piece make its key line, from row 25, column 5.
// clang-format off
inline constexpr CommandTable<ViewCommand, 10> viewCommands = {{
    // command               letter keys                                                gap      before key                            after
    {ViewCommand::close,      'V', {characterKey(escapeKey), characterKey('Q')},     "  ",    "",    "Esc",                         " Back to the form"},
    {ViewCommand::scrollHint, 0,   {},                                               "     ", "",    "\x18\x19 PgUp PgDn Home End", " Scroll"},
    {ViewCommand::print,      'P', {},                                               "     ", "",    "",                            "rint"},
    {ViewCommand::goTo,       'G'},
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
  int64_t number = 0;          // the record's number in the catalog, once the count has it
  std::string highlight;       // a text shown in the form's colours inverted where it stands
};

// The view of the current record, read from where its reading began (recordStart); none when
// there is no record to read. With `highlight` (in capitals, as the search takes it) the view
// opens at the first line that holds it, on the second row of text where the record allows,
// the text highlighted. Begins the count of the records for the header.
std::optional<RecordView> openRecordView(std::string_view highlight = {});

// How the view was left: closed by Esc, V, Q or a click on the closing hint; or to have the
// record printed, or to go to another record, after which it is run again as it stood.
enum class ViewEnd { closed, print, goTo };

// "Record 37,501 of 50,000": the number and the total with their thousands marked, "..." for
// one the count has not reached.
std::string recordOfTotal(int64_t number, int64_t total);

// Shows the view and acts on its keys until it is left. Reads nothing but through readers of its
// own: the browsing values and the file position stay as they are, also when a read fails (the
// failure goes on to the error handler).
ViewEnd runRecordView(RecordView& view);
