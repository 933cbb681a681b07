#pragma once
#include <optional>
#include <string>
#include <string_view>

// What a terminal answers to the question the program asks it at start-up, taken out of the bytes
// it sends so that no answer is ever taken for typing. Pure, so every terminal's answers can be
// checked in tests.

// The cursor style in force (DECRQSS for DECSCUSR), then the primary device attributes, which
// every terminal answers: that answer closes the exchange where the first one gets none.
inline constexpr std::string_view cursorStyleQuestion = "\x1bP$q q\x1b\\\x1b[c";

struct TerminalAnswers {
  std::optional<int> cursorStyle;   // DECSCUSR's parameter the terminal reported
  bool styleAnswered = false;       // an answer to the style question came, valid or not
  bool attributesAnswered = false;  // the device attributes came
};

// Removes every whole answer from `input` and notes in `answers` what it said; the bytes around
// the answers (keys typed meanwhile) stay, in order. An answer cut off at the end stays too.
void takeAnswers(std::string& input, TerminalAnswers& answers);
