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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapeName(c.given), c.escaped);
  }
}

}  // namespace
