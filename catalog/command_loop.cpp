#include "catalog/command_loop.h"

#include <string>
#include <variant>

#include "catalog/navigation.h"
#include "catalog/program.h"
#include "catalog/records.h"
#include "catalog/search.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keys.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "platform/program_end.h"
#include "printing/printout.h"
#include "screens/about_screen.h"
#include "screens/catalog_form.h"
#include "screens/record_view.h"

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
    case 'v':
    case 'V': showRecordView(); break;
    case 'q':
    case 'Q': quitSequence();
    case '\f': redrawScreen(); break;      // Ctrl+L
    case '\x1a': suspendProgram(); break;  // Ctrl+Z
    default: beep(); break;
  }
}

// Keys of two characters, matched by the scan code in their last character.
void actOnScanCode(char scanCode) {
  switch (scanCode) {
    case 72:                               // up arrow
    case 71: showFirstRecord(); break;     // Home
    case 75:                               // left arrow
    case 73: showPreviousRecord(); break;  // Page Up
    case 77:                               // right arrow
    case 81: showNextRecord(); break;      // Page Down
    case 80:                               // down arrow
    case 79: showLastRecord(); break;      // End
    case 59: aboutSequence(); break;       // F1
    default: beep(); break;
  }
}

// The wheel steps one record each way; a left press on a menu command acts as its letter. Every
// other press does nothing, without a beep.
void actOnMouse(const MouseEvent& event) {
  switch (event.action) {
    case MouseAction::wheelDown: showNextRecord(); break;
    case MouseAction::wheelUp: showPreviousRecord(); break;
    case MouseAction::press1:
      if (event.row != screenRows) break;
      if (const char letter = clickedKey(menuCommands, event.column); letter != 0)
        actOnCharacter(letter);
      break;
    default: break;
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
    const InputEvent input = pollInput();
    if (const auto* event = std::get_if<MouseEvent>(&input)) {
      actOnMouse(*event);
      continue;
    }
    const std::string& key = std::get<std::string>(input);
    if (key.size() == 1)
      actOnCharacter(key[0]);
    else if (!key.empty())
      actOnScanCode(key.back());
  }
}
