#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/render.h"
#include "platform/terminal_answers.h"

namespace {

// A terminal sends one key's sequence in one write; what is still cut off after this long was a
// lone Escape (or is dropped). Short, so Escape feels instant.
constexpr int escapeDelayMilliseconds = 25;

// How long start-up waits for the terminal to answer its question where nothing answers.
constexpr int longestAnswerMilliseconds = 100;

// Ends the program from the too-small notice.
constexpr int breakStatus = 130;  // Ctrl+C, as a shell reports a program ended by SIGINT

// How long a way out waits for the terminal to take its last bytes: one that reads nothing (a
// stopped terminal, a full buffer) must not keep the program alive.
constexpr int leavingWaitMilliseconds = 1000;

// Keys typed ahead are held up to this many; while that many wait, more are dropped, as a PC's
// keyboard buffer drops them when full. So a flood of input keeps memory flat, and a key typed
// after it is not far behind.
constexpr std::size_t heldKeysAtMost = 4096;

// The Linux console's bell longest tone; longer lengths mean no tone there.
constexpr int longestBellMilliseconds = 1999;

// Mouse reports in SGR form: presses, releases and the wheel, with no limit on the place.
constexpr std::string_view mouseOnSequence = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouseOffSequence = "\x1b[?1006l\x1b[?1000l";

// Read by the signal handlers, so plain flags.
volatile sig_atomic_t active = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;

// SIGWINCH and SIGCONT only set flags, so they are held back except while the program waits.
// Their handlers also write a byte to wakePipe, which every wait watches: one that comes between
// letting them through and the wait itself still ends the wait at once.
sigset_t waitingSignals;
int wakePipe[2] = {-1, -1};  // read end, write end; neither blocks

struct termios originalModes;
struct termios rawModes;

// Everything that puts the terminal back, built before any handler can need it.
char restoreSequence[128];
std::size_t restoreLength = 0;
bool restoreStylesCursor = false;  // whether it puts back the cursor's shape and colour

// The cursor style the terminal reported at start-up; none where it gave no answer.
std::optional<int> startingCursorStyle;

ShownScreen shown;
std::string pendingInput;  // bytes of a key sequence that has not fully come yet
KeyDecoderState decoderState;
bool inputClosed = false;

// Writes all of `bytes` to the terminal; safe in a signal handler. Gives up when the terminal is
// gone, since then nobody can see it.
void writeToTerminal(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&output, 1, 100);
    } else {
      return;
    }
  }
}
void writeToTerminal(std::string_view bytes) { writeToTerminal(bytes.data(), bytes.size()); }

// The monotonic clock in milliseconds; safe in a signal handler.
long long clockMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Writes `bytes` to `descriptor` by `deadline` (clockMilliseconds) at the latest, a byte at a time
// once poll says there is room, so no write can block on a terminal that stopped reading
// (O_NONBLOCK is no way: the tty's open file is the shell's too). False when not all went out.
// Safe in a signal handler.
bool writeBefore(int descriptor, const char* bytes, std::size_t length, long long deadline) {
  while (length > 0) {
    pollfd output{descriptor, POLLOUT, 0};
    const long long left = std::max(deadline - clockMilliseconds(), 0LL);
    const int ready = ::poll(&output, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR && left > 0) continue;
    if (ready <= 0 || !(output.revents & POLLOUT)) return false;
    const ssize_t written = ::write(descriptor, bytes, 1);
    if (written == 1) {
      ++bytes;
      --length;
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return false;  // the terminal is gone
    }
  }
  return true;
}

// Alternate screen, application keypad (keypad Enter as ESC O M), no autowrap (the last column of
// a row can be written without moving the cursor on), and the mouse unless it is left to the
// terminal.
void enterModes() {
  writeToTerminal("\x1b[?1049h\x1b=\x1b[?7l");
  if (mouseReporting) writeToTerminal(mouseOnSequence);
}

// Puts the terminal's modes back, waiting for it until `deadline` at the most. The tty's settings
// change at once rather than once the output has drained, which could wait on a terminal that
// reads nothing. Safe in a signal handler.
void restoreModes(long long deadline) {
  writeBefore(STDOUT_FILENO, restoreSequence, restoreLength, deadline);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
}

