#include "platform/console/terminal.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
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

// Keys typed ahead are held up to this many; while that many wait, more are dropped, as a PC's
// keyboard buffer drops them when full. So a flood of input keeps memory flat, and a key typed
// after it is not far behind.
constexpr std::size_t heldKeysAtMost = 4096;

// The Linux console's bell longest tone; longer lengths mean no tone there.
constexpr int longestBellMilliseconds = 1999;

// Mouse reports in SGR form: presses, releases and the wheel, with no limit on the place.
constexpr std::string_view mouseOnSequence = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouseOffSequence = "\x1b[?1006l\x1b[?1000l";

// Whether the restore sequence puts back the cursor's shape and colour.
bool restoreStylesCursor = false;

// The cursor style the terminal reported at start-up; none where it gave no answer.
std::optional<int> startingCursorStyle;

ShownScreen shown;
std::string pendingInput;  // bytes of a key sequence that has not fully come yet
KeyDecoderState decoderState;
bool inputClosed = false;

// Alternate screen, application keypad (keypad Enter as ESC O M), no autowrap (the last column of
// a row can be written without moving the cursor on), and the mouse unless it is left to the
// terminal.
void enterModes() {
  writeTerminal("\x1b[?1049h\x1b=\x1b[?7l");
  if (mouseReporting) writeTerminal(mouseOnSequence);
}

// The cursor's shape and colour are put back only once the program has changed them: a run that
// never shows the cursor sends no shape at all.
void buildRestoreSequence() {
  std::string sequence = "\x1b[0m\x1b[?25h";
  if (shown.kind == TerminalKind::linuxConsole) {
    if (shown.cursorStyled) sequence += "\x1b[?0c";  // default cursor
    sequence += "\x1b[10]\x1b[11]";                  // default bell pitch and length
  } else if (shown.cursorStyled) {
    // The style the terminal had, or its default where it could not say.
    sequence += "\x1b[" + std::to_string(startingCursorStyle.value_or(0)) + " q";
    sequence += cursorColourReset;
  }
  sequence += mouseOffSequence;
  sequence += "\x1b[?7h\x1b>\x1b[?1049l";
  setRestoreSequence(sequence);
  restoreStylesCursor = shown.cursorStyled;
}

void readTerminalSize() {
  int width = 0;
  int height = 0;
  if (!terminalSize(width, height)) return;
  if (width == shown.width && height == shown.height) return;
  shown.width = width;
  shown.height = height;
  shown.valid = false;  // redraw it all, clearing what lies outside the screen
}

// Acts on what the signals flagged: after a resume the terminal is taken again and redrawn
// whole; after a resize the new size decides what shows.
void serviceSignals() {
  if (!terminalTaken()) return;
  const bool resumed = takeResume();
  if (resumed) {
    enterModes();
    shown.valid = false;
    shown.noticeWidth = shown.noticeHeight = 0;
  }
  // After a resume too: the window may have changed while the program was stopped.
  if (takeResize() || resumed) readTerminalSize();
}

// Waits for the rest of a cut-off key sequence until the escape delay has passed; a signal in
// between does not shorten it. Returns as waitForTerminalInput does.
int waitForRest() {
  const Deadline until = deadlineIn(escapeDelayMilliseconds);
  for (int left; (left = millisecondsLeft(until)) > 0;)
    if (const int ready = waitForTerminalInput(left); ready != 0) return ready;
  return 0;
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
      const std::string& key = std::get<std::string>(input);
      if (key == "q" || key == "Q") endProgram(0);
      if (key == "\x03") endProgram(breakStatus);
    }
    if (console.keys.size() >= heldKeysAtMost) return;
    console.keys.push_back(std::move(input));
  }
}

