#pragma once
#include <string>

#include "platform/run_error.h"

// The line printer: a device written byte by byte, opened on first use and held open until the
// program ends. Every failure is raised as a RunError.

// The first parallel printer. The program never changes it; tests point it at a file, a FIFO or
// /dev/full.
inline std::string printerDevicePath = "/dev/lp0";
// Where printouts go as the command line names it (--printer=DEST); empty when it names none.
inline std::string printerDestination;
// How long one byte may wait for the printer to take it before the printer counts as not ready.
inline int printerWaitMilliseconds = 5000;

// True while a printer is held open.
bool printerIsOpen();
// Opens the device at `path` for writing without blocking and holds it. Raises 68 when it cannot
// be opened; then nothing is held. Never creates the device.
void openPrinter(const std::string& path);
// Sends one byte to the open printer, waiting at most `waitMilliseconds` for it to be taken.
// Raises 24 when it is not taken in time, 25 for a write fault, 27 when out of paper, 57 for any
// other fault.
void sendToPrinter(char byte, int waitMilliseconds);
// Lets go of the printer, if one is held.
void closePrinter();
