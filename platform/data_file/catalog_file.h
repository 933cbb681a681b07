#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_file/line_splitter.h"
#include "platform/run_error.h"
#include "platform/system_handle.h"

// The catalog data file, read only. Positions are 1-based: position 1 is the first byte, and a
// position names the next byte to read. Every failure is raised as a RunError.
//
// The file is read through reading positions, each with its own read-ahead: the one that browsing
// shares (catalogFile.reading, which the operations without a reader move), and any other that
// work reading elsewhere holds, so that reading there moves no other.

struct FileReader {
  std::vector<char> buffer;     // read-ahead; holds file bytes from bufferOffset on
  int64_t bufferOffset = 0;     // 0-based file offset of buffer[0]
  std::size_t bufferFill = 0;   // bytes of buffer that hold file data
  std::size_t bufferIndex = 0;  // next byte to deliver is buffer[bufferIndex]
  bool stopped = false;         // a 0x1A was met: at the end until the next seek
  bool smallRead = true;        // the first read after a seek is short: moves read little
  bool lineCut = false;         // the line delivered last was longer than textLimit and cut
};

struct CatalogFile {
  SystemHandle handle;                          // the open file; closed while none is open
  int16_t openError = errors::pathAccessError;  // raised by every access while no file is open
  std::string openFailure;    // why the last opening failed, in the system's words
  int64_t size = 0;           // taken when the file is opened
  int64_t knownSize = 0;      // the size as last taken: at the opening, and by every move since
  int64_t shrunkFrom = 0;     // the size before the file last became shorter; 0 while it never did
  std::string failure;        // why the last read failed, in the system's words or ours, short
                              // enough for the status line; empty when its number says it
  bool lineFeedEnds = false;  // LF ends a line, not CR: decided once at the opening
  bool heldToSize = false;    // reading ends at `size`, and a file found shorter is a change
  FileReader reading;         // the reading position browsing shares
  // Called before every read of the file while set (until the file is closed): work that must be
  // stoppable looks at the keyboard there, and raises what stops it.
  void (*betweenReads)() = nullptr;
};

// For tests: the next read that reaches 0-based offset `offset` fails as the system's read would
// (an I/O error), or with `noBytes` comes back with nothing; then the plan is spent.
struct PlannedReadFault {
  int64_t offset = -1;  // -1: none planned
  bool noBytes = false;
};
inline PlannedReadFault plannedReadFault;

// How many bytes at the file's start decide its line end: an LF among them and no CR makes LF
// the line end.
constexpr std::size_t lineEndSample = 4096;

// The one data file.
inline CatalogFile catalogFile;

// While one lives, `check` (none for nullptr) is the between-reads check in place of the one
// before, which it puts back.
struct ReadsCheckedBy {
  void (*const before)() = catalogFile.betweenReads;
  explicit ReadsCheckedBy(void (*check)()) { catalogFile.betweenReads = check; }
  ~ReadsCheckedBy() { catalogFile.betweenReads = before; }
  ReadsCheckedBy(const ReadsCheckedBy&) = delete;
  ReadsCheckedBy& operator=(const ReadsCheckedBy&) = delete;
};

// While one lives betweenReads is not called: work that runs between keys, which the keyboard
// is looked at between the stretches of, reads unwatched.
struct ReadsUnwatched : ReadsCheckedBy {
  ReadsUnwatched() : ReadsCheckedBy(nullptr) {}
};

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
// Takes the file's size again (one call), as every move does first: a file that became shorter
// drops what the shared reading position read ahead past its end, so nothing it no longer holds
// is shown.
void takeFileSize();
// True when `reader` stands at the end of the file where the file held bytes before it became
// shorter: a record whose reading ended there was cut by the change.
bool cutByShrink(const FileReader& reader);
// Raises the failure of a record cut by the file's shrinking (errors::fileChanged).
[[noreturn]] void raiseCutRecord();
// From now until the file is closed, the data ends at the size found at the opening, however the
// file grows, and a read that comes back short before that raises errors::fileChanged.
void holdToOpeningSize();
// atEnd where the buffer does not tell at once: fills it, and notes a 0x1A.
bool findEnd(FileReader& reader);
// True when no byte can be read any more at `reader`: past the last byte, or in front of a 0x1A.
// Inline, as every line of every reader asks it.
inline bool atEnd(FileReader& reader) {
  if (catalogFile.handle.isOpen() && !reader.stopped && reader.bufferIndex < reader.bufferFill &&
      reader.buffer[reader.bufferIndex] != endOfData)
    return false;
  return findEnd(reader);
}
// The next line at `reader`, split by the rules of line_splitter.h in the file's line-end mode,
// 0x1A ending the data: lent from the buffer when it stands there plainly with its line end (valid
// until the next read or seek), otherwise read into `line`, whose storage is used again. A line
// longer than textLimit is read to its end and delivered cut to textLimit bytes, with lineCut
// set. Raises 62 when called at the end.
std::string_view readLineLent(FileReader& reader, std::string& line);
// The 1-based number of the next byte `reader` delivers.
int64_t tellPosition(const FileReader& reader);
// Makes byte `position` the next `reader` reads and leaves the end state. Raises 63 for 0 or less.
void seekPosition(FileReader& reader, int64_t position);

// The same at the reading position browsing shares.
inline bool atEnd() { return atEnd(catalogFile.reading); }
inline std::string_view readLineLent(std::string& line) {
  return readLineLent(catalogFile.reading, line);
}
// The next line, as a text of its own.
std::string readLine();
inline int64_t tellPosition() { return tellPosition(catalogFile.reading); }
inline void seekPosition(int64_t position) { seekPosition(catalogFile.reading, position); }

// True while the file is open.
bool fileIsOpen();
// Closes the file.
void closeFile();

// Copies up to `count` bytes from 0-based file offset `offset` into `destination`, moving no
// reading position; returns how many came (fewer only at the file's end).
std::size_t readBytesAt(int64_t offset, char* destination, std::size_t count);
