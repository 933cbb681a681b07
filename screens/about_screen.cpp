/*
 * Draws the whole frame first and lays coloured text over it at fixed positions; after a key only
 * the three box lines are rewritten, so page two needs the rest still standing.
 */
#include "screens/about_screen.h"

#include "platform/console/console.h"
#include "platform/console/keyboard.h"

namespace {

constexpr int yellow = 14;
constexpr int brightWhite = 15;
constexpr int lightGrey = 7;
constexpr int blue = 1;

constexpr int textBoxFirstRow = 19;
constexpr int textBoxColumn = 7;

// The three lines of the text box, each from its first column, in yellow.
void writeTextBox(const std::array<std::string_view, 3>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Needed for each line: writeLine leaves the cursor at the start of the next row.
    moveCursor(textBoxFirstRow + static_cast<int>(i), textBoxColumn);
    setColors(yellow, blue);
    writeLine(lines[i]);
  }
}

}  // namespace

void showAboutScreen() {
  for (std::size_t row = 0; row + 1 < aboutScreenRows.size(); ++row)
    writeLine(aboutScreenRows[row]->text());
  writeText(aboutScreenRows.back()->text());

  // 14 characters in columns 9 to 22, centred between the box's sides at 5 and 26.
  moveCursor(3, 9);
  setColors(yellow, blue);
  writeLine(aboutTitle);
  writeTextBox(aboutCreditLines);
  moveCursor(23, 23);
  setColors(brightWhite, blue);
  writeLine(formNotice);
  moveCursor(25, 28);
  setColors(brightWhite, blue);
  writeText(aboutPrompt);

  waitForKey();

  // No wait follows; the next key is the caller's.
  writeTextBox(aboutHelpLines);
  setColors(lightGrey, blue);
}
