#include "platform/console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Shown when an expectation fails.
void PrintTo(const PastedText& paste, std::ostream* out) {
  *out << "paste " << testing::PrintToString(paste.text);
}

namespace {

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
std::string character(int code) { return std::string(1, static_cast<char>(code)); }

struct Case {
  const char* bytes;
  std::vector<InputEvent> keys;
};

// Decodes a whole read, as the terminal layer does once the escape delay has passed.
std::vector<InputEvent> decodeAll(std::string_view bytes) {
  std::vector<InputEvent> keys;
  EXPECT_EQ(decodeKeys(bytes, true, keys), bytes.size());
  return keys;
}

void expectKeys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    // Complete sequences decode without waiting for the escape delay.
    std::vector<InputEvent> keys;
    EXPECT_EQ(decodeKeys(c.bytes, false, keys), std::string_view(c.bytes).size());
    EXPECT_EQ(keys, c.keys);
  }
}

// Sequences that xterm, tmux and screen send (terminfo of xterm-256color, tmux-256color, screen),
// in normal and application cursor-key mode.
TEST(KeyDecoder, XtermFamily) {
  expectKeys({
      {"\033OA", {scan(72)}},
      {"\033[A", {scan(72)}},
      {"\033OB", {scan(80)}},
      {"\033[B", {scan(80)}},
      {"\033OC", {scan(77)}},
      {"\033[C", {scan(77)}},
      {"\033OD", {scan(75)}},
      {"\033[D", {scan(75)}},
      {"\033OH", {scan(71)}},
      {"\033[H", {scan(71)}},
      {"\033OF", {scan(79)}},
      {"\033[F", {scan(79)}},
      {"\033[1~", {scan(71)}},
      {"\033[4~", {scan(79)}},
      {"\033[5~", {scan(73)}},
      {"\033[6~", {scan(81)}},
      {"\033[2~", {scan(82)}},
      {"\033[3~", {scan(83)}},
      {"\033OP", {scan(59)}},
      {"\033OQ", {scan(60)}},
      {"\033OR", {scan(61)}},
      {"\033OS", {scan(62)}},
      {"\033[15~", {scan(63)}},
      {"\033[17~", {scan(64)}},
      {"\033[18~", {scan(65)}},
      {"\033[19~", {scan(66)}},
      {"\033[20~", {scan(67)}},
      {"\033[21~", {scan(68)}},
      {"\033[23~", {scan(133)}},
      {"\033[24~", {scan(134)}},
      // Shift leaves the cursor keys as they are and gives the function keys their own codes.
      {"\033[1;2A", {scan(72)}},
      {"\033[1;2H", {scan(71)}},
      {"\033[3;2~", {scan(83)}},
      {"\033[6;2~", {scan(81)}},
      {"\033[1;2P", {scan(84)}},
      {"\033[1;2S", {scan(87)}},
      {"\033[15;2~", {scan(88)}},
      {"\033[21;2~", {scan(93)}},
      {"\033[23;2~", {scan(135)}},
      {"\033[24;2~", {scan(136)}},
      {"\033[Z", {scan(15)}},
      // Ctrl
      {"\033[1;5D", {scan(115)}},
      {"\033[1;5C", {scan(116)}},
      {"\033[1;5F", {scan(117)}},
      {"\033[6;5~", {scan(118)}},
      {"\033[1;5H", {scan(119)}},
      {"\033[5;5~", {scan(132)}},
      {"\033[1;5A", {scan(141)}},
      {"\033[1;5B", {scan(145)}},
      {"\033[2;5~", {scan(146)}},
      {"\033[3;5~", {scan(147)}},
      {"\033[1;5P", {scan(94)}},
      {"\033[21;5~", {scan(103)}},
      {"\033[23;5~", {scan(137)}},
      {"\033[24;5~", {scan(138)}},
      {"\033[1;6D", {scan(115)}},
      // Alt (and Meta), which wins over Ctrl
      {"\033[1;3H", {scan(151)}},
      {"\033[1;3A", {scan(152)}},
      {"\033[5;3~", {scan(153)}},
      {"\033[1;3D", {scan(155)}},
      {"\033[1;3C", {scan(157)}},
      {"\033[1;3F", {scan(159)}},
      {"\033[1;3B", {scan(160)}},
      {"\033[6;3~", {scan(161)}},
      {"\033[2;3~", {scan(162)}},
      {"\033[3;3~", {scan(163)}},
      {"\033[1;3P", {scan(104)}},
      {"\033[21;3~", {scan(113)}},
      {"\033[23;3~", {scan(139)}},
      {"\033[24;3~", {scan(140)}},
      {"\033[1;7D", {scan(155)}},
      {"\033[1;9A", {scan(152)}},
      // Older terminals put the modifier into SS3.
      {"\033O2P", {scan(84)}},
      {"\033O5S", {scan(97)}},
      {"\033O1;3Q", {scan(105)}},
      // The application keypad
      {"\033OM", {"\r"}},
      {"\033Op", {"0"}},
      {"\033Oq", {"1"}},
      {"\033Ou", {"5"}},
      {"\033Oy", {"9"}},
      {"\033On", {"."}},
      {"\033Ok", {"+"}},
      {"\033Om", {"-"}},
      {"\033Oj", {"*"}},
      {"\033Oo", {"/"}},
  });
}

