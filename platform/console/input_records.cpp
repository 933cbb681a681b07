#include "platform/console/input_records.h"

#include <string_view>
#include <utility>

#include "platform/text/utf8.h"

namespace {

// A record is turned into the bytes an xterm sends for the same key and modifiers, and those are
// decoded by the terminal's key decoder, so both give their keys from the one set of key tables.

// Virtual key codes (the system's values) that the decoding looks at by name.
constexpr uint16_t backspaceKey = 0x08, tabKey = 0x09, returnKey = 0x0D, altKey = 0x12,
                   escapeKey = 0x1B, spaceKey = 0x20, numpad0Key = 0x60, numpad9Key = 0x69;

// The cursor and function keys: the xterm sequence `CSI number ; modifier final`.
struct SequenceKey {
  uint16_t virtualKey;
  const char* number;
  char final;
};
// clang-format off
constexpr SequenceKey sequenceKeys[] = {
    //     key            number final
    {0x0C, /* Clear     */ "1",  'E'},  // keypad 5 without Num Lock
    {0x21, /* Page Up   */ "5",  '~'},
    {0x22, /* Page Down */ "6",  '~'},
    {0x23, /* End       */ "1",  'F'},
    {0x24, /* Home      */ "1",  'H'},
    {0x25, /* Left      */ "1",  'D'},
    {0x26, /* Up        */ "1",  'A'},
    {0x27, /* Right     */ "1",  'C'},
    {0x28, /* Down      */ "1",  'B'},
    {0x2D, /* Insert    */ "2",  '~'},
    {0x2E, /* Delete    */ "3",  '~'},
    {0x70, /* F1        */ "1",  'P'},
    {0x71, /* F2        */ "1",  'Q'},
    {0x72, /* F3        */ "1",  'R'},
    {0x73, /* F4        */ "1",  'S'},
    {0x74, /* F5        */ "15", '~'},
    {0x75, /* F6        */ "17", '~'},
    {0x76, /* F7        */ "18", '~'},
    {0x77, /* F8        */ "19", '~'},
    {0x78, /* F9        */ "20", '~'},
    {0x79, /* F10       */ "21", '~'},
    {0x7A, /* F11       */ "23", '~'},
    {0x7B, /* F12       */ "24", '~'},
};
// clang-format on

struct Held {
  bool shift, ctrl, alt;
};

Held heldOf(uint32_t controlKeys) {
  return {(controlKeys & controlKey::shift) != 0,
          (controlKeys & (controlKey::leftCtrl | controlKey::rightCtrl)) != 0,
          (controlKeys & (controlKey::leftAlt | controlKey::rightAlt)) != 0};
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
char modifierParameter(Held held) {
  return static_cast<char>('1' + (held.shift ? 1 : 0) + (held.alt ? 2 : 0) + (held.ctrl ? 4 : 0));
}

std::string sequence(std::string_view introducer, std::string_view number, Held held, char final) {
  std::string bytes(introducer);
  bytes += number;
  if (!number.empty()) bytes += ';';
  bytes += modifierParameter(held);
  bytes += final;
  return bytes;
}

// The bytes for the character `character` typed, with ESC before it for Alt.
std::string characterBytes(char32_t character, bool alt) {
  std::string bytes = alt ? "\x1b" : "";
  if (character < 0x80)
    bytes += static_cast<char>(character);
  else
    appendUtf8(bytes, character);
  return bytes;
}

// The bytes an xterm sends for the key of `record`; empty for none.
std::string terminalBytes(const KeyRecord& record) {
  const Held held = heldOf(record.controlKeys);
  const uint16_t key = record.virtualKey;
  char32_t character = record.character;
  // A character beyond code page 437's reach comes as UTF-16's two halves: one key for the pair.
  if (character >= 0xDC00 && character <= 0xDFFF) return "";
  if (character >= 0xD800 && character <= 0xDBFF) character = U'\U0010FFFF';

  // Alt let go after digits on the keypad: the character they composed.
  if (!record.keyDown)
    return key == altKey && character != 0 ? characterBytes(character, false) : "";
  // A character that came from no key: pasted, from an input method, or one the console could
  // not place on a key.
  if (key == 0) return character != 0 ? characterBytes(character, false) : "";

  for (const SequenceKey& entry : sequenceKeys)
    if (entry.virtualKey == key) return sequence("\x1b[", entry.number, held, entry.final);
  switch (key) {
    case escapeKey:  // its character is 0 under wine
      return "\x1b";
    case backspaceKey:  // Ctrl+Backspace types DEL, which is Backspace as well
      return characterBytes('\b', held.alt);
    case tabKey:
      if (held.shift || held.ctrl || held.alt) return sequence("\x1b[", "1", held, 'Z');
      return "\t";
    case returnKey:
      if ((record.controlKeys & controlKey::enhanced) != 0)
        return sequence("\x1bO", "", held, 'M');  // the keypad's Enter
      return characterBytes(held.ctrl && !held.alt ? '\n' : '\r', held.alt);
    default: break;
  }

  if (held.alt && held.ctrl && character >= 0x20) return characterBytes(character, false);  // AltGr
  if (held.alt && key >= numpad0Key && key <= numpad9Key) return "";  // composing a character
  if (held.ctrl && !held.alt && (key == spaceKey || key == '2')) return std::string(1, '\0');
  if (key >= 'A' && key <= 'Z') {
    if (held.alt)
      character = key - 'A' + 'a';  // the key, whatever Ctrl made of its character
    else if (held.ctrl && character == 0)
      character = key - 'A' + 1;
  }
  if (held.alt && key >= '0' && key <= '9') character = key;
  if (character == 0) return "";
  return characterBytes(character, held.alt);
}

}  // namespace

void decodeKeyRecord(const KeyRecord& record, std::vector<InputEvent>& events) {
  const std::string bytes = terminalBytes(record);
  if (bytes.empty()) return;
  std::vector<InputEvent> decoded;
  decodeKeys(bytes, true, decoded);
  for (int repeat = record.repeatCount > 1 ? record.repeatCount : 1; repeat > 0; --repeat)
    events.insert(events.end(), decoded.begin(), decoded.end());
}

void decodeMouseRecord(const MouseRecord& record, int windowLeft, int windowTop,
                       uint32_t& buttonsHeld, std::vector<InputEvent>& events) {
  const int row = record.row - windowTop + 1;
  const int column = record.column - windowLeft + 1;
  if ((record.events & mouseEvent::horizontalWheeled) != 0) return;
  if ((record.events & mouseEvent::wheeled) != 0) {
    // The step is signed, away from the user (up) above 0; the low word still holds the buttons.
    const auto step = static_cast<int16_t>(record.buttons >> 16);
    buttonsHeld = record.buttons & 0xFFFF;
    if (step != 0)
      events.push_back(
          MouseEvent{step > 0 ? MouseAction::wheelUp : MouseAction::wheelDown, row, column});
    return;
  }
  // In the terminal's order of buttons: 1 left, 2 middle, 3 right.
  constexpr std::pair<uint32_t, MouseAction> presses[] = {
      {mouseButton::left, MouseAction::press1},
      {mouseButton::middle, MouseAction::press2},
      {mouseButton::right, MouseAction::press3},
  };
  for (const auto& [button, action] : presses)
    if ((record.buttons & button) != 0 && (buttonsHeld & button) == 0)
      events.push_back(MouseEvent{action, row, column});
  buttonsHeld = record.buttons;
}
