#include "printing/error_handler.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/data_file/catalog_file.h"
#include "platform/printer/printer.h"
#include "platform/printer/spooler.h"
#include "platform/program_end.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"
#include "screens/catalog_form.h"

namespace {

// The message that stands alone on the screen when the current directory holds no catalog.
constexpr std::array<FormRow, 5> missingFileBox = {
    formRow("   ╔════════════════════════════════════════════════════════════════════════╗"),
    formRow("   ║ Velmar found no catalog: VELMAR.DAT is not in the current directory.   ║"),
    formRow("   ║ A catalog file, or a directory that holds one, can be named on the     ║"),
    formRow("   ║ command line, as in velmar PATH.  See velmar --help for more.          ║"),
    formRow("   ╚════════════════════════════════════════════════════════════════════════╝"),
};

constexpr std::string_view missingFilePrompt = "     Press any key to continue...";
constexpr std::string_view checkPrinterMessage =
    "Please check your printer.  Press any key to continue...";
constexpr std::string_view dataFileLead = "Cannot read ";
constexpr std::string_view messageTail = ".  Press any key to continue...";
constexpr std::string_view noRecordsTail = " holds no records.  Press any key to continue...";
constexpr std::string_view cutMark = "...";
// The longest reason a printer message gives, so that its destination keeps ten columns.
constexpr std::size_t reasonRoom = 33;

// Row 25 from column 5: the room a message on the status line has.
constexpr std::size_t messageRoom = 76;

// "LEAD" NAME "REST", NAME (UTF-8) in code page 437 and cut at its front behind "..." where the
// message would pass column 80 from column 5.
std::string messageNaming(std::string_view lead, std::string_view name, std::string_view rest) {
  std::string shown = utf8ToCp437(name);
  const std::size_t room = messageRoom - lead.size() - rest.size();
  if (shown.size() > room)
    shown = std::string(cutMark) + shown.substr(shown.size() - (room - cutMark.size()));
  return std::string(lead) + shown + std::string(rest);
}

// "5", "0.2": the printer's time limit in seconds, as the messages give it.
std::string secondsText(int milliseconds) {
  char text[32];
  if (milliseconds % 1000 == 0) {
    std::snprintf(text, sizeof text, "%d", milliseconds / 1000);
  } else {
    std::snprintf(text, sizeof text, "%.1f", milliseconds / 1000.0);
  }
  return text;
}

// "No answer within 5 seconds".
std::string noAnswerText(int milliseconds) {
  return "No answer within " + secondsText(milliseconds) +
         (milliseconds == 1000 ? " second" : " seconds");
}

// "No answer in 5 s; " and what became of the job, short enough to leave the destination its ten
// columns.
std::string lateJobText(int milliseconds, std::string_view outcome) {
  return "No answer in " + secondsText(milliseconds) + " s; " + std::string(outcome);
}

// Why a printout failed, in words, or nothing where no reason is known.
std::string faultReason(const PrinterFailure& failure) {
  switch (failure.fault) {
    case PrinterFault::unknown: return {};
    // Where the system has no printer device, the spooler was all there was to look for.
    case PrinterFault::noPrinter:
      return printerDevicePath.empty() ? "No print spooler found"
                                       : "No printer and no spooler found";
    case PrinterFault::noDefaultQueue:
      return printerDevicePath.empty() ? "No default printer" : "No printer and no default queue";
    case PrinterFault::noSpooler: return "No print spooler found";
    case PrinterFault::noLibrary: return std::string("Cannot load ") + spoolerLibrary;
    case PrinterFault::noQueue: return "No such print queue";
    case PrinterFault::systemError: return systemReason(failure.systemError);
    case PrinterFault::noAnswer: return noAnswerText(printerWaitMilliseconds);
    case PrinterFault::jobCancelled: return lateJobText(printerWaitMilliseconds, "job cancelled");
    case PrinterFault::jobMayPrint: return lateJobText(printerWaitMilliseconds, "may still print");
    case PrinterFault::stillWaiting: return "Still no answer to the last job";
    case PrinterFault::outOfPaper: return "Out of paper";
    case PrinterFault::offLine: return "Off line or in error";
    case PrinterFault::refused: return "The spooler refused the job";
    case PrinterFault::wantsPassword: return "The queue wants a password";
    case PrinterFault::connectionLost: return "The spooler broke off the job";
  }
  return {};
}

// A catalog that never opened is a failure of the run, so the program ends with status 1.
constexpr int openFailureStatus = 1;

// Row 25 from column 5 in bright white on blue, then 7 on 1 again.
void writeStatusMessage(std::string_view message) {
  moveCursor(25, 5);
  setColors(15, 1);
  writeGlyphs(message);
  setColors(7, 1);
}

// The catalog never opened: its message, a key, and the end of the program with the reason on
// standard error.
[[noreturn]] void endAfterOpenFailure(const RunError& error) {
  if (error.errorCode == errors::fileNotFound && !catalogNamed) {
    clearScreen();
    playErrorTones();
    for (const FormRow& row : missingFileBox) writeLine(row.text());
    writeLine("");
    writeLine("");
    writeText(missingFilePrompt);
  } else {
    setColors(7, 1);
    clearScreen();
    playErrorTones();
    writeStatusMessage(dataFileMessage(catalogPath, openFailureReason()));
  }
  waitForKey();
  exitLine = "velmar: " + escapeName(catalogPath) + ": " + openFailureReason() + "\n";
  throw ProgramEnd{openFailureStatus};
}

}  // namespace

std::string dataFileMessage(std::string_view name, std::string_view reason) {
  if (reason.empty()) return messageNaming(dataFileLead, name, messageTail);
  // The reason keeps what room the name leaves it, the name ten columns at the least.
  const std::size_t nameRoom = std::min<std::size_t>(utf8ToCp437(name).size(), 10);
  const std::size_t room = messageRoom - dataFileLead.size() - messageTail.size() - 2 - nameRoom;
  const std::string shown = utf8ToCp437(reason).substr(0, room);
  return messageNaming(dataFileLead, name, ": " + shown + std::string(messageTail));
}

std::string emptyCatalogMessage(std::string_view name) {
  return messageNaming({}, name, noRecordsTail);
}

std::string printerMessage(const PrinterFailure& failure) {
  const std::string reason = utf8ToCp437(faultReason(failure)).substr(0, reasonRoom);
  if (reason.empty()) return std::string(checkPrinterMessage);
  return messageNaming({}, failure.destination, ": " + reason + std::string(messageTail));
}

void onRunTimeError(const RunError& error) {
  // A failure on a screen of its own (the list) is reported on the form.
  if (console.rows != screenRows || console.columns != screenColumns) {
    setColors(7, 1);
    setScreenSize(screenRows, screenColumns);
  }
  const bool fromDataFile = error.source == ErrorSource::dataFile;
  if (fromDataFile && !openFailureReason().empty()) endAfterOpenFailure(error);
  // Reading past the end is asked only of data that holds nothing: an empty catalog, unless it
  // became empty while the program ran.
  const bool empty = error.errorCode == errors::readPastEnd && catalogFile.shrunkFrom == 0;
  const std::string message = !fromDataFile ? printerMessage(printerFailure)
                              : empty       ? emptyCatalogMessage(catalogPath)
                                            : dataFileMessage(catalogPath, catalogFile.failure);
  playErrorTones();
  clearStatusLine();
  writeStatusMessage(message);
  waitForKey();
  clearStatusLine();
  showRecord();
}
