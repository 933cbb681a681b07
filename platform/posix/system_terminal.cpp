#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/descriptor.h"
#include "platform/system.h"

namespace {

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

// The terminal opened once more, for writing without waiting: an open file of the program's own,
// so that its O_NONBLOCK touches neither the shell's nor standard output's. A frame's write can
// then watch the input while the terminal takes nothing. -1 where it could not be opened; the
// frames then go to standard output, waiting as long as it takes.
int frameOutput = -1;

// A write to the terminal stopped part-way, so what the terminal took may end inside a sequence.
volatile sig_atomic_t outputCut = 0;

// Whether the last wait saw the terminal hung up, and how many reads in a row found nothing after
// a wait said input had come: a read that finds nothing is the end only of a hung-up terminal, or
// after so many that no input can be coming.
bool inputHungUp = false;
int emptyReads = 0;
constexpr int mostEmptyReads = 64;

// Everything that puts the terminal back, built before any handler can need it.
char restoreSequence[128];
std::size_t restoreLength = 0;

constexpr std::string_view settingsNotBackLine =
    "velmar: the terminal's settings could not be put back; stty sane restores them\n";

// True when the terminal has hung up: its settings are nobody's any more. Safe in a signal
// handler.
bool terminalHungUp() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Puts the terminal back, waiting for it until `deadline` at the most. Each of the restore
// sequence's parts (one a mode, each from an ESC to the next) is its own write, so one that fails
// does not keep the others back; a frame cut off is first dropped with what else the terminal has
// not taken (it cannot be read whole any more), and the sequence's first byte, CAN, ends whatever
// sequence the terminal took part of. The tty's settings change at once rather than once the
// output has drained, which could wait on a terminal that reads nothing; a failed change is tried
// once more, then reported. Safe in a signal handler.
void restoreModes(long long deadline) {
  if (outputCut) ::tcflush(STDOUT_FILENO, TCOFLUSH);
  const int output = frameOutput >= 0 ? frameOutput : STDOUT_FILENO;
  for (std::size_t start = 0, end; start < restoreLength; start = end) {
    end = start + 1;
    while (end < restoreLength && restoreSequence[end] != '\x1b') ++end;
    writeAll(output, {restoreSequence + start, end - start}, deadline, output == STDOUT_FILENO);
  }
  outputCut = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &originalModes) != 0 &&
      ::tcsetattr(STDIN_FILENO, TCSANOW, &originalModes) != 0 && !terminalHungUp())
    writeAll(STDERR_FILENO, settingsNotBackLine, deadline, true);
}

// Sets the raw modes and checks that they hold (tcsetattr succeeds when any part of the change
// was made): 0, or the errno, with the settings put back as they were.
int applyRawModes() {
  struct termios now {};
  int error = 0;
  if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes) != 0 || ::tcgetattr(STDIN_FILENO, &now) != 0)
    error = errno;
  else if ((now.c_lflag & (ICANON | ECHO | ISIG)) != 0 || now.c_cc[VMIN] != 0 ||
           now.c_cc[VTIME] != 0)
    error = EINVAL;
  if (error != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
  return error;
}

// The terminal that is standard output, opened anew without waiting; -1 where that cannot be.
int openFrameOutput() {
  const char* name = ::ttyname(STDOUT_FILENO);
  if (name == nullptr) return -1;
  const int descriptor = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {};
  struct stat terminal {};
  if (descriptor >= 0 && ::fstat(descriptor, &opened) == 0 &&
      ::fstat(STDOUT_FILENO, &terminal) == 0 && opened.st_rdev == terminal.st_rdev)
    return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  return -1;
}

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

// A pipe whose ends never block and are not inherited. Without one (no descriptor left) a signal
// just before a wait is seen at the next one.
void makeWakePipe() {
  if (wakePipe[0] >= 0 || ::pipe(wakePipe) != 0) return;
  for (const int end : wakePipe) {
    ::fcntl(end, F_SETFD, ::fcntl(end, F_GETFD) | FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
}

}  // namespace

long long clockMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool openTerminal(std::string&) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) ||
      ::tcgetattr(STDIN_FILENO, &originalModes) != 0)
    return false;
  rawModes = originalModes;
  // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+O arrive as bytes: the program gives them
  // their own meaning. CR stays CR, so Enter (13) and Ctrl+J (10) are told apart.
  rawModes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  rawModes.c_oflag &= ~OPOST;
  rawModes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  rawModes.c_cflag &= ~(CSIZE | PARENB);
  rawModes.c_cflag |= CS8;
  // A read returns at once, with what has come or with nothing, so a wait that said input had
  // come when none had (or another reader took it) never leaves the program stuck in the read.
  rawModes.c_cc[VMIN] = 0;
  rawModes.c_cc[VTIME] = 0;
  if (frameOutput < 0) frameOutput = openFrameOutput();
  return true;
}

