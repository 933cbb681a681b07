#include "platform/catalog_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/vectors.h"

#if VELMAR_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t blockSize = 64 * 1024;
// After a seek the next read is short: moves through the file read a few hundred bytes around
// the target, and a scan that carries on switches to whole blocks at once.
constexpr std::size_t firstBlockSize = 4 * 1024;
static_assert(lineEndSample <= blockSize, "the line-end sample is read into the buffer");

[[noreturn]] void raise(int16_t errorCode) { throw RunError{errorCode, ErrorSource::dataFile}; }

void requireOpen() {
  if (!catalogFile.handle.isOpen()) raise(catalogFile.openError);
}

int16_t openErrorFor(int error) {
  switch (error) {
    case ENOENT: return errors::fileNotFound;
    case EACCES:
    case EPERM: return errors::accessRefused;
    default: return errors::pathAccessError;
  }
}

// An opening that failed: every later access raises `errorCode` too.
[[noreturn]] void refuseOpening(int16_t errorCode, std::string reason) {
  catalogFile.openError = errorCode;
  catalogFile.openFailure = std::move(reason);
  raise(errorCode);
}

// The system's error number of the read that failed last.
int lastReadError = 0;

// One read of up to `count` bytes at 0-based `offset`, tried again when a signal breaks it off;
// 0 at the end of the file. While stop keys are watched it looks for one first.
std::size_t readOnceAt(int64_t offset, char* destination, std::size_t count) {
  if (catalogFile.watchKeys) checkStopKey();
  std::size_t got = 0;
  if (const int error = readFileAt(catalogFile.handle, offset, destination, count, got);
      error != 0) {
    lastReadError = error;
    raise(errors::deviceIoError);
  }
  return got;
}

bool byteAvailable() { return catalogFile.bufferIndex < catalogFile.bufferFill || fillBuffer(); }

char peekByte() { return catalogFile.buffer[catalogFile.bufferIndex]; }

}  // namespace

void openForReading(const char* name) {
  closeFile();
  // Non-blocking, so that a FIFO in the file's place cannot hang the opening; it is refused below.
  SystemHandle handle;
  if (const int error = openFileForReading(name, handle); error != 0)
    refuseOpening(openErrorFor(error), std::strerror(error));
  FileKind kind = FileKind::other;
  int64_t size = 0;
  std::string refusal;
  if (const int error = fileStatus(handle, kind, size); error != 0)
    refusal = std::strerror(error);
  else if (kind == FileKind::directory)
    refusal = std::strerror(EISDIR);
  else if (kind != FileKind::regular)
    refusal = "not a regular file";  // a FIFO, device or socket
  if (!refusal.empty()) {
    closeHandle(handle);
    refuseOpening(errors::pathAccessError, refusal);
  }
  catalogFile.handle = handle;
  catalogFile.size = size;
  catalogFile.buffer.assign(blockSize, 0);
  catalogFile.bufferOffset = 0;
  catalogFile.bufferIndex = 0;
  catalogFile.stopped = false;
  // The bytes that decide the line end are the buffer's first fill, as a short read after a seek.
  try {
    catalogFile.bufferFill = readBytesAt(0, catalogFile.buffer.data(), lineEndSample);
  } catch (const RunError&) {
    // A file whose first bytes cannot be read did not open either.
    closeFile();
    refuseOpening(errors::deviceIoError, std::strerror(lastReadError));
  }
  catalogFile.smallRead = false;
  const std::string_view sample(catalogFile.buffer.data(), catalogFile.bufferFill);
  catalogFile.lineFeedEnds =
      sample.find('\n') != std::string_view::npos && sample.find('\r') == std::string_view::npos;
}

int64_t fileSize() {
  requireOpen();
  FileKind kind = FileKind::other;
  int64_t size = 0;
  if (fileStatus(catalogFile.handle, kind, size) != 0) raise(errors::deviceIoError);
  return size;
}

void holdToOpeningSize() {
  requireOpen();
  catalogFile.heldToSize = true;
  // The first bytes were read after the size was taken: a file that grew between has more.
  const int64_t held = catalogFile.size - catalogFile.bufferOffset;
  if (held < static_cast<int64_t>(catalogFile.bufferFill))
    catalogFile.bufferFill = static_cast<std::size_t>(std::max<int64_t>(held, 0));
}

