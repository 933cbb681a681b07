#include "catalog/command_loop.h"

#include <string>

#include "catalog/navigation.h"
#include "catalog/records.h"
#include "catalog/search.h"
#include "platform/catalog_file.h"
#include "platform/console.h"
#include "printing/printout.h"
#include "screens/about_screen.h"
#include "screens/catalog_form.h"

namespace {

// Two pages of About, each ended by a key, then the form again with the same record.
void aboutSequence() {
  clearScreen();
  showAboutScreen();
  moveCursor(25, 28);
  setColors(15, 1);
  writeText(aboutPrompt);
  setColors(7, 1);
  waitForKey();
  clearScreen();
  drawCatalogForm();
  showRecord();
}

[[noreturn]] void quitSequence() {
  closeFile();
  clearScreen();
  throw ProgramEnd{0};
}

// Keys of one character, matched whole; the command letters are listed in both cases.
void actOnCharacter(char key) {
  switch (key) {
    case ' ':
    case '\r': showNextRecord(); break;
    case 'f':
    case 'F': findRecord(); break;
    case 'n':
    case 'N': findNextRecord(); break;
    case 'p':
    case 'P': printRecord(); break;
    case 'a':
    case 'A': aboutSequence(); break;
    case 'q':
    case 'Q': quitSequence();
    default: beep(); break;
  }
}

// Keys of two characters, matched by the scan code in their last character.
void actOnScanCode(char scanCode) {
  switch (scanCode) {
    case 72: showFirstRecord(); break;     // up arrow
    case 75: showPreviousRecord(); break;  // left arrow
    case 77: showNextRecord(); break;      // right arrow
    case 80: showLastRecord(); break;      // down arrow
    default: beep(); break;
  }
}

}  // namespace

void startUp() {
  openForReading(catalogPath.c_str());
  fileLength = fileSize();
  setColors(7, 1);
  hideCursor();
  clearScreen();
  drawCatalogForm();
  readRecord();
  showRecord();
}

void commandLoop() {
  for (;;) {
    drawMenuLine();
    const std::string key = pollKey();
    if (key.empty()) continue;
    if (key.size() == 1)
      actOnCharacter(key[0]);
    else
      actOnScanCode(key.back());
  }
}