bool isLinuxConsole() {
#if defined(__linux__)
  int keyboardType = 0;
  if (::ioctl(STDOUT_FILENO, KDGKBTYPE, &keyboardType) == 0) return true;
#endif
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "linux";
}

bool terminalSize(int& width, int& height) {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  width = size.ws_col;
  height = size.ws_row;
  return true;
}

void setRestoreSequence(std::string_view bytes) {
  // A signal handler may write the sequence at any moment, so none comes while it changes.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  restoreLength = std::min(bytes.size(), sizeof restoreSequence);
  std::memcpy(restoreSequence, bytes.data(), restoreLength);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// The mouse is asked for by the terminal's own sequences, which the portable half sends.
int takeTerminal(bool /*mouseReports*/) {
  makeWakePipe();
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    installHandler(signalNumber, onEndingSignal);
  installHandler(SIGTSTP, onSuspend);
  installHandler(SIGCONT, onContinue);
  installHandler(SIGWINCH, onResize);
  setBrokenPipeEnds(false);
  sigset_t flagSignals;
  sigemptyset(&flagSignals);
  sigaddset(&flagSignals, SIGWINCH);
  sigaddset(&flagSignals, SIGCONT);
  sigprocmask(SIG_BLOCK, &flagSignals, &waitingSignals);
  sigdelset(&waitingSignals, SIGWINCH);
  sigdelset(&waitingSignals, SIGCONT);
  if (const int error = applyRawModes()) return error;
  active = 1;
  return 0;
}

bool terminalTaken() { return active != 0; }

void releaseTerminal(long long deadline) {
  if (!active) return;
  active = 0;
  restoreModes(deadline);
}

bool takeResume() {
  if (!resumed) return false;
  resumed = 0;
  // The SIGCONT of this resume may still be held back and come at the next wait: dropped, or
  // the terminal would be taken and redrawn twice.
  installHandler(SIGCONT, SIG_IGN);
  installHandler(SIGCONT, onContinue);
  applyRawModes();
  return true;
}

bool takeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool writeTerminalBefore(std::string_view bytes, long long deadline) {
  if (bytes.empty()) return true;
  const int output = frameOutput >= 0 ? frameOutput : STDOUT_FILENO;
  const bool whole = writeAll(output, bytes, deadline, output == STDOUT_FILENO) == 0;
  outputCut = whole ? 0 : 1;
  return whole;
}

bool writeErrorBefore(std::string_view bytes, long long deadline) {
  return writeAll(STDERR_FILENO, bytes, deadline, true) == 0;
}

int writeTerminalWatchingInput(std::string_view& bytes) {
  if (bytes.empty()) return 0;
  outputCut = 1;
  if (frameOutput < 0) {
    const int error = writeAll(STDOUT_FILENO, bytes, noDeadline, false);
    if (error == 0) {
      outputCut = 0;
      bytes = {};
    }
    return error;
  }
  while (!bytes.empty()) {
    const ssize_t written = ::write(frameOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return ENOSPC;  // took nothing, and said no reason
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    pollfd watched[2] = {{frameOutput, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (watched[1].revents != 0) return 0;  // input waits, or the terminal is gone
    if ((watched[0].revents & POLLOUT) == 0) return EIO;
  }
  outputCut = 0;
  return 0;
}

int waitForTerminalInput(int milliseconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  waitLettingSignalsIn(&input, milliseconds);
  inputHungUp = (input.revents & POLLHUP) != 0;
  if (input.revents & POLLIN) return 1;
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
  return 0;
}

TerminalRead readTerminalInput(std::string& input, int& error) {
  char buffer[4096];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count > 0) {
    input.append(buffer, static_cast<std::size_t>(count));
    emptyReads = 0;
    return TerminalRead::bytes;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return TerminalRead::nothing;
  if (count < 0) {
    error = errno;  // such as EIO once the terminal is closed
    return TerminalRead::failed;
  }
  if (inputHungUp || ++emptyReads >= mostEmptyReads) return TerminalRead::ended;
  return TerminalRead::nothing;
}

bool pauseTerminal(int milliseconds) { return waitLettingSignalsIn(nullptr, milliseconds); }

void stopJob() {
  ::kill(0, SIGTSTP);  // the whole job stops, as it does for Ctrl+Z in a shell
}

bool soundSystemTone(int, int) { return false; }

void takeSystemEvents(std::vector<InputEvent>&) {}
