#pragma once
#include <cstdint>

// Where records begin, found without an index: each step goes back from a known byte in strides,
// reads the lines forwards from a line start found there, and notes the records that begin on
// the way. The records are the ones Next reaches from byte 1: the first record, and one after
// each marker line that the end of the data does not follow. Nothing here moves a reading
// position or changes a browsing value but the end of the data it finds.

// How far each backward stride goes.
inline constexpr int64_t backwardStride = 200;
// How far back from the file's end a 0x1A is looked for as the end of the data.
inline constexpr int64_t endOfDataWindow = 64 * 1024;

// The end of the data (a 0-based offset) as Last found it for a catalog of dataEndFor bytes.
inline int64_t dataEnd = 0;
// The fileLength that dataEnd was found for; -1 before the first Last.
inline int64_t dataEndFor = -1;

// What a step back found.
struct StepBack {
  int64_t start;      // the record's start (1-based); 1 when the strides reached byte 1 first
  int64_t steppedTo;  // the byte the last stride stepped back to (0 or less once one passed byte 1)
};

// The start of the record just before the one that begins at `start` (a record start past byte
// 1). The strides that reach byte 1 before they find one give the first record.
StepBack recordStartBefore(int64_t start);

// The start of the last record before the end of the data of a catalog of fileLength bytes: the
// end found at the first 0x1A in its last endOfDataWindow bytes, or at its end.
StepBack lastRecordStart();
