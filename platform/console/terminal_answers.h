#pragma once
#include <optional>
#include <string>
#include <string_view>

// What a terminal answers to the question the program asks it at start-up, taken out of the bytes
// it sends so that no answer is ever taken for typing. Pure, so every terminal's answers can be
// checked in tests.

// The cursor's colour (OSC 12 with "?"), the cursor style in force (DECRQSS for DECSCUSR), then the
// primary device attributes, which every terminal answers: that answer closes the exchange where
// the others get none.
inline constexpr std::string_view cursorStyleQuestion = "\x1b]12;?\x1b\\\x1bP$q q\x1b\\\x1b[c";

struct TerminalAnswers {
  std::optional<int> cursorStyle;           // DECSCUSR's parameter the terminal reported
  std::optional<std::string> cursorColour;  // the colour it reported, as it wrote it (rgb:...)
  bool styleAnswered = false;               // an answer to the style question came, valid or not
  bool attributesAnswered = false;          // the device attributes came
};

// The longest colour an answer may give that is kept to be put back.
inline constexpr std::size_t longestColourAnswer = 48;

// Removes every whole answer from `input` and notes in `answers` what it said; the bytes around
// the answers (keys typed meanwhile) stay, in order. An answer cut off at the end stays too.
// Answers come with ESC introducers or C1 controls, in 8-bit or UTF-8 form.
void takeAnswers(std::string& input, TerminalAnswers& answers);
