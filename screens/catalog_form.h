#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/text/cp437.h"
#include "screens/commands.h"

// The catalog form: the frame, title box, key hints and field labels of rows 1 to 24, the
// eleven field areas the current record is written into, and the menu line on row 25.

constexpr std::size_t formWidth = 77;  // every constant screen row covers columns 1 to 77
using FormRow = Cp437Row<formWidth>;
constexpr FormRow formRow(std::string_view utf8) { return cp437Row<formWidth>(utf8); }

// The one-line notice on row 23, columns 23 to 60: the keys a new user needs most, centred; the
// About screen shows it too.
inline constexpr std::string_view formNotice = "   L list  G go to  V whole record    ";
static_assert(formNotice.size() == 38);

// Rows 1 to 24 of the form, as they look on the screen.
inline constexpr std::array<FormRow, 24> catalogFormRows = {
    formRow("  ┌─────────────────────────────────────────────────────────────────────────┐"),
    formRow("  │ ╔════════════════════╗                          Select record with:     │"),
    formRow("  │ ║   VELMAR CATALOG   ║                            LEFT = Previous       │"),
    formRow("  │ ╚════════════════════╝                           RIGHT = Next           │"),
    formRow("  │                                                     UP = First          │"),
    formRow("  │  Image Name: __________                           DOWN = Last           │"),
    formRow("  │                                                                         │"),
    formRow("  │  Library Name: ____________________                                     │"),
    formRow("  │                                                                         │"),
    formRow("  │  Title: __________________________________________________              │"),
    formRow("  │                                                                         │"),
    formRow("  │  Description:                                                           │"),
    formRow("  │ ┌─────────────────────────────────────────────────────────────────────┐ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ │ __________________________________________________________________  │ │"),
    formRow("  │ └─────────────────────────────────────────────────────────────────────┘ │"),
    formRow("  │                      L list  G go to  V whole record                    │"),
    formRow("  └─────────────────────────────────────────────────────────────────────────┘"),
};
static_assert(catalogFormRows[22].text().substr(22, formNotice.size()) == formNotice);

// Where each field of a record is shown: one run of underscores of the form.
struct FieldArea {
  int row;
  int column;
  int width;
};

// Image name, library name, title and the eight description lines, in record order.
inline constexpr std::array<FieldArea, 11> fieldAreas = {{
    {6, 18, 10},
    {8, 20, 20},
    {10, 13, 50},
    {14, 7, 66},
    {15, 7, 66},
    {16, 7, 66},
    {17, 7, 66},
    {18, 7, 66},
    {19, 7, 66},
    {20, 7, 66},
    {21, 7, 66},
}};

// Shown in column 80 after a value cut at column 79 (code page 437 175).
inline constexpr char cutValueMark = '\xaf';

// On row 12 from column 19 when the form cannot show the whole record: it has lines past the
// eleventh, or a value was cut.
inline constexpr std::string_view moreOfRecordHint =
    "\xaf More than fits here: press V to see the whole record";
static_assert(moreOfRecordHint.size() <= 76 - 19 + 1);
inline constexpr int moreOfRecordRow = 12;
inline constexpr int moreOfRecordColumn = 19;

// What the form's keys do.
enum class FormCommand {
  next,
  find,
  findNext,
  print,
  about,
  view,
  quit,
  first,
  previous,
  last,
  goTo,
  back,
  list,
};

// The form's commands; those with a piece make the menu line, from row 25, column 5, to 73.
// clang-format off
inline constexpr CommandTable<FormCommand, 13> formCommands = {{
    // command              letter  keys                                                                 gap      before   key  after
    {FormCommand::next,     0,     {characterKey(' '), characterKey(enterKey),
                                    extendedKey(scanCode::right), extendedKey(scanCode::pageDown)}},
    {FormCommand::find,     'F',   {},                                                                   "  ",    "",      "",  "ind Record..."},
    {FormCommand::findNext, 'N',   {},                                                                   "     ", "Find ", "",  "ext Record"},
    {FormCommand::print,    'P',   {},                                                                   "     ", "",      "",  "rint"},
    {FormCommand::about,    'A',   {extendedKey(scanCode::f1)},                                          "     ", "",      "",  "bout..."},
    {FormCommand::view,     'V'},
    {FormCommand::quit,     'Q',   {},                                                                   "     ", "",      "",  "uit"},
    {FormCommand::first,    0,     {extendedKey(scanCode::up), extendedKey(scanCode::home)}},
    {FormCommand::previous, 0,     {extendedKey(scanCode::left), extendedKey(scanCode::pageUp)}},
    {FormCommand::last,     0,     {extendedKey(scanCode::down), extendedKey(scanCode::end)}},
    {FormCommand::goTo,     'G'},
    {FormCommand::back,     0,     {characterKey(backspaceKey)}},
    {FormCommand::list,     'L',   {characterKey(tabKey)}},
}};
// clang-format on
static_assert(commandColumns(formCommands, 6).last == 73);

// Draws rows 1 to 24 of the form in the colours in force. Expects a cleared screen and the
// cursor at (1, 1); leaves the cursor on row 24.
void drawCatalogForm();
// Overwrites the eleven field areas with spaces.
void blankFields();
// Draws rows 1 to 24 afresh in 7 on 1, the form with the fields of currentRecord in their areas,
// each value shown as glyphs from its area on: whole when it ends by column 80 (over the form to
// its right), otherwise up to column 79 with cutValueMark in column 80; no value leaves its row.
// Row 12 carries moreOfRecordHint when the record does not fit. Rows 1 to 24 then depend on the
// record alone; row 25 is not touched. Leaves 7 on 1 in force.
void showRecord();
// Blanks the whole of row 25, the status line.
void clearStatusLine();
// Shows `message` blinking on the status line from column 5, as long work goes on ("Searching...",
// "Printing..."); leaves 7 on 1 in force. The caller presents the screen when it should be seen.
void showBusyMessage(std::string_view message);
// The two falling tones that come with a message of failure on the status line (Not Found, an
// error); they go on while the message is written.
void playErrorTones();
// Writes the menu line on row 25, blank around it; leaves 7 on 1 in force.
void drawMenuLine();