// rxvt-unicode: `CSI n~` keys with `$` Shift, `^` Ctrl, `@` Ctrl+Shift; Shift+F3 and on as
// F13 and on; SS3 Ctrl+arrows; Alt as an ESC before the whole sequence.
TEST(KeyDecoder, RxvtFamily) {
  expectKeys({
      {"\033[7~", {scan(71)}},      {"\033[8~", {scan(79)}},       {"\033[11~", {scan(59)}},
      {"\033[12~", {scan(60)}},     {"\033[13~", {scan(61)}},      {"\033[14~", {scan(62)}},
      {"\033[a", {scan(72)}},       {"\033[b", {scan(80)}},        {"\033[c", {scan(77)}},
      {"\033[d", {scan(75)}},       {"\033Oa", {scan(141)}},       {"\033Ob", {scan(145)}},
      {"\033Oc", {scan(116)}},      {"\033Od", {scan(115)}},       {"\033[7^", {scan(119)}},
      {"\033[8^", {scan(117)}},     {"\033[5^", {scan(132)}},      {"\033[6^", {scan(118)}},
      {"\033[2^", {scan(146)}},     {"\033[3^", {scan(147)}},      {"\033[7$", {scan(71)}},
      {"\033[3$", {scan(83)}},      {"\033[2@", {scan(146)}},      {"\033[25~", {scan(86)}},
      {"\033[26~", {scan(87)}},     {"\033[28~", {scan(88)}},      {"\033[29~", {scan(89)}},
      {"\033[31~", {scan(90)}},     {"\033[32~", {scan(91)}},      {"\033[33~", {scan(92)}},
      {"\033[34~", {scan(93)}},     {"\033[23$", {scan(135)}},     {"\033[24$", {scan(136)}},
      {"\033[11^", {scan(94)}},     {"\033[24^", {scan(138)}},     {"\033[11@", {scan(94)}},
      {"\033\033[A", {scan(152)}},  {"\033\033[11~", {scan(104)}}, {"\033\033Od", {scan(155)}},
      {"\033\033[5~", {scan(153)}},
  });
}

// The Linux console: `CSI [A`-`CSI [E` for F1-F5, `CSI 1~`/`CSI 4~` Home and End, ESC Tab for
// Shift+Tab, keypad 5 as `CSI G`, which the PC reports as no key.
TEST(KeyDecoder, LinuxConsole) {
  expectKeys({
      {"\033[[A", {scan(59)}},
      {"\033[[B", {scan(60)}},
      {"\033[[C", {scan(61)}},
      {"\033[[D", {scan(62)}},
      {"\033[[E", {scan(63)}},
      {"\033[1~", {scan(71)}},
      {"\033[4~", {scan(79)}},
      {"\033\t", {scan(15)}},
      {"\033[G", {}},
      {"\033[25~", {scan(86)}},
  });
}

