#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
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
// them. The number column is as wide as the digits and marks of `largest` need, five at least.
struct ListColumns {
  int number, image, library, where, last;
  bool operator==(const ListColumns&) const = default;
};
ListColumns listColumns(int width, bool filtered, int64_t largest);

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

// The list as it stands: which record the cursor is on and which the first row shows, over the
// whole catalog or over a filter's hits.
struct RecordList {
  int rows = 20;                       // rows of records a page shows
  int64_t cursor = 1;                  // the whole catalog: the cursor's record start
  int64_t top = 1;                     // and the first row's
  std::optional<RecordFilter> filter;  // over a filter's hits, when one is given
  int64_t cursorHit = -1;      // the hit the cursor is on; -1 while it waits for the first found
  int64_t topHit = 0;          // and the first row's
  int64_t openedOn = 1;        // the record current when the list opened, or the filter began
  bool stopped = false;        // the filter was stopped
  int64_t picked = 0;          // the record a first click picked, which a second click opens
  std::vector<int64_t> shown;  // the starts of the rows the last page showed
  std::map<int64_t, int64_t> numbers;  // record numbers known, by start,
  int64_t numbersFor = -1;             // for the catalog's size
};

// A list whose cursor is on the record that begins at `start`.
RecordList listAt(int64_t start, int rows);
// Filters the list for `text` in `field`; an empty text shows the whole catalog again. The cursor
// goes to the first hit at or after the record it was on, once found, or else to the last hit.
void filterList(RecordList& list, std::string_view text, FilterField field);
// Where the cursor is: its record's start; 0 on an empty filtered list.
int64_t cursorRecord(const RecordList& list);
// Moves the cursor `steps` records down (up when negative), as far as there are records, the
// first row following so that the cursor stays in view.
void moveListCursor(RecordList& list, int64_t steps);
// Moves the cursor a page down (`pages` 1) or up (-1), as far as there are records, and the first
// row as far as the cursor, so that the cursor keeps its row, while the page stays full.
void pageListCursor(RecordList& list, int pages);
// The cursor on the first record, or on the last.
void listToFirst(RecordList& list);
void listToLast(RecordList& list);
// The cursor on the record that begins at `start` (as Go to finds it), in view.
void listToRecord(RecordList& list, int64_t start);
// The rows of the page as they show now, read for it; where the end would leave the page short,
// its first row is moved up so that it is full, as far as there are rows.
std::vector<ListEntry> listPage(RecordList& list);
// A filter that is running goes on by a stretch, and the cursor takes its first hit once found;
// false when there is none to run. The stretch ends early, what it found kept, when input comes
// that was not waiting when it began, or when hits it found have waited a tenth of a second to be
// shown.
bool filterListOn(RecordList& list);

// How the list was left, or what it asks for: a record opened (its start), printed or viewed,
// About, Go to or the filter field asked for, or the list left (by L, Tab, Q or Esc).
struct ListEnd {
  enum Kind { open, print, view, about, goTo, filter, leave } kind;
  int64_t start = 0;
};

// The screen's size for the list in the window as it is: the whole window, up to the largest.
int listScreenRows();
int listScreenColumns();

// Draws the list with its header and key line on a screen of listScreenRows by
// listScreenColumns, and acts on its keys until it is left or asks for something. While a filter
// runs, or the count of the records, it goes on between keys.
ListEnd runRecordList(RecordList& list);

// Draws the list's header row with the filter's field choice `field` while the filter field is
// open, on the list's screen.
void drawListHeader(RecordList& list, std::optional<FilterField> choosing = std::nullopt);
