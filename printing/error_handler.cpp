#include "printing/error_handler.h"

#include <array>

#include "platform/console.h"
#include "platform/cp437.h"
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

// A missing data file is a failure of the run, so the program ends with status 1.
constexpr int missingFileStatus = 1;

void playErrorTones() {
  playTone(1000, 3.0);
  playTone(500, 3.0);
}

}  // namespace

void onRunTimeError(const RunError& error) {
  if (error.errorCode == errors::fileNotFound) {
    clearScreen();
    playErrorTones();
    for (const FormRow& row : missingFileBox) writeLine(row.text());
    writeLine("");
    writeLine("");
    writeText(missingFilePrompt);
    waitForKey();
    throw ProgramEnd{missingFileStatus};
  }
  playErrorTones();
  clearStatusLine();
  moveCursor(25, 5);
  setColors(15, 1);
  writeText(printerMessage);
  setColors(7, 1);
  waitForKey();
  clearStatusLine();
  showRecord();
}
