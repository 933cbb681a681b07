/*
 * Decodes keyboard and mouse records of the Windows console one at a time and compares the events
 * they give with tables. The key tests hand their rows to expectKeys, which starts each row with
 * an empty list, so an empty expectation means that the record gives no key. A key comes out
 * either as one byte, its character in a PC code page, or as a NUL and a scan code. The mouse test
 * also follows the buttons held, which the decoder reads and updates, since a press is known only
 * by comparison with them.
 */
#include "platform/console/input_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace {

// The two-byte form of a key: Up is a NUL and then 72. The braces give the string both bytes,
// where a string made from a C literal would end at the NUL.
std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
std::string character(int code) { return std::string(1, static_cast<char>(code)); }

constexpr uint32_t shift = controlKey::shift;
constexpr uint32_t ctrl = controlKey::leftCtrl;
constexpr uint32_t alt = controlKey::leftAlt;
// Windows reports AltGr as right Alt together with left Ctrl, so this must not be taken for
// Ctrl+Alt: AltGr+Q gives "@", but left Ctrl+Alt+X gives the scan code of Alt+X.
constexpr uint32_t altGr = controlKey::rightAlt | controlKey::leftCtrl;
constexpr uint32_t enhanced = controlKey::enhanced;

struct Case {
  const char* what;
  KeyRecord record;
  // In order; empty when the record gives no key, several when it repeats.
  std::vector<InputEvent> keys;
};

// keyDown and repeatCount stay at KeyRecord's defaults, which the tables take as one press; tests
// that need other values set them afterwards.
KeyRecord pressed(uint16_t virtualKey, char16_t typed, uint32_t controlKeys = 0) {
  return {.virtualKey = virtualKey, .character = typed, .controlKeys = controlKeys};
}

void expectKeys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<InputEvent> keys;
    decodeKeyRecord(c.record, keys);
    EXPECT_EQ(keys, c.keys);
  }
}

// The grey keys and the function keys, as a PC reports them with Shift, Ctrl and Alt; the
// console marks the grey ones as enhanced, wine never does, and either way they are the same key.
TEST(KeyRecords, CursorAndFunctionKeys) {
  // A modifier changes the scan code: with Alt, Down goes from 80 to 160 and Delete from 83 to
  // 163. F1 to F10 follow one another, so F4 is 59 + 3 = 62. F11 and F12 stand apart from them,
  // from 133 on. With Ctrl and Alt both held Alt wins: F10 gives 113, not the 103 of Ctrl.
  expectKeys({
      {"Up", pressed(0x26, 0), {scan(72)}},
      {"Up, enhanced", pressed(0x26, 0, enhanced), {scan(72)}},
      {"Shift+Up", pressed(0x26, 0, shift), {scan(72)}},
      {"Down", pressed(0x28, 0), {scan(80)}},
      {"Ctrl+Left", pressed(0x25, 0, ctrl), {scan(115)}},
      {"Ctrl+Right", pressed(0x27, 0, controlKey::rightCtrl), {scan(116)}},
      {"Alt+Down", pressed(0x28, 0, alt), {scan(160)}},
      {"Home", pressed(0x24, 0), {scan(71)}},
      {"Ctrl+Home", pressed(0x24, 0, ctrl), {scan(119)}},
      {"End", pressed(0x23, 0), {scan(79)}},
      {"Page Up", pressed(0x21, 0), {scan(73)}},
      {"Ctrl+Page Up", pressed(0x21, 0, ctrl), {scan(132)}},
      {"Page Down", pressed(0x22, 0), {scan(81)}},
      {"Insert", pressed(0x2D, 0), {scan(82)}},
      {"Delete", pressed(0x2E, 0), {scan(83)}},
      {"Alt+Delete", pressed(0x2E, 0, alt), {scan(163)}},
      {"F1", pressed(0x70, 0), {scan(59)}},
      {"Shift+F1", pressed(0x70, 0, shift), {scan(84)}},
      {"F4", pressed(0x73, 0), {scan(62)}},
      {"F5", pressed(0x74, 0), {scan(63)}},
      {"Ctrl+F10", pressed(0x79, 0, ctrl), {scan(103)}},
      {"Alt+F10 with Ctrl", pressed(0x79, 0, ctrl | alt), {scan(113)}},
      {"F11", pressed(0x7A, 0), {scan(133)}},
      {"Shift+F12", pressed(0x7B, 0, shift), {scan(136)}},
      {"Alt+F12", pressed(0x7B, 0, alt), {scan(140)}},
      {"keypad 5 without Num Lock", pressed(0x0C, 0), {}},
  });
}

