/*
 * Feeds terminal replies mixed with typed bytes to takeAnswers and checks both of its results: the
 * fields it fills in TerminalAnswers, and the bytes it leaves in the input string, which it edits
 * in place. The first test makes one call for each row of a table. The other two call again with
 * the same string and the same answers object after appending bytes, so a partial reply has to
 * stay in the string and earlier results have to survive later calls.
 */
#include "platform/console/terminal_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The answers terminals give to the start-up question, alone, together, cut off and among keys
// typed meanwhile; what is left is handed to the key decoder.
TEST(TerminalAnswers, AreTakenOutAndTheKeysAroundThemKept) {
  struct Case {
    const char* name;
    std::string input;
    // Empty when no style number was read, which is separate from styleAnswered: the refusal `ESC
    // P 0 $ r ESC \` leaves this empty yet counts as answered.
    std::optional<int> style;
    bool styleAnswered, attributesAnswered;
    std::string left;
    // Rows without a colour may leave this out; the check still runs for them and demands that
    // none was stored.
    std::optional<std::string> colour = std::nullopt;
  };
  const Case cases[] = {
      {"xterm's three answers", "\x1b]12;rgb:0000/0000/0000\x1b\\\x1bP1$r2 q\x1b\\\x1b[?64;1c", 2,
       true, true, "", "rgb:0000/0000/0000"},
      {"a colour ended by BEL", "\x1b]12;#ff0000\a\x1b[?1;2c", std::nullopt, false, true, "",
       "#ff0000"},
      {"in 8-bit form",
       "\x9d"
       "12;rgb:ffff/0000/0000\x9c\x90"
       "1$r4 q\x9c\x9b?62c",
       4, true, true, "", "rgb:ffff/0000/0000"},
      {"in UTF-8",
       "\xc2\x9d"
       "12;rgb:1/2/3\xc2\x9c\xc2\x90"
       "1$r6 q\xc2\x9c\xc2\x9b?62c",
       6, true, true, "", "rgb:1/2/3"},
      {"the colour question sent back is no colour", "\x1b]12;?\x1b\\", std::nullopt, false, false,
       ""},
      {"another colour's answer is not taken", "\x1b]11;rgb:0/0/0\x1b\\", std::nullopt, false,
       false, "\x1b]11;rgb:0/0/0\x1b\\"},
      {"UTF-8 typed among the answers", "\xc3\xa9\x1b[?1;2c\xc2\xa0", std::nullopt, false, true,
       "\xc3\xa9\xc2\xa0"},
      {"a steady block, then the attributes", "\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;9;15;22c", 2, true,
       true, ""},
      {"versions that swapped valid and refused", "\x1bP0$r4 q\x1b\\\x1b[?1;2c", 4, true, true, ""},
      {"refused", "\x1bP0$r\x1b\\\x1b[?62c", std::nullopt, true, true, ""},
      {"the attributes alone, as a multiplexer answers", "\x1b[?1;2c", std::nullopt, false, true,
       ""},
      {"keys typed before and after", "q\x1bP1$r0 q\x1b\\x\x1b[A\x1b[?6c ", 0, true, true,
       "qx\x1b[A "},
      {"the attributes cut off", "\x1bP1$r2 q\x1b\\\x1b[?64;1", 2, true, false, "\x1b[?64;1"},
      {"the style cut off", "\x1bP1$r2 ", std::nullopt, false, false, "\x1bP1$r2 "},
      {"the refusal cut off", "\x1bP0$", std::nullopt, false, false, "\x1bP0$"},
      {"an Escape alone at the end", "\x1b", std::nullopt, false, false, "\x1b"},
      {"another style text", "\x1bP1$r\"p\x1b\\", std::nullopt, true, false, ""},
      {"another DCS string is not an answer", "\x1bPtmux;x\x1b\\", std::nullopt, false, false,
       "\x1bPtmux;x\x1b\\"},
      {"Alt+P is typing", "\x1bPa", std::nullopt, false, false, "\x1bPa"},
      {"other reports are not taken", "\x1b[?1;2R", std::nullopt, false, false, "\x1b[?1;2R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows are const and takeAnswers erases from its argument, so each call works on a copy.
    std::string input = c.input;
    TerminalAnswers answers;
    takeAnswers(input, answers);
    EXPECT_EQ(answers.cursorStyle, c.style);
    EXPECT_EQ(answers.styleAnswered, c.styleAnswered);
    EXPECT_EQ(answers.attributesAnswered, c.attributesAnswered);
    EXPECT_EQ(answers.cursorColour, c.colour);
    EXPECT_EQ(input, c.left);
  }
}

// Answers split after any of their bytes, in any form, are taken whole once their rest comes;
// the keys around them stay.
TEST(TerminalAnswers, AnswersSplitAnywhereAreTakenWhole) {
  // The literals are broken after some hex escapes because an escape takes in every hex digit that
  // follows: `\x9d12` would be a single escape, too large for a char.
  const std::string forms[] = {
      "\x1b]12;rgb:0000/0000/0000\x1b\\\x1bP1$r2 q\x1b\\\x1b[?64;1c",
      "\x9d"
      "12;rgb:0000/0000/0000\x9c\x90"
      "1$r2 q\x9c\x9b?64;1c",
      "\xc2\x9d"
      "12;rgb:0000/0000/0000\xc2\x9c\xc2\x90"
      "1$r2 q\xc2\x9c\xc2\x9b?64;1c",
  };
  for (const std::string& whole : forms) {
    // Both pieces are never empty. In the UTF-8 form, a cut at 1 parts 0xC2 from 0x9D, so that
    // lone lead byte must still be there for the second call.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(whole) + " cut at " + std::to_string(cut));
      std::string input(1, 'a');
      input += whole.substr(0, cut);
      // Shared by both calls: when the cut falls after the colour reply, the second call must keep
      // the colour the first one stored.
      TerminalAnswers answers;
      takeAnswers(input, answers);
      input += whole.substr(cut);
      input += "b";
      takeAnswers(input, answers);
      EXPECT_EQ(input, "ab");
      EXPECT_EQ(answers.cursorStyle, 2);
      EXPECT_EQ(answers.cursorColour, "rgb:0000/0000/0000");
      EXPECT_TRUE(answers.attributesAnswered);
    }
  }
}

// The rest of a cut-off answer comes in a later read and is taken then.
TEST(TerminalAnswers, ACutOffAnswerIsTakenOnceWhole) {
  std::string input = "\x1bP1$r1";
  TerminalAnswers answers;
  takeAnswers(input, answers);
  // This ends the style reply and begins the next one, so a single call has to take the first and
  // keep the start of the second.
  input += " q\x1b\\\x1b[?6";
  takeAnswers(input, answers);
  EXPECT_EQ(answers.cursorStyle, 1);
  EXPECT_EQ(input, "\x1b[?6");
  input += "2cz";
  takeAnswers(input, answers);
  EXPECT_TRUE(answers.attributesAnswered);
  EXPECT_EQ(input, "z");
}

}  // namespace
