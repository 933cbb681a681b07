#pragma once
#include <cstdint>
#include <vector>

#include "platform/console/keys.h"

// The Windows console's input: it reports key records (which key, with which modifiers, and the
// character it typed) and mouse records in place of a terminal's bytes. This turns them into the
// same input events as the terminal's key decoder (keys.h). Pure and free of the system's
// headers, so it is built and tested on every system.

// A console key record, field for field as the system gives it.
struct KeyRecord {
  bool keyDown = true;
  uint16_t repeatCount = 1;  // the key held down that many times over
  uint16_t virtualKey = 0;   // the system's virtual key code; 0 for a character of no key
  char16_t character = 0;    // the character typed, as one UTF-16 unit; 0 for none
  uint32_t controlKeys = 0;  // the controlKey bits below
};

// The bits of KeyRecord::controlKeys, with the system's values.
namespace controlKey {
constexpr uint32_t rightAlt = 0x0001;
constexpr uint32_t leftAlt = 0x0002;
constexpr uint32_t rightCtrl = 0x0004;
constexpr uint32_t leftCtrl = 0x0008;
constexpr uint32_t shift = 0x0010;
constexpr uint32_t numLock = 0x0020;
constexpr uint32_t scrollLock = 0x0040;
constexpr uint32_t capsLock = 0x0080;
constexpr uint32_t enhanced = 0x0100;  // a key of the grey block or the keypad's Enter and /
}  // namespace controlKey

// Appends the keys that `record` makes to `events`: none for a release, a modifier alone or a key
// of no PC meaning; otherwise one key per repeat. Cursor and function keys give code 0 and the
// scan code a PC keyboard reports with the modifiers held; characters give their code page 437
// code (keyWithoutCode for one it lacks), Alt with a character key the key's Alt scan code. A
// character with Ctrl and Alt both held was typed with AltGr and stays that character.
void decodeKeyRecord(const KeyRecord& record, std::vector<InputEvent>& events);

// A console mouse record, field for field as the system gives it (the control keys left out).
struct MouseRecord {
  int16_t column = 0;    // of the screen buffer, from 0
  int16_t row = 0;       // of the screen buffer, from 0
  uint32_t buttons = 0;  // the mouseButton bits held; for a wheel record, the step in the high word
  uint32_t events = 0;   // the mouseEvent bits; 0 for a press or release
};

// The bits of MouseRecord::buttons and MouseRecord::events, with the system's values.
namespace mouseButton {
constexpr uint32_t left = 0x0001;
constexpr uint32_t right = 0x0002;
constexpr uint32_t middle = 0x0004;
}  // namespace mouseButton
namespace mouseEvent {
constexpr uint32_t moved = 0x0001;
constexpr uint32_t doubleClick = 0x0002;
constexpr uint32_t wheeled = 0x0004;
constexpr uint32_t horizontalWheeled = 0x0008;
}  // namespace mouseEvent

// Appends the mouse events that `record` makes to `events`: a press for each of
// the left, middle and right buttons that `buttonsHeld` did not hold, a step up or down for a
// wheel record, nothing for moves, releases and the horizontal wheel. Places are counted from 1
// at the top left of the window, whose top left cell of the buffer is (`windowLeft`,
// `windowTop`). `buttonsHeld` is the buttons held after the record, for the next one.
void decodeMouseRecord(const MouseRecord& record, int windowLeft, int windowTop,
                       uint32_t& buttonsHeld, std::vector<InputEvent>& events);
