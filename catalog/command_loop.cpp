#include "catalog/command_loop.h"

#include <optional>
#include <string>
#include <variant>

#include "catalog/go_to.h"
#include "catalog/line_entry.h"
#include "catalog/long_reads.h"
#include "catalog/navigation.h"
#include "catalog/program.h"
#include "catalog/record_count.h"
#include "catalog/records.h"
#include "catalog/search.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keys.h"
#include "platform/data_file/catalog_file.h"
#include "platform/program_end.h"
#include "printing/error_handler.h"
#include "printing/printout.h"
#include "screens/about_screen.h"
#include "screens/catalog_form.h"
#include "screens/record_list.h"
#include "screens/record_view.h"

void showNextRecord() {
  moveToNextRecord();
  showRecord();
}

void showFirstRecord() {
  moveToFirstRecord();
  showRecord();
}

void showPreviousRecord() {
  if (moveToPreviousRecord()) showRecord();
}

void showLastRecord() {
  moveToLastRecord();
  showRecord();
}

namespace {

constexpr std::string_view readingStoppedMessage = "Reading stopped.";
// The list's filter field: "Filter", a blank, the right-pointing triangle (code 16) and a blank.
constexpr std::string_view filterPrompt = "Filter \x10 ";

// The form's screen drawn whole again with the current record, after a screen of its own.
void showFormAgain() {
  setColors(7, 1);
  if (console.rows != screenRows || console.columns != screenColumns)
    setScreenSize(screenRows, screenColumns);
  clearScreen();
  drawCatalogForm();
  showRecord();
}

// Two pages of About, each ended by a key, then the form again with the same record.
void aboutSequence() {
  clearScreen();
  showAboutScreen();
  moveCursor(25, 28);
  setColors(15, 1);
  writeText(aboutPrompt);
  setColors(7, 1);
  waitForKey();
  showFormAgain();
}

// The text the view highlights: the search's, while the record it found is shown.
std::string viewHighlight() {
  return searchFoundStart != 0 && searchFoundStart == recordStart ? searchText : std::string();
}

// V: the view of the current record until it is closed, the record printed or another gone to
// between when it asks for it; then the form again with the record, the browsing values as they
// were unless Go to moved.
void viewSequence() {
  BrowsingKept kept;
  std::optional<RecordView> view = openRecordView(viewHighlight());
  if (!view) {
    beep();
    return;
  }
  for (bool open = true; open;) {
    switch (runRecordView(*view)) {
      case ViewEnd::print: printWholeRecord(); break;
      case ViewEnd::goTo:
        if (!goToRecord()) break;
        kept.keep();  // a move, and the view of the record it made current
        view = openRecordView();
        open = view.has_value();
        break;
      case ViewEnd::closed: open = false; break;
    }
  }
  showRecord();
}

// The filter field's choice of the lines to look in while it is open, and the list it is for.
FilterField fieldChosen = FilterField::all;
RecordList* listFiltered = nullptr;

// Tab in the filter field: the next choice, told on the list's header.
void chooseNextField() {
  fieldChosen = nextFilterField(fieldChosen);
  if (listFiltered != nullptr) drawListHeader(*listFiltered, fieldChosen);
}

// F in the list: the filter field on the list's status line, Tab choosing where it looks; Enter
// filters for the text (an empty one shows the whole catalog again), Esc leaves it as it was.
void filterSequence(RecordList& list) {
  fieldChosen = list.filter ? list.filter->field : FilterField::all;
  listFiltered = &list;
  drawListHeader(list, fieldChosen);
  clearStatusLine();
  moveCursor(statusRow(), 5);
  const std::optional<std::string> text =
      promptForText(filterPrompt, EntryRules{longestEntry, false, true, chooseNextField});
  listFiltered = nullptr;
  if (!text) return;
  filterList(list, *text, fieldChosen);
  // The first stretch at once, so that a catalog of a few megabytes shows its hits with the
  // list's first frame; the rest goes on between keys.
  filterListOn(list);
}

// A record opened from the list: it becomes current, a jump, and after a filter its text is the
// search text, so that N goes on to the next record that holds it.
void openFromList(const RecordList& list, int64_t start) {
  jump([&] { makeRecordCurrent(start); });
  if (list.filter) {
    searchText = list.filter->text;
    searchFoundStart = recordStart;
  }
}

// L or Tab: the list of records, its cursor on the current record, until a record is opened or
// the list is left; then the form with that record, or with the one it showed before and the
// browsing values exactly as they were. P, V and About act on the cursor's record and come back
// to the list. Beeps on an empty catalog.
void listSequence() {
  takeFileSize();
  if (recordStart <= 0 || catalogFile.knownSize == 0) {
    beep();
    return;
  }
  BrowsingKept kept;
  needRecordCount();
  RecordList list = listAt(recordStart, listScreenRows() - 2);
  for (;;) {
    const ListEnd end = runRecordList(list);
    switch (end.kind) {
      case ListEnd::open:
        kept.putBack();
        kept.keep();
        openFromList(list, end.start);
        showFormAgain();
        return;
      case ListEnd::print: {
        const BrowsingKept printing;
        makeRecordCurrent(end.start);
        printRecord();
        break;
      }
      case ListEnd::view: {
        const BrowsingKept viewing;
        makeRecordCurrent(end.start);
        showFormAgain();
        viewSequence();
        break;
      }
      case ListEnd::about:
        showFormAgain();
        aboutSequence();
        break;
      case ListEnd::goTo:
        if (const int64_t start = askRecordStart()) listToRecord(list, start);
        break;
      case ListEnd::filter: filterSequence(list); break;
      case ListEnd::leave:
        kept.putBack();
        showFormAgain();
        return;
    }
  }
}

// Backspace: the record shown before the last jump, or a beep when none is left.
void backSequence() {
  if (moveBack())
    showRecord();
  else
    beep();
}

void actOnFormCommand(FormCommand command);

}  // namespace

