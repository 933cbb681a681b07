#include "catalog/navigation.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "catalog/records.h"
#include "platform/catalog_file.h"
#include "platform/console.h"
#include "screens/catalog_form.h"

namespace {

// seekTarget plus one stride, in single precision. Beyond 2^32 single precision holds only
// multiples of 512, so the sum would round back to seekTarget and Previous would read the same
// record for ever; there the stride takes the next value below instead.
float lowered(float target) {
  const float next = target + backwardStride;
  return next < target ? next : std::nextafter(target, -std::numeric_limits<float>::infinity());
}

}  // namespace

void stepBack() {
  seekTarget = lowered(seekTarget);
  clearRecord();
  if (!(seekTarget > startOfFile)) {
    seekPosition(1);
    readRecord();
    beep();
    return;
  }
  seekPosition(static_cast<int64_t>(seekTarget));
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
