#pragma once
#include <string>

// The real terminal: the only code that talks to it, through the system's terminal calls
// (platform/system.h). It shows the console (platform/console.h) with ECMA-48/xterm sequences and
// turns the bytes typed into the console's keys and mouse events. Until startTerminal has run,
// every function here does nothing, so the console works alone in tests.

// Whether the terminal is asked to report the mouse while the program runs (--no-mouse leaves
// the mouse to the terminal). Set before startTerminal.
inline bool mouseReporting = true;

// True between startTerminal and the restore on exit.
bool terminalActive();

// Raw mode, alternate screen, application keypad, the terminal put back however the program is
// ended or stopped from outside. Prints a message and returns false when standard input or
// output is not a terminal.
bool startTerminal();

// Puts the terminal back as it was found: modes, cursor, normal screen. Safe to call twice.
void restoreTerminal();

// Sends what changed in the console since the last call, in one write. Sends nothing when the
// screen, cursor and shape are as the terminal already shows them.
void presentScreen();

// Flushes the screen, then sleeps until bytes are typed or a signal comes, and appends the keys
// the bytes make to console.keys (mouse events placed on the screen as drawn). Returns
// false when the input is closed for good (EOF or error on the tty). With `wait` false it takes
// only what has come already and returns at once when nothing has.
bool receiveKeys(bool wait = true);

// False while the window is too small and its notice stands in place of the screen; true without
// a terminal. Keys wait meanwhile, so none acts unseen.
bool screenShown();

// The window's size in cells, as the terminal last told it; 80x25 without a terminal. A screen of
// its own takes its size from it.
int windowColumns();
int windowRows();
// The size windowColumns and windowRows give while no terminal is taken (80x25 until set), so
// that the tests can draw a screen of its own at any window size.
void assumeWindowSize(int columns, int rows);

// False for the screen's row that the window does not show (row 7 in a window of 24 rows); true
// without a terminal.
bool rowShown(int row);

// The whole screen is sent again on the next flush (after something else wrote to the terminal),
// at the window's size as it is now.
void redrawScreen();

// Stops the program's job as Ctrl+Z in a shell does: the terminal is restored, and taken back and
// redrawn when the job continues. Where the system has no job control (Windows) it beeps.
void suspendProgram();

// The short console beep (BEL), after the screen is flushed.
void soundBell();

// A tone of the given pitch and length. On the Linux console the bell is tuned to it; elsewhere it
// is a BEL.
void soundTone(int frequency, int milliseconds);

// Sleeps for the given time with the screen kept up to date (resizes and resumes redraw).
void pauseFor(int milliseconds);

// Shows what changed on the console, restores the terminal and ends the program with the status.
// The one way out of the program.
[[noreturn]] void endProgram(int status);
