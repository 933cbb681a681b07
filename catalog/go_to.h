#pragma once
#include <cstdint>
#include <string_view>

// Go to: a record by its number in the catalog.

// The Go to prompt: "Go to record", a blank, the right-pointing triangle (code 16) and a blank.
inline constexpr std::string_view goToPrompt = "Go to record \x10 ";

// The record number in `typed` (digits, with commas and blanks among them, which count for
// nothing); 0 for none, and for a number too large for any catalog.
int64_t typedRecordNumber(std::string_view typed);

// Asks on the status line for a record number, from column 5, and gives that record's start; 0
// when it was left (Esc) or the count was stopped. As goToRecord, but moving nothing.
int64_t askRecordStart();

// G: asks on the status line for a record number, from column 5, and makes that record current
// (a jump, which Backspace goes back from); the count reads on to it where it has not yet got
// there, "Counting records..." shown, and Esc or Ctrl+C stops it ("Count stopped." until the next
// key). A number no record has, or none, beeps and keeps the field; Esc leaves it. True when it
// moved; showing the record is the caller's.
bool goToRecord();
