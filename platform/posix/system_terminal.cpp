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

// Everything that puts the terminal back, built before any handler can need it.
char restoreSequence[128];
std::size_t restoreLength = 0;

// Puts the terminal's modes back, waiting for it until `deadline` at the most. The tty's settings
// change at once rather than once the output has drained, which could wait on a terminal that
// reads nothing. Safe in a signal handler.
void restoreModes(long long deadline) {
  writeAll(STDOUT_FILENO, {restoreSequence, restoreLength}, deadline, true);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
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

bool openTerminal() {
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
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;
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
void takeTerminal(bool /*mouseReports*/) {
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
  active = 1;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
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
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
  return true;
}

bool takeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void writeTerminal(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes, noDeadline, false); }

bool writeTerminalBefore(std::string_view bytes, long long deadline) {
  return writeAll(STDOUT_FILENO, bytes, deadline, true) == 0;
}

bool writeErrorBefore(std::string_view bytes, long long deadline) {
  return writeAll(STDERR_FILENO, bytes, deadline, true) == 0;
}

int waitForTerminalInput(int milliseconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  waitLettingSignalsIn(&input, milliseconds);
  if (input.revents & POLLIN) return 1;
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
  return 0;
}

bool readTerminalInput(std::string& input) {
  char buffer[4096];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count > 0) {
    input.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return false;  // end of file, or an error such as EIO after a hangup
}

bool pauseTerminal(int milliseconds) { return waitLettingSignalsIn(nullptr, milliseconds); }

void stopJob() {
  ::kill(0, SIGTSTP);  // the whole job stops, as it does for Ctrl+Z in a shell
}

bool soundSystemTone(int, int) { return false; }

void takeSystemEvents(std::vector<InputEvent>&) {}
