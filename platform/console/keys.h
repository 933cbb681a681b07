#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The key decoder: turns the bytes a terminal sends into console keys and mouse events. A key is
// one character (its code page 437 code), or two characters: code 0 and a PC scan code. Pure, so
// every terminal's sequences can be checked in tests without a terminal.

// A key typed as a character that code page 437 lacks: two zero bytes. It matches no command and
// no typed character, so the command loop beeps at it and the line entry refuses it.
inline const std::string keyWithoutCode(2, '\0');

// The PC scan codes that the screens and the line entry act on, by name.
namespace scanCode {
// clang-format off
inline constexpr uint8_t ctrl2      = 3;
inline constexpr uint8_t altQ       = 16,  altP      = 25,  altA      = 30,  altL = 38;
inline constexpr uint8_t altZ       = 44,  altM      = 50;
inline constexpr uint8_t f1         = 59;
inline constexpr uint8_t home       = 71,  up        = 72,  pageUp    = 73;
inline constexpr uint8_t left       = 75,  right     = 77;
inline constexpr uint8_t end        = 79,  down      = 80,  pageDown  = 81;
inline constexpr uint8_t insert     = 82,  del       = 83;
inline constexpr uint8_t shiftF1    = 84,  altF10    = 113;  // Shift, Ctrl, Alt with F1 to F10
inline constexpr uint8_t ctrlLeft   = 115, ctrlRight = 116, ctrlEnd   = 117;
inline constexpr uint8_t ctrlPageDown = 118, ctrlHome = 119;
inline constexpr uint8_t shiftF11   = 135, altF12    = 140;  // Shift, Ctrl, Alt with F11, F12
// clang-format on
}  // namespace scanCode

// The keys of one character that act alike on every screen, by name.
inline constexpr char ctrlCKey = '\x03';
inline constexpr char backspaceKey = '\x08';
inline constexpr char tabKey = '\t';
inline constexpr char ctrlLKey = '\f';  // the screen drawn again
inline constexpr char enterKey = '\r';
inline constexpr char ctrlZKey = '\x1a';  // the program stopped as a job, on the screens
inline constexpr char escapeKey = '\x1b';

// A key as a value, for tables of commands: its character, or (with character 0) its scan code.
struct KeyCode {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  bool operator==(const KeyCode&) const = default;
};
constexpr KeyCode characterKey(char character) { return {static_cast<uint8_t>(character), 0}; }
constexpr KeyCode extendedKey(uint8_t scanCode) { return {0, scanCode}; }
// The key that a key text stands for: one character whole, a longer key by the scan code in its
// last character. The empty text, and a character that code page 437 lacks, give no key ({}).
constexpr KeyCode keyCodeOf(std::string_view key) {
  if (key.size() == 1) return characterKey(key[0]);
  if (key.size() >= 2) return extendedKey(static_cast<uint8_t>(key.back()));
  return {};
}

// The mouse events that do something: presses of buttons 1 to 3 and wheel steps. Releases,
// moves and other buttons make no key at all.
enum class MouseAction : uint8_t { press1 = 1, press2, press3, wheelUp, wheelDown };

// A mouse event at (row, column), both from 1 on the terminal, or on the console's screen once
// the terminal layer has placed it there; 0 for a place off the screen.
struct MouseEvent {
  MouseAction action;
  int row;
  int column;
  bool operator==(const MouseEvent&) const = default;
};

// In a pasted text, a character that code page 437 lacks: code 0, which no character of the
// text has otherwise (the paste's controls are dropped). Shown as a small square, it stays apart
// from the code page's own (254).
inline constexpr char characterWithoutCode = '\0';

// Text the user pasted (the terminal's bracketed paste), in code page 437: each line end a blank,
// a Tab as a Tab, every other control dropped, a character code page 437 lacks as
// characterWithoutCode. Never keys: a field takes it as typed text, a screen without one drops
// it. Pastes longer than pastedCharactersAtMost keep their start.
struct PastedText {
  std::string text;
  bool operator==(const PastedText&) const = default;
};
constexpr std::size_t pastedCharactersAtMost = 4096;
// The text a paste's bytes (UTF-8, as the terminal sent them) make, as PastedText holds it.
std::string pastedText(std::string_view bytes);

// One piece of input, decoded once: a key (its text, as above), a mouse event or a paste. They
// never mix, so no key can be taken for a click, a click for typing, or a paste for commands.
using InputEvent = std::variant<std::string, MouseEvent, PastedText>;

// The longest cut-off sequence the decoder keeps while it waits for the rest; every key's sequence
// is shorter. One that grows longer is no key: what came is dropped, and so is its rest as it
// comes, so that no flood of input is held.
constexpr std::size_t longestKeptSequence = 64;

// What the decoder carries from one read to the next: the rest of a sequence that is dropped when
// it comes, so that none of it is taken as typing. A mouse report whose start was cut off by the
// escape delay, or one grown too long, loses its rest whenever that comes; a control sequence or
// string grown too long loses its rest up to its end, or until the escape delay passes.
// It also carries a paste that has begun and not yet ended, and whether the terminal's answers
// to a question may still come (set by the caller): then the start of an answer, a lone ESC
// included, waits for its rest rather than being taken for a key.
struct KeyDecoderState {
  enum class Rest : uint8_t { none, controlSequence, controlString };
  int legacyMouseBytesLeft = 0;   // of `ESC [ M` and its three bytes
  bool sgrMouseLeft = false;      // of `ESC [ <` ... up to its final M or m
  Rest longRest = Rest::none;     // of `ESC [` or `ESC O` to its final, `ESC ]` or `ESC P` to ST
  bool expectingAnswers = false;  // set by the caller while the terminal's answers may come
  bool restIsAnswer = false;      // set by decodeKeys: what it left unused begins an answer or is a
                                  // paste's piece, whose rest may come later than the escape delay
  bool restMayBeAnswer = false;   // set by decodeKeys: what it left unused is an ESC (or ESC and
                                  // an introducer) that may begin the answers expected
  bool inPaste = false;           // a paste began and has not ended
  std::string pasted;             // the paste's bytes so far, as the terminal sent them
};

// True while the rest of a too long control sequence or string is being dropped: the caller waits
// for more as for a cut-off sequence, and a decode with `timedOut` ends it.
bool awaitingRest(const KeyDecoderState& state);

// Decodes the keys, mouse events and pastes at the front of `bytes` and appends them to `keys` in
// the order they came. Returns how many bytes were used. A sequence cut off at the end stays
// unused so the caller can wait for the rest (the escape delay, or longer where restIsAnswer
// says so), unless `timedOut` says nothing more came: then everything is used, a lone ESC becomes
// the Escape key and a paste ends with what came; one longer than longestKeptSequence is dropped
// at once. Bytes that make no key (unknown sequences, the terminal's answers, broken UTF-8, C1
// controls) are used without a key; answers come whole however they are split, in 7-bit, 8-bit
// and UTF-8 forms. A letter with a combining mark after it is that letter accented where code
// page 437 has it. Mouse reports become mouse events with the terminal's places.
std::size_t decodeKeys(std::string_view bytes, bool timedOut, std::vector<InputEvent>& keys,
                       KeyDecoderState& state);

// The same with no state carried from an earlier read.
inline std::size_t decodeKeys(std::string_view bytes, bool timedOut,
                              std::vector<InputEvent>& keys) {
  KeyDecoderState fresh;
  return decodeKeys(bytes, timedOut, keys, fresh);
}
