#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_system.h"
#include "platform/run_error.h"

// The printer: a device written byte by byte, opened on first use and held open until the
// program ends; or a queue of the system's spooler, which gets each printout as one job. Every
// failure is raised as a RunError.

// The first parallel printer, empty where the system has none. The program never changes it;
// tests point it at a file, a FIFO or /dev/full.
inline std::string printerDevicePath = systemPrinterDevice;
// Where printouts go as the command line names it (--printer=DEST); empty when it names none.
inline std::string printerDestination;
// How long one byte may wait for the printer to take it before the printer counts as not ready;
// through the spooler, how long a printout may take from the connection to the job accepted.
inline int printerWaitMilliseconds = 5000;

// Why a printout failed, as far as the printer or the spooler told: what its message says.
enum class PrinterFault : uint8_t {
  unknown,         // no reason known
  noPrinter,       // no device, and no spooler to take the job in its place
  noDefaultQueue,  // no device, and the spooler has no default destination
  noSpooler,       // a queue was named, and no spooler answers
  noLibrary,       // a queue was named, and the spooler's library cannot be loaded
  noQueue,         // the spooler has no queue of that name
  systemError,     // the device or file could not be opened or written: the system's reason
  noAnswer,        // nothing taken or answered within printerWaitMilliseconds
  jobCancelled,    // a spooler's job not answered in time, cancelled: nothing of it prints
  jobMayPrint,     // a spooler's job not answered in time, and its cancelling not answered
  stillWaiting,    // a job given up on has not come back from the spooler: none is sent now
  outOfPaper,      // a device's ENOSPC
  offLine,         // a device's EIO
  refused,         // the spooler refused the job
  wantsPassword,   // the queue takes jobs only with a password
  connectionLost,  // the spooler broke off the connection
};

// The last printer failure: why, what it names the destination by (a device or file path, a
// queue, as given), and for systemError the errno.
struct PrinterFailure {
  PrinterFault fault = PrinterFault::unknown;
  std::string destination;
  int systemError = 0;
};
inline PrinterFailure printerFailure;

// Records the failure in printerFailure and raises `errorCode` from the printer. Every printer
// failure goes through it.
[[noreturn]] void failPrinting(int16_t errorCode, PrinterFault fault, std::string destination,
                               int systemError = 0);

// What a destination leads to: nothing chosen yet, a device, or a queue of the spooler.
enum class PrinterRoute : uint8_t { none, device, spooler };

// The route `destination` names: a device for a path ("/...", "./...", "../..."), a queue for
// any other name, none when it is empty (the program then chooses). With `windowsNames`, as on
// Windows, a path may also start with a drive ("C:"), ".\\", "..\\", "\\\\?\\" or "\\\\.\\", and
// LPT1-LPT9, PRN and COM1-COM9 (in any case, with or without a colon) are devices;
// "\\\\server\\name" is a printer shared by another machine, a queue.
PrinterRoute routeFor(std::string_view destination, bool windowsNames = systemWindowsNames);

// True while a printer is held open.
bool printerIsOpen();
// Opens the device at `path` for writing without blocking and holds it; with `createFile`, where
// nothing stands at `path`, an empty file is made there first. Raises 68 when it cannot be
// opened; then nothing is held.
void openPrinter(const std::string& path, bool createFile = false);
// Chooses where the printout about to begin goes and holds it: the device or queue
// printerDestination names (a file named there is made where it does not exist, but never where
// the system keeps its devices: under /dev, a \\.\ name or a port on Windows); with none,
// printerDevicePath (never made), and where that is absent or refused, the spooler's default
// destination. Raises 68 when a device cannot be opened.
void choosePrinter();
// Sends one byte to the printer held, waiting at most `waitMilliseconds` for a device to take it:
// a device or FIFO gets it as it is, a regular file its character in UTF-8 (as spoolerText);
// through the spooler the byte is kept for the printout's job. Raises 24 when it is not taken in
// time, 25 for a write fault, 27 when out of paper, 57 for any other fault (a regular file's
// faults are all 57 with the system's reason, a full disk's "No space left on device" too, and
// the file is cut back to its length before the printout, so nothing half-written stays).
void sendToPrinter(char byte, int waitMilliseconds);
// Ends a printout: the next byte begins another. Through the spooler it sends the bytes kept as one
// job titled after `imageName` (see printThroughSpooler for its failures); a device has nothing
// left to do.
void finishPrintout(std::string_view imageName);
// Lets go of the printer, if one is held.
void closePrinter();
