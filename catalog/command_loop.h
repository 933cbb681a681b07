#pragma once

#include <string>

// The catalog file that start-up opens, as messages name it: VELMAR.DAT in the current directory
// unless the command line names another. The benchmarks name a catalog of their own.
inline std::string catalogPath = "VELMAR.DAT";
// True when the command line named the catalog (a file or a directory); the framed missing-file
// message is only for VELMAR.DAT looked for in the current directory.
inline bool catalogNamed = false;

// Start-up: opens catalogPath, prepares the screen, draws the form and shows the first record.
void startUp();

// Redraws the menu line, takes the next key and runs its action; never returns. Also the place
// where the program goes on after a failure has been reported.
[[noreturn]] void commandLoop();
