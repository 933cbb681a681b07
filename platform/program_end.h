#pragma once
#include <string>

// How the run ends, as every layer may need to say: platform/ raises these and main's caller
// catches them, so that every ending (quit, missing data file, break, a closed terminal) unwinds
// the same way and restores the terminal on its way out.

// Raised when no key can ever come again: the terminal was closed, or (in tests) the queued keys
// have run out.
struct InputClosed {};

// Thrown to end the program with an exit status.
struct ProgramEnd {
  int status;
};

// The line the program leaves on standard error once the terminal is restored, such as why the
// catalog could not be opened; empty for none.
inline std::string exitLine;

// The exit statuses of a break (Ctrl+C, Ctrl+Break), as a shell reports a program ended by
// SIGINT, and of a hangup (the terminal or console closed, the session ending), as by SIGHUP.
inline constexpr int breakStatus = 130;
inline constexpr int hangupStatus = 129;
