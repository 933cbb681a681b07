#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_file/line_splitter.h"
#include "platform/run_error.h"
#include "platform/system_handle.h"

// The catalog data file, read only, through one buffered reading position.
// Positions are 1-based: position 1 is the first byte, and a position names the next byte to read.
// Every failure is raised as a RunError.

struct CatalogFile {
  SystemHandle handle;                          // the open file; closed while none is open
  int16_t openError = errors::pathAccessError;  // raised by every access while no file is open
  std::string openFailure;      // why the last opening failed, in the system's words
  int64_t size = 0;             // taken when the file is opened
  std::vector<char> buffer;     // read-ahead; holds file bytes from bufferOffset on
  int64_t bufferOffset = 0;     // 0-based file offset of buffer[0]
  std::size_t bufferFill = 0;   // bytes of buffer that hold file data
  std::size_t bufferIndex = 0;  // next byte to deliver is buffer[bufferIndex]
  bool stopped = false;         // a 0x1A was met: at the end until the next seek
  bool smallRead = true;        // the first read after a seek is short: moves read little
  bool lineFeedEnds = false;    // LF ends a line, not CR: decided once at the opening
  bool heldToSize = false;      // reading ends at `size`, and a file found shorter is a change
  bool lineCut = false;         // the line delivered last was longer than textLimit and cut
  bool watchKeys = false;       // every read first looks for a stop key (checkStopKey, console.h)
};

// How many bytes at the file's start decide its line end: an LF among them and no CR makes LF
// the line end.
constexpr std::size_t lineEndSample = 4096;

// The one data file.
inline CatalogFile catalogFile;

// Opens the file read only, never waiting, and decides its line end from its first
// lineEndSample bytes. Raises 53 when it does not exist, 70 when access is refused, 75 when it is
// not a regular file or cannot be opened for another reason, 57 when its first bytes cannot be
// read; a file that did not open keeps the reason, for openFailureReason.
void openForReading(const char* name);
// Why the last opening failed, in the system's words; empty once a file opened.
inline const std::string& openFailureReason() { return catalogFile.openFailure; }
// The file's size in bytes as it is now: a catalog may grow (or shrink) while it is open. The
// size found at the opening stays in catalogFile.size.
int64_t fileSize();
// From now until the file is closed, the data ends at the size found at the opening, however the
// file grows, and a read that comes back short before that raises errors::fileChanged.
void holdToOpeningSize();
// atEnd where the buffer does not tell at once: fills it, and notes a 0x1A.
bool findEnd();
// True when no byte can be read any more: past the last byte, or in front of a 0x1A. Inline, as
// every line of every reader asks it.
inline bool atEnd() {
  const CatalogFile& file = catalogFile;
  if (file.handle.isOpen() && !file.stopped && file.bufferIndex < file.bufferFill &&
      file.buffer[file.bufferIndex] != endOfData)
    return false;
  return findEnd();
}
// The next line, split by the rules of line_splitter.h in the file's line-end mode, 0x1A ending
// the data. A line longer than textLimit is read to its end and delivered cut to textLimit
// bytes, with lineCut set. Raises 62 when called at the end.
std::string readLine();
// readLine into `line`, whose storage is used again: the same line, the same failures.
void readLineInto(std::string& line);
// The next line as readLine gives it, with its failures: lent from the buffer when it stands
// there plainly with its line end (valid until the next read or seek), otherwise read into
// `line`, whose storage is used again.
std::string_view readLineLent(std::string& line);
// The 1-based number of the next byte readLine delivers.
int64_t tellPosition();
// Makes byte `position` the next to read and leaves the end state. Raises 63 for 0 or less.
void seekPosition(int64_t position);
// True while the file is open.
bool fileIsOpen();
// Closes the file.
void closeFile();

// Low-level access for fast scans, which work on the buffer directly.
// Makes at least one byte available at buffer[bufferIndex] unless the file has no more; returns
// false at the physical end of the file (0x1A is not looked at).
bool fillBuffer();
// Copies up to `count` bytes from 0-based file offset `offset` into `destination`, leaving the
// reading position and its buffer alone; returns how many came (fewer only at the file's end).
std::size_t readBytesAt(int64_t offset, char* destination, std::size_t count);