void runFormCommand(FormCommand command) {
  // The view opens at a search's text right after the search only: a move forgets it.
  if (command != FormCommand::view && command != FormCommand::print &&
      command != FormCommand::about)
    searchFoundStart = 0;
  try {
    actOnFormCommand(command);
  } catch (const StopKeyTyped&) {
    // A long read stopped: the command put back what it changed.
    showFormAgain();
    clearStatusLine();
    moveCursor(screenRows, 5);
    writeText(readingStoppedMessage);
    awaitKey();  // the message stays until the next key, which then acts as usual
  }
}

namespace {

// Each command in the table's order.
void actOnFormCommand(FormCommand command) {
  switch (command) {
    case FormCommand::next: showNextRecord(); break;
    case FormCommand::find: jump(findRecord); break;
    case FormCommand::findNext: jump(findNextRecord); break;
    case FormCommand::print: printRecord(); break;
    case FormCommand::about: aboutSequence(); break;
    case FormCommand::view: viewSequence(); break;
    case FormCommand::quit: quitSequence();
    case FormCommand::first: jump(showFirstRecord); break;
    case FormCommand::previous: showPreviousRecord(); break;
    case FormCommand::last: jump(showLastRecord); break;
    case FormCommand::goTo:
      if (goToRecord()) showRecord();
      break;
    case FormCommand::back: backSequence(); break;
    case FormCommand::list: listSequence(); break;
  }
}

// A key that names no command beeps.
void actOnFormKey(const std::string& key) {
  if (const std::optional<FormCommand> command = commandForKey(formCommands, key))
    runFormCommand(*command);
  else
    beep();
}

// The wheel steps one record each way; a left press on a menu command acts as its key. Every
// other press does nothing, without a beep.
void actOnFormMouse(const MouseEvent& event) {
  switch (event.action) {
    case MouseAction::wheelDown: showNextRecord(); break;
    case MouseAction::wheelUp: showPreviousRecord(); break;
    case MouseAction::press1:
      if (event.row != screenRows) break;
      if (const std::optional<FormCommand> command = commandAtColumn(formCommands, event.column))
        runFormCommand(*command);
      break;
    default: break;
  }
}

}  // namespace

void startUp() {
  openForReading(catalogPath.c_str());
  watchLongReads();
  fileLength = fileSize();
  setColors(7, 1);
  hideCursor();
  clearScreen();
  drawCatalogForm();
  try {
    readRecord();
  } catch (const StopKeyTyped&) {
    // Stopped: the form with empty fields, and the record not read.
    showRecord();
    clearStatusLine();
    moveCursor(screenRows, 5);
    setColors(15, 1);
    writeGlyphs(dataFileMessage(catalogPath, "reading stopped"));
    setColors(7, 1);
    waitForKey();
    return;
  }
  showRecord();
}

void commandLoop() {
  for (;;) {
    drawMenuLine();
    const InputEvent input = pollScreenInput();
    if (const auto* event = std::get_if<MouseEvent>(&input)) {
      actOnFormMouse(*event);
      continue;
    }
    if (std::holds_alternative<PastedText>(input)) {
      beep();  // the form has no field to take it
      continue;
    }
    const std::string& key = std::get<std::string>(input);
    if (!key.empty()) actOnFormKey(key);
  }
}
