/*
 * Turns UTF-16 into UTF-8 and back without losing unpaired surrogates. Towards UTF-8, proper pairs
 * are joined and any other unit is encoded by itself. Towards UTF-16, readUtf8 sorts the bytes
 * first, and halfAt is tried only on what it rejects.
 */
#include "platform/text/utf16.h"

#include <cstddef>

#include "platform/text/utf8.h"

namespace {

bool isHighHalf(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowHalf(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The lone half whose three-byte form starts at `index`, or 0.
char16_t halfAt(std::string_view text, std::size_t index) {
  if (index + 3 > text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[index]);
  const auto second = static_cast<unsigned char>(text[index + 1]);
  const auto third = static_cast<unsigned char>(text[index + 2]);
  if (lead != 0xED || second < 0xA0 || second > 0xBF || (third & 0xC0) != 0x80) return 0;
  // ED A0 80 gives 0xD800 and ED BF BF gives 0xDFFF, so a real half is never 0.
  return static_cast<char16_t>(0xD000 | (second & 0x3F) << 6 | (third & 0x3F));
}

void appendUtf16(std::u16string& out, char32_t character) {
  if (character < 0x10000) {
    out += static_cast<char16_t>(character);
    return;
  }
  // U+1F600 leaves 0xF600, whose top bits 0x3D and low ten bits 0x200 make D83D DE00.
  character -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (character >> 10));
  out += static_cast<char16_t>(0xDC00 + (character & 0x3FF));
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    char32_t character = text[index];
    if (isHighHalf(character) && index + 1 < text.size() && isLowHalf(text[index + 1]))
      character = 0x10000 + ((character - 0xD800) << 10) + (text[++index] - 0xDC00);
    appendUtf8(out, character);  // a lone half takes the three bytes of its value
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) {
    const Utf8Sequence sequence = readUtf8(text, index);
    if (sequence.kind == Utf8Sequence::character) {
      appendUtf16(out, sequence.value);
    } else if (const char16_t half = halfAt(text, index); half != 0) {
      out += half;
      index += 3;
      continue;
    } else {
      out += u'\uFFFD';
    }
    // The length is at least 1, so the loop always advances; E2 82 41 becomes one U+FFFD, then A.
    index += sequence.length;
  }
  return out;
}