TEST(KeyDecoder, AltWithACharacterKey) {
  expectKeys({
      {"\033q", {scan(16)}},
      {"\033Q", {scan(16)}},
      {"\033p", {scan(25)}},
      {"\033o", {scan(24)}},
      {"\033a", {scan(30)}},
      {"\033l", {scan(38)}},
      {"\033z", {scan(44)}},
      {"\033m", {scan(50)}},
      {"\0331", {scan(120)}},
      {"\0339", {scan(128)}},
      {"\0330", {scan(129)}},
      {"\033-", {scan(130)}},
      {"\033=", {scan(131)}},
      {"\033\x7f", {scan(14)}},
      {"\033\r", {scan(28)}},
      {"\033 ", {" "}},
      // Alt with a key the PC gives nothing for
      {"\033!", {}},
      {"\033\xc3\xa9", {}},
      // ESC before a control other than those: Escape, then the control
      {"\033\x03", {"\033", "\x03"}},
  });
  // ESC O, ESC [, ESC ] and ESC P start sequences; alone they are Alt with that key.
  EXPECT_EQ(decodeAll("\033O"), std::vector<InputEvent>{scan(24)});
  EXPECT_EQ(decodeAll("\033["), std::vector<InputEvent>{scan(26)});
  EXPECT_EQ(decodeAll("\033]"), std::vector<InputEvent>{scan(27)});
  EXPECT_EQ(decodeAll("\033P"), std::vector<InputEvent>{scan(25)});
}

