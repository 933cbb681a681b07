#include "screens/commands.h"

#include "platform/console/console.h"

void startKeyLine() { moveCursor(screenRows, keyLineColumn); }

void drawKeyLinePiece(std::string_view gap, std::string_view before, std::string_view key,
                      std::string_view after) {
  setColors(before.empty() ? 15 : 7, 1);
  writeGlyphs(gap);
  setColors(7, 1);
  writeGlyphs(before);
  setColors(15, 1);
  writeGlyphs(key);
  setColors(7, 1);
  writeGlyphs(after);
}