long long leavingDeadline() { return clockMilliseconds() + leavingWaitMilliseconds; }

void unblockSignal(int signalNumber) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, signalNumber);
  sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

void installHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT: put the terminal back and die of the signal as usual.
extern "C" void onEndingSignal(int signalNumber) {
  if (active) {
    active = 0;
    restoreModes(leavingDeadline());
  }
  installHandler(signalNumber, SIG_DFL);
  unblockSignal(signalNumber);
  ::raise(signalNumber);
}

// SIGTSTP: put the terminal back and stop; on continuing, the program takes the terminal again.
extern "C" void onSuspend(int) {
  const int savedErrno = errno;
  if (active) restoreModes(leavingDeadline());
  installHandler(SIGTSTP, SIG_DFL);
  unblockSignal(SIGTSTP);
  ::raise(SIGTSTP);
  installHandler(SIGTSTP, onSuspend);
  resumed = 1;
  errno = savedErrno;
}

// Ends the wait under way, or the next one.
void wakeWait() {
  const int savedErrno = errno;
  const char byte = 0;
  if (wakePipe[1] >= 0 && ::write(wakePipe[1], &byte, 1) < 0) {
    // Full: a byte already waits, which is all a wait needs.
  }
  errno = savedErrno;
}

extern "C" void onContinue(int) {
  resumed = 1;
  wakeWait();
}
extern "C" void onResize(int) {
  resized = 1;
  wakeWait();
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
  // A signal handler may write the sequence at any moment, so none comes while it changes.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  restoreLength = std::min(sequence.size(), sizeof restoreSequence);
  std::memcpy(restoreSequence, sequence.data(), restoreLength);
  restoreStylesCursor = shown.cursorStyled;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool isLinuxConsole() {
#if defined(__linux__)
  int keyboardType = 0;
  if (::ioctl(STDOUT_FILENO, KDGKBTYPE, &keyboardType) == 0) return true;
#endif
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "linux";
}

void readTerminalSize() {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return;
  if (size.ws_col == shown.width && size.ws_row == shown.height) return;
  shown.width = size.ws_col;
  shown.height = size.ws_row;
  shown.valid = false;  // redraw it all, clearing what lies outside the screen
}

// Acts on what the signal handlers flagged: after a resume the terminal is taken again and
// redrawn whole; after a resize the new size decides what shows.
void serviceSignals() {
  if (!active) return;
  if (resumed) {
    resumed = 0;
    // The SIGCONT of this resume may still be held back and come at the next wait: dropped, or
    // the terminal would be taken and redrawn twice.
    installHandler(SIGCONT, SIG_IGN);
    installHandler(SIGCONT, onContinue);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
    enterModes();
    shown.valid = false;
    shown.noticeWidth = shown.noticeHeight = 0;
    resized = 1;  // the window may have changed while the program was stopped
  }
  if (resized) {
    resized = 0;
    readTerminalSize();
  }
}

// Reads what the terminal has sent into pendingInput. False when the terminal is gone.
bool readInput() {
  char buffer[4096];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count > 0) {
    pendingInput.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return false;  // end of file, or an error such as EIO after a hangup
}

// Waits up to `milliseconds` (with no limit when negative) for `input`, when not null, with
// SIGWINCH and SIGCONT let through for the wait alone; input's revents tell what came. True when
// one of them ended the wait.
bool waitLettingSignalsIn(pollfd* input, int milliseconds) {
  pollfd watched[2] = {{wakePipe[0], POLLIN, 0}, input ? *input : pollfd{-1, 0, 0}};
  sigset_t held;
  ::pthread_sigmask(SIG_SETMASK, &waitingSignals, &held);
  const int ready = ::poll(watched, 2, milliseconds < 0 ? -1 : milliseconds);
  const bool interrupted = ready < 0 && errno == EINTR;
  ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
  if (input) input->revents = ready > 0 ? watched[1].revents : 0;
  if (ready <= 0 || !(watched[0].revents & POLLIN)) return interrupted;
  char bytes[64];
  while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

// Waits up to `milliseconds` (with no limit when negative) for input: 1 when there is some, 0
// when none came or a signal ended the wait, -1 when the terminal is gone.
int waitForInput(int milliseconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  waitLettingSignalsIn(&input, milliseconds);
  if (input.revents & POLLIN) return 1;
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
  return 0;
}

// A pipe whose ends never block and are not inherited. Without one (no descriptor left) a signal
// just before a wait is seen at the next one.
void makeWakePipe() {
  if (wakePipe[0] >= 0 || ::pipe(wakePipe) != 0) return;
  for (const int end : wakePipe) {
    ::fcntl(end, F_SETFD, ::fcntl(end, F_GETFD) | FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
}

// Waits for the rest of a cut-off key sequence until the escape delay has passed; a signal in
// between does not shorten it. Returns as waitForInput does.
int waitForRest() {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(escapeDelayMilliseconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return 0;
    const int ready = waitForInput(static_cast<int>(left));
    if (ready != 0) return ready;
  }
}

// Hands the decoded keys to the console, up to heldKeysAtMost waiting. Mouse keys get the screen's
// places; while the notice shows they are dropped, since nothing they point at can be seen, and Q
// or Ctrl+C ends the program there and then, whatever it was doing: a window too small to be
// enlarged can still be left.
void queueKeys(std::vector<std::string>& keys) {
  serviceSignals();
  for (std::string& key : keys) {
    if (!screenFits(shown)) {
      if (key == "q" || key == "Q") endProgram(0);
      if (key == "\x03") endProgram(breakStatus);
    }
    if (const auto event = mouseEventOf(key)) {
      if (!screenFits(shown)) continue;
      key = mouseKey(placeOnScreen(*event, shown));
    }
    if (console.keys.size() >= heldKeysAtMost) return;
    console.keys.push_back(std::move(key));
  }
}

// Asks the terminal for its cursor style, so that the exit can put back what the Find field
// changes. Waits until the answers come, at most longestAnswerMilliseconds; keys typed meanwhile
// are kept.
void askCursorStyle() {
  if (shown.kind != TerminalKind::standard) return;
  writeToTerminal(cursorStyleQuestion);
  using Clock = std::chrono::steady_clock;
  auto until = Clock::now() + std::chrono::milliseconds(longestAnswerMilliseconds);
  TerminalAnswers answers;
  while (!answers.attributesAnswered) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    const int ready = waitForInput(static_cast<int>(left));
    if (ready < 0 || (ready > 0 && !readInput())) break;
    const bool hadStyle = answers.styleAnswered;
    takeAnswers(pendingInput, answers);
    // The device attributes follow the style's answer at once; waiting a moment for them keeps
    // their bytes from being read as keys.
    if (answers.styleAnswered && !hadStyle)
      until = std::min(until, Clock::now() + std::chrono::milliseconds(escapeDelayMilliseconds));
  }
  startingCursorStyle = answers.cursorStyle;
  std::vector<std::string> keys;
  pendingInput.erase(0, decodeKeys(pendingInput, false, keys, decoderState));
  queueKeys(keys);
}

}  // namespace

bool terminalActive() { return active != 0; }

bool startTerminal() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) ||
      ::tcgetattr(STDIN_FILENO, &originalModes) != 0) {
    std::fputs("velmar: standard input and output must be a terminal\n", stderr);
    return false;
  }
  rawModes = originalModes;
  // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+O arrive as bytes: the program gives them
  // their own meaning. CR stays CR, so Enter (13) and Ctrl+J (10) are told apart.
  rawModes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  rawModes.c_oflag &= ~OPOST;
  rawModes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  rawModes.c_cflag &= ~(CSIZE | PARENB);
  rawModes.c_cflag |= CS8;
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;

  shown = ShownScreen{};
  shown.kind = isLinuxConsole() ? TerminalKind::linuxConsole : TerminalKind::standard;
  buildRestoreSequence();
  readTerminalSize();
  makeWakePipe();

  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    installHandler(signalNumber, onEndingSignal);
  installHandler(SIGTSTP, onSuspend);
  installHandler(SIGCONT, onContinue);
  installHandler(SIGWINCH, onResize);
  installHandler(SIGPIPE, SIG_IGN);
  sigset_t flagSignals;
  sigemptyset(&flagSignals);
  sigaddset(&flagSignals, SIGWINCH);
  sigaddset(&flagSignals, SIGCONT);
  sigprocmask(SIG_BLOCK, &flagSignals, &waitingSignals);
  sigdelset(&waitingSignals, SIGWINCH);
  sigdelset(&waitingSignals, SIGCONT);
  std::atexit(restoreTerminal);
  std::set_terminate([] {
    restoreTerminal();
    std::abort();
  });

  active = 1;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
  enterModes();
  askCursorStyle();
  return true;
}