TEST(KeyDecoder, ControlsAndCharacters) {
  expectKeys({
      {"a", {"a"}},
      {"Z", {"Z"}},
      {" ", {" "}},
      {"~", {"~"}},
      {"\r", {"\r"}},
      {"\n", {"\n"}},
      {"\t", {"\t"}},
      {"\x03", {"\x03"}},
      {"\x1a", {"\x1a"}},
      {"\x1c\x1d\x1e\x1f", {"\x1c", "\x1d", "\x1e", "\x1f"}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
  });
  std::vector<InputEvent> keys;
  EXPECT_EQ(decodeKeys(std::string_view("\0", 1), false, keys), 1u);
  EXPECT_EQ(keys, std::vector<InputEvent>{scan(3)});  // Ctrl+Space, Ctrl+2
}

TEST(KeyDecoder, Utf8Input) {
  expectKeys({
      {"\xc3\xa9", {character(0x82)}},         // é
      {"\xc3\xbc", {character(0x81)}},         // ü
      {"\xe2\x94\x80", {character(0xC4)}},     // ─
      {"\xe2\x98\xba", {character(0x01)}},     // ☺
      {"\xc2\xa0", {character(0xFF)}},         // no-break space
      {"\xe2\x82\xac", {keyWithoutCode}},      // € is not in the code page
      {"\xf0\x9f\x98\x80", {keyWithoutCode}},  // an emoji
      // Broken UTF-8 is used up without a key; the byte that broke it is decoded anew.
      {"\x80", {}},
      {"\xff", {}},
      {"\xc3"
       "a",
       {"a"}},
      {"\xc0\xaf", {}},          // overlong
      {"\xed\xa0\x80", {}},      // a surrogate
      {"\xf4\x90\x80\x80", {}},  // beyond U+10FFFF
      {"\xc2\x85", {}},          // a C1 control that begins nothing
  });
}

// A letter with a combining mark after it, as some keyboards and pastes send an accented letter,
// is that letter where code page 437 has it; any other mark is a character the code page lacks.
TEST(KeyDecoder, ACombiningMarkAccentsTheLetterBeforeIt) {
  expectKeys({
      {"e\xcc\x81", {character(0x82)}},                         // é
      {"E\xcc\x81", {character(0x90)}},                         // É
      {"a\xcc\x8a", {character(0x86)}},                         // å
      {"n\xcc\x83", {character(0xA4)}},                         // ñ
      {"C\xcc\xa7", {character(0x80)}},                         // Ç
      {"y\xcc\x88", {character(0x98)}},                         // ÿ
      {"a\xcc\x83", {"a", keyWithoutCode}},                     // ã is not in the code page
      {"q\xcc\x81", {"q", keyWithoutCode}},                     // nor is q with an acute
      {"\xcc\x81", {keyWithoutCode}},                           // a mark alone
      {"\xc3\xa9\xcc\x81", {character(0x82), keyWithoutCode}},  // é then another acute
      {"ee\xcc\x81"
       "e",
       {"e", character(0x82), "e"}},
  });
}

// C1 controls, as a terminal sends them in 8-bit form or in UTF-8, begin what ESC with their 7-bit
// byte begins: keys for CSI, and the terminal's answers, which are used up whole and make nothing.
TEST(KeyDecoder, C1ControlsBeginWhatTheirEscapeFormsBegin) {
  expectKeys({
      {"\x9b"
       "A",
       {scan(72)}},
      {"\xc2\x9b"
       "A",
       {scan(72)}},
      {"\x90"
       "1$r2 q\x9c"
       "x",
       {"x"}},
      {"\xc2\x90"
       "1$r2 q\xc2\x9c"
       "x",
       {"x"}},
      {"\xc2\x90"
       "1$r2 q\x1b\\x",
       {"x"}},
      {"\x9b?64;1;2c"
       "x",
       {"x"}},
      {"\xc2\x9b?64;1;2cx", {"x"}},
      {"\x9d"
       "12;rgb:0000/0000/0000\x07"
       "x",
       {"x"}},
      {"\xc2\x9d"
       "12;rgb:0000/0000/0000\xc2\x9c"
       "x",
       {"x"}},
  });
  EXPECT_EQ(decodeAll("\x90"), std::vector<InputEvent>{});
  EXPECT_EQ(decodeAll("\xc2\x90"), std::vector<InputEvent>{});
  // In a string begun with ESC, the byte 0x9C is part of a UTF-8 character, such as Ü.
  EXPECT_EQ(decodeAll("\x1b]2;\xc3\x9c"
                      "ber\x07x"),
            std::vector<InputEvent>{"x"});
}

// The terminal's answers, however they are split, make no key: the pieces of a string that begins
// as an answer does, of `CSI ?` and of C1 forms wait for their rest past the escape delay, and
// while answers are expected a lone ESC (or ESC and an introducer) may wait for them too. `ESC P`
// and `ESC [` alone after that time may still be Alt with a key, so they wait only the escape
// delay.
TEST(KeyDecoder, AnswersWaitForTheirRestPastTheEscapeDelay) {
  const char* answers[] = {
      "\x1bP1$r2 q\x1b\\",
      "\x1b]12;rgb:ffff/0000/0000\x1b\\",
      "\x1b[?64;1;2;6;22c",
      "\x90"
      "1$r2 q\x9c",
      "\xc2\x90"
      "1$r2 q\xc2\x9c",
      "\xc2\x9b?62c",
  };
  for (const bool expecting : {true, false}) {
    for (const std::string whole : answers) {
      for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(testing::PrintToString(whole) + " cut at " + std::to_string(cut) +
                     (expecting ? " while answers are expected" : ""));
        KeyDecoderState state;
        state.expectingAnswers = expecting;
        std::vector<InputEvent> keys;
        std::string pending(1, 'a');
        pending += whole.substr(0, cut);
        pending.erase(0, decodeKeys(pending, false, keys, state));
        const bool alone =
            pending == "\x1b" || pending == "\x1bP" || pending == "\x1b]" || pending == "\x1b[";
        EXPECT_EQ(state.restIsAnswer, !alone);
        EXPECT_EQ(state.restMayBeAnswer, expecting && alone);
        pending += whole.substr(cut) + "x";
        EXPECT_EQ(decodeKeys(pending, false, keys, state), pending.size());
        EXPECT_EQ(keys, (std::vector<InputEvent>{"a", "x"}));
      }
    }
  }
  // A lone ESC with no answer expected is the Escape key after the escape delay, and waits no
  // longer for one.
  KeyDecoderState state;
  std::vector<InputEvent> keys;
  EXPECT_EQ(decodeKeys("\x1b", false, keys, state), 0u);
  EXPECT_FALSE(state.restIsAnswer);
}

