#include "platform/data_file/catalog_file.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "platform/system.h"

namespace {

constexpr std::size_t blockSize = 64 * 1024;
// After a seek the next read is short: moves through the file read a few hundred bytes around
// the target, and a scan that carries on switches to whole blocks at once.
constexpr std::size_t firstBlockSize = 4 * 1024;
static_assert(lineEndSample <= blockSize, "the line-end sample is read into the buffer");

// A failure of the data file whose reason its number tells (or the opening's reason does).
[[noreturn]] void raise(int16_t errorCode) {
  catalogFile.failure.clear();
  throw RunError{errorCode, ErrorSource::dataFile};
}

// A read that failed: its reason kept for the message, then its RunError.
[[noreturn]] void failRead(int16_t errorCode, std::string reason) {
  catalogFile.failure = std::move(reason);
  throw RunError{errorCode, ErrorSource::dataFile};
}

// What a read of nothing at `offset` means: the end of the file where it ends there (the size is
// taken again, so a file that became shorter is noted), otherwise a failure of the read.
void readNothingAt(int64_t offset) {
  FileKind kind = FileKind::other;
  int64_t now = 0;
  if (fileStatus(catalogFile.handle, kind, now) != 0 || now > offset)
    failRead(errors::deviceIoError, "read came back empty");
  if (now < catalogFile.knownSize) catalogFile.shrunkFrom = catalogFile.knownSize;
  catalogFile.knownSize = now;
}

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

// The read fault planned for tests, if this read reaches it: spent, and true.
bool takePlannedFault(int64_t offset, std::size_t count) {
  PlannedReadFault& fault = plannedReadFault;
  if (fault.offset < offset || fault.offset >= offset + static_cast<int64_t>(count)) return false;
  fault.offset = -1;
  return true;
}

// One read of up to `count` bytes at 0-based `offset`, tried again when a signal breaks it off;
// 0 at the end of the file only. The between-reads check, if set, comes first.
std::size_t readOnceAt(int64_t offset, char* destination, std::size_t count) {
  if (catalogFile.betweenReads != nullptr) catalogFile.betweenReads();
  std::size_t got = 0;
  int error = 0;
  if (takePlannedFault(offset, count))
    error = plannedReadFault.noBytes ? 0 : EIO;
  else
    error = readFileAt(catalogFile.handle, offset, destination, count, got);
  if (error != 0) failRead(errors::deviceIoError, systemReason(error));
  if (got == 0 && count > 0) readNothingAt(offset);
  return got;
}

// Makes at least one byte available at buffer[bufferIndex] of `reader` unless the file has no
// more; false at the physical end of the file (0x1A is not looked at).
bool fillBuffer(FileReader& reader);

bool byteAvailable(FileReader& reader) {
  return reader.bufferIndex < reader.bufferFill || fillBuffer(reader);
}

}  // namespace

void openForReading(const char* name) {
  closeFile();
  // Non-blocking, so that a FIFO in the file's place cannot hang the opening; it is refused below.
  SystemHandle handle;
  if (const int error = openFileForReading(name, handle); error != 0)
    refuseOpening(openErrorFor(error), systemReason(error));
  FileKind kind = FileKind::other;
  int64_t size = 0;
  std::string refusal;
  if (const int error = fileStatus(handle, kind, size); error != 0)
    refusal = systemReason(error);
  else if (kind == FileKind::directory)
    refusal = systemReason(EISDIR);
  else if (kind != FileKind::regular)
    refusal = "not a regular file";  // a FIFO, device or socket
  if (!refusal.empty()) {
    closeHandle(handle);
    refuseOpening(errors::pathAccessError, refusal);
  }
  catalogFile.handle = handle;
  catalogFile.size = catalogFile.knownSize = size;
  catalogFile.shrunkFrom = 0;
  FileReader& reading = catalogFile.reading;
  reading = FileReader{};
  reading.buffer.assign(blockSize, 0);
  // The bytes that decide the line end are the buffer's first fill, as a short read after a seek.
  try {
    reading.bufferFill = readBytesAt(0, reading.buffer.data(), lineEndSample);
  } catch (const RunError&) {
    // A file whose first bytes cannot be read did not open either.
    closeFile();
    refuseOpening(errors::deviceIoError, catalogFile.failure);
  }
  reading.smallRead = false;
  const std::string_view sample(reading.buffer.data(), reading.bufferFill);
  catalogFile.lineFeedEnds =
      sample.find('\n') != std::string_view::npos && sample.find('\r') == std::string_view::npos;
}

int64_t fileSize() {
  requireOpen();
  FileKind kind = FileKind::other;
  int64_t size = 0;
  if (const int error = fileStatus(catalogFile.handle, kind, size); error != 0)
    failRead(errors::deviceIoError, systemReason(error));
  return size;
}

