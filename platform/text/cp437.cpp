/*
 * Converts between code page 437 bytes and UTF-8 one character at a time, using the header's table
 * in both directions.
 */
#include "platform/text/cp437.h"

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  // No character in the table needs more than three UTF-8 bytes.
  out.reserve(text.size() * 3);
  for (const char c : text) appendUtf8(out, cp437ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t index = 0;
  while (index < utf8.size()) {
    const std::optional<char32_t> character = decodeUtf8(utf8, index);
    const int code = character ? unicodeToCp437(*character) : -1;
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}
