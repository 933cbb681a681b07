#include "screens/catalog_form.h"

#include <string>

#include "catalog/records.h"
#include "platform/console.h"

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
  for (std::size_t i = 0; i < fieldAreas.size(); ++i) {
    moveCursor(fieldAreas[i].row, fieldAreas[i].column);
    writeValue(fieldValue(i));
    writeLine({});
  }
}

void clearStatusLine() {
  moveCursor(25, 5);
  writeText(std::string(70, ' '));
}

void drawMenuLine() {
  moveCursor(25, 5);
  for (const MenuPiece& piece : menuPieces) {
    setColors(piece.foreground, 1);
    writeText(piece.text);
  }
}
