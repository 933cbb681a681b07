#include "catalog/records.h"

#include "platform/data_file/catalog_file.h"

void storeField(CatalogRecord& record, int64_t lineNumber, std::string_view text) {
  switch (lineNumber) {
    case 1: record.imageName = text; break;
    case 2: record.libraryName = text; break;
    case 3: record.title = text; break;
    default:
      if (lineNumber >= 4 && lineNumber <= fieldLines)
        record.descriptionLines[static_cast<std::size_t>(lineNumber - 4)] = text;
      break;
  }
}

void clearRecord() {
  currentRecord = CatalogRecord{};
  recordHasMoreLines = false;
}

namespace {

// The values of the record just read at `read.start` into `record`; the file position is the
// caller's.
void takeRecord(CatalogRecord&& record, const RecordRead& read) {
  currentRecord = std::move(record);
  recordHasMoreLines = recordHasMoreLines || read.moreLines;
  // A record that begins with its marker line has no line 1 to take a position from.
  if (read.line1End != 0) recordPosition = read.line1End;
  recordStart = read.start;
}

}  // namespace

void readRecord() {
  const int64_t before = tellPosition();
  try {
    if (atEnd()) seekPosition(1);
    CatalogRecord record = currentRecord;
    const RecordRead read = readRecordWith(catalogFile.reading, tellPosition(), &record);
    takeRecord(std::move(record), read);
  } catch (...) {
    seekPosition(before);
    throw;
  }
}

void makeRecordCurrent(int64_t start) {
  CatalogRecord record;
  const RecordRead read = readRecordAt(start, record);
  recordHasMoreLines = false;
  takeRecord(std::move(record), read);
  seekPosition(read.end);
}

void BrowsingKept::putBack() {
  currentRecord = record;
  recordHasMoreLines = hasMoreLines;
  recordPosition = position;
  recordStart = start;
  fileLength = length;
  seekTarget = target;
  if (fileIsOpen() && reading > 0) seekPosition(reading);
}
