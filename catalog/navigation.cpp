#include "catalog/navigation.h"

#include "catalog/record_starts.h"
#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/data_file/catalog_file.h"

void moveToNextRecord() {
  takeFileSize();
  // A read that fails leaves the record as it was, so it is emptied only once one is read.
  BrowsingKept before;
  clearRecord();
  readRecord();
  before.keep();
}

void moveToFirstRecord() {
  takeFileSize();
  makeRecordCurrent(1);
}

bool moveToPreviousRecord() {
  if (recordStart <= 1) {
    beep();
    return false;
  }
  takeFileSize();
  savedImageName = currentRecord.imageName;
  StepBack step{recordStart, seekTarget};
  for (;;) {
    step = recordStartBefore(step.start);
    if (step.start <= 1) break;
    CatalogRecord record;
    readRecordAt(step.start, record, [](const RecordLine&) { return false; });
    if (record.imageName != savedImageName) break;
  }
  makeRecordCurrent(step.start);
  seekTarget = step.steppedTo;
  if (step.start <= 1) beep();
  return true;
}

void moveToLastRecord() {
  BrowsingKept before;
  takeFileSize();
  fileLength = catalogFile.knownSize;  // records appended since start-up are reached too
  const StepBack step = lastRecordStart();
  makeRecordCurrent(step.start);
  seekTarget = step.steppedTo;
  before.keep();
}

namespace {

// The places, emptied when the file has another size than when they were noted.
std::vector<int64_t>& placesNow() {
  if (backPlaces.forSize != catalogFile.knownSize) {
    backPlaces.starts.clear();
    backPlaces.forSize = catalogFile.knownSize;
  }
  return backPlaces.starts;
}

}  // namespace

void notePlace(int64_t start) {
  std::vector<int64_t>& places = placesNow();
  if (places.size() == placesKept) places.erase(places.begin());
  places.push_back(start);
}

bool moveBack() {
  takeFileSize();
  std::vector<int64_t>& places = placesNow();
  if (places.empty()) return false;
  makeRecordCurrent(places.back());
  places.pop_back();
  return true;
}
