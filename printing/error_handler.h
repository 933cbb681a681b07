#pragma once
#include <string>
#include <string_view>

#include "platform/printer/printer.h"
#include "platform/run_error.h"

// The one handler of every RunError. A catalog that never opened ends the program: the framed
// message when VELMAR.DAT is missing from the current directory, the data-file message with its
// reason otherwise, then a key and status 1 with the reason on standard error. Every other
// failure is reported on row 25, as a data-file or a printer problem by where it came from (a
// catalog that holds no records said so; a printer problem with its destination and reason where
// they are known), the current record is shown again, and the caller goes on at the top of the
// command loop.
void onRunTimeError(const RunError& error);

// "Cannot read NAME.  Press any key to continue..." in code page 437, with ": REASON" after NAME
// where a reason is given, the name turned from UTF-8 and cut at its front (behind "...") where
// the message would pass column 80 from column 5.
std::string dataFileMessage(std::string_view name, std::string_view reason);

// "NAME holds no records.  Press any key to continue..." in code page 437, the name as in
// dataFileMessage: for a catalog whose data is empty.
std::string emptyCatalogMessage(std::string_view name);

// "DEST: REASON.  Press any key to continue..." in code page 437 for a printer failure whose
// reason is known, the destination cut at its front as in dataFileMessage; "Please check your
// printer.  Press any key to continue..." for one whose reason is not.
std::string printerMessage(const PrinterFailure& failure);
