#include "platform/console/terminal_answers.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The style in a DECRQSS answer's text, "2 q" for a steady block; nothing for another text.
std::optional<int> styleIn(std::string_view text) {
  if (text.size() < 3 || text.size() > 5 || text.substr(text.size() - 2) != " q")
    return std::nullopt;
  int style = 0;
  for (const char c : text.substr(0, text.size() - 2)) {
    if (!isDigit(c)) return std::nullopt;
    style = style * 10 + (c - '0');
  }
  return style;
}

// The colour in an OSC 12 answer's text ("12;rgb:0000/0000/0000"); nothing for another text, or
// one that could not be written back as it came.
std::optional<std::string> colourIn(std::string_view text) {
  if (!text.starts_with("12;")) return std::nullopt;
  text.remove_prefix(3);
  if (text.empty() || text.size() > longestColourAnswer || text == "?") return std::nullopt;
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  return std::string(text);
}

// The control that introduces an answer: ESC and `introducer`, or its C1 control (`c1`) as one
// byte or in UTF-8. Its length at the front of `bytes`, 0 when another stands there, npos when
// `bytes` is cut off within it.
std::size_t introducerAt(std::string_view bytes, char introducer, unsigned char c1) {
  const char escaped[] = {'\x1b', introducer};
  const char encoded[] = {'\xc2', static_cast<char>(c1)};
  for (const std::string_view form : {std::string_view(escaped, 2), std::string_view(encoded, 2)}) {
    if (bytes.starts_with(form)) return 2;
    if (bytes.size() < 2 && form.starts_with(bytes)) return std::string_view::npos;
  }
  return static_cast<unsigned char>(bytes[0]) == c1 ? 1 : 0;
}

// Where the string from `start` ends: the index after its terminator (ST in its three forms, or
// BEL), npos when it is cut off. ST as one byte ends only a string begun in 8-bit form.
std::size_t stringEnd(std::string_view bytes, std::size_t start, bool eightBit,
                      std::size_t& textEnd) {
  for (std::size_t index = start; index < bytes.size(); ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    std::size_t length = 0;
    if (byte == '\a' || (eightBit && byte == 0x9C)) length = 1;
    if ((byte == 0x1B || byte == 0xC2) && index + 1 < bytes.size())
      if (bytes[index + 1] == (byte == 0x1B ? '\\' : '\x9c')) length = 2;
    if ((byte == 0x1B || byte == 0xC2) && index + 1 == bytes.size()) return std::string_view::npos;
    if (length == 0) continue;
    textEnd = index;
    return index + length;
  }
  return std::string_view::npos;
}

// The length of the answer at the front of `bytes`: 0 when none starts there, npos when one is
// cut off.
std::size_t answerAt(std::string_view bytes, TerminalAnswers& answers) {
  constexpr std::size_t cut = std::string_view::npos;
  // DCS 1 $ r text ST for a valid request, 0 for one refused; some xterm versions swapped the two,
  // so the text decides.
  if (const std::size_t head = introducerAt(bytes, 'P', 0x90); head != 0) {
    if (head == cut) return cut;
    const std::string_view rest = bytes.substr(head);
    for (const std::string_view kind : {"1$r", "0$r"}) {
      if (rest.size() < kind.size() && kind.starts_with(rest)) return cut;
      if (!rest.starts_with(kind)) continue;
      std::size_t textEnd = 0;
      const std::size_t end = stringEnd(bytes, head + kind.size(), head == 1, textEnd);
      if (end == cut) return cut;
      answers.styleAnswered = true;
      const std::size_t textStart = head + kind.size();
      if (const auto style = styleIn(bytes.substr(textStart, textEnd - textStart)))
        answers.cursorStyle = style;
      return end;
    }
    return 0;
  }
  // OSC 12 ; colour ST
  if (const std::size_t head = introducerAt(bytes, ']', 0x9D); head != 0) {
    if (head == cut) return cut;
    const std::string_view rest = bytes.substr(head);
    if (rest.size() < 3 && std::string_view("12;").starts_with(rest)) return cut;
    if (!rest.starts_with("12;")) return 0;
    std::size_t textEnd = 0;
    const std::size_t end = stringEnd(bytes, head, head == 1, textEnd);
    if (end == cut) return cut;
    if (auto colour = colourIn(bytes.substr(head, textEnd - head))) answers.cursorColour = colour;
    return end;
  }
  // CSI ? parameters c
  if (const std::size_t head = introducerAt(bytes, '[', 0x9B); head != 0) {
    if (head == cut) return cut;
    if (head == bytes.size()) return cut;
    if (bytes[head] != '?') return 0;
    std::size_t index = head + 1;
    while (index < bytes.size() && (isDigit(bytes[index]) || bytes[index] == ';')) ++index;
    if (index >= bytes.size()) return cut;
    if (bytes[index] != 'c') return 0;
    answers.attributesAnswered = true;
    return index + 1;
  }
  return 0;
}

}  // namespace

void takeAnswers(std::string& input, TerminalAnswers& answers) {
  std::string kept;
  std::size_t index = 0;
  while (index < input.size()) {
    const std::string_view rest = std::string_view(input).substr(index);
    const auto first = static_cast<unsigned char>(rest[0]);
    const bool mayBegin =
        first == 0x1B || first == 0xC2 || first == 0x90 || first == 0x9B || first == 0x9D;
    const std::size_t length = mayBegin ? answerAt(rest, answers) : 0;
    if (length == std::string_view::npos) {
      kept += rest;
      break;
    }
    if (length == 0) {
      kept += input[index++];
      continue;
    }
    index += length;
  }
  input = std::move(kept);
}
