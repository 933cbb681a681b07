#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The catalog's line rules, written once for every reader: the reader of the file's one reading
// position, the backward walk of Last and Previous, the search and the export.
//
// With CR line ends a CR ends a line and takes an LF right after it along. Any other LF is text,
// and so is a CR that directly follows such an LF (NULs, which are dropped, do not count as bytes
// between). With LF line ends an LF ends a line, and a CR right before it goes with it (NULs
// between do not count); any other CR is text. Every other byte is text, but NUL, which is
// dropped, and 0x1A, which ends the data where the reader reads (the backward walk reads past it,
// as text). The end of the data ends the last line. A line longer than textLimit keeps its first
// textLimit bytes and is marked cut.

// The longest line delivered; a longer one is cut to its first textLimit bytes, for every reader
// alike.
constexpr std::size_t textLimit = 32767;

// The byte that ends the readable data wherever it stands.
constexpr char endOfData = 0x1A;

// The state of the line being split, carried from one stretch of bytes to the next.
struct LineSplitter {
  bool lineFeedEnds = false;           // LF ends a line, not CR
  bool endOfDataEnds = true;           // a 0x1A ends the data; false: it is text
  bool cut = false;                    // the line passed textLimit
  bool afterLineFeed = false;          // CR line ends: the last text byte is an LF
  bool endedAtCarriageReturn = false;  // CR line ends: a CR ended the line; an LF next goes with it
  bool carriageReturnHeld = false;     // LF line ends: a CR waits, dropped when an LF comes next
  bool started = false;                // a byte of the line has been split (NULs too)
};

// Makes the splitter ready for the next line, in the same mode.
void startLine(LineSplitter& split);

// How far a stretch of bytes took the line.
enum class SplitEnd {
  more,       // the bytes ran out inside the line: the line goes on in the next stretch
  line,       // the line ended at its line end, consumed
  endOfData,  // the line ended in front of a 0x1A, not consumed
};

struct Split {
  std::size_t used;  // bytes of the stretch consumed
  SplitEnd end;
};

// Splits the `count` bytes at `bytes`, which follow the bytes split before, into the line being
// built: its text goes to the end of `text` (NULs dropped, cut at textLimit).
Split splitLine(LineSplitter& split, const char* bytes, std::size_t count, std::string& text);

// A line that a fresh splitter would split from the start of the stretch, when it stands there
// plainly (no NUL, 0x1A, or CR or LF that is text) with its line end, so that it needs no copy:
// its text there, and in `used` the bytes up to the next line. Otherwise null, and nothing is
// used: splitLine splits it.
struct LentLine {
  const char* text;
  std::size_t size;
  std::size_t used;
};
LentLine lendLine(const LineSplitter& split, const char* bytes, std::size_t count);

// The data ended after the bytes split so far: ends the line being built (a CR held becomes
// text). True when a line was begun, so that there is one to deliver.
bool finishLine(LineSplitter& split, std::string& text);

// Plain stretches. Where a stretch holds no NUL and no 0x1A, and with CR line ends no LF right
// before a CR, each line end is one byte, `lineEnd`: with CR line ends every CR ends a line and
// takes an LF right after it along; with LF line ends every LF ends a line, and the CR that goes
// with it is at the line's end, where no text begins or ends. Lines then begin exactly after a
// line end, so a scan can search such stretches whole and split lines only where this fails.
struct PlainStretch {
  unsigned char lineEnd;
  // Two bytes in a row that make a stretch not plain, besides NUL and 0x1A: with CR line ends an
  // LF before a CR (the CR is text); with LF line ends none, so two NULs, not plain anyway.
  unsigned char breakFirst, breakSecond;
};

constexpr PlainStretch plainStretchOf(bool lineFeedEnds) {
  return lineFeedEnds ? PlainStretch{'\n', 0, 0} : PlainStretch{'\r', '\n', '\r'};
}

// How many bytes the line end of a plain stretch takes, given the byte after its line-end byte:
// a CR takes an LF right after it along.
constexpr int plainLineEndLength(const PlainStretch& plain, unsigned char after) {
  return plain.lineEnd == '\r' && after == '\n' ? 2 : 1;
}

// Reads `count` bytes at a 0-based offset into `destination`; fewer only at the file's end.
using ReadBytes = std::size_t (*)(int64_t offset, char* destination, std::size_t count);

// The latest line start at or before 0-based `target` that is certain without the bytes before
// it, or 0: splitting onwards from it gives exactly the lines that splitting from byte 1 gives
// (0x1A read as text). Reads backwards from `target` through `readBytes` until it finds one.
//
// With LF line ends every LF ends a line, so the byte after one begins a line. With CR line ends
// whether a CR is text depends on the bytes before it, and in a run such as LF CR LF CR every
// CR's part follows from the one before; but a CR whose nearest byte before it that is not NUL is
// no LF (or that has none) ends a line whatever came earlier, so the line after it (behind the LF
// it takes along) is certain.
int64_t lineStartAtOrBefore(int64_t target, bool lineFeedEnds, ReadBytes readBytes);

// The same, and whether the bytes from the start found up to `target` hold no CR and no LF, so
// that the line begun there runs on past target: splitting from the start up to target then
// leaves a line begun and not ended, of the bytes there but NULs.
struct LineStartFound {
  int64_t start;
  bool plainToTarget;
};
LineStartFound findLineStartAtOrBefore(int64_t target, bool lineFeedEnds, ReadBytes readBytes);