// A paste, between `CSI 200 ~` and `CSI 201 ~`, is one event holding its text: line ends are
// blanks, Tabs stay, every other control is dropped, a character code page 437 lacks is
// characterWithoutCode. Nothing of it is a key, however it is split.
TEST(KeyDecoder, PastesAreTextNeverKeys) {
  const auto paste = [](std::string text) { return InputEvent{PastedText{std::move(text)}}; };
  const std::string withoutCode(1, characterWithoutCode);
  struct PasteCase {
    std::string bytes;
    std::vector<InputEvent> events;
  };
  const PasteCase cases[] = {
      {"\x1b[200~abc\x1b[201~", {paste("abc")}},
      {"x\x1b[200~q\rf\r\n\ng\t\x03\x1b[A\x7f\x1b[201~y", {"x", paste("q f  g\t[A"), "y"}},
      {"\x1b[200~\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
       "e\xcc\x81\xe2\x96\xa0\x1b[201~",
       {paste("\x82" + withoutCode + withoutCode + "\x82\xfe")}},
      {"\x1b[200~\x1b[201~", {paste("")}},
      {"\x1b[200~\x1b[200~a\x1b[201~\x1b[201~", {paste("[200~a")}},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (std::size_t cut = 0; cut < c.bytes.size(); ++cut) {
      KeyDecoderState state;
      std::vector<InputEvent> events;
      std::string pending = c.bytes.substr(0, cut);
      pending.erase(0, decodeKeys(pending, false, events, state));
      pending += c.bytes.substr(cut);
      EXPECT_EQ(decodeKeys(pending, false, events, state), pending.size()) << "cut at " << cut;
      EXPECT_EQ(events, c.events) << "cut at " << cut;
      EXPECT_FALSE(state.inPaste);
    }
  }
  // One whose end never comes ends with what came once nothing more does; typing after it is
  // typing again.
  KeyDecoderState state;
  std::vector<InputEvent> events;
  EXPECT_EQ(decodeKeys("\x1b[200~ab\x1b[20", false, events, state), 8u);
  EXPECT_TRUE(state.inPaste);
  EXPECT_TRUE(state.restIsAnswer);
  EXPECT_EQ(decodeKeys("\x1b[20", true, events, state), 4u);
  EXPECT_EQ(decodeKeys("q", false, events, state), 1u);
  EXPECT_EQ(events, (std::vector<InputEvent>{paste("ab[20"), "q"}));
  // A long one keeps its start, and memory stays bounded as it comes.
  state = {};
  events.clear();
  decodeKeys("\x1b[200~", false, events, state);
  for (int piece = 0; piece < 1000; ++piece) {
    decodeKeys(std::string(1000, 'z'), false, events, state);
    ASSERT_LE(state.pasted.size(), pastedCharactersAtMost * 4);
  }
  decodeKeys("\x1b[201~", false, events, state);
  EXPECT_EQ(events, std::vector<InputEvent>{paste(std::string(pastedCharactersAtMost, 'z'))});
}

// Sequences no key stands for are used up whole, so none of their bytes is read as typing.
TEST(KeyDecoder, UnknownSequencesAreUsedUpWhole) {
  const char* sequences[] = {
      "\033[201~",   // the end of a paste that never began
      "\033[I",      // focus in
      "\033[?1;2c",  // a device attribute report
      "\033[1;5X",
      "\033[99~",
      "\033[E",     // keypad 5
      "\033[2 q",   // an intermediate byte
      "\033[1:2A",  // a sub-parameter
      "\033Oz",
      "\033OE",
      "\033[[Z",
      "\033]11;rgb:0000/0000/0000\x07",
      "\033]11;rgb:0000/0000/0000\033\\",
      "\033P1$r0m\033\\",
  };
  for (const char* sequence : sequences) {
    SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
    const std::string bytes = std::string(sequence) + "x";
    std::vector<InputEvent> keys;
    EXPECT_EQ(decodeKeys(bytes, false, keys), bytes.size());
    EXPECT_EQ(keys, std::vector<InputEvent>{"x"});
  }
}

