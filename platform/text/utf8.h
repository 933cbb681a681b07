#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one UTF-8 decoder and encoder of the program: for names from outside (the command line, the
// file system, which may hold any bytes), for typed text, for the constant screens (decoded when
// the program is compiled) and for what the program writes as UTF-8.

// What the bytes at one place hold.
struct Utf8Sequence {
  enum Kind : uint8_t {
    character,  // a well-formed character of `length` bytes
    broken,     // no character: `length` bytes (up to the byte that breaks it, or the whole
                // overlong, surrogate or too large sequence) can be dropped as one
    cutOff,     // the well-formed start of a character, its `length` bytes all there are
  } kind;
  std::size_t length;
  char32_t value = 0;  // the character, for `character`
};

// The UTF-8 sequence that starts at `index` (below text.size()). A byte that can start no
// character (a continuation byte, 0xC0, 0xC1, 0xF5 and up) is broken alone; overlong forms,
// surrogates and characters past U+10FFFF are broken.
constexpr Utf8Sequence readUtf8(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) return {Utf8Sequence::character, 1, lead};
  // The length a lead byte announces, and the smallest character that needs that many bytes.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0) return {Utf8Sequence::broken, 1};
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (index + i >= text.size()) return {Utf8Sequence::cutOff, i};
    const auto byte = static_cast<unsigned char>(text[index + i]);
    if ((byte & 0xC0) != 0x80) return {Utf8Sequence::broken, i};  // not a continuation byte
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return {Utf8Sequence::broken, length};
  return {Utf8Sequence::character, length, value};
}

// The character that starts at `index`, and `index` moved past it; nullopt when the bytes there
// are not well-formed UTF-8 (overlong, a surrogate, past U+10FFFF, cut short), and then `index`
// moves past the first byte alone.
constexpr std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& index) {
  const Utf8Sequence sequence = readUtf8(text, index);
  if (sequence.kind != Utf8Sequence::character) {
    ++index;
    return std::nullopt;
  }
  index += sequence.length;
  return sequence.value;
}

// The longest UTF-8 sequence of one character.
inline constexpr std::size_t longestUtf8 = 4;

// Writes `character` (up to U+10FFFF) at `out` as UTF-8 and returns how many bytes it took.
constexpr std::size_t encodeUtf8(char32_t character, char* out) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  if (character < 0x800) {
    out[0] = static_cast<char>(0xC0 | (character >> 6));
    out[1] = static_cast<char>(0x80 | (character & 0x3F));
    return 2;
  }
  if (character < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (character >> 18));
  out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (character & 0x3F));
  return 4;
}

// Appends `character` to `out` as UTF-8.
inline void appendUtf8(std::string& out, char32_t character) {
  char bytes[longestUtf8];
  out.append(bytes, encodeUtf8(character, bytes));
}

// `name` as it may stand in a line on standard error: control characters (C0, DEL and C1), the
// bidirectional controls and bytes of broken UTF-8 become \xHH, one escape per byte; everything
// else is kept as it is, so no name can move the cursor, change the terminal's state or show in
// another order than its bytes.
std::string escapeName(std::string_view name);
