#include "platform/printer/printer.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "platform/deadline.h"
#include "platform/printer/spooler.h"
#include "platform/system.h"
#include "platform/text/cp437.h"

namespace {

// What is held: nothing, the device printerHandle, or the queue spoolerQueue.
PrinterRoute heldRoute = PrinterRoute::none;
// The held device; closed when none is held.
SystemHandle printerHandle;
// The held device's path, as it was given; its failures name it.
std::string devicePath;
// True when the held device is a regular file: a person reads it, so it gets UTF-8.
bool deviceIsFile = false;
// The held file's length before the printout under way, to cut it back to when the printout
// fails half-written; -1 while no printout is under way.
int64_t printoutStart = -1;
// The held queue; empty for the spooler's default destination, not yet looked up.
std::string spoolerQueue;
// The bytes of the printout under way through the spooler, sent as one job at its end.
std::string pendingJob;

// clang-format off
// A device's failed write: its errno, the printer error and the reason it stands for. Every
// other errno, and any failed write to a regular file, is 57 with the system's reason.
struct ErrnoMapping {
  int systemError;  int16_t errorCode;               PrinterFault fault;
};
constexpr ErrnoMapping printerErrors[] = {
    {EIO,             errors::printerWriteFault,     PrinterFault::offLine},
    {ENOSPC,          errors::printerOutOfPaper,     PrinterFault::outOfPaper},
};
// clang-format on

[[noreturn]] void failWriting(int systemError) {
  if (deviceIsFile) {
    // A file keeps no half printout: it is cut back to where the printout began. A full disk is
    // said as the system says it, never as a printer out of paper.
    if (printoutStart >= 0) truncateFile(printerHandle, printoutStart);
    printoutStart = -1;
    failPrinting(errors::deviceIoError, PrinterFault::systemError, devicePath, systemError);
  }
  for (const auto& mapping : printerErrors) {
    if (mapping.systemError == systemError)
      failPrinting(mapping.errorCode, mapping.fault, devicePath, systemError);
  }
  failPrinting(errors::deviceIoError, PrinterFault::systemError, devicePath, systemError);
}

// Opening errors that mean the default device is not there for us, so the spooler is asked.
constexpr int deviceAbsentErrors[] = {ENOENT, ENOTDIR, ENXIO, ENODEV, EACCES, EPERM, EROFS};

// Opens and holds the device at `path`, made first as a file where nothing stands there and
// `createFile`; returns 0, or the errno of the failed opening.
int openDevice(const std::string& path, bool createFile) {
  if (const int error = openDeviceForWriting(path, createFile, printerHandle, deviceIsFile);
      error != 0)
    return error;
  devicePath = path;
  heldRoute = PrinterRoute::device;
  return 0;
}

// Notes the held file's length as the start of the printout under way; a file whose length
// cannot be taken fails as a write to it would.
void notePrintoutStart() {
  FileKind kind = FileKind::other;
  int64_t length = 0;
  if (const int error = fileStatus(printerHandle, kind, length); error != 0) failWriting(error);
  printoutStart = length;
}

// Writes all of `bytes` to the held device, waiting at most until `deadline` while it takes
// nothing.
void writeToDevice(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (const int error = writeDevice(printerHandle, bytes.data(), bytes.size(), written);
        error != 0)
      failWriting(error);
    if (written > 0) {
      bytes.remove_prefix(written);
      continue;
    }
    // The printer takes nothing just now: wait for it, but never past the deadline.
    const int left = millisecondsLeft(deadline);
    if (left <= 0) failPrinting(errors::printerNotReady, PrinterFault::noAnswer, devicePath);
    waitForDevice(printerHandle, left);
  }
}

