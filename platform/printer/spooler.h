#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// --- Pages drawn by the program ---
// Where the system's spooler takes pages rather than text (Windows), the program draws them.

// The margin a printout keeps from every edge of the sheet, in thousandths of an inch: half an
// inch, as the text filter of a POSIX system's spooler is asked for, so 80 columns fit between
// the margins of A4 and Letter alike.
inline constexpr int pageMarginMils = 500;
// The columns of a printed line.
inline constexpr int pageColumns = 80;

// A sheet as the system's printing describes it, in the device's dots.
struct PageMetrics {
  int dotsPerInchAcross = 0;
  int dotsPerInchDown = 0;
  int sheetWidth = 0;  // the whole sheet
  int sheetHeight = 0;
  int printableLeft = 0;  // where the part the device can print on begins on the sheet
  int printableTop = 0;
  int printableWidth = 0;
  int printableHeight = 0;
};

// A rectangle in the printable part's own dots (0, 0 at its top left).
struct PageArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Where a printout's text goes on `page`: pageMarginMils from every edge of the sheet, and never
// outside the printable part. Empty (0 wide or high) on a sheet too small for the margins.
PageArea textAreaOf(const PageMetrics& page);

// `printout` (code page 437, as a device gets it) as a text printer puts it on paper, pages of
// `rowsPerPage` rows (at least 1) of up to pageColumns characters: each code as its glyph
// (cp437ToUnicode), but CR back to the row's start, LF down a row, FF on to the next page and Tab
// on to the next column that is a multiple of 8; a character past the last column starts the next
// row, a row past the last row the next page. Rows end without their trailing blanks. Pages left
// empty at the end are not ejected, but there is always one.
std::vector<std::vector<std::u16string>> printedPages(std::string_view printout, int rowsPerPage);

// True when `name` can name a queue: 1 to 127 octets, none of them a control code, DEL, a blank
// or one of / \ ? ' " #.
bool isQueueName(std::string_view name);

// The queue an lpoptions file's text makes the default ("Default NAME[/INSTANCE] options..."),
// without its instance; empty when it names none.
std::string lpoptionsDefault(std::string_view fileText);
