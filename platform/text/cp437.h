#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"

// Code page 437, the character set of the screen, the data file and the printer.

// The Unicode character each of the 256 codes shows as, 16 codes a line.
// Code 0 shows as a blank; code 255 is the no-break space.
inline constexpr std::array<char32_t, 256> cp437ToUnicode = {
    // 0x00
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 0x10
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The code page 437 code of a Unicode character, or -1 when the code page has none.
// Code 0 is never returned for a character: NUL is not text.
constexpr int unicodeToCp437(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
  for (int code = 1; code < 256; ++code)
    if (cp437ToUnicode[code] == character) return code;
  if (character == U'\u03B2') return 0xE1;  // Greek beta for the sharp s it is drawn like
  if (character == U'\u03BC') return 0xE6;  // Greek mu for the micro sign
  return -1;
}

// A letter and a combining mark after it (e and U+0301, as some keyboards and pastes send an
// accented letter) as the one accented letter they make, where code page 437 has it: its code, or
// -1. The letters of code page 437 with a mark are all letters of Latin-1.
struct ComposedLetter {
  char32_t mark;
  std::string_view letters;   // the letters the mark goes on
  std::u32string_view makes;  // what each of them becomes, in the same order
};
// clang-format off
inline constexpr ComposedLetter composedLetters[] = {
    // mark     letters          makes
    {U'\u0300', "AEIOUaeiou",   U"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {U'\u0301', "AEIOUYaeiouy", U"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {U'\u0302', "AEIOUaeiou",   U"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {U'\u0303', "ANOano",       U"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {U'\u0308', "AEIOUaeiouy",  U"\u00C4\u00CB\u00CF\u00D6\u00DC\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {U'\u030A', "Aa",           U"\u00C5\u00E5"},
    {U'\u0327', "Cc",           U"\u00C7\u00E7"},
};
// clang-format on
constexpr int composedCp437(char32_t letter, char32_t mark) {
  for (const ComposedLetter& entry : composedLetters) {
    if (entry.mark != mark || letter >= 0x80) continue;
    const std::size_t at = entry.letters.find(static_cast<char>(letter));
    return at == std::string_view::npos ? -1 : unicodeToCp437(entry.makes[at]);
  }
  return -1;
}
static_assert(composedCp437(U'e', U'\u0301') == 0x82 && composedCp437(U'a', U'\u0303') == -1);
static_assert([] {
  for (const ComposedLetter& entry : composedLetters)
    if (entry.letters.size() != entry.makes.size()) return false;
  return true;
}());

// True for a combining mark (U+0300 to U+036F), which adds to the letter before it.
constexpr bool isCombiningMark(char32_t character) {
  return character >= 0x300 && character <= 0x36F;
}

// The byte with a to z as capitals and every other byte as it is: the one upper-casing of a to z,
// for names (file names, key letters, spooler keywords) and, with the accented letters added, for
// the catalog's texts (upperCases, catalog/records.h).
constexpr char upperCaseAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Which codes act as controls where code page 437 text goes, rather than showing as their
// glyphs: one table for each place, named for it. Every code a table leaves out shows as its
// glyph there, so no byte of the data file can do more than the place allows.
using ControlCodes = std::array<bool, 256>;
constexpr ControlCodes controlCodesOf(std::initializer_list<int> codes) {
  ControlCodes table{};
  for (const int code : codes) table[static_cast<std::size_t>(code)] = true;
  return table;
}
// clang-format off
// The screen's writeText: beep, Tab, LF and CR, home, clear, right, left, up, down.
inline constexpr ControlCodes screenControls = controlCodesOf({7, 9, 10, 11, 12, 13, 28, 29, 30, 31});
// A record's value on the screen: Tab moves to the next tab stop, nothing else acts.
inline constexpr ControlCodes valueControls  = controlCodesOf({9});
// A printout sent to the spooler or written to a file as UTF-8: Tab, LF, FF and CR.
inline constexpr ControlCodes printoutControls = controlCodesOf({9, 10, 12, 13});
// The export's text: Tab, LF and CR, which its formats quote or escape.
inline constexpr ControlCodes exportControls = controlCodesOf({9, 10, 13});
// clang-format on

// Decodes UTF-8 text with box-drawing and other CP437 characters into CP437 bytes at compile time.
// A character outside the code page, or broken UTF-8, stops the compilation (a throw in a constant
// expression), so constant screens can be written in the source as they look.
template <std::size_t Width>
struct Cp437Row {
  std::array<char, Width> bytes{};
  constexpr std::string_view text() const { return {bytes.data(), Width}; }
};

template <std::size_t Width>
constexpr Cp437Row<Width> cp437Row(std::string_view utf8) {
  Cp437Row<Width> row;
  std::size_t index = 0;
  std::size_t count = 0;
  while (index < utf8.size()) {
    const std::optional<char32_t> character = decodeUtf8(utf8, index);
    if (!character) throw "broken UTF-8";
    const int code = unicodeToCp437(*character);
    if (code < 0) throw "character outside code page 437";
    if (count == Width) throw "row too long";
    row.bytes[count++] = static_cast<char>(code);
  }
  if (count != Width) throw "row too short";
  return row;
}

// Converts CP437 text to Unicode for the terminal.
std::string cp437ToUtf8(std::string_view text);

// Converts UTF-8 text from outside, such as a file name, to CP437 for the screen: a character
// the code page has a glyph for becomes its code, any other character and each byte of broken
// UTF-8 a question mark.
std::string utf8ToCp437(std::string_view utf8);