void restoreTerminal() {
  if (!active) return;
  active = 0;
  restoreModes(leavingDeadline());
}

void presentScreen() {
  if (!active) return;
  serviceSignals();
  const std::string frame = renderFrame(console, shown);
  if (shown.cursorStyled != restoreStylesCursor) buildRestoreSequence();
  writeToTerminal(frame);
}

bool screenShown() { return !active || screenFits(shown); }

bool rowShown(int row) { return !active || !screenFits(shown) || terminalRowOf(row, shown) != 0; }

void redrawScreen() { shown.valid = false; }

void suspendProgram() {
  if (active) ::kill(0, SIGTSTP);  // the whole job stops, as it does for Ctrl+Z in a shell
}

bool receiveKeys(bool wait) {
  if (!active || inputClosed) return false;
  presentScreen();
  const int ready = waitForInput(wait ? -1 : 0);
  if (ready == 0) {
    presentScreen();  // a resize or resume may have interrupted the wait
    return true;
  }
  if (ready < 0 || !readInput()) return false;

  // Reads on while more has come already, or while the rest of a cut-off sequence comes within
  // the escape delay; the keys are handed on after each read, so a flood of input is never held.
  for (;;) {
    std::vector<std::string> keys;
    pendingInput.erase(0, decodeKeys(pendingInput, false, keys, decoderState));
    queueKeys(keys);
    const bool cutOff = !pendingInput.empty() || awaitingRest(decoderState);
    const int more = cutOff ? waitForRest() : waitForInput(0);
    if (more > 0 && readInput()) continue;
    if (more != 0) inputClosed = true;  // the keys that came are still handed on
    if (cutOff) {
      // Nothing more came: it was a lone Escape, or what came is dropped.
      keys.clear();
      pendingInput.erase(0, decodeKeys(pendingInput, true, keys, decoderState));
      queueKeys(keys);
    }
    return true;
  }
}

