#pragma once
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/host_system.h"
#include "screens/catalog_form.h"

// The About screen: two pages drawn over the catalog form's frame, with a line drawing of a
// gallery, credit lines on the first page and help on browsing on the second.

// Rows 2 to 17: the empty title box and the picture, 7-bit ASCII within columns 18 to 63. Row 7
// repeats row 6, the beam, and rows 9 and 11 the columns' shafts below them: windows of 24, 23
// and 22 rows leave them out, and the picture is whole there too.
inline constexpr std::array<FormRow, 16> aboutPictureRows = {
    formRow("  │ ╔════════════════════╗          _.-'-._                                 │"),
    formRow("  │ ║                    ║      _.-'       '-._                             │"),
    formRow("  │ ╚════════════════════╝  _.-' G A L L E R Y '-._                         │"),
    formRow("  │                     _.-'_______________________'-._                     │"),
    formRow("  │                    [===============================]                    │"),
    formRow("  │                    [===============================]                    │"),
    formRow("  │                      [__]  [__]  _____  [__]  [__]                      │"),
    formRow("  │                       ||    ||  |  |  |  ||    ||                       │"),
    formRow("  │                       ||    ||  |  |  |  ||    ||                       │"),
    formRow("  │                       ||    ||  |  |  |  ||    ||                       │"),
    formRow("  │                       ||    ||  | o|o |  ||    ||                       │"),
    formRow("  │                       ||    ||  |  |  |  ||    ||                       │"),
    formRow("  │                     _[__]__[__]_|__|__|_[__]__[__]_                     │"),
    formRow("  │                    |_______________________________|                    │"),
    formRow("  │                  __|_______________________________|__                  │"),
    formRow("  │                 |_____________________________________|                 │"),
};

// Rows 19 to 21: the inside of the box that holds the credit lines, and the help after them.
inline constexpr FormRow aboutTextBoxRow =
    formRow("  │ │                                                                     │ │");

// Rows 1 to 24 of the first page. The frame's top, the text box's top and bottom, the empty row
// for the notice and the frame's bottom are the catalog form's own rows.
inline constexpr std::array<const FormRow*, 24> aboutScreenRows = {
    &catalogFormRows[0],    // 1: the frame's top
    &aboutPictureRows[0],   // 2: the title box and the picture
    &aboutPictureRows[1],   // 3
    &aboutPictureRows[2],   // 4
    &aboutPictureRows[3],   // 5
    &aboutPictureRows[4],   // 6
    &aboutPictureRows[5],   // 7
    &aboutPictureRows[6],   // 8
    &aboutPictureRows[7],   // 9
    &aboutPictureRows[8],   // 10
    &aboutPictureRows[9],   // 11
    &aboutPictureRows[10],  // 12
    &aboutPictureRows[11],  // 13
    &aboutPictureRows[12],  // 14
    &aboutPictureRows[13],  // 15
    &aboutPictureRows[14],  // 16
    &aboutPictureRows[15],  // 17
    &catalogFormRows[12],   // 18: the text box's top
    &aboutTextBoxRow,       // 19: the text box
    &aboutTextBoxRow,       // 20
    &aboutTextBoxRow,       // 21
    &catalogFormRows[21],   // 22: the text box's bottom
    &catalogFormRows[6],    // 23: an empty framed row, for the notice
    &catalogFormRows[23],   // 24: the frame's bottom
};

// Written in yellow into the title box, which the rows leave empty.
inline constexpr std::string_view aboutTitle = "VELMAR CATALOG";

// The lines of the text box hold up to 65 characters, columns 7 to 71.
constexpr std::size_t aboutLineWidth = 65;

// Page one: what the program is, how to use it and where to read more.
inline constexpr std::array<std::string_view, 3> aboutCreditLines = {
    "velmar is a read-only browser for the picture catalog VELMAR.DAT,",
    "here or where the command line names it. Arrows browse, F finds",
    systemWindowsNames ? "text, N finds it again, P prints. More: README.txt, velmar -h."
                       : "text, N finds it again, P prints. More: man velmar or the README.",
};
static_assert(std::all_of(aboutCreditLines.begin(), aboutCreditLines.end(),
                          [](std::string_view line) { return line.size() <= aboutLineWidth; }));

// Page two. Each line fills the box's width, so nothing of the credit lines is left.
inline constexpr std::array<std::string_view, 3> aboutHelpLines = {
    "MORE INFO: In addition to the RIGHT arrow key, the SPACE, RETURN ",
    "and ENTER keys can be used to browse forward through the records.",
    "L or Tab: list  G: go to record  Backspace: back  V: whole record",
};
static_assert(std::all_of(aboutHelpLines.begin(), aboutHelpLines.end(),
                          [](std::string_view line) { return line.size() == aboutLineWidth; }));

// On row 25, columns 28 to 55, in bright white; the command loop writes it again for page two.
inline constexpr std::string_view aboutPrompt = "Press any key to continue...";

// Draws page one, waits for a key and turns the page into page two.
// Expects a cleared screen, the cursor at (1, 1) and 7 on 1; leaves 7 on 1, the cursor on row 22.
void showAboutScreen();
