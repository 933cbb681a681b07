#pragma once

// The data file, in the current directory.
inline constexpr const char* dataFileName = "VELMAR.DAT";

// Start-up: opens the data file, prepares the screen, draws the form and shows the first record.
// The benchmarks name a catalog of their own.
void startUp(const char* fileName = dataFileName);

// Redraws the menu line, takes the next key and runs its action; never returns. Also the place
// where the program goes on after a failure has been reported.
[[noreturn]] void commandLoop();
