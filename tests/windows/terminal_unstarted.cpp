// The terminal as the unit tests have it on every system: never started, so the console works
// alone. It stands in for the Windows console's terminal in the Windows build of the unit tests
// until that exists, and follows platform/terminal.h: what the console calls of it must be here.
#include "platform/terminal.h"

bool terminalActive() { return false; }
bool receiveKeys(bool) { return false; }
bool screenShown() { return true; }
void soundBell() {}
void soundTone(int, int) {}
void pauseFor(int) {}
