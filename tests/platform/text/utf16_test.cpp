/*
 * Checks the conversions between UTF-16 names and UTF-8 against tables of paired texts. The first
 * table runs in both directions, so nothing may be lost on the way. The second runs from bytes to
 * UTF-16 alone, since broken bytes cannot be had back from their replacement characters.
 */
#include "platform/text/utf16.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8.h"

namespace {

struct Case {
  const char* what;
  std::u16string wide;
  std::string narrow;
};

// Every name the system can give comes back unchanged, lone halves of surrogate pairs included.
TEST(Utf16, NamesGoToUtf8AndBack) {
  // Some byte strings are split in two because a hex escape takes in whatever hex digits follow
  // it: \xAF and the c of "code" in one literal would be read as the single escape \xAFc.
  const Case cases[] = {
      {"empty", u"", ""},
      {"a path", u"C:\\Catalog\\VELMAR.DAT", "C:\\Catalog\\VELMAR.DAT"},
      {"a share", u"\\\\server\\share\\VELMAR.DAT", "\\\\server\\share\\VELMAR.DAT"},
      {"accents", u"Café Ünïcode",
       "Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF"
       "code"},
      {"the euro sign", u"\u20AC", "\xE2\x82\xAC"},
      {"beyond the basic plane", u"\U0001F600.DAT", "\xF0\x9F\x98\x80.DAT"},
      {"the first character past the basic plane, a surrogate pair",
       std::u16string{char16_t{0xD800}, char16_t{0xDC00}}, "\xF0\x90\x80\x80"},
      {"the last character", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"a lone first half", std::u16string{u'a', char16_t{0xD83D}, u'b'},
       "a\xED\xA0\xBD"
       "b"},
      {"a lone second half", std::u16string{char16_t{0xDE00}}, "\xED\xB8\x80"},
      {"a first half at the end", std::u16string{u'x', char16_t{0xDBFF}}, "x\xED\xAF\xBF"},
      {"halves the wrong way round", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}},
       "\xED\xB8\x80\xED\xA0\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf16ToUtf8(c.wide), c.narrow);
    EXPECT_EQ(utf8ToUtf16(c.narrow), c.wide);
  }
}

// A lone half is not UTF-8: a message shows its bytes escaped.
TEST(Utf16, LoneHalvesShowEscaped) {
  EXPECT_EQ(escapeName(utf16ToUtf8(std::u16string{u'a', char16_t{0xD83D}})), "a\\xED\\xA0\\xBD");
}

TEST(Utf16, BrokenBytesBecomeReplacementCharacters) {
  // The number of marks follows how the bytes group. 0xC0 starts no sequence, which leaves 0xAF as
  // a lone continuation byte, so two marks; F4 90 80 80 has the form of one four-byte sequence and
  // gives one.
  const Case cases[] = {
      {"a lone continuation byte", u"a\uFFFDb",
       "a\x80"
       "b"},
      {"a cut-off character", u"a\uFFFD", "a\xC3"},
      {"an overlong slash, byte by byte", u"\uFFFD\uFFFD", "\xC0\xAF"},
      {"past U+10FFFF", u"\uFFFD", "\xF4\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8ToUtf16(c.narrow), c.wide);
  }
}

}  // namespace
