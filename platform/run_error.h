#pragma once
#include <cstdint>
#include <string>

// Where a failure comes from: the error handler tells the data file's failures from the
// printer's by this, not by number (57 is both a read error and a printer fault).
enum class ErrorSource : uint8_t { dataFile, printer };

// A failure anywhere in the program. It is thrown, never returned, and caught in one place of the
// browser, runProgram (catalog/program.h), which hands it to onRunTimeError. The export, which
// has no screen, catches it around each record, and the opening of the data file turns a first
// read that fails into the opening's own failure.
struct RunError {
  int16_t errorCode;
  ErrorSource source;
};

// Error numbers in use.
namespace errors {
constexpr int16_t printerNotReady = 24;
constexpr int16_t printerWriteFault = 25;
constexpr int16_t printerOutOfPaper = 27;
constexpr int16_t deviceIoError = 57;
constexpr int16_t fileNotFound = 53;
constexpr int16_t readPastEnd = 62;
constexpr int16_t badPosition = 63;
constexpr int16_t deviceUnavailable = 68;
constexpr int16_t accessRefused = 70;
constexpr int16_t pathAccessError = 75;
constexpr int16_t fileChanged = 59;  // held to its opening size, the file was found shorter
}  // namespace errors

// The reason a failure with the errno value `error` gives, in words: the C library's, but for the
// reasons a system has of its own (on Windows a file another program holds open is "In use by
// another program", where a POSIX system has no such failure). Defined by the system's folder.
std::string systemReason(int error);
