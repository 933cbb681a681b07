/*
 * Positions and colours the pieces of a key line, and turns record numbers into display text.
 */
#include "screens/commands.h"

#include "platform/console/console.h"

void startKeyLine() { moveCursor(statusRow(), keyLineColumn); }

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

std::string groupedNumber(int64_t value) {
  if (value <= 0) return "...";
  std::string digits = std::to_string(value);
  // Right to left, so no insertion shifts a later one: 1234567 gets commas at 4, then 1. Signed,
  // as two digits start at -1.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return digits;
}