// True for LPT1-LPT9, PRN and COM1-COM9, in any case, with or without a colon: Windows' names of
// its printer and serial ports.
bool isWindowsPortName(std::string_view name) {
  if (name.ends_with(':')) name.remove_suffix(1);
  std::string upper;
  for (const char c : name) upper += upperCaseAscii(c);
  if (upper == "PRN") return true;
  return upper.size() == 4 && (upper.starts_with("LPT") || upper.starts_with("COM")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// True for a Windows path or device name that routeFor takes as a device.
bool isWindowsDevicePath(std::string_view name) {
  for (const std::string_view start : {".\\", "..\\", "\\\\?\\", "\\\\.\\"}) {
    if (name.starts_with(start)) return true;
  }
  if (name.size() >= 2 && upperCaseAscii(name[0]) >= 'A' && upperCaseAscii(name[0]) <= 'Z' &&
      name[1] == ':')
    return true;
  return isWindowsPortName(name);
}

// True when a file may be made at `path` for printouts where nothing stands: anywhere but where
// the system keeps its devices (under /dev, links followed; a \\.\ name or a port on Windows).
bool mayCreateFileAt(const std::string& path) {
  if (systemWindowsNames) return !path.starts_with("\\\\.\\") && !isWindowsPortName(path);
  std::error_code ignored;
  const std::string resolved = std::filesystem::weakly_canonical(path, ignored).string();
  return resolved != "/dev" && !resolved.starts_with("/dev/") && !path.starts_with("/dev/");
}

}  // namespace

void failPrinting(int16_t errorCode, PrinterFault fault, std::string destination, int systemError) {
  printerFailure = {fault, std::move(destination), systemError};
  throw RunError{errorCode, ErrorSource::printer};
}

PrinterRoute routeFor(std::string_view destination, bool windowsNames) {
  if (destination.empty()) return PrinterRoute::none;
  for (const std::string_view start : {"/", "./", "../"}) {
    if (destination.starts_with(start)) return PrinterRoute::device;
  }
  if (windowsNames && isWindowsDevicePath(destination)) return PrinterRoute::device;
  return PrinterRoute::spooler;
}

bool printerIsOpen() { return heldRoute != PrinterRoute::none; }

void openPrinter(const std::string& path, bool createFile) {
  if (const int error = openDevice(path, createFile); error != 0)
    failPrinting(errors::deviceUnavailable, PrinterFault::systemError, path, error);
}

void choosePrinter() {
  switch (routeFor(printerDestination)) {
    case PrinterRoute::device:
      openPrinter(printerDestination, mayCreateFileAt(printerDestination));
      return;
    case PrinterRoute::spooler: spoolerQueue = printerDestination; break;
    case PrinterRoute::none: {
      // A system without a parallel printer names none: the spooler takes the printout.
      const int error = printerDevicePath.empty() ? ENOENT : openDevice(printerDevicePath, false);
      if (error == 0) return;
      if (std::find(std::begin(deviceAbsentErrors), std::end(deviceAbsentErrors), error) ==
          std::end(deviceAbsentErrors))
        failPrinting(errors::deviceUnavailable, PrinterFault::systemError, printerDevicePath,
                     error);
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
  const Deadline deadline = deadlineIn(waitMilliseconds);
  if (deviceIsFile) {
    if (printoutStart < 0) notePrintoutStart();
    writeToDevice(spoolerText(std::string_view(&byte, 1)), deadline);
  } else {
    writeToDevice(std::string_view(&byte, 1), deadline);
  }
}

void finishPrintout(std::string_view imageName) {
  printoutStart = -1;
  if (heldRoute != PrinterRoute::spooler) return;
  const std::string queue = spoolerQueue;
  const std::string printout = std::move(pendingJob);
  // Let go first: after a failure the next printout chooses again.
  closePrinter();
  spoolerQueue = printThroughSpooler(queue, imageName, printout, printerWaitMilliseconds);
  heldRoute = PrinterRoute::spooler;
}

void closePrinter() {
  closeHandle(printerHandle);
  devicePath.clear();
  deviceIsFile = false;
  printoutStart = -1;
  heldRoute = PrinterRoute::none;
  spoolerQueue.clear();
  pendingJob.clear();
}
