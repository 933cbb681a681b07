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

// The length of the answer at the front of `bytes`: 0 when none starts there, npos when one is
// cut off.
std::size_t answerAt(std::string_view bytes, TerminalAnswers& answers) {
  // DCS 1 $ r text ST for a valid request, 0 for one refused; some xterm versions swapped the two,
  // so the text decides.
  if (bytes.starts_with("\x1bP")) {
    for (const std::string_view head : {"\x1bP1$r", "\x1bP0$r"}) {
      if (bytes.size() < head.size() && head.starts_with(bytes)) return std::string_view::npos;
      if (!bytes.starts_with(head)) continue;
      const std::size_t end = bytes.find("\x1b\\", head.size());
      if (end == std::string_view::npos) return std::string_view::npos;
      answers.styleAnswered = true;
      if (const auto style = styleIn(bytes.substr(head.size(), end - head.size())))
        answers.cursorStyle = style;
      return end + 2;
    }
    return 0;
  }
  // CSI ? parameters c
  if (bytes.starts_with("\x1b[?") || std::string_view("\x1b[?").starts_with(bytes)) {
    std::size_t index = 3;
    while (index < bytes.size() && (isDigit(bytes[index]) || bytes[index] == ';')) ++index;
    if (index >= bytes.size()) return std::string_view::npos;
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
    const std::size_t length = rest[0] == '\x1b' ? answerAt(rest, answers) : 0;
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
