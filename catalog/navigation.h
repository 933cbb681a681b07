#pragma once
#include <cstdint>
#include <string>

// Moves to a record other than the next one. The catalog has no index, so each move steps back
// from a known byte in strides, reads the lines forwards from a line start found there, and reads
// the record it lands on. The records are the ones Next reaches from byte 1: the first record, and
// one after each marker line that the end of the data does not follow.

// The byte the last stride of Previous or Last stepped back to (1-based; 0 or less once a stride
// passed the start); its reading began at a line start at or before it. Kept between actions.
inline int64_t seekTarget = 0;
// The image name that was current when Previous began.
inline std::string savedImageName;
// The end of the data (a 0-based offset) as Last found it for a catalog of dataEndFor bytes.
inline int64_t dataEnd = 0;
// The fileLength that dataEnd was found for; -1 before the first Last.
inline int64_t dataEndFor = -1;

// How far each backward stride goes.
inline constexpr int64_t backwardStride = 200;
// How far back from the file's end a 0x1A is looked for as the end of the data.
inline constexpr int64_t endOfDataWindow = 64 * 1024;

// Right arrow: clearRecord, readRecord, showRecord: the record after the current one, the first
// again after the last.
void showNextRecord();
// Up arrow: shows the first record. Leaves the file behind its marker line.
void showFirstRecord();
// Left arrow: shows the nearest record before the current one whose image name differs from the
// current one's; the first record, with one beep, when there is none or that one is the first.
// On the first record (or before any) it only beeps and changes nothing.
void showPreviousRecord();
// Down arrow: shows the last record before the end of the data, found from the file's size now.
void showLastRecord();
