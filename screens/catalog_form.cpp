#include "screens/catalog_form.h"

#include <string>

#include "catalog/records.h"
#include "platform/console/console.h"

namespace {

// The value shown in field area i (0 to 10) of the current record.
const std::string& fieldValue(std::size_t i) {
  switch (i) {
    case 0: return currentRecord.imageName;
    case 1: return currentRecord.libraryName;
    case 2: return currentRecord.title;
    default: return currentRecord.descriptionLines[i - 3];
  }
}

// How many bytes of `value`, written from `column`, end by `lastColumn`; a Tab takes the cells up
// to the next tab stop, as writeValue moves it.
std::size_t bytesEndingBy(std::string_view value, int column, int lastColumn) {
  std::size_t count = 0;
  for (int next = column; count < value.size(); ++count) {
    const int after = value[count] == '\t' ? nextTabColumn(next) : next + 1;
    if (after - 1 > lastColumn) break;
    next = after;
  }
  return count;
}

// Writes a value at the start of its area, cut at column 79 when it does not end by column 80;
// true when it was cut.
bool writeFieldValue(std::string_view value, int row, int column) {
  moveCursor(row, column);
  if (bytesEndingBy(value, column, screenColumns) == value.size()) {
    writeValue(value);
    return false;
  }
  writeValue(value.substr(0, bytesEndingBy(value, column, screenColumns - 1)));
  moveCursor(row, screenColumns);
  writeGlyphs(std::string_view(&cutValueMark, 1));
  return true;
}

}  // namespace

void drawCatalogForm() {
  for (std::size_t row = 0; row + 1 < catalogFormRows.size(); ++row)
    writeLine(catalogFormRows[row].text());
  writeText(catalogFormRows.back().text());
}

void blankFields() {
  for (const FieldArea& area : fieldAreas) {
    moveCursor(area.row, area.column);
    writeLine(std::string(static_cast<std::size_t>(area.width), ' '));
  }
}

// The whole form is drawn again each time, so nothing an earlier value covered or scrolled away
// outlives its record; the renderer sends only the cells that changed.
void showRecord() {
  setColors(7, 1);
  clearTextArea();
  drawCatalogForm();
  blankFields();
  bool cut = false;
  for (std::size_t i = 0; i < fieldAreas.size(); ++i)
    cut |= writeFieldValue(fieldValue(i), fieldAreas[i].row, fieldAreas[i].column);
  if (cut || recordHasMoreLines) {
    moveCursor(moreOfRecordRow, moreOfRecordColumn);
    writeGlyphs(moreOfRecordHint);
  }
}

void clearStatusLine() {
  moveCursor(statusRow(), 1);
  writeGlyphs(std::string(static_cast<std::size_t>(console.columns), ' '));
}

void showBusyMessage(std::string_view message) {
  constexpr int blinkingLightGrey = 23;
  clearStatusLine();
  setColors(blinkingLightGrey, 1);
  moveCursor(statusRow(), 5);
  writeText(message);
  setColors(7, 1);
}

void playErrorTones() {
  playTone(1000, 3.0);
  playTone(500, 3.0);
}

void drawMenuLine() {
  clearStatusLine();
  drawKeyLine(formCommands);
}