// A sequence split over two reads decodes as one key, wherever it is cut.
TEST(KeyDecoder, SplitSequencesWaitForTheirRest) {
  const Case cases[] = {
      {"\033[1;5D", {scan(115)}},          {"\033OA", {scan(72)}},
      {"\033[24;3~", {scan(140)}},         {"\033[[A", {scan(59)}},
      {"\033\033[A", {scan(152)}},         {"\033[7$", {scan(71)}},
      {"\xe2\x94\x80", {character(0xC4)}}, {"\033]0;x\033\\", {}},
  };
  for (const Case& c : cases) {
    const std::string whole = c.bytes;
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(whole) + " cut at " + std::to_string(cut));
      std::vector<InputEvent> keys;
      std::string pending = whole.substr(0, cut);
      pending.insert(pending.begin(), 'a');
      pending.erase(0, decodeKeys(pending, false, keys));
      EXPECT_EQ(pending, whole.substr(0, cut));
      EXPECT_EQ(keys, std::vector<InputEvent>{"a"});
      pending += whole.substr(cut);
      keys.clear();
      EXPECT_EQ(decodeKeys(pending, false, keys), pending.size());
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(KeyDecoder, LoneEscapeIsEscapeOnlyAfterTheDelay) {
  std::vector<InputEvent> keys;
  EXPECT_EQ(decodeKeys("\033", false, keys), 0u);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decodeAll("\033"), std::vector<InputEvent>{"\033"});
  EXPECT_EQ(decodeAll("\033\033"), (std::vector<InputEvent>{"\033", "\033"}));
  // What was cut off when the delay passed is dropped, not typed.
  EXPECT_EQ(decodeAll("\033[1;5"), std::vector<InputEvent>{});
  EXPECT_EQ(decodeAll("\033]0;title"), std::vector<InputEvent>{});
  EXPECT_EQ(decodeAll("\xe2\x94"), std::vector<InputEvent>{});
}

MouseEvent mouse(MouseAction action, int row, int column) { return {action, row, column}; }

// Mouse reports in SGR form and in the legacy form: presses of buttons 1 to 3 and wheel steps
// make mouse events, with the modifiers not looked at; everything else makes nothing at all.
TEST(KeyDecoder, MouseReports) {
  using enum MouseAction;
  expectKeys({
      {"\033[<0;10;5M", {mouse(press1, 5, 10)}},
      {"\033[<1;1;1M", {mouse(press2, 1, 1)}},
      {"\033[<2;80;25M", {mouse(press3, 25, 80)}},
      {"\033[<64;3;4M", {mouse(wheelUp, 4, 3)}},
      {"\033[<65;3;4M", {mouse(wheelDown, 4, 3)}},
      {"\033[<16;70;25M", {mouse(press1, 25, 70)}},  // Ctrl
      {"\033[<8;70;25M", {mouse(press1, 25, 70)}},   // Alt
      {"\033[<4;70;25M", {mouse(press1, 25, 70)}},   // Shift, where the terminal sends it
      {"\033[<81;3;4M", {mouse(wheelDown, 4, 3)}},   // Ctrl with the wheel
      {"\033[<0;10;5m", {}},                         // a release
      {"\033[<2;10;5m", {}},
      {"\033[<32;10;5M", {}},  // a move with button 1 held
      {"\033[<35;10;5M", {}},  // a move with no button
      {"\033[<51;10;5M", {}},  // a move with Ctrl
      {"\033[<66;3;4M", {}},   // the wheel tilted
      {"\033[<67;3;4M", {}},
      {"\033[<128;3;4M", {}},  // button 8
      {"\033[<0;10M", {}},     // too few numbers
      {"\033[<0;1;2;3M", {}},  // too many
      {"\033[<0;0;0M", {mouse(press1, 0, 0)}},
      {"\033[<0;99999999;70000M", {mouse(press1, 0, 0)}},  // absurd places are off the screen
      {"\033[<0;65535;1M", {mouse(press1, 1, 65535)}},
      {"\033[M !!", {mouse(press1, 1, 1)}},
      {"\033[M\x22\x6f\x39", {mouse(press3, 25, 79)}},
      {"\033[M\x60\x30\x30", {mouse(wheelUp, 16, 16)}},
      {"\033[M\x61\xff\xff", {mouse(wheelDown, 223, 223)}},
      {"\033[M#!!", {}},        // a release
      {"\033[M@!!", {}},        // a move
      {"\033[M\x1b\x1b[", {}},  // any byte is a place, ESC too
      {"\033[M\x10!!", {}},     // a button byte below the range: taken whole, making nothing
  });
  // A report among typing leaves the typing as it was.
  EXPECT_EQ(decodeAll("a\033[<65;1;1Mb\033[<65;1;1mc"),
            (std::vector<InputEvent>{"a", mouse(wheelDown, 1, 1), "b", "c"}));
}