bool fillBuffer() {
  requireOpen();
  if (catalogFile.bufferIndex < catalogFile.bufferFill) return true;
  catalogFile.bufferOffset += static_cast<int64_t>(catalogFile.bufferFill);
  catalogFile.bufferFill = 0;
  catalogFile.bufferIndex = 0;
  std::size_t wanted = catalogFile.smallRead ? firstBlockSize : blockSize;
  catalogFile.smallRead = false;
  if (catalogFile.heldToSize) {
    const int64_t left = catalogFile.size - catalogFile.bufferOffset;
    if (left <= 0) return false;
    wanted = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(wanted)));
    catalogFile.bufferFill =
        readBytesAt(catalogFile.bufferOffset, catalogFile.buffer.data(), wanted);
    if (catalogFile.bufferFill < wanted) raise(errors::fileChanged);
    return true;
  }
  catalogFile.bufferFill = readOnceAt(catalogFile.bufferOffset, catalogFile.buffer.data(), wanted);
  return catalogFile.bufferFill > 0;
}

std::size_t readBytesAt(int64_t offset, char* destination, std::size_t count) {
  requireOpen();
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got =
        readOnceAt(offset + static_cast<int64_t>(done), destination + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool atEnd() {
  requireOpen();
  if (catalogFile.stopped) return true;
  if (!byteAvailable()) return true;
  if (peekByte() == endOfData) {
    catalogFile.stopped = true;
    return true;
  }
  return false;
}

namespace {

// Adds one byte of text to `line`, or notes that the line is over textLimit.
void addTextByte(std::string& line, char byte) {
  if (line.size() == textLimit)
    catalogFile.lineCut = true;
  else
    line += byte;
}

// Adds `count` bytes of text to `line`, as far as textLimit allows.
void addText(std::string& line, const char* text, std::size_t count) {
  const std::size_t room = textLimit - line.size();
  if (count > room) {
    catalogFile.lineCut = true;
    count = room;
  }
  line.append(text, count);
}

// The first byte from `from` on that is CR, LF, NUL or 0x1A, or `end`: the bytes between are
// plain text in either line-end mode. Looks at sixteen bytes at a time where the processor has
// the vectors for it (every x86-64 and ARM64 has).
const char* findLineByte(const char* from, const char* end) {
#if VELMAR_SSE2
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i ends = _mm_set1_epi8(endOfData);
  const __m128i zeros = _mm_setzero_si128();
  for (; end - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, ends), _mm_cmpeq_epi8(bytes, zeros)));
    if (const int mask = _mm_movemask_epi8(marks))
      return from + std::countr_zero(static_cast<unsigned>(mask));
  }
#elif VELMAR_NEON
  const uint8x16_t carriageReturns = vdupq_n_u8('\r');
  const uint8x16_t lineFeeds = vdupq_n_u8('\n');
  const uint8x16_t ends = vdupq_n_u8(endOfData);
  const uint8x16_t zeros = vdupq_n_u8(0);
  for (; end - from >= 16; from += 16) {
    const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(from));
    const uint8x16_t marks =
        vorrq_u8(vorrq_u8(vceqq_u8(bytes, carriageReturns), vceqq_u8(bytes, lineFeeds)),
                 vorrq_u8(vceqq_u8(bytes, ends), vceqq_u8(bytes, zeros)));
    if (const uint64_t mask = nibbleMaskOf(marks)) return from + std::countr_zero(mask) / 4;
  }
#endif
  for (; from < end; ++from)
    if (*from == '\r' || *from == '\n' || *from == '\0' || *from == endOfData) return from;
  return end;
}

// The plain text in the buffer from the reading position up to the next CR, LF, NUL or 0x1A.
std::string_view plainTextAhead() {
  const char* const start = catalogFile.buffer.data() + catalogFile.bufferIndex;
  const char* const stop = findLineByte(start, catalogFile.buffer.data() + catalogFile.bufferFill);
  return {start, static_cast<std::size_t>(stop - start)};
}

