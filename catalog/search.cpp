#include "catalog/search.h"

#include <algorithm>
#include <cstdint>

#include "catalog/line_entry.h"
#include "catalog/navigation.h"
#include "catalog/records.h"
#include "catalog/search_scan.h"
#include "platform/catalog_file.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "screens/catalog_form.h"

namespace {

constexpr std::string_view searchingMessage = "Searching...";
constexpr std::string_view notFoundMessage = "Not Found.  Press any key to continue...";

constexpr int blinkingLightGrey = 23;

}  // namespace

void findRecord() {
  clearStatusLine();
  moveCursor(25, 5);
  std::optional<std::string> entered = promptForText(findPrompt);
  if (!entered) return;  // left with Esc: the last search text stays
  searchText = *std::move(entered);
  if (searchText.empty()) return;
  clearRecord();
  searchForward();
}

void findNextRecord() {
  if (searchText.empty()) {
    findRecord();
    return;
  }
  clearRecord();
  searchForward();
}

void searchForward() {
  clearStatusLine();
  setColors(blinkingLightGrey, 1);
  moveCursor(25, 5);
  writeText(searchingMessage);
  setColors(7, 1);
  for (char& c : searchText) c = upperCase(c);
  presentScreen();  // the scan does not look at the keyboard, so nothing else shows it meanwhile
  const int64_t startedAt = recordStart;
  bool found = scanForText(searchText) == ScanEnd::found;
  if (!found) {
    // On from the first record, up to and including the one current when the search began.
    seekPosition(1);
    found = scanForText(searchText, {}, std::max<int64_t>(startedAt, 1) - 1) == ScanEnd::found;
  }
  if (found) {
    clearStatusLine();
    showRecord();
    return;
  }
  playTone(1000, 3.0);
  playTone(500, 3.0);
  moveCursor(25, 5);
  writeText(notFoundMessage);
  waitForKey();
  clearStatusLine();
  showFirstRecord();
}
