#include "platform/console/terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/console/render.h"
#include "platform/console/terminal_answers.h"
#include "platform/deadline.h"
#include "platform/host_system.h"
#include "platform/program_end.h"
#include "platform/standard_output.h"
#include "platform/system.h"

namespace {

// A terminal sends one key's sequence in one write; what is still cut off after this long was a
// lone Escape (or is dropped). Short, so Escape feels instant.
constexpr int escapeDelayMilliseconds = 25;

// How long start-up waits for the terminal to answer its question where nothing answers.
constexpr int longestAnswerMilliseconds = 100;

// The answers to the start-up question may come later than start-up waits, and in pieces, and so
// may a terminal's later answers and the pieces of a paste: until the device attributes came (or
// this long after the question) the start of an answer, a lone ESC too, waits for its rest, and a
// piece of an answer or a paste waits this long for the next.
constexpr int answersWaitMilliseconds = 1000;

// Keys typed ahead are held up to this many; while that many wait, more are dropped, as a PC's
// keyboard buffer drops them when full. So a flood of input keeps memory flat, and a key typed
// after it is not far behind.
constexpr std::size_t heldKeysAtMost = 4096;

// The Linux console's bell longest tone; longer lengths mean no tone there.
constexpr int longestBellMilliseconds = 1999;

// Mouse reports in SGR form: presses, releases and the wheel, with no limit on the place.
constexpr std::string_view mouseOnSequence = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouseOffSequence = "\x1b[?1006l\x1b[?1000l";
// Pastes marked at their start and end, so that no pasted byte is taken for a key.
constexpr std::string_view pasteOnSequence = "\x1b[?2004h";
constexpr std::string_view pasteOffSequence = "\x1b[?2004l";

// Whether the restore sequence puts back the cursor's shape and colour.
bool restoreStylesCursor = false;

// What the terminal answered to the start-up question, and until when its answers may still
// come; no deadline once they came.
TerminalAnswers answers;
std::optional<Deadline> answersUntil;

ShownScreen shown;
std::string pendingInput;  // bytes of a key sequence that has not fully come yet
KeyDecoderState decoderState;
bool inputClosed = false;
// A frame was left part-way, for the program to end: no frame is sent after it.
bool frameGivenUp = false;

// Alternate screen, application keypad (keypad Enter as ESC O M), no autowrap (the last column of
// a row can be written without moving the cursor on), marked pastes, and the mouse unless it is
// left to the terminal. Every one is put back by the restore sequence.
std::string modesOn() {
  std::string modes = "\x1b[?1049h\x1b=\x1b[?7l";
  if (systemMarksPastes) modes += pasteOnSequence;
  if (mouseReporting) modes += mouseOnSequence;
  return modes;
}

// Everything that puts the terminal back, each mode's reset a part of its own (from one ESC to
// the next). It begins with CAN, which ends a sequence the terminal took only part of. The
// cursor's shape and colour are put back only once the program has changed them, and only as the
// terminal said they were: a run that never shows the cursor sends no shape at all.
void buildRestoreSequence() {
  std::string sequence = "\x18\x1b[0m\x1b[?25h";
  if (shown.kind == TerminalKind::linuxConsole) {
    if (shown.cursorStyled) sequence += "\x1b[?0c";  // default cursor
    sequence += "\x1b[10]\x1b[11]";                  // default bell pitch and length
  } else if (shown.cursorStyled) {
    if (shown.shapeKnown && answers.cursorStyle)
      sequence += "\x1b[" + std::to_string(*answers.cursorStyle) + " q";
    if (shown.colourKnown && answers.cursorColour)
      sequence += "\x1b]12;" + *answers.cursorColour + "\x1b\\";
  }
  sequence += mouseOffSequence;
  if (systemMarksPastes) sequence += pasteOffSequence;
  sequence += "\x1b[?7h\x1b>\x1b[?1049l";
  setRestoreSequence(sequence);
  restoreStylesCursor = shown.cursorStyled;
}

void readTerminalSize() {
  int width = 0;
  int height = 0;
  if (!terminalSize(width, height)) return;
  width = std::min(width, largestWindowSide);
  height = std::min(height, largestWindowSide);
  if (width == shown.width && height == shown.height) return;
  shown.width = width;
  shown.height = height;
  shown.valid = false;  // redraw it all, clearing what lies outside the screen
}

// What the terminal shows is unknown: the next frame draws it all, the notice too.
void forgetShownScreen() {
  shown.valid = false;
  shown.noticeWidth = shown.noticeHeight = 0;
}

// Acts on what the signals flagged: after a resume the terminal is taken again and redrawn
// whole; after a resize the new size decides what shows.
void serviceSignals() {
  if (!terminalTaken()) return;
  const bool resumed = takeResume();
  if (resumed) {
    std::string modes = modesOn();
    std::string_view rest = modes;
    writeTerminalWatchingInput(rest);
    forgetShownScreen();
  }
  // After a resume too: the window may have changed while the program was stopped.
  if (takeResize() || resumed) readTerminalSize();
}

// Ends the program with status 1, sending the terminal nothing more than what puts it back; the
// exit line says why.
[[noreturn]] void leaveForTerminal() {
  frameGivenUp = true;
  endProgram(1);
}

// Notes why the terminal's input closed, for the line the exit leaves; false, as receiveKeys
// returns then.
bool closeInput(TerminalRead read, int error) {
  inputClosed = true;
  if (exitLine.empty())
    exitLine = read == TerminalRead::failed
                   ? "velmar: cannot read the terminal: " + std::string(std::strerror(error)) + "\n"
                   : std::string("velmar: the terminal's input ended\n");
  return false;
}

// Reads what has come: false once the input is closed (closeInput).
bool readPendingInput() {
  int error = 0;
  const TerminalRead read = readTerminalInput(pendingInput, error);
  if (read == TerminalRead::bytes || read == TerminalRead::nothing) return true;
  return closeInput(read, error);
}

// Takes what the terminal said of its cursor from its answers, and ends the wait for them once
// the last came or their time is up.
void noteAnswers() {
  if (!answersUntil) return;
  takeAnswers(pendingInput, answers);
  shown.shapeKnown = answers.cursorStyle.has_value();
  shown.colourKnown = answers.cursorColour.has_value();
  buildRestoreSequence();
  if (answers.attributesAnswered || millisecondsLeft(*answersUntil) == 0) answersUntil.reset();
}

// The keys, mouse events and pastes the input read so far makes; `timedOut`: nothing more came.
std::vector<InputEvent> decodePendingInput(bool timedOut) {
  noteAnswers();
  decoderState.expectingAnswers = answersUntil.has_value();
  std::vector<InputEvent> keys;
  pendingInput.erase(0, decodeKeys(pendingInput, timedOut, keys, decoderState));
  return keys;
}

// Waits for the rest of a cut-off key sequence until the escape delay has passed, or longer for
// an answer's or a paste's, and for an ESC that may begin the answers expected as long as they
// are; a signal in between does not shorten it. Returns as waitForTerminalInput does.
int waitForRest() {
  int wait = escapeDelayMilliseconds;
  if (decoderState.restIsAnswer) wait = answersWaitMilliseconds;
  if (decoderState.restMayBeAnswer && answersUntil)
    wait = std::max(wait, millisecondsLeft(*answersUntil));
  const Deadline until = deadlineIn(wait);
  for (int left; (left = millisecondsLeft(until)) > 0;)
    if (const int ready = waitForTerminalInput(left); ready != 0) return ready;
  return 0;
}

bool isKey(const InputEvent& input, std::string_view key) {
  const auto* text = std::get_if<std::string>(&input);
  return text != nullptr && *text == key;
}

// The status Q or Ctrl+C ends the program with where they act whatever it was doing; nothing for
// another input.
std::optional<int> leavingStatus(const InputEvent& input) {
  if (isKey(input, "q") || isKey(input, "Q")) return 0;
  if (isKey(input, "\x03")) return breakStatus;
  return std::nullopt;
}

// Hands the decoded keys and mouse events to the console, up to heldKeysAtMost waiting. Mouse
// events are placed on the screen as drawn; while the notice shows they are dropped, since nothing
// they point at can be seen, and Q or Ctrl+C ends the program there and then, whatever it was
// doing: a window too small to be enlarged can still be left.
void queueInput(std::vector<InputEvent>& events) {
  serviceSignals();
  for (InputEvent& input : events) {
    if (auto* event = std::get_if<MouseEvent>(&input)) {
      if (!screenFits(shown)) continue;
      *event = placeOnScreen(*event, shown);
    } else if (!screenFits(shown)) {
      if (const std::optional<int> status = leavingStatus(input)) endProgram(*status);
    }
    if (console.keys.size() >= heldKeysAtMost) return;
    console.keys.push_back(std::move(input));
  }
}

// While the terminal takes none of a frame: reads what is typed meanwhile and keeps it, but Q and
// Ctrl+C end the program at once, the frame given up, so that a terminal that reads nothing can
// still be left.
void takeInputWhileWriting() {
  if (!readPendingInput()) leaveForTerminal();
  std::vector<InputEvent> keys = decodePendingInput(false);
  for (const InputEvent& input : keys)
    if (const std::optional<int> status = leavingStatus(input)) {
      frameGivenUp = true;
      endProgram(*status);
    }
  queueInput(keys);
}

// Sends `bytes` to the terminal, reading the input while it takes nothing (takeInputWhileWriting).
// True when all went out. A write that fails leaves what the terminal shows unknown, so the next
// frame draws it all; EIO, the terminal gone, ends the program.
bool sendToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const int error = writeTerminalWatchingInput(bytes);
    if (error == EIO) {
      exitLine =
          "velmar: cannot write to the terminal: " + std::string(std::strerror(error)) + "\n";
      leaveForTerminal();
    }
    if (error != 0) {
      forgetShownScreen();
      return false;
    }
    if (!bytes.empty()) takeInputWhileWriting();
  }
  return true;
}

