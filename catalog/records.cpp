#include "catalog/records.h"

#include "platform/data_file/catalog_file.h"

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
