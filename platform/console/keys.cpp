#include "platform/console/keys.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace {

constexpr char escape = '\x1b';

// A paste comes between `CSI 200 ~` and `CSI 201 ~`; of its bytes this many are kept, enough for
// pastedCharactersAtMost characters of any kind.
constexpr int pasteStartNumber = 200;
constexpr std::string_view pasteEnd = "\x1b[201~";
constexpr std::size_t pastedBytesKept = pastedCharactersAtMost * longestUtf8;

// The keys without a character that terminals name in their sequences.
// clang-format off
enum class Key : uint8_t {
  none,
  home, up, pageUp, left, right, end, down, pageDown, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  backTab,
  center,  // keypad 5 without Num Lock: no key on the PC either
};
// clang-format on

// What a PC keyboard reports for each key, alone and with Shift, Ctrl or Alt. Alt wins over Ctrl,
// Ctrl over Shift; 0 means the key gives nothing.
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};
// clang-format off
constexpr ScanCodes scanCodes[] = {
    //              plain shift ctrl  alt
    /* none     */ {0,    0,    0,    0},
    /* home     */ {71,   71,   119,  151},
    /* up       */ {72,   72,   141,  152},
    /* pageUp   */ {73,   73,   132,  153},
    /* left     */ {75,   75,   115,  155},
    /* right    */ {77,   77,   116,  157},
    /* end      */ {79,   79,   117,  159},
    /* down     */ {80,   80,   145,  160},
    /* pageDown */ {81,   81,   118,  161},
    /* insert   */ {82,   82,   146,  162},
    /* del      */ {83,   83,   147,  163},
    /* f1       */ {59,   84,   94,   104},
    /* f2       */ {60,   85,   95,   105},
    /* f3       */ {61,   86,   96,   106},
    /* f4       */ {62,   87,   97,   107},
    /* f5       */ {63,   88,   98,   108},
    /* f6       */ {64,   89,   99,   109},
    /* f7       */ {65,   90,   100,  110},
    /* f8       */ {66,   91,   101,  111},
    /* f9       */ {67,   92,   102,  112},
    /* f10      */ {68,   93,   103,  113},
    /* f11      */ {133,  135,  137,  139},
    /* f12      */ {134,  136,  138,  140},
    /* backTab  */ {15,   15,   148,  165},
    /* center   */ {0,    0,    0,    0},
};
// clang-format on
static_assert(std::size(scanCodes) == static_cast<std::size_t>(Key::center) + 1);

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8 (Meta counts as Alt).
Modifiers fromParameter(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// The final byte of a cursor or function key sequence, CSI or SS3, with an xterm modifier.
// rxvt sends the arrows' final in lower case for Shift (after CSI) and for Ctrl (after SS3).
struct FinalKey {
  char final;
  Key key;
  bool afterCsi;
  bool afterSs3;
  bool rxvtModified;
};
// clang-format off
constexpr FinalKey finalKeys[] = {
    // final key         CSI    SS3    rxvt
    {'A', Key::up,       true,  true,  false},
    {'B', Key::down,     true,  true,  false},
    {'C', Key::right,    true,  true,  false},
    {'D', Key::left,     true,  true,  false},
    {'H', Key::home,     true,  true,  false},
    {'F', Key::end,      true,  true,  false},
    {'E', Key::center,   true,  true,  false},
    {'G', Key::center,   true,  false, false},  // Linux console keypad 5
    {'P', Key::f1,       true,  true,  false},
    {'Q', Key::f2,       true,  true,  false},
    {'R', Key::f3,       true,  true,  false},
    {'S', Key::f4,       true,  true,  false},
    {'Z', Key::backTab,  true,  false, false},
    {'a', Key::up,       true,  true,  true},
    {'b', Key::down,     true,  true,  true},
    {'c', Key::right,    true,  true,  true},
    {'d', Key::left,     true,  true,  true},
};
// clang-format on

// The application keypad's SS3 keys that stand for characters.
struct KeypadCharacter {
  char final, character;
};
// clang-format off
constexpr KeypadCharacter keypadCharacters[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'},
    {'w', '7'}, {'x', '8'}, {'y', '9'}, {'n', '.'}, {'k', '+'}, {'m', '-'}, {'j', '*'},
    {'o', '/'}, {'l', ','}, {'X', '='},
};
// clang-format on
constexpr char keypadEnterFinal = 'M';

// `CSI number ~`, with rxvt's `$` (Shift), `^` (Ctrl) and `@` (Ctrl+Shift) in place of `~`.
// rxvt and the Linux console send F13-F20 for Shift+F3 to Shift+F10 (Shift+F1 and F2 are F11, F12).
struct TildeKey {
  int number;
  Key key;
  bool shift;
};
// clang-format off
constexpr TildeKey tildeKeys[] = {
    // number key            shift
    {1,  Key::home,     false},
    {2,  Key::insert,   false},
    {3,  Key::del,      false},
    {4,  Key::end,      false},
    {5,  Key::pageUp,   false},
    {6,  Key::pageDown, false},
    {7,  Key::home,     false},
    {8,  Key::end,      false},
    {11, Key::f1,       false},
    {12, Key::f2,       false},
    {13, Key::f3,       false},
    {14, Key::f4,       false},
    {15, Key::f5,       false},
    {17, Key::f6,       false},
    {18, Key::f7,       false},
    {19, Key::f8,       false},
    {20, Key::f9,       false},
    {21, Key::f10,      false},
    {23, Key::f11,      false},
    {24, Key::f12,      false},
    {25, Key::f3,       true},
    {26, Key::f4,       true},
    {28, Key::f5,       true},
    {29, Key::f6,       true},
    {31, Key::f7,       true},
    {32, Key::f8,       true},
    {33, Key::f9,       true},
    {34, Key::f10,      true},
};
// clang-format on

// The Linux console's F1-F5: `CSI [ A` to `CSI [ E`.
constexpr Key linuxFunctionKeys[] = {Key::f1, Key::f2, Key::f3, Key::f4, Key::f5};

// Alt with a character key: ESC and the character. Only the keys a PC reports a scan code for.
struct AltKey {
  char character;
  uint8_t scanCode;
};
// clang-format off
constexpr AltKey altKeys[] = {
    {'q', 16},  {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},  {'u', 22},
    {'i', 23},  {'o', 24},  {'p', 25},  {'a', 30},  {'s', 31},  {'d', 32},  {'f', 33},
    {'g', 34},  {'h', 35},  {'j', 36},  {'k', 37},  {'l', 38},  {'z', 44},  {'x', 45},
    {'c', 46},  {'v', 47},  {'b', 48},  {'n', 49},  {'m', 50},  {'1', 120}, {'2', 121},
    {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128},
    {'0', 129}, {'-', 130}, {'=', 131}, {'[', 26},  {']', 27},  {';', 39},  {'\'', 40},
    {'`', 41},  {'\\', 43}, {',', 51},  {'.', 52},  {'/', 53},
    {'\x7f', 14},  // Alt+Backspace
    {'\x08', 14},
    {'\r', 28},    // Alt+Enter
    {'\t', 15},    // the Linux console's Shift+Tab
};
// clang-format on

std::string scanKey(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

// The key text for a named key with modifiers, or nothing when the PC has no such key.
std::optional<std::string> namedKey(Key key, Modifiers modifiers) {
  const ScanCodes& codes = scanCodes[static_cast<std::size_t>(key)];
  const uint8_t code = modifiers.alt     ? codes.alt
                       : modifiers.ctrl  ? codes.ctrl
                       : modifiers.shift ? codes.shift
                                         : codes.plain;
  if (code == 0) return std::nullopt;
  return scanKey(code);
}

std::optional<std::string> altKey(char character) {
  if (character == ' ') return std::string(" ");  // Alt+Space types a blank
  for (const AltKey& entry : altKeys)
    if (upperCaseAscii(entry.character) == upperCaseAscii(character))
      return scanKey(entry.scanCode);
  return std::nullopt;
}

bool isParameterByte(char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediateByte(char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The numbers of a parameter string such as "1;5"; a missing number is 0. Colon sub-parameters
// and private markers make the parameters unusable (nullopt).
std::optional<std::vector<int>> parseParameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (numbers.back() < 100000) numbers.back() = numbers.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// What decoding at one position came to.
struct Decoded {
  enum Kind { key, nothing, incomplete, pasteBegins } kind;
  std::size_t length;      // bytes used (for key and nothing)
  InputEvent event;        // the key or mouse event (for key)
  KeyDecoderState rest{};  // what of the rest to drop: of a mouse report cut off here, or of a
                           // cut-off sequence (incomplete) should it grow too long to keep
};
Decoded takeKey(std::size_t length, InputEvent event) {
  return {Decoded::key, length, std::move(event)};
}
Decoded skipBytes(std::size_t length) { return {Decoded::nothing, length, {}}; }
template <typename Event>
Decoded takeKeyIfAny(std::size_t length, std::optional<Event> event) {
  return event ? takeKey(length, std::move(*event)) : skipBytes(length);
}
const Decoded incompleteSequence{Decoded::incomplete, 0, {}};
Decoded waitForRestDropping(KeyDecoderState rest) { return {Decoded::incomplete, 0, {}, rest}; }

// Where a control sequence whose parameters start at `start` ends: its parameter bytes, then
// intermediate bytes, then the byte at `end`, which is its final byte or a byte that breaks it.
// `end` is npos when the sequence runs to the end of the bytes.
struct SequenceEnd {
  std::size_t parametersEnd, end;
};
SequenceEnd findEnd(std::string_view bytes, std::size_t start) {
  std::size_t index = start;
  while (index < bytes.size() && isParameterByte(bytes[index])) ++index;
  const std::size_t parametersEnd = index;
  if (index > start && bytes[start] >= '0' && bytes[start] <= '9' && index < bytes.size() &&
      bytes[index] == '$')
    return {parametersEnd, index};  // rxvt's Shift form `CSI 2$`, not an intermediate byte
  while (index < bytes.size() && isIntermediateByte(bytes[index])) ++index;
  return {parametersEnd, index < bytes.size() ? index : std::string_view::npos};
}

// A key sequence is cut off or broken at `brokenAt`: with only its introducer it was Alt with
// that character (where ESC introduced it; a C1 control is no key), otherwise the part that came
// is dropped. A cut-off one waits for more bytes until the escape delay has passed, or longer
// for the rest of an `answer`.
Decoded decodeCutOrBroken(std::string_view bytes, std::size_t introducerEnd, std::size_t brokenAt,
                          char introducer, bool timedOut, bool cutOff, bool answer = false) {
  if (cutOff && !timedOut) {
    KeyDecoderState rest;
    rest.longRest = introducer == ']' || introducer == 'P' ? KeyDecoderState::Rest::controlString
                                                           : KeyDecoderState::Rest::controlSequence;
    rest.restIsAnswer = answer || bytes[0] != escape;
    return waitForRestDropping(rest);
  }
  if (brokenAt == introducerEnd && bytes[0] == escape)
    return takeKeyIfAny(introducerEnd, altKey(introducer));
  return skipBytes(brokenAt);
}

// A place of a mouse report; 0 (off the screen) for one no terminal can have.
int mousePlace(int place) { return place >= 1 && place <= 0xFFFF ? place : 0; }

// The event of a mouse report's button code (xterm's: the button in bits 0-1, Shift 4, Alt 8,
// Ctrl 16, a move 32, the wheel 64, buttons 8 to 11 128), or nothing when it does nothing. The
// modifiers are not looked at: the terminal keeps Shift for its own selection.
std::optional<MouseEvent> mouseEventFor(int code, int row, int column) {
  if (code < 0 || (code & (32 | 128)) != 0) return std::nullopt;
  const int button = code & 3;
  MouseAction action;
  if ((code & 64) != 0) {
    if (button > 1) return std::nullopt;  // the wheel tilted left or right
    action = button == 0 ? MouseAction::wheelUp : MouseAction::wheelDown;
  } else {
    if (button == 3) return std::nullopt;  // a release in the legacy form
    action = static_cast<MouseAction>(static_cast<int>(MouseAction::press1) + button);
  }
  return MouseEvent{action, mousePlace(row), mousePlace(column)};
}

// `start` is the index after `ESC [ <`: `button ; column ; row`, then M for a press or a move
// and m for a release. Cut off by the escape delay, its rest is dropped when it comes.
Decoded decodeSgrMouse(std::string_view bytes, std::size_t start, bool timedOut) {
  std::size_t index = start;
  while (index < bytes.size() &&
         ((bytes[index] >= '0' && bytes[index] <= '9') || bytes[index] == ';'))
    ++index;
  if (index == bytes.size()) {
    if (!timedOut) {
      KeyDecoderState rest;
      rest.sgrMouseLeft = true;
      return waitForRestDropping(rest);
    }
    Decoded step = skipBytes(index);
    step.rest.sgrMouseLeft = true;
    return step;
  }
  const char final = bytes[index];
  if (final != 'M' && final != 'm') return skipBytes(index);  // broken: the rest decodes anew
  const auto numbers = parseParameters(bytes.substr(start, index - start));
  if (!numbers || numbers->size() != 3 || final == 'm') return skipBytes(index + 1);
  return takeKeyIfAny(index + 1, mouseEventFor((*numbers)[0], (*numbers)[2], (*numbers)[1]));
}

// `start` is the index after `ESC [ M`: three bytes, each 32 more than the button code, the
// column and the row. Cut off by the escape delay, its other bytes are dropped when they come.
Decoded decodeLegacyMouse(std::string_view bytes, std::size_t start, bool timedOut) {
  constexpr std::size_t reportBytes = 3;
  if (bytes.size() < start + reportBytes) {
    if (!timedOut) return incompleteSequence;
    Decoded step = skipBytes(bytes.size());
    step.rest.legacyMouseBytesLeft = static_cast<int>(start + reportBytes - bytes.size());
    return step;
  }
  const auto number = [&](std::size_t index) {
    return static_cast<unsigned char>(bytes[start + index]) - 32;
  };
  return takeKeyIfAny(start + reportBytes, mouseEventFor(number(0), number(2), number(1)));
}

// True when `byte` belongs to the rest of a mouse report whose start was cut off; it is dropped.
bool dropMouseRest(char byte, KeyDecoderState& state) {
  if (state.legacyMouseBytesLeft > 0) {
    --state.legacyMouseBytesLeft;
    return true;
  }
  if (!state.sgrMouseLeft) return false;
  if ((byte >= '0' && byte <= '9') || byte == ';') return true;
  state.sgrMouseLeft = false;
  return byte == 'M' || byte == 'm';
}

// Drops the front of `bytes` that is the rest of a sequence too long to keep, and ends the rest
// where the sequence ends. Returns how many bytes it dropped.
std::size_t dropLongRest(std::string_view bytes, bool timedOut, KeyDecoderState& state) {
  using enum KeyDecoderState::Rest;
  std::size_t index = 0;
  if (state.longRest == controlSequence) {
    while (index < bytes.size() &&
           (isParameterByte(bytes[index]) || isIntermediateByte(bytes[index])))
      ++index;
    if (index == bytes.size()) return index;
    state.longRest = none;
    return isFinalByte(bytes[index]) ? index + 1 : index;  // a byte that breaks it decodes anew
  }
  // A string, up to BEL or ST (ESC \); an ESC that does not start ST ends it early.
  for (; index < bytes.size(); ++index) {
    if (bytes[index] == '\a') {
      state.longRest = none;
      return index + 1;
    }
    if (bytes[index] != escape) continue;
    if (index + 1 == bytes.size()) {
      if (!timedOut) return index;  // it may be ST
      state.longRest = none;
      return index + 1;
    }
    state.longRest = none;
    return bytes[index + 1] == '\\' ? index + 2 : index;
  }
  return index;
}

void addModifiers(Modifiers& modifiers, Modifiers extra) {
  modifiers.shift |= extra.shift;
  modifiers.alt |= extra.alt;
  modifiers.ctrl |= extra.ctrl;
}

// `start` is the index after `ESC [` (or the C1 control CSI).
Decoded decodeCsi(std::string_view bytes, std::size_t start, Modifiers modifiers, bool timedOut) {
  if (start < bytes.size() && bytes[start] == '<')
    return decodeSgrMouse(bytes, start + 1, timedOut);
  if (start < bytes.size() && bytes[start] == 'M')
    return decodeLegacyMouse(bytes, start + 1, timedOut);
  if (start < bytes.size() && bytes[start] == '[') {  // the Linux console's F1-F5
    if (start + 1 >= bytes.size()) return timedOut ? skipBytes(bytes.size()) : incompleteSequence;
    const char final = bytes[start + 1];
    if (final >= 'A' && final <= 'E')
      return takeKeyIfAny(start + 2, namedKey(linuxFunctionKeys[final - 'A'], modifiers));
    return skipBytes(start + 2);
  }
  const SequenceEnd end = findEnd(bytes, start);
  // `CSI ?` begins no key: it is a terminal's report, such as its device attributes.
  const bool report = start < bytes.size() && bytes[start] == '?';
  if (end.end == std::string_view::npos)
    return decodeCutOrBroken(bytes, start, bytes.size(), '[', timedOut, true, report);
  const char final = bytes[end.end];
  if (!isFinalByte(final) && final != '$')
    return decodeCutOrBroken(bytes, start, end.end, '[', timedOut, false);
  const std::size_t length = end.end + 1;
  const auto numbers = parseParameters(bytes.substr(start, end.parametersEnd - start));
  if (!numbers || end.parametersEnd != end.end) return skipBytes(length);
  if (final == '~' && numbers->size() == 1 && (*numbers)[0] == pasteStartNumber)
    return {Decoded::pasteBegins, length, {}};

  if (final == '~' || final == '$' || final == '^' || final == '@') {
    for (const TildeKey& entry : tildeKeys) {
      if (entry.number != (*numbers)[0]) continue;
      modifiers.shift |= entry.shift || final == '$' || final == '@';
      modifiers.ctrl |= final == '^' || final == '@';
      if (numbers->size() > 1) addModifiers(modifiers, fromParameter((*numbers)[1]));
      return takeKeyIfAny(length, namedKey(entry.key, modifiers));
    }
    return skipBytes(length);
  }
  for (const FinalKey& entry : finalKeys) {
    if (entry.final != final || !entry.afterCsi) continue;
    modifiers.shift |= entry.rxvtModified;
    addModifiers(modifiers, fromParameter(numbers->back()));
    return takeKeyIfAny(length, namedKey(entry.key, modifiers));
  }
  return skipBytes(length);
}

// `start` is the index after `ESC O`. Some terminals put a modifier before the final byte.
Decoded decodeSs3(std::string_view bytes, std::size_t start, Modifiers modifiers, bool timedOut) {
  const SequenceEnd end = findEnd(bytes, start);
  if (end.end == std::string_view::npos)
    return decodeCutOrBroken(bytes, start, bytes.size(), 'O', timedOut, true);
  const char final = bytes[end.end];
  if (!isFinalByte(final) || end.parametersEnd != end.end)
    return decodeCutOrBroken(bytes, start, end.end, 'O', timedOut, false);
  const std::size_t length = end.end + 1;
  const auto numbers = parseParameters(bytes.substr(start, end.parametersEnd - start));
  if (!numbers) return skipBytes(length);
  addModifiers(modifiers, fromParameter(numbers->back()));

  if (final == keypadEnterFinal) {
    if (modifiers.alt) return takeKey(length, scanKey(166));
    return takeKey(length, modifiers.ctrl ? "\n" : "\r");
  }
  for (const KeypadCharacter& entry : keypadCharacters)
    if (entry.final == final) return takeKey(length, std::string(1, entry.character));
  for (const FinalKey& entry : finalKeys) {
    if (entry.final != final || !entry.afterSs3) continue;
    modifiers.ctrl |= entry.rxvtModified;
    return takeKeyIfAny(length, namedKey(entry.key, modifiers));
  }
  return skipBytes(length);
}

// An OSC or DCS string: up to BEL or ST (ESC \, or the C1 control ST in 8-bit or UTF-8 form). An
// ESC that does not start ST ends it early. One whose text begins as a terminal's answers do
// (digits and the like) waits for its rest past the escape delay.
Decoded decodeString(std::string_view bytes, std::size_t start, char introducer, bool timedOut) {
  // A string begun by an 8-bit control may end with one; in another, that byte is part of a
  // character in UTF-8.
  const bool eightBit = start == 1 && bytes[0] != escape;
  for (std::size_t index = start; index < bytes.size(); ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte == '\a' || (eightBit && byte == 0x9C)) return skipBytes(index + 1);
    if (byte == 0xC2 && index + 1 < bytes.size() && bytes[index + 1] == '\x9c')
      return skipBytes(index + 2);
    if (byte != escape) continue;
    if (index + 1 >= bytes.size()) break;
    return skipBytes(bytes[index + 1] == '\\' ? index + 2 : index);
  }
  const bool answer = start < bytes.size() && bytes[start] >= 0x20 && bytes[start] <= 0x3F;
  return decodeCutOrBroken(bytes, start, bytes.size(), introducer, timedOut, true, answer);
}

// The C1 controls that begin a control sequence or string, as a terminal sends them in 8-bit
// form (one byte) or in UTF-8 (two): the same as ESC with the byte `introducer`.
struct C1Introducer {
  unsigned char control;
  char introducer;
};
constexpr C1Introducer c1Introducers[] = {{0x90, 'P'}, {0x9B, '['}, {0x9D, ']'}};

// The sequence or string a C1 control begins at the front of `bytes`, whose first `length`
// bytes are the control; nothing when it is no introducer.
std::optional<Decoded> decodeC1(std::string_view bytes, std::size_t length, unsigned char control,
                                bool timedOut) {
  for (const C1Introducer& entry : c1Introducers) {
    if (entry.control != control) continue;
    if (entry.introducer == '[') return decodeCsi(bytes, length, {}, timedOut);
    return decodeString(bytes, length, entry.introducer, timedOut);
  }
  return std::nullopt;
}

// The combining mark at `index` of `bytes` and its length; nothing when none stands there whole.
std::optional<Utf8Sequence> combiningMarkAt(std::string_view bytes, std::size_t index) {
  if (index >= bytes.size()) return std::nullopt;
  const Utf8Sequence sequence = readUtf8(bytes, index);
  if (sequence.kind != Utf8Sequence::character || !isCombiningMark(sequence.value))
    return std::nullopt;
  return sequence;
}

// The letter typed at the front of `bytes`, `length` bytes long: with a combining mark after it,
// the accented letter they make where code page 437 has it.
Decoded decodeLetter(std::string_view bytes, std::size_t length, char32_t letter) {
  if (const auto mark = combiningMarkAt(bytes, length)) {
    const int code = composedCp437(letter, mark->value);
    if (code > 0) return takeKey(length + mark->length, std::string(1, static_cast<char>(code)));
  }
  const int code = unicodeToCp437(letter);
  return takeKey(length, code > 0 ? std::string(1, static_cast<char>(code)) : keyWithoutCode);
}

// UTF-8 at `start`: a character of code page 437 as its code, another character as keyWithoutCode;
// broken bytes make no key, and C1 controls begin what their 7-bit forms begin, or make no key.
Decoded decodeTypedCharacter(std::string_view bytes, std::size_t start, bool timedOut) {
  const Utf8Sequence sequence = readUtf8(bytes, start);
  if (sequence.kind == Utf8Sequence::cutOff) {
    if (timedOut) return skipBytes(sequence.length);
    Decoded wait = incompleteSequence;
    wait.rest.restIsAnswer = start == 0 && bytes[0] == '\xc2';  // a C1 control in UTF-8
    return wait;
  }
  if (sequence.kind == Utf8Sequence::broken) {
    const auto control = static_cast<unsigned char>(bytes[start]);
    if (start == 0 && control >= 0x80 && control < 0xA0)
      if (std::optional<Decoded> c1 = decodeC1(bytes, 1, control, timedOut)) return *c1;
    return skipBytes(sequence.length);
  }
  if (sequence.value < 0xA0) {
    if (start == 0)
      if (std::optional<Decoded> c1 = decodeC1(
              bytes, sequence.length, static_cast<unsigned char>(sequence.value), timedOut))
        return *c1;
    return skipBytes(sequence.length);
  }
  if (start > 0) {
    const int code = unicodeToCp437(sequence.value);
    return takeKey(sequence.length,
                   code > 0 ? std::string(1, static_cast<char>(code)) : keyWithoutCode);
  }
  return decodeLetter(bytes, sequence.length, sequence.value);
}

// What follows an ESC at the front of `bytes`.
Decoded decodeEscape(std::string_view bytes, bool timedOut) {
  if (bytes.size() < 2) return timedOut ? takeKey(1, "\x1b") : incompleteSequence;
  const char next = bytes[1];
  if (next == '[') return decodeCsi(bytes, 2, {}, timedOut);
  if (next == 'O') return decodeSs3(bytes, 2, {}, timedOut);
  if (next == ']' || next == 'P') return decodeString(bytes, 2, next, timedOut);
  if (next == escape) {
    // rxvt sends Alt with a cursor or function key as ESC and the key's sequence.
    if (bytes.size() < 3) return timedOut ? takeKey(1, "\x1b") : incompleteSequence;
    const Modifiers alt{false, true, false};
    Decoded step = incompleteSequence;
    if (bytes[2] == '[')
      step = decodeCsi(bytes.substr(1), 2, alt, timedOut);
    else if (bytes[2] == 'O')
      step = decodeSs3(bytes.substr(1), 2, alt, timedOut);
    else
      return takeKey(1, "\x1b");
    if (step.kind == Decoded::incomplete) return step;
    step.length += 1;
    return step;
  }
  const auto byte = static_cast<unsigned char>(next);
  if (byte >= 0x80) {
    const Decoded character = decodeTypedCharacter(bytes, 1, timedOut);
    if (character.kind == Decoded::incomplete) return character;
    return skipBytes(character.length + 1);  // Alt with a character of no PC key
  }
  if (byte < 0x20 && next != '\r' && next != '\t' && next != '\b') return takeKey(1, "\x1b");
  return takeKeyIfAny(2, altKey(next));
}

Decoded decodeAt(std::string_view bytes, bool timedOut, bool expectingAnswers) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (bytes[0] == escape) {
    Decoded step = decodeEscape(bytes, timedOut);
    // While the terminal's answers may come, an ESC and its introducer wait for them.
    if (step.kind == Decoded::incomplete && expectingAnswers && bytes.size() <= 2)
      step.rest.restMayBeAnswer = true;
    return step;
  }
  if (byte == 0x00) return takeKey(1, scanKey(3));  // Ctrl+Space, Ctrl+2
  if (byte == 0x7F) return takeKey(1, "\b");
  if (byte >= 0x20 && byte < 0x7F) return decodeLetter(bytes, 1, byte);
  if (byte < 0x80) return takeKey(1, std::string(1, bytes[0]));
  return decodeTypedCharacter(bytes, 0, timedOut);
}

// What follows a paste's start, up to its end: the text it makes (pastedText). Returns how many
// bytes it used; a paste that goes on past them stays in `state`, and a piece of its end marker
// at the end of the bytes stays unused, for the next read. `timedOut`: nothing more came, so the
// paste ends with what came.
std::size_t takePaste(std::string_view bytes, bool timedOut, std::vector<InputEvent>& keys,
                      KeyDecoderState& state) {
  const std::size_t end = bytes.find(pasteEnd);
  std::size_t used = end == std::string_view::npos ? bytes.size() : end;
  if (end == std::string_view::npos && !timedOut)
    for (std::size_t kept = std::min(pasteEnd.size() - 1, bytes.size()); kept > 0; --kept)
      if (pasteEnd.starts_with(bytes.substr(bytes.size() - kept))) {
        used = bytes.size() - kept;
        break;
      }
  const std::size_t room = pastedBytesKept - std::min(state.pasted.size(), pastedBytesKept);
  state.pasted.append(bytes.substr(0, std::min(used, room)));
  if (end == std::string_view::npos && !timedOut) return used;
  keys.push_back(PastedText{pastedText(state.pasted)});
  state.inPaste = false;
  state.pasted.clear();
  return end == std::string_view::npos ? used : end + pasteEnd.size();
}

// The parts of `rest` that say what to drop of a sequence cut off, into `state`.
void takeRest(KeyDecoderState& state, const KeyDecoderState& rest) {
  state.legacyMouseBytesLeft = rest.legacyMouseBytesLeft;
  state.sgrMouseLeft = rest.sgrMouseLeft;
  state.longRest = rest.longRest;
}

}  // namespace

std::string pastedText(std::string_view bytes) {
  std::string text;
  std::size_t index = 0;
  while (index < bytes.size() && text.size() < pastedCharactersAtMost) {
    const Utf8Sequence sequence = readUtf8(bytes, index);
    if (sequence.kind != Utf8Sequence::character) {
      index += sequence.length;  // broken or cut: no character
      continue;
    }
    const char32_t character = sequence.value;
    index += sequence.length;
    if (character == U'\r' || character == U'\n') {
      if (character == U'\r' && index < bytes.size() && bytes[index] == '\n') ++index;
      text += ' ';
    } else if (character == U'\t') {
      text += '\t';
    } else if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
      // controls, ESC among them, are no text
    } else if (const auto mark = combiningMarkAt(bytes, index);
               mark && composedCp437(character, mark->value) > 0) {
      text += static_cast<char>(composedCp437(character, mark->value));
      index += mark->length;
    } else {
      const int code = unicodeToCp437(character);
      text += code > 0 ? static_cast<char>(code) : characterWithoutCode;
    }
  }
  return text;
}

