#pragma once
#include <cstdint>

// A failure anywhere in the program. It is thrown, never returned, and caught only in main,
// which hands it to onRunTimeError.
struct RunError {
  int16_t errorCode;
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
constexpr int16_t textTooLong = 14;
}  // namespace errors
