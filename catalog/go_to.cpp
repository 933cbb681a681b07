#include "catalog/go_to.h"

#include <optional>
#include <string>

#include "catalog/line_entry.h"
#include "catalog/navigation.h"
#include "catalog/record_count.h"
#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"

namespace {

constexpr std::string_view countingMessage = "Counting records...";
constexpr std::string_view countStoppedMessage = "Count stopped.";

// The start of record `number`, the count read on to it where it has not got there yet, with
// the keyboard looked at between its stretches; 0 when the catalog has no such record.
int64_t startOfNumber(int64_t number) {
  needRecordCount();
  if (countUnderWay() && number > recordCount.scan.counted) {
    showBusyMessage(countingMessage);
    presentScreen();
    while (countUnderWay() && number > recordCount.scan.counted) {
      checkStopKey();
      countOn();
    }
  }
  return startOfRecord(number);
}

}  // namespace

int64_t typedRecordNumber(std::string_view typed) {
  int64_t number = 0;
  for (const char c : typed) {
    if (c == ',' || c == ' ') continue;
    if (c < '0' || c > '9' || number > (INT64_MAX - (c - '0')) / 10) return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

int64_t askRecordStart() {
  takeFileSize();
  std::string typed;
  for (;;) {
    clearStatusLine();
    moveCursor(statusRow(), 5);
    const std::optional<std::string> entered = promptForText(goToPrompt, numberEntry, typed);
    if (!entered) return 0;
    typed = *entered;
    int64_t start = 0;
    try {
      start = startOfNumber(typedRecordNumber(typed));
    } catch (const StopKeyTyped&) {
      clearStatusLine();
      moveCursor(statusRow(), 5);
      writeText(countStoppedMessage);
      awaitKey();  // the message stays until the next key, which then acts as usual
      return 0;
    }
    if (start > 0) return start;
    beep();
  }
}

bool goToRecord() {
  const int64_t start = askRecordStart();
  if (start == 0) return false;
  jump([&] { makeRecordCurrent(start); });
  return true;
}
