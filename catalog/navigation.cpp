#include "catalog/navigation.h"

#include "catalog/records.h"
#include "platform/catalog_file.h"
#include "platform/console.h"
#include "screens/catalog_form.h"

void stepBack() {
  seekTarget += backwardStride;
  clearRecord();
  if (!(seekTarget > startOfFile)) {
    seekPosition(1);
    readRecord();
    beep();
    return;
  }
  seekPosition(seekTarget);
  // The first line may be the tail of a longer one. At the end of the data readLine raises.
  while (!isMarkerLine(readLine())) {
  }
  readRecord();
}

void showFirstRecord() {
  seekPosition(1);
  clearRecord();
  readRecord();
  showRecord();
}

void showPreviousRecord() {
  if (!(recordPosition > previousLowerBound)) {
    beep();
    return;
  }
  seekTarget = recordPosition;
  savedImageName = currentRecord.imageName;
  do {
    clearRecord();
    stepBack();
  } while (currentRecord.imageName == savedImageName && seekTarget > startOfFile);
  showRecord();
}

void showLastRecord() {
  seekTarget = fileLength + lastRecordOffset;
  stepBack();
  showRecord();
}
