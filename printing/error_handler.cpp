#include "printing/error_handler.h"

#include <array>

#include "catalog/command_loop.h"
#include "platform/catalog_file.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "screens/catalog_form.h"

namespace {

// The message that stands alone on the screen when the data file is missing.
constexpr std::array<FormRow, 5> missingFileBox = {
    formRow("   ╔════════════════════════════════════════════════════════════════════════╗"),
    formRow("   ║ Velmar is unable to find the data file VELMAR.DAT.  When decompressed, ║"),
    formRow("   ║ there should be three files, VELMAR.EXE, VELMAR.DAT, and VELMAR.DOC.   ║"),
    formRow("   ║ All three should be placed in the same sub-directory.                  ║"),
    formRow("   ╚════════════════════════════════════════════════════════════════════════╝"),
};

constexpr std::string_view missingFilePrompt = "     Press any key to continue...";
constexpr std::string_view printerMessage =
    "Please check your printer.  Press any key to continue...";
constexpr std::string_view dataFileLead = "Cannot read ";
constexpr std::string_view dataFileTail = ".  Press any key to continue...";
constexpr std::string_view cutMark = "...";

// Row 25 from column 5: the room a message on the status line has.
constexpr std::size_t messageRoom = 76;
// What clearStatusLine blanks from column 5.
constexpr std::size_t statusLineWidth = 70;

// A catalog that never opened is a failure of the run, so the program ends with status 1.
constexpr int openFailureStatus = 1;

void playErrorTones() {
  playTone(1000, 3.0);
  playTone(500, 3.0);
}

// Row 25 from column 5 in bright white on blue, then 7 on 1 again.
void writeStatusMessage(std::string_view message) {
  moveCursor(25, 5);
  setColors(15, 1);
  writeGlyphs(message);
  setColors(7, 1);
}

// Blanks the status line and whatever of a message reached past it, up to column 80.
void clearStatusMessage(std::string_view message) {
  clearStatusLine();
  if (message.size() <= statusLineWidth) return;
  moveCursor(25, 5 + static_cast<int>(statusLineWidth));
  writeText(std::string(message.size() - statusLineWidth, ' '));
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
    writeStatusMessage(dataFileMessage(catalogPath));
  }
  waitForKey();
  exitLine = "velmar: " + escapeName(catalogPath) + ": " + catalogFile.openFailure + "\n";
  throw ProgramEnd{openFailureStatus};
}

}  // namespace

std::string dataFileMessage(std::string_view name) {
  std::string shown = utf8ToCp437(name);
  const std::size_t room = messageRoom - dataFileLead.size() - dataFileTail.size();
  if (shown.size() > room)
    shown = std::string(cutMark) + shown.substr(shown.size() - (room - cutMark.size()));
  return std::string(dataFileLead) + shown + std::string(dataFileTail);
}

void onRunTimeError(const RunError& error) {
  const bool fromDataFile = error.source == ErrorSource::dataFile;
  if (fromDataFile && !catalogFile.openFailure.empty()) endAfterOpenFailure(error);
  const std::string message =
      fromDataFile ? dataFileMessage(catalogPath) : std::string(printerMessage);
  playErrorTones();
  clearStatusLine();
  writeStatusMessage(message);
  waitForKey();
  clearStatusMessage(message);
  showRecord();
}
