#include "catalog/search.h"

#include <algorithm>
#include <cstdint>

#include "catalog/line_entry.h"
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
bool scanRound(int64_t startedAt) {
  if (scanForText(searchText) == ScanEnd::found) return true;
  seekPosition(1);
  return scanForText(searchText, {}, std::max<int64_t>(startedAt, 1) - 1) == ScanEnd::found;
}

// scanRound with the keyboard looked at between the reads of the file: false too when Esc or
// Ctrl+C stopped it, which `stopped` then tells.
bool scanRoundStoppably(int64_t startedAt, bool& stopped) {
  catalogFile.watchKeys = true;
  stopped = false;
  bool found = false;
  try {
    found = scanRound(startedAt);
  } catch (const StopKeyTyped&) {
    stopped = true;
  } catch (...) {
    catalogFile.watchKeys = false;
    throw;
  }
  catalogFile.watchKeys = false;
  return found;
}

}  // namespace

void searchForward() {
  // What the record on screen stands on, for a search that is stopped.
  const CatalogRecord shownRecord = currentRecord;
  const int64_t shownPosition = recordPosition, shownStart = recordStart;
  const int64_t readingPosition = tellPosition();
  clearRecord();
  showBusyMessage(searchingMessage);
  for (char& c : searchText) c = upperCase(c);
  presentScreen();  // shown before the first read, which may take long on a slow disk
  bool stopped = false;
  const bool found = scanRoundStoppably(shownStart, stopped);
  if (stopped) {
    // As before the search, so that Next and N go on from the record on screen.
    currentRecord = shownRecord;
    recordPosition = shownPosition;
    recordStart = shownStart;
    seekPosition(readingPosition);
    showRecord();
    clearStatusLine();
    moveCursor(25, 5);
    writeText(stoppedMessage);
    awaitKey();  // the message stays until the next key, which then acts as usual
    return;
  }
  if (found) {
    clearStatusLine();
    showRecord();
    return;
  }
  playErrorTones();
  moveCursor(25, 5);
  writeText(notFoundMessage);
  waitForKey();
  clearStatusLine();
  showFirstRecord();
}
