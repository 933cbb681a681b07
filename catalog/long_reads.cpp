#include "catalog/long_reads.h"

#include <chrono>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view readingMessage = "Reading...";

// The stretch of reading under way.
struct LongRead {
  uint64_t events = UINT64_MAX;  // inputEventsTaken when it began
  Clock::time_point began{};
  bool shown = false;          // "Reading..." is up: the keys are looked at
  bool busy = false;           // work with a message of its own: the keys are looked at
  std::size_t keysBefore = 0;  // the keys that waited before they were looked at
};
LongRead longRead;

// The data file's between-reads check.
void watchRead() {
  LongRead& read = longRead;
  if (!read.busy) {
    if (read.events != inputEventsTaken) {
      read = LongRead{.events = inputEventsTaken, .began = Clock::now()};
      return;
    }
    if (!read.shown) {
      if (Clock::now() - read.began < std::chrono::milliseconds(longReadMilliseconds)) return;
      read.shown = true;
      read.keysBefore = console.keys.size();
      showBusyMessage(readingMessage);
      presentScreen();
    }
  }
  checkStopKey(read.keysBefore);
}

}  // namespace

void watchLongReads() { catalogFile.betweenReads = watchRead; }

BusyReading::BusyReading() : wasBusy(longRead.busy), keysBefore(longRead.keysBefore) {
  longRead.busy = true;
  longRead.keysBefore = console.keys.size();
}

BusyReading::~BusyReading() {
  longRead.busy = wasBusy;
  longRead.keysBefore = keysBefore;
}
