#include "catalog/search.h"

#include <algorithm>
#include <cstdint>

#include "catalog/line_entry.h"
#include "catalog/long_reads.h"
#include "catalog/navigation.h"
#include "catalog/records.h"
#include "catalog/search_scan.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"

namespace {

constexpr std::string_view searchingMessage = "Searching...";
constexpr std::string_view notFoundMessage = "Not Found.  Press any key to continue...";
constexpr std::string_view stoppedMessage = "Search stopped.";

}  // namespace

void findRecord() {
  clearStatusLine();
  moveCursor(25, 5);
  std::optional<std::string> entered = promptForText(findPrompt);
  if (!entered) return;  // left with Esc: the last search text stays
  searchText = *std::move(entered);
  if (searchText.empty()) return;
  searchForward();
}

void findNextRecord() {
  if (searchText.empty()) {
    findRecord();
    return;
  }
  searchForward();
}

namespace {

// The scan from the reading position on and, at the end of the data, on from the first record up
// to and including the one that began at `startedAt`; true when a record holds the text.
bool scanRound(std::string_view text, int64_t startedAt) {
  if (scanForText(text) == ScanEnd::found) return true;
  seekPosition(1);
  return scanForText(text, {}, std::max<int64_t>(startedAt, 1) - 1) == ScanEnd::found;
}

}  // namespace

SearchEnd moveToRecordHolding(std::string_view text) {
  takeFileSize();
  BrowsingKept before;
  const int64_t startedAt = recordStart;
  clearRecord();
  try {
    // The keyboard is looked at between the reads of the file from the start.
    watchLongReads();
    const BusyReading busy;
    if (!scanRound(text, startedAt)) return SearchEnd::notFound;
  } catch (const StopKeyTyped&) {
    return SearchEnd::stopped;
  }
  before.keep();
  return SearchEnd::found;
}

void searchForward() {
  showBusyMessage(searchingMessage);
  for (char& c : searchText) c = upperCase(c);
  presentScreen();  // shown before the first read, which may take long on a slow disk
  switch (moveToRecordHolding(searchText)) {
    case SearchEnd::found:
      clearStatusLine();
      showRecord();
      return;
    case SearchEnd::stopped:
      // As before the search, so that Next and N go on from the record on screen.
      showRecord();
      clearStatusLine();
      moveCursor(25, 5);
      writeText(stoppedMessage);
      awaitKey();  // the message stays until the next key, which then acts as usual
      return;
    case SearchEnd::notFound: break;
  }
  playErrorTones();
  moveCursor(25, 5);
  writeText(notFoundMessage);
  waitForKey();
  clearStatusLine();
  moveToFirstRecord();
  showRecord();
}
