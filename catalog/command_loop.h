#pragma once
#include "screens/catalog_form.h"

// Start-up: opens catalogPath, prepares the screen, draws the form and shows the first record.
void startUp();

// Redraws the menu line, takes the next key and runs its action; never returns. Also the place
// where the program goes on after a failure has been reported.
[[noreturn]] void commandLoop();

// The form's moves, each shown: Next (clearRecord, readRecord, showRecord), First, Previous
// (which may only beep) and Last.
void showNextRecord();
void showFirstRecord();
void showPreviousRecord();
void showLastRecord();

// Runs one of the form's commands, as its key or a click on it does.
void runFormCommand(FormCommand command);
