#pragma once
#include <string>
#include <string_view>

// The text entered last at the Find prompt; upper-cased by the first search with it.
inline std::string searchText;

// The Find prompt: "Find", a blank, the right-pointing triangle (code 16) and a blank.
inline constexpr std::string_view findPrompt = "Find \x10 ";
static_assert(findPrompt.size() == 7);

// F: asks for a search text on row 25 and searches forward for it. An empty entry searches
// nothing and empties searchText; leaving the prompt with Esc searches nothing and keeps it.
void findRecord();
// N: searches forward again for searchText, or asks first when there is none.
void findNextRecord();
// How a search ended: found after the record it began on; found only after going on from the
// first record (wrapped); found nowhere but in the record it began on; not found; stopped.
enum class SearchEnd { found, wrapped, onlyThisOne, notFound, stopped };

// The start of the record the last search found, while it is the one shown: the view then opens
// at the text. 0 for none.
inline int64_t searchFoundStart = 0;

// Makes the first record after the reading position that holds `text` (in upper case) in a line,
// marker lines included, current, going on from the first record at the end of the data up to and
// including the record current when it began; the file is then just after that record's marker
// line. Looks at the keyboard between the reads of the file: Esc or Ctrl+C stops it. Stopped, not
// found, or failed, it leaves the record, the browsing values and the file position as they were.
SearchEnd moveToRecordHolding(std::string_view text);

// Upper-cases searchText and shows the first record after the reading position that holds it in
// a line, marker lines included, going on from the first record at the end of the data up to and
// including the record current when it began; the file is then just after that record's marker
// line. When no record holds it: two tones, a message, a key, and the first record. Esc or
// Ctrl+C stops it: the record it began on is shown again, with its positions and the reading
// position as they were, and "Search stopped." stays on row 25 until the next key, which is left
// to act.
void searchForward();
