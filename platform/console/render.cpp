#include "platform/console/render.h"

#include <algorithm>

#include "platform/text/cp437.h"

namespace {

// Unchanged cells between two changed ones on a row are written again rather than skipped with a
// cursor move when there are at most this many and they need no attribute change.
constexpr int longestRewrittenGap = 3;

// The PC palette numbers blue as 1 and red as 4; ANSI the other way round.
int ansiColour(int pcColour) {
  return (pcColour & 2) | ((pcColour & 1) << 2) | ((pcColour & 4) >> 2);
}

Attributes attributesOf(const Cell& cell) { return {cell.foreground, cell.background, cell.blink}; }

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

// SGR for the attributes `to`, with only the parts that differ from `from` when it is known.
void appendAttributes(std::string& out, const std::optional<Attributes>& from, Attributes to) {
  std::string parameters;
  const auto add = [&](int parameter) {
    if (!parameters.empty()) parameters += ';';
    appendNumber(parameters, parameter);
  };
  if (!from) add(0);
  if (!from || from->foreground != to.foreground) {
    // Bright foregrounds are drawn bold as well: many terminals show light grey and bright white
    // nearly alike, and bold keeps highlighted text, such as the menu's command letters, apart.
    // (Bright colours 90-97 set bold on the Linux console anyway.) 22 takes bold off again.
    const bool bright = to.foreground >= 8;
    const bool wasBright = from && from->foreground >= 8;
    if (wasBright && !bright) add(22);
    if (bright && !wasBright) add(1);
    add(to.foreground < 8 ? 30 + ansiColour(to.foreground) : 90 + ansiColour(to.foreground - 8));
  }
  if (!from || from->background != to.background) add(40 + ansiColour(to.background));
  if (!from ? to.blink : from->blink != to.blink) add(to.blink ? 5 : 25);
  out += "\x1b[";
  out += parameters;
  out += 'm';
}

// Puts the terminal's cursor on the screen's (row, column); the screen stands at screenOrigin.
void moveTo(std::string& out, ShownScreen& shown, int row, int column) {
  if (shown.cursorRow == row && shown.cursorColumn == column) return;
  if (shown.cursorRow == row && shown.cursorColumn > 0 && shown.cursorColumn < column) {
    out += "\x1b[";  // forward on the same row: shorter than an absolute move
    if (column - shown.cursorColumn > 1) appendNumber(out, column - shown.cursorColumn);
    out += 'C';
  } else {
    const ScreenOrigin origin = screenOrigin(shown);
    out += "\x1b[";
    appendNumber(out, terminalRowOf(row, shown));
    if (origin.columns + column > 1) {
      out += ';';
      appendNumber(out, origin.columns + column);
    }
    out += 'H';
  }
  shown.cursorRow = row;
  shown.cursorColumn = column;
}

// One cell at the terminal's cursor, which then stands on the next column. Autowrap is off, so
// after column 80 the cursor's place is left unknown rather than guessed.
void putCell(std::string& out, ShownScreen& shown, int row, int column, const Cell& cell) {
  const Attributes attributes = attributesOf(cell);
  if (shown.attributes != attributes) {
    appendAttributes(out, shown.attributes, attributes);
    shown.attributes = attributes;
  }
  appendUtf8(out, cp437ToUnicode[cell.character]);
  shown.cells[row - 1][column - 1] = cell;
  shown.cursorColumn = column < shown.columns ? column + 1 : 0;
}

// True when the cursor is drawn as its cell in reverse colours, the terminal's own hidden: insert
// mode where the terminal's cursor shape cannot be set.
bool cursorDrawnAsCell(const Console& console, const ShownScreen& shown) {
  return console.cursorVisible && console.cursorShape == CursorShape::halfBlock &&
         shown.kind == TerminalKind::standard && !shown.shapeKnown;
}

// The cell as the terminal is to show it: the console's, but in reverse colours under a cursor
// drawn as its cell.
Cell shownCell(const Console& console, const ShownScreen& shown, int row, int column) {
  Cell cell = console.cells[(row - 1) * console.columns + column - 1];
  if (row == console.row && column == std::min(console.column, console.columns) &&
      cursorDrawnAsCell(console, shown)) {
    const uint8_t foreground = cell.foreground;
    cell.foreground = cell.background;
    cell.background = foreground & 7;
  }
  return cell;
}

bool gapCanBeRewritten(const Console& console, const ShownScreen& shown, int row, int from,
                       int to) {
  if (to - from > longestRewrittenGap) return false;
  for (int column = from; column < to; ++column) {
    const Cell cell = shownCell(console, shown, row, column);
    if (attributesOf(cell) != shown.attributes || cp437ToUnicode[cell.character] >= 0x80)
      return false;
  }
  return true;
}

void appendCursorShape(std::string& out, TerminalKind kind, CursorShape shape) {
  if (kind == TerminalKind::linuxConsole) {
    out += shape == CursorShape::underline ? "\x1b[?2c" : "\x1b[?4c";  // underline, lower half
    return;
  }
  out += shape == CursorShape::underline ? "\x1b[3 q" : "\x1b[1 q";  // blinking, as on the PC
}

std::string showNotice(ShownScreen& shown) {
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  int row = 1;
  for (const std::string& line : noticeLines(shown.width, shown.height)) {
    if (row > 1) {
      out += "\x1b[";
      appendNumber(out, row);
      out += 'H';
    }
    out += line;
    ++row;
  }
  shown.noticeWidth = shown.width;
  shown.noticeHeight = shown.height;
  shown.valid = false;
  shown.attributes.reset();  // the terminal's own default colours
  shown.cursorRow = shown.cursorColumn = 0;
  shown.cursorVisible = false;
  return out;
}

}  // namespace