// Asks the terminal for its cursor's colour and style, so that the exit can put back what the
// Find field changes. Waits until the answers come, at most longestAnswerMilliseconds; keys typed
// meanwhile are kept, and answers that come later are still taken.
void askCursorStyle() {
  if (shown.kind != TerminalKind::standard || !systemTerminalAnswers) return;
  if (!sendToTerminal(cursorStyleQuestion)) return;
  answersUntil = deadlineIn(answersWaitMilliseconds);
  Deadline until = deadlineIn(longestAnswerMilliseconds);
  while (answersUntil) {
    const int left = millisecondsLeft(until);
    if (left <= 0) break;
    const int ready = waitForTerminalInput(left);
    if (ready < 0 || (ready > 0 && !readPendingInput())) break;
    const bool hadStyle = answers.styleAnswered;
    noteAnswers();
    // The device attributes follow the style's answer at once.
    if (answers.styleAnswered && !hadStyle)
      until = std::min(until, deadlineIn(escapeDelayMilliseconds));
  }
  std::vector<InputEvent> keys = decodePendingInput(false);
  queueInput(keys);
}

// What changed since the last frame, with the restore sequence brought up to date when the frame
// styles the cursor for the first time (or no longer does).
std::string nextFrame() {
  serviceSignals();
  std::string frame = renderFrame(console, shown);
  if (shown.cursorStyled != restoreStylesCursor) buildRestoreSequence();
  return frame;
}

