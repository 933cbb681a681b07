#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 as names from outside the program come in: file names from the command line and the
// file system, which may hold any bytes.

// The character that starts at `index`, and `index` moved past it; nullopt when the bytes there
// are not well-formed UTF-8 (overlong, a surrogate, past U+10FFFF, cut short), and then `index`
// moves past the first byte alone. Constant, so that the constant screens are decoded with it
// when the program is compiled.
constexpr std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& index) {
  const std::size_t start = index++;
  const auto lead = static_cast<unsigned char>(text[start]);
  if (lead < 0x80) return lead;
  // The length a lead byte announces, and the smallest character that needs that many bytes.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 0 || lead > 0xF4 || start + length > text.size()) return std::nullopt;
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[start + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;  // not a continuation byte
    character = (character << 6) | (byte & 0x3F);
  }
  if (character < smallest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return std::nullopt;
  index = start + length;
  return character;
}

// `name` as it may stand in a line on standard error: control characters (C0, DEL and C1), the
// bidirectional controls and bytes of broken UTF-8 become \xHH, one escape per byte; everything
// else is kept as it is, so no name can move the cursor, change the terminal's state or show in
// another order than its bytes.
std::string escapeName(std::string_view name);
