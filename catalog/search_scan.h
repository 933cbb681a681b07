#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// The scan of a search: reads the catalog onward from the reading position, one record at a
// time, until a record holds the search text in one of its lines, marker line included.
//
// Both scans below expect `text` in upper case and leave the same state behind:
//  - found: the record that holds the text is in currentRecord, stored line by line as
//    readRecord stores it, recordPosition belongs to it (or to the last record before it that had
//    a line 1), and the reading position is just after its marker line;
//  - not found: recordPosition is as after reading every line up to the end, and the file stands
//    at the end of its readable data; the fields of currentRecord are left undefined, since the
//    caller reads the first record anew.
// A read that fails (an I/O error) raises its RunError with the record, its
// position and the reading position as they are at that line.

enum class ScanEnd { found, notFound };

// One byte of the text, in capitals, as the block search compares it: (byte | fold) == value, or
// byte == other. A letter A to Z is compared with the bit 0x20 set on both sides, so A and a both
// match it; a capital with an accent matches itself or its small letter; other bytes compare
// exactly (`other` is then the byte itself).
struct FoldedByte {
  unsigned char value, fold, other;
};
FoldedByte foldedByteOf(char capital);

// The scans stop at the end of the data, or with lastRecord after the record that holds that
// 0-based offset (the one beginning there, when a record does), which is then the last searched.
inline constexpr int64_t noLastRecord = INT64_MAX;

// The straightforward scan: one readLine after another, each upper-cased and searched.
ScanEnd scanLineByLine(std::string_view text, int64_t lastRecord = noLastRecord);

// The block scan's buffer: it searches at least blockBytes per read, and holds lookAhead bytes
// more for what crosses the block's end (the rest of a hit, the first bytes of a marker line,
// vector loads); the look-ahead is never taken below 1152 bytes.
struct ScanSizes {
  std::size_t blockBytes = std::size_t{1} << 20;
  std::size_t lookAhead = 4 * 1024;
};

// The vectors the whole-block search compares with: the widest the processor has (AVX2 where
// there is), or the narrow ones every x86-64 processor has, which tests choose too so that both
// are checked against the line by line scan. Other processors have one loop for both.
enum class ScanVectors { widest, narrow };
inline ScanVectors scanVectors = ScanVectors::widest;

// The same scan over large blocks: each block is searched whole for the text (letters folded
// by upperCase) and for what the whole-block search cannot follow exactly (NUL, 0x1A, with CR line
// ends a CR that is text, a line that may pass textLimit and is cut). Lines are looked at only
// there: the record boundaries are found by looking back from it, and those records are read line
// by line. Files with CR and with LF line ends alike. The sizes are a parameter so that tests can
// put block ends everywhere.
ScanEnd scanForText(std::string_view text, ScanSizes sizes = {}, int64_t lastRecord = noLastRecord);
