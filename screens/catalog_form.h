#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/text/cp437.h"

// The catalog form: the frame, title box, key hints and field labels of rows 1 to 24, the
// eleven field areas the current record is written into, and the menu line on row 25.

constexpr std::size_t formWidth = 77;  // every constant screen row covers columns 1 to 77
using FormRow = Cp437Row<formWidth>;
constexpr FormRow formRow(std::string_view utf8) { return cp437Row<formWidth>(utf8); }

// The one-line notice on row 23, columns 23 to 60; the About screen shows it too.
inline constexpr std::string_view formNotice = "Read-only catalog browser, version 1.0";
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
    formRow("  │                   Read-only catalog browser, version 1.0                │"),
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

// One command of a key line on row 25: its text is `before`, `key` and `after`, the part that
// names its key in 15 and the rest in 7, all on blue. The `gap` blanks before it take the colour
// of its first part. A left press on its text (not on the gap) stands for the key `click`; 0 for
// a command that is shown only.
struct MenuCommand {
  std::string_view gap;
  std::string_view before;
  std::string_view key;
  std::string_view after;
  char click;
};

// Where a key line starts on row 25.
inline constexpr int keyLineColumn = 5;

// The first and last column of row 25 that a key line's command `index` covers, gap left out.
struct CommandColumns {
  int first, last;
};
constexpr CommandColumns commandColumns(std::span<const MenuCommand> commands, std::size_t index) {
  int column = keyLineColumn;
  for (std::size_t i = 0;; ++i) {
    const MenuCommand& command = commands[i];
    column += static_cast<int>(command.gap.size());
    const int width =
        static_cast<int>(command.before.size() + command.key.size() + command.after.size());
    if (i == index) return {column, column + width - 1};
    column += width;
  }
}

// The key a left press in `column` of row 25 stands for on a key line; 0 off its commands.
constexpr char clickedKey(std::span<const MenuCommand> commands, int column) {
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const CommandColumns covered = commandColumns(commands, i);
    if (column >= covered.first && column <= covered.last) return commands[i].click;
  }
  return 0;
}

// The menu line, written from row 25, column 5, to column 73.
// clang-format off
inline constexpr std::array<MenuCommand, 5> menuCommands = {{
    // gap     before   key  after            click
    {"  ",     "",      "F", "ind Record...", 'F'},
    {"     ",  "Find ", "N", "ext Record",    'N'},
    {"     ",  "",      "P", "rint",          'P'},
    {"     ",  "",      "A", "bout...",       'A'},
    {"     ",  "",      "Q", "uit",           'Q'},
}};
// clang-format on
static_assert(commandColumns(menuCommands, menuCommands.size() - 1).last == 73);

// Writes a key line's commands on row 25 from keyLineColumn, every byte as its glyph; leaves 7 on
// 1 in force.
void drawKeyLine(std::span<const MenuCommand> commands);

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
