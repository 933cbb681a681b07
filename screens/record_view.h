#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/catalog_form.h"

// The view of the whole record: every line of the current record, from its image name to the line
// before its marker line, each under its label and wrapped at 80 columns, on rows 1 to 24, with
// its keys on row 25. It reads the record from the data file as the user scrolls, so a record of
// any length opens as fast as a short one.

// The rows that can hold record text: 1 to 24, but for the one a window of 24 rows leaves out.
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

// The key line, written from row 25, column 5; a left press on its first command, the closing
// hint, acts as Esc.
// clang-format off
inline constexpr std::array<MenuCommand, 3> viewKeyCommands = {{
    // gap     before key                          after                 click
    {"  ",     "",    "Esc",                       " Back to the form",  '\x1b'},
    {"     ",  "",    "\x18\x19 PgUp PgDn Home End", " Scroll",            0},
    {"     ",  "",    "P",                         "rint",               0},
}};
// clang-format on
inline constexpr CommandColumns closingHint = commandColumns(viewKeyCommands, 0);
// Row 25 from this column while the record goes on below the screen.
inline constexpr std::string_view moreBelowMark = "\x19 More";
inline constexpr int moreBelowColumn = 73;

// V: the view of the current record, read from where its reading began (recordStart), until Esc,
// V, Q or a click on the closing hint; then the form again with the same record. Beeps and does
// nothing when there is no record to read. The data file's reading position is as before, also
// when a read fails (the failure goes on to the error handler).
void showRecordView();
