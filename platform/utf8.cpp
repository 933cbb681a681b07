/*
 * Decodes UTF-8 one character at a time and makes names printable with it. escapeName walks a name
 * through decodeUtf8, which moves the index on after success and failure alike, so the loop ends;
 * accepted characters are copied byte for byte, the bytes of the others go to appendEscape.
 */
#include "platform/utf8.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Characters a terminal takes as controls rather than text.
bool isControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

void appendEscape(std::string& out, unsigned char byte) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& index) {
  const std::size_t start = index++;
  const auto lead = static_cast<unsigned char>(text[start]);
  if (lead < 0x80) return lead;
  // The length a lead byte announces, and the smallest character that needs that many bytes.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Checked before the loop reads ahead, so text[start + i] stays inside the text. A stray
  // continuation byte (0x80 to 0xBF) announces length 0 and is refused here.
  if (length == 0 || lead > 0xF4 || start + length > text.size()) return std::nullopt;
  // For E2 82 AC, 0xE2 & 0x0F gives 2; the loop then makes 0x82 and 0x20AC.
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[start + i]);
    if (!isContinuation(byte)) return std::nullopt;
    character = (character << 6) | (byte & 0x3F);
  }
  if (character < smallest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return std::nullopt;
  index = start + length;
  return character;
}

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
    // A control may take two bytes: U+0085 is C2 85 and comes out as \xC2\x85.
    for (std::size_t i = start; i < index; ++i)
      appendEscape(out, static_cast<unsigned char>(name[i]));
  }
  return out;
}