// Asks the terminal for its cursor style, so that the exit can put back what the Find field
// changes. Waits until the answers come, at most longestAnswerMilliseconds; keys typed meanwhile
// are kept.
void askCursorStyle() {
  if (shown.kind != TerminalKind::standard || !systemTerminalAnswers) return;
  writeTerminal(cursorStyleQuestion);
  Deadline until = deadlineIn(longestAnswerMilliseconds);
  TerminalAnswers answers;
  while (!answers.attributesAnswered) {
    const int left = millisecondsLeft(until);
    if (left <= 0) break;
    const int ready = waitForTerminalInput(left);
    if (ready < 0 || (ready > 0 && !readTerminalInput(pendingInput))) break;
    const bool hadStyle = answers.styleAnswered;
    takeAnswers(pendingInput, answers);
    // The device attributes follow the style's answer at once; waiting a moment for them keeps
    // their bytes from being read as keys.
    if (answers.styleAnswered && !hadStyle)
      until = std::min(until, deadlineIn(escapeDelayMilliseconds));
  }
  startingCursorStyle = answers.cursorStyle;
  std::vector<InputEvent> keys;
  pendingInput.erase(0, decodeKeys(pendingInput, false, keys, decoderState));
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
  if (!openTerminal()) {
    writeStandardError(systemNoTerminalLine);
    return false;
  }
  shown = ShownScreen{};
  shown.kind = isLinuxConsole() ? TerminalKind::linuxConsole : TerminalKind::standard;
  buildRestoreSequence();
  readTerminalSize();
  std::atexit(restoreTerminal);
  std::set_terminate([] {
    restoreTerminal();
    std::abort();
  });
  takeTerminal(mouseReporting);
  console.speaker = speak;
  enterModes();
  askCursorStyle();
  return true;
}

void restoreTerminal() { releaseTerminal(leavingDeadline()); }

void presentScreen() {
  if (terminalTaken()) writeTerminal(nextFrame());
}

bool screenShown() { return !terminalTaken() || screenFits(shown); }

bool rowShown(int row) {
  return !terminalTaken() || !screenFits(shown) || terminalRowOf(row, shown) != 0;
}

void redrawScreen() { shown.valid = false; }

void suspendProgram() {
  if (terminalTaken()) stopJob();
}

bool receiveKeys(bool wait) {
  if (!terminalTaken() || inputClosed) return false;
  presentScreen();
  const int ready = waitForTerminalInput(wait ? -1 : 0);
  if (ready == 0) {
    presentScreen();  // a resize or resume may have interrupted the wait
    return true;
  }
  if (ready < 0 || !readTerminalInput(pendingInput)) return false;

  // Reads on while more has come already, or while the rest of a cut-off sequence comes within
  // the escape delay; the keys are handed on after each read, so a flood of input is never held.
  for (;;) {
    std::vector<InputEvent> keys;
    pendingInput.erase(0, decodeKeys(pendingInput, false, keys, decoderState));
    takeSystemEvents(keys);
    queueInput(keys);
    const bool cutOff = !pendingInput.empty() || awaitingRest(decoderState);
    const int more = cutOff ? waitForRest() : waitForTerminalInput(0);
    if (more > 0 && readTerminalInput(pendingInput)) continue;
    if (more != 0) inputClosed = true;  // the keys that came are still handed on
    if (cutOff) {
      // Nothing more came: it was a lone Escape, or what came is dropped.
      keys.clear();
      pendingInput.erase(0, decodeKeys(pendingInput, true, keys, decoderState));
      queueInput(keys);
    }
    return true;
  }
}

void soundBell() {
  presentScreen();
  if (terminalTaken()) writeTerminal("\a");
}

void soundTone(int frequency, int milliseconds) {
  presentScreen();
  if (!terminalTaken() || soundSystemTone(frequency, milliseconds)) return;
  if (shown.kind != TerminalKind::linuxConsole) {
    writeTerminal("\a");
    return;
  }
  if (frequency <= 0 || milliseconds <= 0) return;
  // The console sounds the bell at BEL with the pitch and length set then, so they can be set
  // back to their defaults right after it, in the same write.
  std::string tone = "\x1b[10;" + std::to_string(frequency) + "]\x1b[11;" +
                     std::to_string(std::min(milliseconds, longestBellMilliseconds)) +
                     "]\a\x1b[10]\x1b[11]";
  writeTerminal(tone);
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
  // kept for the restore.
  const long long deadline = leavingDeadline();
  if (terminalTaken()) {
    writeTerminalBefore(nextFrame(), deadline - leavingWaitMilliseconds / 2);
    releaseTerminal(deadline);
  }
  writeErrorBefore(exitLine, deadline);
  std::exit(status);
}
