#pragma once
#include <string>

// The moves between records. Each decides which record is current: it leaves it in currentRecord
// with the browsing values, and the file position behind it, so Next goes on from there. Showing
// it is the caller's. A move whose read fails changes nothing.

// The image name that was current when Previous began.
inline std::string savedImageName;

// Next: the record after the current one, the first again after the last.
void moveToNextRecord();
// First: the first record.
void moveToFirstRecord();
// Previous: the nearest record before the current one whose image name differs from the current
// one's; the first record, with one beep, when there is none or that one is the first. On the
// first record (or before any) it only beeps, changes nothing and returns false.
bool moveToPreviousRecord();
// Last: the last record before the end of the data, found from the file's size now.
void moveToLastRecord();
