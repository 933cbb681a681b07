#pragma once
#include <string>

// The whole run: start-up once, then the command loop for good, every failure handed to the one
// error handler. Returns the exit status when the program ends (quit, missing data file, break at
// the Find prompt, or a keyboard that is gone for good).
int runProgram();

// Q: closes the data file, clears the screen and ends the program with status 0.
[[noreturn]] void quitSequence();