// The key decides, not the character that comes with it: Ctrl+Enter gives "\n" even with character
// 0, Ctrl+Backspace brings 0x7F but gives "\b", and Esc needs no character. The enhanced mark
// tells the two Enter keys apart only under Alt, as 28 and 166.
TEST(KeyRecords, EditingKeys) {
  expectKeys({
      {"Enter", pressed(0x0D, '\r'), {"\r"}},
      {"Ctrl+Enter", pressed(0x0D, '\n', ctrl), {"\n"}},
      {"Ctrl+Enter, no character", pressed(0x0D, 0, ctrl), {"\n"}},
      {"Alt+Enter", pressed(0x0D, '\r', alt), {scan(28)}},
      {"keypad Enter", pressed(0x0D, '\r', enhanced), {"\r"}},
      {"Ctrl+keypad Enter", pressed(0x0D, '\n', ctrl | enhanced), {"\n"}},
      {"Alt+keypad Enter", pressed(0x0D, '\r', alt | enhanced), {scan(166)}},
      {"Tab", pressed(0x09, '\t'), {"\t"}},
      {"Shift+Tab", pressed(0x09, '\t', shift), {scan(15)}},
      {"Ctrl+Tab", pressed(0x09, 0, ctrl), {scan(148)}},
      {"Backspace", pressed(0x08, '\b'), {"\b"}},
      {"Ctrl+Backspace", pressed(0x08, 0x7F, ctrl), {"\b"}},
      {"Alt+Backspace", pressed(0x08, '\b', alt), {scan(14)}},
      {"Esc under wine", pressed(0x1B, 0), {"\x1b"}},
      {"Esc", pressed(0x1B, 0x1B), {"\x1b"}},
  });
}

// Ctrl with a letter gives its place in the alphabet, C being 3 and Z 26, even when the record
// brings no character. Alt goes by the virtual key instead of the character: the French é key is
// virtual key '2', so with Alt it gives 121, the code after Alt+1's 120, and without Alt it gives
// é, byte 0x82.
TEST(KeyRecords, Characters) {
  // keyWithoutCode is expected for a character with no byte to stand for it, such as €. A
  // character beyond the basic plane comes as two records; the first half gives keyWithoutCode and
  // the second nothing, so that the pair counts as one key.
  expectKeys({
      {"a", pressed('A', 'a'), {"a"}},
      {"Shift+A", pressed('A', 'A', shift), {"A"}},
      {"Caps Lock A", pressed('A', 'A', controlKey::capsLock), {"A"}},
      {"space", pressed(0x20, ' '), {" "}},
      {"digit", pressed('7', '7'), {"7"}},
      {"keypad 7 with Num Lock", pressed(0x67, '7', controlKey::numLock), {"7"}},
      {"keypad /", pressed(0x6F, '/', enhanced), {"/"}},
      {"Ctrl+C", pressed('C', 3, ctrl), {character(3)}},
      {"Ctrl+C, no character", pressed('C', 0, ctrl), {character(3)}},
      {"Ctrl+Z", pressed('Z', 26, ctrl), {character(26)}},
      {"Ctrl+J", pressed('J', '\n', ctrl), {"\n"}},
      {"Ctrl+[", pressed(0xDB, 0x1B, ctrl), {"\x1b"}},
      {"Ctrl+Space", pressed(0x20, ' ', ctrl), {scan(3)}},
      {"Ctrl+2", pressed('2', 0, ctrl), {scan(3)}},
      {"Alt+X", pressed('X', 'x', alt), {scan(45)}},
      {"Alt+Shift+X", pressed('X', 'X', alt | shift), {scan(45)}},
      {"Ctrl+Alt+X", pressed('X', 0x18, ctrl | alt), {scan(45)}},
      {"Alt+1", pressed('1', '1', alt), {scan(120)}},
      {"Alt+-", pressed(0xBD, '-', alt), {scan(130)}},
      {"Alt+Space", pressed(0x20, ' ', alt), {" "}},
      {"é under wine", pressed(0, u'é'), {character(0x82)}},
      {"€ under wine", pressed(0, u'€'), {keyWithoutCode}},
      {"é of its own key", pressed('2', u'é'), {character(0x82)}},
      {"Alt with the é key of a French keyboard: Alt+2", pressed('2', u'é', alt), {scan(121)}},
      {"Alt with the ä key of a German keyboard", pressed(0xDE, u'ä', alt), {}},
      {"AltGr+Q: @", pressed('Q', '@', altGr), {"@"}},
      {"AltGr+E: €", pressed('E', u'€', altGr), {keyWithoutCode}},
      {"a character beyond the basic plane, first half", pressed(0, 0xD83D), {keyWithoutCode}},
      {"a character beyond the basic plane, second half", pressed(0, 0xDE00), {}},
      {"a C1 control", pressed(0, 0x85), {}},
  });
}