namespace {

// How many of leftOutRows a window of the terminal's height leaves out: of the form's screen only,
// as a screen of its own takes the window's size.
int rowsLeftOut(const ShownScreen& shown) {
  if (shown.rows != screenRows || shown.columns != screenColumns) return 0;
  return std::clamp(screenRows - shown.height, 0, screenRows - fewestRows);
}

}  // namespace

bool screenFits(const ShownScreen& shown) {
  return shown.width >= screenColumns && shown.height >= fewestRows;
}

int terminalRowOf(int row, const ShownScreen& shown) {
  int above = 0;  // rows left out above this one
  for (int i = 0; i < rowsLeftOut(shown); ++i) {
    if (leftOutRows[i] == row) return 0;
    if (leftOutRows[i] < row) ++above;
  }
  return screenOrigin(shown).rows + row - above;
}

ScreenOrigin screenOrigin(const ShownScreen& shown) {
  return {std::max(shown.height - shown.rows, 0) / 2, std::max(shown.width - shown.columns, 0) / 2};
}

MouseEvent placeOnScreen(MouseEvent event, const ShownScreen& shown) {
  const ScreenOrigin origin = screenOrigin(shown);
  int row = event.row - origin.rows;
  for (int i = 0; i < rowsLeftOut(shown); ++i)
    if (row >= leftOutRows[i]) ++row;
  const int column = event.column - origin.columns;
  const bool inside = event.row > 0 && event.column > 0 && row >= 1 && row <= shown.rows &&
                      column >= 1 && column <= shown.columns;
  return {event.action, inside ? row : 0, inside ? column : 0};
}

std::string tooSmallNotice(int width, int height) {
  return "velmar: make the window at least 80 columns by " + std::to_string(fewestRows) +
         " rows (now " + std::to_string(width) + "x" + std::to_string(height) +
         "), or press Q to quit";
}