// The console's speaker while the terminal is started.
void speak(const Sound& sound, int waitMilliseconds) {
  if (waitMilliseconds > 0) pauseFor(waitMilliseconds);
  if (sound.frequency == 0)
    soundBell();
  else
    soundTone(sound.frequency, toneMilliseconds(sound.ticks));
}

}  // namespace

bool terminalActive() { return terminalTaken(); }

bool startTerminal() {
  std::string refusal = systemNoTerminalLine;
  if (!openTerminal(refusal)) {
    writeStandardError(refusal);
    return false;
  }
  shown = ShownScreen{};
  shown.kind = isLinuxConsole() ? TerminalKind::linuxConsole : TerminalKind::standard;
  buildRestoreSequence();
  readTerminalSize();
  if (const int error = takeTerminal(mouseReporting)) {
    writeStandardError(
        "velmar: cannot set the terminal's modes: " + std::string(std::strerror(error)) + "\n");
    return false;
  }
  std::atexit(restoreTerminal);
  console.speaker = speak;
  sendToTerminal(modesOn());
  askCursorStyle();
  return true;
}

void restoreTerminal() { releaseTerminal(leavingDeadline()); }

void presentScreen() {
  // A frame that failed leaves the screen unknown: it is drawn whole at once, and once more on
  // the next frame should that fail too.
  if (terminalTaken() && !sendToTerminal(nextFrame())) sendToTerminal(nextFrame());
}

