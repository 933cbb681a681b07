/*
 * Holds the escaping of names to a table of given and expected texts. Letters and other harmless
 * characters must come through byte for byte, while control characters, marks that change the
 * direction of text and bytes that are not valid UTF-8 must come out as \xHH with capital hex
 * digits.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeNameTest, EscapesWhatCouldActOnATerminalAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string given;
    std::string escaped;
  };
  // Valid and broken bytes can look alike at the start, so both sides of a limit are listed: F4 8F
  // BF BF is U+10FFFF and stays, F4 90 80 80 lies one past it and is escaped as four bytes.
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

}  // namespace