std::vector<std::string> noticeLines(int width, int height) {
  const std::string notice = tooSmallNotice(width, height);
  const auto room = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < notice.size() && lines.size() < static_cast<std::size_t>(std::max(height, 1))) {
    std::size_t end = notice.find(' ', start);
    if (end == std::string::npos) end = notice.size();
    std::string line = notice.substr(start, std::min(end - start, room));
    // Further words join the line while they fit after a blank.
    while (end < notice.size()) {
      std::size_t next = notice.find(' ', end + 1);
      if (next == std::string::npos) next = notice.size();
      if (line.size() + (next - end) > room) break;
      line += notice.substr(end, next - end);
      end = next;
    }
    lines.push_back(std::move(line));
    start = end < notice.size() ? end + 1 : end;
  }
  return lines;
}

std::string renderFrame(const Console& console, ShownScreen& shown) {
  if (!screenFits(shown)) {
    if (shown.noticeWidth == shown.width && shown.noticeHeight == shown.height) return {};
    return showNotice(shown);
  }
  std::string out;
  // Another size of screen (the list's, the form's again) is drawn whole.
  if (shown.rows != console.rows || shown.columns != console.columns) {
    shown.rows = console.rows;
    shown.columns = console.columns;
    shown.valid = false;
  }
  const bool drawAll = !shown.valid;
  if (drawAll) {
    out += "\x1b[0m\x1b[H\x1b[2J";  // also clears the margin around the 80x25 screen
    shown.valid = true;
    shown.noticeWidth = shown.noticeHeight = 0;
    shown.attributes.reset();  // the terminal's own default colours
    const ScreenOrigin origin = screenOrigin(shown);
    const bool atScreenStart = origin.rows == 0 && origin.columns == 0;
    shown.cursorRow = shown.cursorColumn = atScreenStart ? 1 : 0;
    shown.cursorVisible.reset();
    shown.cursorShape.reset();
    shown.cursorColoured = false;
  }
  const std::size_t cursorOffAt = out.size();
  bool drewCells = false;
  for (int row = 1; row <= shown.rows; ++row) {
    if (terminalRowOf(row, shown) == 0) continue;
    for (int column = 1; column <= shown.columns; ++column) {
      const Cell cell = shownCell(console, shown, row, column);
      if (!drawAll && cell == shown.cells[row - 1][column - 1]) continue;
      if (shown.cursorRow != row || shown.cursorColumn != column) {
        if (shown.cursorRow == row && shown.cursorColumn > 0 && shown.cursorColumn < column &&
            gapCanBeRewritten(console, shown, row, shown.cursorColumn, column)) {
          for (int gap = shown.cursorColumn; gap < column; ++gap)
            putCell(out, shown, row, gap, shownCell(console, shown, row, gap));
        } else {
          moveTo(out, shown, row, column);
        }
      }
      putCell(out, shown, row, column, cell);
      drewCells = true;
    }
  }
  // A visible cursor would run along with the drawing; it is hidden while the cells go out.
  if (drewCells && shown.cursorVisible.value_or(true)) {
    out.insert(cursorOffAt, "\x1b[?25l");
    shown.cursorVisible = false;
  }
  // A cursor on a row left out is not shown anywhere else.
  const bool drawnAsCell = cursorDrawnAsCell(console, shown);
  if (console.cursorVisible && !drawnAsCell && terminalRowOf(console.row, shown) != 0) {
    moveTo(out, shown, console.row, std::min(console.column, console.columns));
    const bool linux = shown.kind == TerminalKind::linuxConsole;
    if ((linux || shown.shapeKnown) && shown.cursorShape != console.cursorShape) {
      appendCursorShape(out, shown.kind, console.cursorShape);
      shown.cursorShape = console.cursorShape;
      shown.cursorStyled = true;
    }
    // Terminals draw the cursor in their own colour, black on white by default, which vanishes
    // on the blue background; white shows on it in every theme.
    if (!linux && shown.colourKnown && !shown.cursorColoured) {
      out += cursorColourSequence;
      shown.cursorColoured = shown.cursorStyled = true;
    }
    if (shown.cursorVisible != true) out += "\x1b[?25h";
    shown.cursorVisible = true;
  } else if (shown.cursorVisible != false) {
    out += "\x1b[?25l";
    shown.cursorVisible = false;
  }
  return out;
}
