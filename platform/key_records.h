#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The Windows console's keys: it reports key records (which key, with which modifiers, and the
// character it typed) in place of a terminal's bytes. This turns them into the same console keys
// as the terminal's key decoder (keys.h). Pure and free of the system's headers, so it is built
// and tested on every system.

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

// Appends the keys that `record` makes to `keys`: none for a release, a modifier alone or a key
// of no PC meaning; otherwise one key per repeat. Cursor and function keys give code 0 and the
// scan code a PC keyboard reports with the modifiers held; characters give their code page 437
// code (keyWithoutCode for one it lacks), Alt with a character key the key's Alt scan code. A
// character with Ctrl and Alt both held was typed with AltGr and stays that character.
void decodeKeyRecord(const KeyRecord& record, std::vector<std::string>& keys);
