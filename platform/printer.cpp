#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace {

// The held printer, or -1.
int printerDescriptor = -1;

// A failed write's errno and the printer error it stands for; everything else is 57.
struct ErrnoMapping {
  int systemError;
  int16_t errorCode;
};
constexpr ErrnoMapping printerErrors[] = {
    // errno   printer error
    {EIO, errors::printerWriteFault},
    {ENOSPC, errors::printerOutOfPaper},
};

int16_t printerErrorFor(int systemError) {
  for (const auto& mapping : printerErrors) {
    if (mapping.systemError == systemError) return mapping.errorCode;
  }
  return errors::deviceIoError;
}

}  // namespace

bool printerIsOpen() { return printerDescriptor >= 0; }

void openPrinter(const std::string& path) {
  // A printer that goes away mid-printout must fail the write with EPIPE, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Non-blocking, so a device or FIFO that nobody serves fails here or within a byte's bounded
  // wait instead of hanging; O_NOCTTY keeps a terminal device from becoming ours.
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) throw RunError{errors::deviceUnavailable, ErrorSource::printer};
  printerDescriptor = descriptor;
}

void sendToPrinter(char byte, int waitMilliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    const ssize_t written = ::write(printerDescriptor, &byte, 1);
    if (written == 1) return;
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        throw RunError{printerErrorFor(errno), ErrorSource::printer};
    }
    // The printer takes nothing just now: wait for it, but never past the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throw RunError{errors::printerNotReady, ErrorSource::printer};
    pollfd ready{printerDescriptor, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(left));
  }
}

void closePrinter() {
  if (printerDescriptor >= 0) ::close(printerDescriptor);
  printerDescriptor = -1;
}