// A report cut anywhere waits for its rest within the escape delay and makes one key. When the
// delay passes first, what came is dropped, and so is the rest when it comes: none of it is
// typing, and the keys after it decode as usual.
TEST(KeyDecoder, CutMouseReportsNeverBecomeTyping) {
  const std::string reports[] = {"\033[<0;70;25M", "\033[<65;100;200m", "\033[M !!",
                                 "\033[M\x61\x1b["};
  for (const std::string& whole : reports) {
    std::vector<InputEvent> complete;
    decodeKeys(whole, false, complete);
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(whole) + " cut at " + std::to_string(cut));
      KeyDecoderState state;
      std::vector<InputEvent> keys;
      std::string pending = whole.substr(0, cut);
      pending.erase(0, decodeKeys(pending, false, keys, state));
      pending += whole.substr(cut) + "x";
      EXPECT_EQ(decodeKeys(pending, false, keys, state), pending.size());
      complete.push_back("x");
      EXPECT_EQ(keys, complete);
      complete.pop_back();

      if (cut < 3) continue;  // `ESC [` alone, timed out, is Alt+[ as before
      keys.clear();
      state = {};
      EXPECT_EQ(decodeKeys(whole.substr(0, cut), true, keys, state), cut);
      const std::string rest = whole.substr(cut) + "x";
      EXPECT_EQ(decodeKeys(rest, false, keys, state), rest.size());
      EXPECT_EQ(keys, std::vector<InputEvent>{"x"});
    }
  }
}

// A cut-off sequence that grows longer than any key's is not kept: what came is dropped, and so
// is the rest as it comes, up to the sequence's end or until the escape delay passes. The keys
// after it decode as usual.
TEST(KeyDecoder, TooLongSequencesAreDroppedAsTheyCome) {
  struct LongCase {
    const char* introducer;
    const char* filler;
    const char* end;
  };
  const LongCase cases[] = {
      {"\033[", "1;", "A"},     {"\033[?", "2;", "c"}, {"\033O", "1;", "P"},
      {"\033\033[", "1;", "A"}, {"\033[<", "0;", "M"}, {"\033]0;", "title ", "\a"},
      {"\033P", "q", "\033\\"},
  };
  for (const LongCase& c : cases) {
    for (const bool timedOut : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(std::string(c.introducer)) +
                   (timedOut ? " cut off by the delay" : " ended"));
      KeyDecoderState state;
      std::vector<InputEvent> keys;
      std::string pending = c.introducer;
      for (int piece = 0; piece < 1000; ++piece) {
        for (int i = 0; i < 10; ++i) pending += c.filler;
        pending.erase(0, decodeKeys(pending, false, keys, state));
        ASSERT_LE(pending.size(), longestKeptSequence);
      }
      if (timedOut)
        pending.erase(0, decodeKeys(pending, true, keys, state));
      else
        pending += c.end;
      pending += "x";
      EXPECT_EQ(decodeKeys(pending, false, keys, state), pending.size());
      EXPECT_EQ(keys, std::vector<InputEvent>{"x"});
      EXPECT_FALSE(awaitingRest(state));
    }
  }
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  expectKeys({{"ab\033[A\r\033OP\033q\xc3\xa9\033[6;5~\x7f",
               {"a", "b", scan(72), "\r", scan(59), scan(16), character(0x82), scan(118), "\b"}}});
}

}  // namespace
