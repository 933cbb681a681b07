/*
 * Pins down how bytes are split into UTF-8 characters and how names are made fit to show. The
 * reader is tested at position 0 of short byte strings, for the kind, length and value it reports.
 * The encoder is then tested through the reader, so a fault in either shows there. Escaping is
 * tested on whole names, where valid text must pass and the rest turns into \xHH, byte by byte.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeNameTest, EscapesWhatCouldActOnATerminalAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string given;
    std::string escaped;
  };
  // The last rows put an escaped range between its nearest neighbours, so a limit that is off by
  // one shows. U+2029 and U+202F must stay while U+202A to U+202E go, and each escaped character
  // appears as its separate bytes: U+202A as \xE2\x80\xAA.
  const Case cases[] = {
      {"plain", "VELMAR.DAT", "VELMAR.DAT"},
      {"UTF-8 letters stay", "Caf\xC3\xA9/\xE2\x82\xAC.dat", "Caf\xC3\xA9/\xE2\x82\xAC.dat"},
      {"escape sequence, bell, tab, newline", "a\x1b[2J\x07\t\n", "a\\x1B[2J\\x07\\x09\\x0A"},
      {"DEL", "a\x7f", "a\\x7F"},
      {"C1 control as UTF-8",
       "a\xC2\x9B"
       "31m",
       "a\\xC2\\x9B31m"},
      {"a lone continuation byte", "a\x80z", "a\\x80z"},
      {"a character cut short", "a\xE2\x82", "a\\xE2\\x82"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"the largest character stays", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"C1's last control goes, the no-break space after it stays", "\u009F\u00A0",
       "\\xC2\\x9F\u00A0"},
      {"Arabic letter mark", "a\u061Cb", "a\\xD8\\x9Cb"},
      {"left-to-right and right-to-left marks", "\u200D\u200E\u200F\u2010",
       "\u200D\\xE2\\x80\\x8E\\xE2\\x80\\x8F\u2010"},
      {"embeddings, pop and overrides", "\u2029\u202A\u202B\u202C\u202D\u202E\u202F",
       "\u2029\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD\\xE2\\x80\\xAE\u202F"},
      {"isolates and their pop", "\u2065\u2066\u2067\u2068\u2069\u206A",
       "\u2065\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9\u206A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapeName(c.given), c.escaped);
  }
}

// What one place of the bytes holds, for every reader of UTF-8 alike: how much of a broken
// sequence goes as one, and a start cut off at the end, which a reader of typing waits on.
TEST(ReadUtf8Test, TellsCharactersBrokenBytesAndCutOffStarts) {
  using enum Utf8Sequence::Kind;
  struct Case {
    const char* name;
    std::string bytes;
    Utf8Sequence::Kind kind;
    std::size_t length;
    char32_t value;
  };
  // A broken length says where reading may go on. In E2 94 41 the two bytes before the A go as one
  // and the A is left to be read as a letter. A sequence with the right form but a forbidden
  // value, such as ED A0 80, goes whole, while a byte that can start nothing goes alone.
  const Case cases[] = {
      {"ASCII", "a", character, 1, U'a'},
      {"two bytes", "\xC3\xA9", character, 2, U'\u00E9'},
      {"three bytes", "\xE2\x94\x80", character, 3, U'\u2500'},
      {"four bytes, the largest", "\xF4\x8F\xBF\xBF", character, 4, U'\U0010FFFF'},
      {"a continuation byte alone", "\x80", broken, 1, 0},
      {"0xC0 starts nothing", "\xC0\xAF", broken, 1, 0},
      {"0xF5 starts nothing", "\xF5\x80\x80\x80", broken, 1, 0},
      {"broken by its second byte",
       "\xE2"
       "A",
       broken, 1, 0},
      {"broken by its third byte",
       "\xE2\x94"
       "A",
       broken, 2, 0},
      {"overlong", "\xE0\x80\x80", broken, 3, 0},
      {"a surrogate", "\xED\xA0\x80", broken, 3, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", broken, 4, 0},
      {"cut off after its lead", "\xE2", cutOff, 1, 0},
      {"cut off after two of four", "\xF0\x9F", cutOff, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Sequence sequence = readUtf8(c.bytes, 0);
    EXPECT_EQ(sequence.kind, c.kind);
    EXPECT_EQ(sequence.length, c.length);
    // Broken and cut-off rows carry 0 as a filler, so the value is compared for whole characters
    // alone.
    if (c.kind == character) {
      EXPECT_EQ(sequence.value, c.value);
    }
  }
}

// Every character the encoder writes reads back as itself, in as many bytes as it took.
TEST(EncodeUtf8Test, ReadsBackAsTheSameCharacter) {
  // The values sit at the edges of the lengths: U+007F is the last in one byte, U+0080 and U+07FF
  // bound two, U+0800 starts three and U+10000 starts four.
  for (const char32_t value :
       {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<unsigned>(value));
    char bytes[longestUtf8];
    const std::size_t length = encodeUtf8(value, bytes);
    // The view is given its length because the bytes have no terminator, and because U+0000 is
    // itself written as one zero byte that must be read as a character.
    const Utf8Sequence sequence = readUtf8(std::string_view(bytes, length), 0);
    EXPECT_EQ(sequence.kind, Utf8Sequence::character);
    EXPECT_EQ(sequence.length, length);
    EXPECT_EQ(sequence.value, value);
  }
}

}  // namespace