void takeFileSize() {
  const int64_t now = fileSize();
  if (now < catalogFile.knownSize) {
    catalogFile.shrunkFrom = catalogFile.knownSize;
    FileReader& reading = catalogFile.reading;
    const int64_t held = now - reading.bufferOffset;
    if (held < static_cast<int64_t>(reading.bufferFill))
      reading.bufferFill =
          std::max(reading.bufferIndex, static_cast<std::size_t>(std::max<int64_t>(held, 0)));
  }
  catalogFile.knownSize = now;
}

bool cutByShrink(const FileReader& reader) {
  return !reader.stopped && tellPosition(reader) - 1 < catalogFile.shrunkFrom;
}

void raiseCutRecord() { failRead(errors::fileChanged, "the file got shorter"); }

void holdToOpeningSize() {
  requireOpen();
  catalogFile.heldToSize = true;
  // The first bytes were read after the size was taken: a file that grew between has more.
  FileReader& reading = catalogFile.reading;
  const int64_t held = catalogFile.size - reading.bufferOffset;
  if (held < static_cast<int64_t>(reading.bufferFill))
    reading.bufferFill = static_cast<std::size_t>(std::max<int64_t>(held, 0));
}

namespace {

bool fillBuffer(FileReader& reader) {
  requireOpen();
  if (reader.bufferIndex < reader.bufferFill) return true;
  reader.bufferOffset += static_cast<int64_t>(reader.bufferFill);
  reader.bufferFill = 0;
  reader.bufferIndex = 0;
  std::size_t wanted = reader.smallRead ? firstBlockSize : blockSize;
  reader.smallRead = false;
  // A reader of its own takes its buffer as it first reads, at the size it reads.
  if (reader.buffer.size() < wanted) reader.buffer.resize(wanted);
  if (catalogFile.heldToSize) {
    const int64_t left = catalogFile.size - reader.bufferOffset;
    if (left <= 0) return false;
    wanted = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(wanted)));
    reader.bufferFill = readBytesAt(reader.bufferOffset, reader.buffer.data(), wanted);
    if (reader.bufferFill < wanted) raiseCutRecord();
    return true;
  }
  reader.bufferFill = readOnceAt(reader.bufferOffset, reader.buffer.data(), wanted);
  return reader.bufferFill > 0;
}

}  // namespace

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

bool findEnd(FileReader& reader) {
  requireOpen();
  if (reader.stopped) return true;
  if (!byteAvailable(reader)) return true;
  if (reader.buffer[reader.bufferIndex] == endOfData) {
    reader.stopped = true;
    return true;
  }
  return false;
}

namespace {

// Splits the line at `reader` into `line`, filling the buffer as the line goes on. Leaves the
// reader behind the line. The end of the readable data ends the last line. A line over textLimit
// is read to its end, so the reader is behind it, and keeps its first textLimit bytes.
std::string_view splitLineAhead(FileReader& reader, std::string& line) {
  if (atEnd(reader)) raise(errors::readPastEnd);
  line.clear();
  LineSplitter split{catalogFile.lineFeedEnds, true};
  for (;;) {
    if (!byteAvailable(reader)) {
      finishLine(split, line);
      break;
    }
    const Split part = splitLine(split, reader.buffer.data() + reader.bufferIndex,
                                 reader.bufferFill - reader.bufferIndex, line);
    reader.bufferIndex += part.used;
    if (part.end == SplitEnd::endOfData) reader.stopped = true;
    if (part.end != SplitEnd::more) break;
  }
  reader.lineCut = split.cut;
  return line;
}

}  // namespace

std::string_view readLineLent(FileReader& reader, std::string& line) {
  // A line that stands plainly in the buffer is taken at once: its first byte is no 0x1A.
  if (catalogFile.handle.isOpen() && !reader.stopped && reader.bufferIndex < reader.bufferFill) {
    const LentLine lent =
        lendLine(LineSplitter{catalogFile.lineFeedEnds, true},
                 reader.buffer.data() + reader.bufferIndex, reader.bufferFill - reader.bufferIndex);
    if (lent.text != nullptr) {
      reader.bufferIndex += lent.used;
      reader.lineCut = false;
      return {lent.text, lent.size};
    }
  }
  return splitLineAhead(reader, line);
}

std::string readLine() {
  std::string line;
  splitLineAhead(catalogFile.reading, line);
  return line;
}

int64_t tellPosition(const FileReader& reader) {
  requireOpen();
  return reader.bufferOffset + static_cast<int64_t>(reader.bufferIndex) + 1;
}

void seekPosition(FileReader& reader, int64_t position) {
  requireOpen();
  if (position <= 0) raise(errors::badPosition);
  reader.bufferOffset = position - 1;
  reader.bufferFill = 0;
  reader.bufferIndex = 0;
  reader.stopped = false;
  reader.smallRead = true;
}

bool fileIsOpen() { return catalogFile.handle.isOpen(); }

void closeFile() {
  closeHandle(catalogFile.handle);
  catalogFile.betweenReads = nullptr;
  catalogFile.heldToSize = false;
  catalogFile.openError = errors::pathAccessError;
  catalogFile.openFailure.clear();
}
