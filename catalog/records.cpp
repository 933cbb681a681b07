#include "catalog/records.h"

#include "platform/catalog_file.h"

bool isMarkerLine(std::string_view line) {
  if (line.size() < recordMarker.size()) return false;
  for (std::size_t i = 0; i < recordMarker.size(); ++i)
    if (upperCase(line[i]) != recordMarker[i]) return false;
  return true;
}

void storeRecordLine(int lineNumber, std::string&& line) {
  switch (lineNumber) {
    case 1:
      recordPosition = tellPosition();
      currentRecord.imageName = std::move(line);
      break;
    case 2: currentRecord.libraryName = std::move(line); break;
    case 3: currentRecord.title = std::move(line); break;
    default:
      if (lineNumber >= 4 && lineNumber <= 11)
        currentRecord.descriptionLines[lineNumber - 4] = std::move(line);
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
  int lineNumber = 1;
  if (atEnd()) seekPosition(1);
  recordStart = tellPosition();
  for (;;) {
    std::string line = readLine();
    if (isMarkerLine(line)) return;
    storeRecordLine(lineNumber, std::move(line));
    if (lineNumber < 12) ++lineNumber;
    if (atEnd()) return;
  }
}