TEST(KeyRecords, RecordsOfNoKey) {
  KeyRecord released = pressed('A', 'a');
  released.keyDown = false;
  // Virtual key 0x12 is Alt. Its release is the one key-up record here that gives a key, and only
  // when it brings a character: that is how a code composed on the keypad arrives.
  KeyRecord composed = pressed(0x12, u'é');
  composed.keyDown = false;
  KeyRecord altLetGo = pressed(0x12, 0);
  altLetGo.keyDown = false;
  KeyRecord composedFromNine = pressed(0x12, u'\u2563');  // Alt, keypad 1 8 5: ╣, code 185
  composedFromNine.keyDown = false;
  // The keypad digits typed while Alt is held must give nothing themselves, or the composed
  // character would come with extra keys before it.
  expectKeys({
      {"a let go", released, {}},
      {"Shift alone", pressed(0x10, 0, shift), {}},
      {"Ctrl alone", pressed(0x11, 0, ctrl), {}},
      {"Alt alone", pressed(0x12, 0, alt), {}},
      {"the Windows key", pressed(0x5B, 0, enhanced), {}},
      {"Alt+keypad 1, composing", pressed(0x61, 0, alt | controlKey::numLock), {}},
      {"Alt let go after composing é", composed, {character(0x82)}},
      {"Alt let go alone", altLetGo, {}},
      {"Alt+keypad 9, composing", pressed(0x69, 0, alt | controlKey::numLock), {}},
      {"Alt let go after composing with keypad 9", composedFromNine, {character(185)}},
  });
}

// One record can stand for several presses, and each gives its own key. A count of 0 still gives
// one, so that a record with the count unset does not lose its key.
TEST(KeyRecords, RepeatedKeys) {
  KeyRecord letter = pressed('X', 'x');
  letter.repeatCount = 3;
  KeyRecord arrow = pressed(0x28, 0);
  arrow.repeatCount = 2;
  KeyRecord unset = pressed('X', 'x');
  unset.repeatCount = 0;
  expectKeys({
      {"x three times", letter, {"x", "x", "x"}},
      {"Down twice", arrow, {scan(80), scan(80)}},
      {"a count of 0", unset, {"x"}},
  });
}

// Presses count once, when a button goes down; the window's place in the buffer is taken off,
// so places count from 1 at the window's top left as the terminal's do.
TEST(MouseRecords, PressesAndWheelSteps) {
  struct MouseCase {
    const char* what;
    MouseRecord record;
    uint32_t heldBefore;  // the buttons held before the record
    std::vector<InputEvent> events;
    uint32_t heldAfter;
  };
  // The decoder subtracts these and adds 1: buffer column 84, row 124 becomes column 84 - 5 + 1 =
  // 80, row 124 - 100 + 1 = 25.
  constexpr int left = 5, top = 100;  // the window's top left cell in the buffer
  // Row before column, while the records have the column first: {10, 101} is expected as row 2,
  // column 6.
  const auto at = [](MouseAction action, int row, int column) {
    return MouseEvent{action, row, column};
  };
  // The wheel's step is a signed 16-bit number in the high half of the buttons word. -120 becomes
  // 0xFF88 and then 0xFF880000, which leaves the low half free for the buttons held, as in the
  // case that joins `down` with the left button.
  const uint32_t up = 120u << 16, down = static_cast<uint32_t>(static_cast<uint16_t>(-120)) << 16;
  using enum MouseAction;
  // clang-format off
  const std::vector<MouseCase> cases = {
      // what                             column row buttons                    events
      {"left press",                      {5,  100, mouseButton::left,        0},
       0,                  {at(press1, 1, 1)},     mouseButton::left},
      {"middle press",                    {84, 124, mouseButton::middle,      0},
       0,                  {at(press2, 25, 80)},   mouseButton::middle},
      {"right press",                     {10, 101, mouseButton::right,       0},
       0,                  {at(press3, 2, 6)},     mouseButton::right},
      {"the second of a double click",    {5,  100, mouseButton::left, mouseEvent::doubleClick},
       0,                  {at(press1, 1, 1)},     mouseButton::left},
      {"right pressed while left is held", {6, 100, mouseButton::left | mouseButton::right, 0},
       mouseButton::left,  {at(press3, 1, 2)},     mouseButton::left | mouseButton::right},
      {"left let go",                     {5,  100, 0,                        0},
       mouseButton::left,  {},                     0},
      {"a move with left held",           {7,  103, mouseButton::left,        mouseEvent::moved},
       mouseButton::left,  {},                     mouseButton::left},
      {"a move",                          {7,  103, 0,                        mouseEvent::moved},
       0,                  {},                     0},
      {"the fourth button",               {5,  100, 0x0008,                   0},
       0,                  {},                     0x0008},
      {"wheel up",                        {9,  110, up,                       mouseEvent::wheeled},
       0,                  {at(wheelUp, 11, 5)},   0},
      {"wheel down with left held",       {9,  110, down | mouseButton::left, mouseEvent::wheeled},
       mouseButton::left,  {at(wheelDown, 11, 5)}, mouseButton::left},
      {"wheel tilted",                    {9,  110, up, mouseEvent::horizontalWheeled},
       0,                  {},                     0},
  };
  // clang-format on
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, since the decoder updates it. A press is a button in the record that was not held
    // before: with left held, left and right together give press3 alone. The fourth button gives
    // no event but still counts as held, and a wheel step must not get into the held buttons.
    uint32_t held = c.heldBefore;
    std::vector<InputEvent> events;
    decodeMouseRecord(c.record, left, top, held, events);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(held, c.heldAfter);
  }
}

}  // namespace