std::size_t decodeKeys(std::string_view bytes, bool timedOut, std::vector<InputEvent>& keys,
                       KeyDecoderState& state) {
  std::size_t used = 0;
  state.restIsAnswer = state.restMayBeAnswer = false;
  while (used < bytes.size() || (state.inPaste && timedOut)) {
    if (state.inPaste) {
      used += takePaste(bytes.substr(used), timedOut, keys, state);
      if (state.inPaste) {
        state.restIsAnswer = true;  // a paste's pieces may come apart
        break;
      }
      continue;
    }
    if (dropMouseRest(bytes[used], state)) {
      ++used;
      continue;
    }
    if (state.longRest != KeyDecoderState::Rest::none) {
      used += dropLongRest(bytes.substr(used), timedOut, state);
      if (state.longRest != KeyDecoderState::Rest::none) break;  // all used, or ST may follow
      continue;
    }
    Decoded step = decodeAt(bytes.substr(used), timedOut, state.expectingAnswers);
    if (step.kind == Decoded::incomplete) {
      if (bytes.size() - used > longestKeptSequence) {
        used = bytes.size();  // too long to be a key: dropped, and its rest as it comes
        takeRest(state, step.rest);
      }
      state.restIsAnswer = step.rest.restIsAnswer;
      state.restMayBeAnswer = step.rest.restMayBeAnswer;
      break;
    }
    if (step.kind == Decoded::pasteBegins) {
      state.inPaste = true;
      state.pasted.clear();
    }
    if (step.kind == Decoded::key) keys.push_back(std::move(step.event));
    used += step.length;
    if (step.rest.legacyMouseBytesLeft > 0 || step.rest.sgrMouseLeft) takeRest(state, step.rest);
  }
  if (timedOut) state.longRest = KeyDecoderState::Rest::none;  // nothing more came: it is over
  return used;
}

bool awaitingRest(const KeyDecoderState& state) {
  return state.longRest != KeyDecoderState::Rest::none;
}
