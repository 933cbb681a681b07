#include "catalog/records.h"

#include "platform/catalog_file.h"

bool isMarkerLine(std::string_view line) {
  if (line.size() < recordMarker.size()) return false;
  for (std::size_t i = 0; i < recordMarker.size(); ++i)
    if (upperCase(line[i]) != recordMarker[i]) return false;
  return true;
}

int64_t assembleLine(RecordAssembler& record, std::string_view text) {
  const bool opened = record.complete || (record.lineNumber == 0 && !record.closed);
  if (record.complete) record = RecordAssembler{.line = std::move(record.line)};
  record.opened = opened;
  if (isMarkerLine(text)) {
    record.closed = record.complete = true;
    return 0;
  }
  return ++record.lineNumber;
}

void beginRecord(RecordAssembler& record) {
  record = RecordAssembler{.start = tellPosition(), .line = std::move(record.line)};
}

void storeRecordLine(int64_t lineNumber, std::string_view line) {
  switch (lineNumber) {
    case 1:
      recordPosition = tellPosition();
      currentRecord.imageName = line;
      break;
    case 2: currentRecord.libraryName = line; break;
    case 3: currentRecord.title = line; break;
    default:
      if (lineNumber >= 4 && lineNumber <= 11)
        currentRecord.descriptionLines[static_cast<std::size_t>(lineNumber - 4)] = line;
      else
        recordHasMoreLines = true;
      break;
  }
}

void clearRecord() {
  currentRecord = CatalogRecord{};
  recordHasMoreLines = false;
}

void readRecord() {
  if (atEnd()) seekPosition(1);
  RecordAssembler record;
  beginRecord(record);
  recordStart = record.start;
  readRecordLines(record, [](int64_t lineNumber, std::string_view text) {
    if (lineNumber > 0) storeRecordLine(lineNumber, text);
  });
}