void takeText(std::string& line, std::string_view text) {
  addText(line, text.data(), text.size());
  catalogFile.bufferIndex += text.size();
}

// A line ends at a CR, which takes an LF right after it along. Any other LF is text, and so is a
// CR that directly follows such an LF (NULs, which are dropped, do not count as bytes between).
void readCarriageReturnLine(std::string& line) {
  bool afterLineFeed = false;
  while (byteAvailable()) {
    if (const std::string_view text = plainTextAhead(); !text.empty()) {
      takeText(line, text);
      afterLineFeed = false;
      continue;
    }
    const char byte = peekByte();
    if (byte == endOfData) {
      catalogFile.stopped = true;
      return;
    }
    ++catalogFile.bufferIndex;
    if (byte == '\r' && !afterLineFeed) {
      if (byteAvailable() && peekByte() == '\n') ++catalogFile.bufferIndex;
      return;
    }
    if (byte == '\0') continue;
    afterLineFeed = byte == '\n';
    addTextByte(line, byte);
  }
}

// A line ends at an LF, and a CR right before it goes with it (NULs between do not count). Any
// other CR is text.
void readLineFeedLine(std::string& line) {
  bool carriageReturnHeld = false;
  while (byteAvailable()) {
    if (const std::string_view text = plainTextAhead(); !text.empty()) {
      if (carriageReturnHeld) addTextByte(line, '\r');
      carriageReturnHeld = false;
      takeText(line, text);
      continue;
    }
    const char byte = peekByte();
    if (byte == endOfData) {
      catalogFile.stopped = true;
      break;
    }
    ++catalogFile.bufferIndex;
    if (byte == '\n') return;
    if (byte == '\0') continue;
    if (carriageReturnHeld) addTextByte(line, '\r');
    carriageReturnHeld = byte == '\r';
    if (!carriageReturnHeld) addTextByte(line, byte);
  }
  if (carriageReturnHeld) addTextByte(line, '\r');
}

}  // namespace

// The end of the readable data ends the last line. A line over textLimit is read to its end, so
// the reading position is behind it, and keeps its first textLimit bytes.
void readLineInto(std::string& line) {
  if (atEnd()) raise(errors::readPastEnd);
  line.clear();
  catalogFile.lineCut = false;
  if (catalogFile.lineFeedEnds)
    readLineFeedLine(line);
  else
    readCarriageReturnLine(line);
}

bool takeBufferedLine(std::string_view& text) {
  if (catalogFile.stopped || catalogFile.bufferIndex >= catalogFile.bufferFill) return false;
  const std::string_view plain = plainTextAhead();
  const std::size_t end = catalogFile.bufferIndex + plain.size();
  if (plain.size() > textLimit || end + 1 >= catalogFile.bufferFill) return false;
  const char* const buffer = catalogFile.buffer.data();
  std::size_t next;
  if (catalogFile.lineFeedEnds) {
    if (buffer[end] == '\n')
      next = end + 1;
    else if (buffer[end] == '\r' && buffer[end + 1] == '\n')
      next = end + 2;
    else
      return false;
  } else {
    if (buffer[end] != '\r') return false;
    next = buffer[end + 1] == '\n' ? end + 2 : end + 1;
  }
  text = plain;
  catalogFile.bufferIndex = next;
  catalogFile.lineCut = false;
  return true;
}

std::string readLine() {
  std::string line;
  readLineInto(line);
  return line;
}

int64_t tellPosition() {
  requireOpen();
  return catalogFile.bufferOffset + static_cast<int64_t>(catalogFile.bufferIndex) + 1;
}

void seekPosition(int64_t position) {
  requireOpen();
  if (position <= 0) raise(errors::badPosition);
  catalogFile.bufferOffset = position - 1;
  catalogFile.bufferFill = 0;
  catalogFile.bufferIndex = 0;
  catalogFile.stopped = false;
  catalogFile.smallRead = true;
}

bool fileIsOpen() { return catalogFile.handle.isOpen(); }

void closeFile() {
  closeHandle(catalogFile.handle);
  catalogFile.heldToSize = false;
  catalogFile.openError = errors::pathAccessError;
  catalogFile.openFailure.clear();
}
