#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>

#include "platform/spooler.h"

namespace {

// What is held: nothing, the device printerDescriptor, or the queue spoolerQueue.
PrinterRoute heldRoute = PrinterRoute::none;
// The held device, or -1.
int printerDescriptor = -1;
// The held queue; empty for the spooler's default destination, not yet looked up.
std::string spoolerQueue;
// The bytes of the printout under way through the spooler, sent as one job at its end.
std::string pendingJob;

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

// Opening errors that mean the default device is not there for us, so the spooler is asked.
constexpr int deviceAbsentErrors[] = {ENOENT, ENOTDIR, ENXIO, ENODEV, EACCES, EPERM, EROFS};

// Opens and holds the device at `path`; returns 0, or the errno of the failed opening.
int openDevice(const std::string& path) {
  // A printer that goes away mid-printout must fail the write with EPIPE, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Non-blocking, so a device or FIFO that nobody serves fails here or within a byte's bounded
  // wait instead of hanging; O_NOCTTY keeps a terminal device from becoming ours. O_APPEND puts
  // a regular file's printouts one after another; a device ignores it.
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;
  printerDescriptor = descriptor;
  heldRoute = PrinterRoute::device;
  return 0;
}

}  // namespace

PrinterRoute routeFor(std::string_view destination) {
  if (destination.empty()) return PrinterRoute::none;
  for (const std::string_view start : {"/", "./", "../"}) {
    if (destination.starts_with(start)) return PrinterRoute::device;
  }
  return PrinterRoute::spooler;
}

bool printerIsOpen() { return heldRoute != PrinterRoute::none; }

void openPrinter(const std::string& path) {
  if (openDevice(path) != 0) throw RunError{errors::deviceUnavailable, ErrorSource::printer};
}

void choosePrinter() {
  switch (routeFor(printerDestination)) {
    case PrinterRoute::device: openPrinter(printerDestination); return;
    case PrinterRoute::spooler: spoolerQueue = printerDestination; break;
    case PrinterRoute::none: {
      // A system without a parallel printer names none: the spooler takes the printout.
      const int error = printerDevicePath.empty() ? ENOENT : openDevice(printerDevicePath);
      if (error == 0) return;
      if (std::find(std::begin(deviceAbsentErrors), std::end(deviceAbsentErrors), error) ==
          std::end(deviceAbsentErrors))
        throw RunError{errors::deviceUnavailable, ErrorSource::printer};
      spoolerQueue.clear();
      break;
    }
  }
  pendingJob.clear();
  heldRoute = PrinterRoute::spooler;
}

void sendToPrinter(char byte, int waitMilliseconds) {
  if (heldRoute == PrinterRoute::spooler) {
    pendingJob += byte;
    return;
  }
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

void finishPrintout(std::string_view imageName) {
  if (heldRoute != PrinterRoute::spooler) return;
  const std::string queue = spoolerQueue;
  const std::string printout = std::move(pendingJob);
  // Let go first: after a failure the next printout chooses again.
  closePrinter();
  spoolerQueue = printThroughSpooler(queue, imageName, printout, printerWaitMilliseconds);
  heldRoute = PrinterRoute::spooler;
}

void closePrinter() {
  if (printerDescriptor >= 0) ::close(printerDescriptor);
  printerDescriptor = -1;
  heldRoute = PrinterRoute::none;
  spoolerQueue.clear();
  pendingJob.clear();
}
