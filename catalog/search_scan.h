#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data_file/line_splitter.h"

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
  // The first read's block, when smaller: each read after it twice the one before, up to
  // blockBytes (0: blockBytes from the first). A search that expects its hit near reads little.
  std::size_t firstBlockBytes = 0;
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

// ---- Counting the records ---------------------------------------------------------------------

// A count of the records from some record start on, made stretch by stretch so that it can go on
// between keys. The records are the ones Next reaches from byte 1: the first, and one after each
// marker line that the end of the data does not follow. Over plain stretches it looks only at
// apostrophes and line ends, sixteen or thirty-two bytes at a time; elsewhere it splits the
// lines by the line rules.
struct RecordScan {
  int64_t at = 0;         // 0-based: the bytes before it are counted
  int64_t counted = 0;    // the records begun before `at` (their number)
  int64_t lastStart = 0;  // the 1-based start of the last record begun
  bool ended = false;     // the end of the data was reached
  int64_t dataEnd = 0;    // once ended, the 0-based offset where the data ends: the first 0x1A,
                          // or the file's end
  // Where to stop: once record `untilNumber` has begun, or at the first record beginning at or
  // after 1-based position `untilStart`; `stopped` says so, and lastStart is that record's.
  int64_t untilNumber = INT64_MAX;
  int64_t untilStart = INT64_MAX;
  bool stopped = false;
  // Every markEvery records the count keeps one's start and number in `marks`, when given: the
  // record numbered nextMark next.
  int64_t markEvery = 0;
  int64_t nextMark = INT64_MAX;
  std::vector<std::pair<int64_t, int64_t>>* marks = nullptr;  // 1-based start, number

  // The line the count stands in at `at`, where a stretch ended inside one.
  bool recordAhead = true;  // the next line begun is the first of a record not yet counted
  bool inLine = false;      // a line begun at lineStart goes on at `at`
  int64_t lineStart = 0;
  LineSplitter split;
  std::string head;  // the line's first bytes, NULs dropped, up to three

  std::vector<unsigned char> buffer;  // the stretch read, and zero padding after it
};

// A count from the record that begins at 1-based `start`, which is record number `number`.
RecordScan recordScanFrom(int64_t start, int64_t number, bool lineFeedEnds);

// Counts on over about `bytes` of the file (reading nothing once ended or stopped).
void countStretch(RecordScan& scan, std::size_t bytes);
