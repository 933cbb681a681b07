/*
 * Converts text between code page 437 bytes and UTF-8, going through Unicode code points both
 * ways.
 */
#include "platform/cp437.h"

void appendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    // U+00E9 becomes 0xC3 0xA9: the bits above the low six go in the lead byte.
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
  for (const char c : text) appendUtf8(out, cp437ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t index = 0;
  while (index < utf8.size()) {
    // Only decodeUtf8 moves `index`, so it must advance on malformed input too, or the loop never
    // ends.
    const std::optional<char32_t> character = decodeUtf8(utf8, index);
    const int code = character ? unicodeToCp437(*character) : -1;
    // Malformed input and characters without a code both become '?', so converting back cannot
    // restore them.
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}