bool screenShown() { return !terminalTaken() || screenFits(shown); }

namespace {
int assumedColumns = screenColumns, assumedRows = screenRows;
}  // namespace

int windowColumns() { return terminalTaken() ? shown.width : assumedColumns; }

int windowRows() { return terminalTaken() ? shown.height : assumedRows; }

void assumeWindowSize(int columns, int rows) {
  assumedColumns = columns;
  assumedRows = rows;
}

bool rowShown(int row) {
  return !terminalTaken() || !screenFits(shown) || terminalRowOf(row, shown) != 0;
}

void redrawScreen() {
  shown.valid = false;
  // Taken again: some hosts change the window's size without telling.
  if (terminalTaken()) readTerminalSize();
}

void suspendProgram() {
  // Without job control Ctrl+Z means nothing here, so it beeps as every such key does.
  if (!systemJobControl) return beep();
  if (terminalTaken()) stopJob();
}

bool receiveKeys(bool wait) {
  if (!terminalTaken() || inputClosed) return false;
  presentScreen();
  const int ready = waitForTerminalInput(wait ? -1 : 0);
  // The size is taken again at every wake-up (one call), since some hosts resize the window
  // without a resize event: the notice goes as soon as the window fits.
  if (wait) readTerminalSize();
  if (ready == 0) {
    presentScreen();  // a resize or resume may have interrupted the wait
    return true;
  }
  if (ready < 0) return closeInput(TerminalRead::ended, 0);
  if (!readPendingInput()) return false;

  // Reads on while more has come already, or while the rest of a cut-off sequence comes within
  // the escape delay; the keys are handed on after each read, so a flood of input is never held.
  for (;;) {
    std::vector<InputEvent> keys = decodePendingInput(false);
    takeSystemEvents(keys);
    queueInput(keys);
    const bool cutOff = !pendingInput.empty() || awaitingRest(decoderState) || decoderState.inPaste;
    const int more = cutOff ? waitForRest() : waitForTerminalInput(0);
    if (more > 0 && readPendingInput()) continue;
    if (more < 0) closeInput(TerminalRead::ended, 0);  // the keys that came are still handed on
    if (cutOff) {
      // Nothing more came: it was a lone Escape, or what came is dropped.
      keys = decodePendingInput(true);
      queueInput(keys);
    }
    return true;
  }
}

void soundBell() {
  presentScreen();
  if (terminalTaken()) sendToTerminal("\a");
}

void soundTone(int frequency, int milliseconds) {
  presentScreen();
  if (!terminalTaken() || soundSystemTone(frequency, milliseconds)) return;
  if (shown.kind != TerminalKind::linuxConsole) {
    sendToTerminal("\a");
    return;
  }
  if (frequency <= 0 || milliseconds <= 0) return;
  // The console sounds the bell at BEL with the pitch and length set then, so they can be set
  // back to their defaults right after it, in the same write.
  std::string tone = "\x1b[10;" + std::to_string(frequency) + "]\x1b[11;" +
                     std::to_string(std::min(milliseconds, longestBellMilliseconds)) +
                     "]\a\x1b[10]\x1b[11]";
  sendToTerminal(tone);
}

void pauseFor(int milliseconds) {
  presentScreen();
  const Deadline until = deadlineIn(milliseconds);
  for (int left; (left = millisecondsLeft(until)) > 0;)
    if (pauseTerminal(left)) presentScreen();
}

void endProgram(int status) {
  // What was written last, such as "*Break*", reaches the terminal first; the restore and the
  // exit line after it, so the line stays on the normal screen. All within one wait, half of it
  // kept for the restore. A frame given up is not followed by another.
  const long long deadline = leavingDeadline();
  if (terminalTaken()) {
    if (!frameGivenUp) writeTerminalBefore(nextFrame(), deadline - leavingWaitMilliseconds / 2);
    releaseTerminal(deadline);
  }
  writeErrorBefore(exitLine, deadline);
  std::exit(status);
}
