#pragma once
#include <cstdint>
#include <string>

// Moves to a record other than the next one. The catalog has no index, so each move jumps to a
// byte a fixed distance before a known position and reads forwards from there.

// The working position of Previous and Last: a whole byte number, kept between actions.
inline int64_t seekTarget = 0;
// The image name that was current when Previous began.
inline std::string savedImageName;

// How far each backward step goes.
inline constexpr int64_t backwardStride = -200;
// Where Last starts from, before its one stride: together they take it 600 bytes before the end.
inline constexpr int64_t lastRecordOffset = -400;
// Previous from a record whose line 1 ends at or before this position only beeps.
inline constexpr int64_t previousLowerBound = 10;
// A seekTarget at or below this lies before the first byte.
inline constexpr int64_t startOfFile = 0;

// Lowers seekTarget by one stride, reads forwards from there to the next marker line and reads the
// record after it into currentRecord, which it does not show. A stride that reaches the start reads
// the first record instead, then beeps. Leaves the file behind the record read.
void stepBack();

// Up arrow: shows the first record. Leaves the file behind its marker line.
void showFirstRecord();
// Left arrow: steps back from the current record until the image name changes or the start is
// reached, then shows the record found. Only beeps, changing nothing, while recordPosition is not
// above previousLowerBound.
void showPreviousRecord();
// Down arrow: shows the record after the first marker line read from 600 bytes before the end.
void showLastRecord();