void soundBell() {
  presentScreen();
  if (active) writeToTerminal("\a");
}

void soundTone(int frequency, int milliseconds) {
  presentScreen();
  if (!active) return;
  if (shown.kind != TerminalKind::linuxConsole) {
    writeToTerminal("\a");
    return;
  }
  if (frequency <= 0 || milliseconds <= 0) return;
  // The console sounds the bell at BEL with the pitch and length set then, so they can be set
  // back to their defaults right after it, in the same write.
  std::string tone = "\x1b[10;" + std::to_string(frequency) + "]\x1b[11;" +
                     std::to_string(std::min(milliseconds, longestBellMilliseconds)) +
                     "]\a\x1b[10]\x1b[11]";
  writeToTerminal(tone);
}

void pauseFor(int milliseconds) {
  presentScreen();
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    if (waitLettingSignalsIn(nullptr, static_cast<int>(left))) presentScreen();
  }
}

void endProgram(int status) {
  // What was written last, such as "*Break*", reaches the terminal first; the restore and the
  // exit line after it, so the line stays on the normal screen. All within one wait, half of it
  // kept for the restore.
  const long long deadline = leavingDeadline();
  if (active) {
    serviceSignals();
    const std::string frame = renderFrame(console, shown);
    writeBefore(STDOUT_FILENO, frame.data(), frame.size(), deadline - leavingWaitMilliseconds / 2);
    active = 0;
    restoreModes(deadline);
  }
  writeBefore(STDERR_FILENO, exitLine.data(), exitLine.size(), deadline);
  std::exit(status);
}
