#include "platform/data_file/catalog_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/system.h"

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

bool findEnd() {
  requireOpen();
  if (catalogFile.stopped) return true;
  if (!byteAvailable()) return true;
  if (catalogFile.buffer[catalogFile.bufferIndex] == endOfData) {
    catalogFile.stopped = true;
    return true;
  }
  return false;
}

namespace {

// Splits the line at the reading position into `line`, filling the buffer as the line goes on.
// Leaves the reading position behind the line.
std::string_view splitLineAhead(std::string& line) {
  if (atEnd()) raise(errors::readPastEnd);
  line.clear();
  LineSplitter split{catalogFile.lineFeedEnds, true};
  for (;;) {
    if (!byteAvailable()) {
      finishLine(split, line);
      break;
    }
    const Split part = splitLine(split, catalogFile.buffer.data() + catalogFile.bufferIndex,
                                 catalogFile.bufferFill - catalogFile.bufferIndex, line);
    catalogFile.bufferIndex += part.used;
    if (part.end == SplitEnd::endOfData) catalogFile.stopped = true;
    if (part.end != SplitEnd::more) break;
  }
  catalogFile.lineCut = split.cut;
  return line;
}

}  // namespace

// The end of the readable data ends the last line. A line over textLimit is read to its end, so
// the reading position is behind it, and keeps its first textLimit bytes.
void readLineInto(std::string& line) { splitLineAhead(line); }

std::string_view readLineLent(std::string& line) {
  // A line that stands plainly in the buffer is taken at once: its first byte is no 0x1A.
  if (catalogFile.handle.isOpen() && !catalogFile.stopped &&
      catalogFile.bufferIndex < catalogFile.bufferFill) {
    const LentLine lent = lendLine(LineSplitter{catalogFile.lineFeedEnds, true},
                                   catalogFile.buffer.data() + catalogFile.bufferIndex,
                                   catalogFile.bufferFill - catalogFile.bufferIndex);
    if (lent.text != nullptr) {
      catalogFile.bufferIndex += lent.used;
      catalogFile.lineCut = false;
      return {lent.text, lent.size};
    }
  }
  return splitLineAhead(line);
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
