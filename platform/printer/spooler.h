#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_system.h"
#include "platform/printer/printer.h"

// The system's print spooler, reached through its own library over a connection of the
// program's own: one job per printout, every step bounded by one deadline. The library is
// loaded at the first printout through the spooler, so nothing else pays for it.

// The file the spooler's library is loaded from, found as the dynamic loader finds libraries.
inline const char* spoolerLibrary = systemSpoolerLibrary;

// True when the program was built with the spooler's headers; without them every job fails as
// "no spooler" (68).
bool spoolerBuiltIn();

// Sends `printout` (the bytes the device would get, code page 437) as one job titled after
// `imageName` to `queue`, or to the spooler's default destination when `queue` is empty, and
// returns the queue that took it. Everything from the connection to the job accepted ends within
// `waitMilliseconds`. The job asks the text filter for page margins and a pitch at which 80
// columns fit between them. Raises 68 when `spoolerLibrary` cannot be loaded (it is tried again
// at the next job), no spooler answers or no destination is set, 57 when the queue is unknown,
// refuses the job or asks for a password, 24 when the answer does not come in time or the
// connection breaks; each through failPrinting, naming the queue, or before the default one is
// known the device it stands in for.
std::string printThroughSpooler(const std::string& queue, std::string_view imageName,
                                std::string_view printout, int waitMilliseconds);

// Raises a failure of a job through the spooler, bound for `queue`. Until its queue is known
// (`queue` empty), the default destination stood in for a device that was not there: a spooler
// that is not found, or has no default, is reported on that device (or as the spooler on a system
// without one); any other failure on the spooler.
[[noreturn]] void failSpoolerJob(int16_t errorCode, PrinterFault fault, const std::string& queue);

// The job's title: "velmar: " and `imageName` (code page 437) in UTF-8, every control code as
// its glyph, at most 255 octets, cut between characters.
std::string jobTitle(std::string_view imageName);

// `printout` as the spooler's text filter reads it: UTF-8, each code as its code page 437
// character; Tab, LF, FF and CR stay the controls they are, other control codes show as their
// glyphs.
std::string spoolerText(std::string_view printout);

// True when `name` can name a queue: 1 to 127 octets, none of them a control code, DEL, a blank
// or one of / \ ? ' " #.
bool isQueueName(std::string_view name);

// The queue an lpoptions file's text makes the default ("Default NAME[/INSTANCE] options..."),
// without its instance; empty when it names none.
std::string lpoptionsDefault(std::string_view fileText);
