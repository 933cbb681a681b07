#pragma once
#include <string>

// The catalog file that start-up opens, as messages name it: VELMAR.DAT in the current directory
// unless the command line names another. The benchmarks name a catalog of their own.
inline std::string catalogPath = "VELMAR.DAT";
// True when the command line named the catalog (a file or a directory); the framed missing-file
// message is only for VELMAR.DAT looked for in the current directory.
inline bool catalogNamed = false;

// The whole run: start-up once, then the command loop for good, every failure handed to the one
// error handler. Returns the exit status when the program ends (quit, missing data file, break at
// the Find prompt, or a keyboard that is gone for good).
int runProgram();
