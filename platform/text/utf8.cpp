#include "platform/text/utf8.h"

namespace {

// Characters a terminal takes as controls rather than text (C0, DEL, C1), and the bidirectional
// controls, which reorder the text around them so that a name can show as another.
bool isControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character < 0xA0) || character == 0x061C ||
         character == 0x200E || character == 0x200F ||
         (character >= 0x202A && character <= 0x202E) ||
         (character >= 0x2066 && character <= 0x2069);
}

void appendEscape(std::string& out, unsigned char byte) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::string escapeName(std::string_view name) {
  std::string out;
  std::size_t index = 0;
  while (index < name.size()) {
    const std::size_t start = index;
    const std::optional<char32_t> character = decodeUtf8(name, index);
    if (character && !isControl(*character)) {
      out.append(name.substr(start, index - start));
      continue;
    }
    for (std::size_t i = start; i < index; ++i)
      appendEscape(out, static_cast<unsigned char>(name[i]));
  }
  return out;
}
