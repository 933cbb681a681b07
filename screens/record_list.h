#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/record_filter.h"
#include "screens/commands.h"

// The list of records: one record a row, from the whole catalog or only the records that hold a
// text (the filter), under a header row that names the columns and says where the list stands,
// above the list's key line. It takes the whole window up to largestListColumns by
// largestListRows; a larger window shows it that size, in the middle.

inline constexpr int largestListColumns = 250;
inline constexpr int largestListRows = 100;

// One record as a row of the list.
struct ListEntry {
  int64_t start = 0;   // where the record begins
  int64_t number = 0;  // its number in the catalog; 0 while the count has not reached it
  std::string imageName, libraryName, title;
  // In a filtered list: where the text stands first ("Img", "Lib", "Title", "D1" to "D8", "L12"
  // and on, "Mark" for the marker line), and that line when it is none of the three the row
  // shows.
  std::string where;
  std::string hitLine;
  bool operator==(const ListEntry&) const = default;
};

// The short name of the record's line `lineNumber` (0 for its marker line) in the where column.
std::string whereLabel(int64_t lineNumber);

// The widths of the list's columns in a window `width` cells wide; one blank stands between
// them. The number column is as wide as the total's digits and marks need.
struct ListColumns {
  int number, image, library, where, last;
  bool operator==(const ListColumns&) const = default;
};
ListColumns listColumns(int width, bool filtered, int64_t total);

// The cells of one row: code page 437 glyphs, and for each whether it shows the text searched
// for (the filter's, highlighted).
struct ListRowCells {
  std::string cells;
  std::vector<bool> hit;
};
// A row laid out in `columns`: each value shown as glyphs (a Tab as a blank), cut with » where it
// does not fit; in a filtered list the where column, and in the last column the title, or the
// line that holds the text cut around it. `highlight` is the filter's text, in capitals.
ListRowCells layOutListRow(const ListEntry& entry, const ListColumns& columns,
                           std::string_view highlight);

// The header row: the columns' names, and at the right where the list stands.
std::string listHeaderNames(const ListColumns& columns, bool filtered);
// "Records 37,501-37,523 of 50,000": the numbers of the first and last row shown, "..." for one
// the count has not reached; "No records" for an empty catalog.
std::string listPlaceText(int64_t first, int64_t last, int64_t total);
// "12 records hold "ZÜRICH"" once the filter is done, "12 so far..." while it runs, "(stopped)"
// after it was stopped; with the field it looks in when not all. TEXT as the filter has it.
std::string filterPlaceText(const RecordFilter& filter, bool stopped);

// What the list's keys do.
enum class ListCommand {
  open,
  filter,
  goTo,
  view,
  print,
  escape,
  leave,
  about,
  stop,
  up,
  down,
  pageUp,
  pageDown,
  first,
  last,
};

// The list's commands; those with a piece make its key line, from the last row, column 5.
// clang-format off
inline constexpr CommandTable<ListCommand, 15> listCommands = {{
    // command              letter keys                                               gap      before key      after
    {ListCommand::open,     0,   {characterKey(enterKey)},                            "  ",    "",    "Enter", " Open"},
    {ListCommand::filter,   'F', {},                                                  "     ", "",    "",      " Filter"},
    {ListCommand::goTo,     'G', {},                                                  "     ", "",    "",      " Go to"},
    {ListCommand::view,     'V', {},                                                  "     ", "",    "",      " View"},
    {ListCommand::print,    'P', {},                                                  "     ", "",    "",      " Print"},
    {ListCommand::escape,   0,   {characterKey(escapeKey)},                           "     ", "",    "Esc",   " Back"},
    {ListCommand::leave,    'L', {characterKey(tabKey), characterKey('Q')}},
    {ListCommand::about,    0,   {extendedKey(scanCode::f1)}},
    {ListCommand::stop,     0,   {characterKey(ctrlCKey)}},
    {ListCommand::up,       0,   {extendedKey(scanCode::up)}},
    {ListCommand::down,     0,   {extendedKey(scanCode::down)}},
    {ListCommand::pageUp,   0,   {extendedKey(scanCode::pageUp)}},
    {ListCommand::pageDown, 0,   {extendedKey(scanCode::pageDown)}},
    {ListCommand::first,    0,   {extendedKey(scanCode::home)}},
    {ListCommand::last,     0,   {extendedKey(scanCode::end)}},
}};
// clang-format on
