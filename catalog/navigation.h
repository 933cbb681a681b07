#pragma once

// The working position of Previous and Last, in single precision like recordPosition.
inline float seekTarget = 0.0f;

// Up arrow: the first record.
void showFirstRecord();
// Left arrow: the record before the current one.
void showPreviousRecord();
// Down arrow: the last record.
void showLastRecord();
