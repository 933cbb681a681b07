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
constexpr std::string_view wrappedMessage = "Went on from the first record.";
constexpr std::string_view onlyThisOneMessage = "Only this record holds the text.";

// `note` on the status line until the next key, which then acts as usual.
void showSearchNote(std::string_view note) {
  moveCursor(screenRows, 5);
  writeText(note);
  awaitKey();
}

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
// to and including the one that began at `startedAt`.
SearchEnd scanRound(std::string_view text, int64_t startedAt) {
  if (scanForText(text) == ScanEnd::found) return SearchEnd::found;
  seekPosition(1);
  if (scanForText(text, {}, std::max<int64_t>(startedAt, 1) - 1) != ScanEnd::found)
    return SearchEnd::notFound;
  return recordStart == startedAt ? SearchEnd::onlyThisOne : SearchEnd::wrapped;
}

}  // namespace

SearchEnd moveToRecordHolding(std::string_view text) {
  takeFileSize();
  BrowsingKept before;
  const int64_t startedAt = recordStart;
  clearRecord();
  SearchEnd end = SearchEnd::notFound;
  try {
    // The keyboard is looked at between the reads of the file from the start.
    watchLongReads();
    const BusyReading busy;
    end = scanRound(text, startedAt);
  } catch (const StopKeyTyped&) {
    return SearchEnd::stopped;
  }
  if (end != SearchEnd::notFound) before.keep();
  return end;
}

void searchForward() {
  showBusyMessage(searchingMessage);
  for (char& c : searchText) c = upperCase(c);
  presentScreen();  // shown before the first read, which may take long on a slow disk
  // A text with a character that code page 437 lacks is in no record: nothing is read for it.
  const SearchEnd end =
      holdsCharacterWithoutCode(searchText) ? SearchEnd::notFound : moveToRecordHolding(searchText);
  if (end != SearchEnd::stopped && end != SearchEnd::notFound) searchFoundStart = recordStart;
  showRecord();
  clearStatusLine();
  switch (end) {
    case SearchEnd::found: return;
    case SearchEnd::wrapped: showSearchNote(wrappedMessage); return;
    case SearchEnd::onlyThisOne: showSearchNote(onlyThisOneMessage); return;
    // As before the search, so that Next and N go on from the record on screen.
    case SearchEnd::stopped: showSearchNote(stoppedMessage); return;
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
