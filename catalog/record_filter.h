#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The filter of the list, and of the export's --find: the records that hold a text, under the
// search's rules (code page 437 case pairs, every line of a record, lines 12 and later and the
// marker line included), in catalog order, or only those that hold it in some of their lines.
// It runs in stretches, so that the list takes keys while it goes on, over the search's own
// block scan.

enum class FilterField : uint8_t { all, image, library, title, description, more };

// Each field choice: the word --field takes, and what the list's header calls it; Tab in the
// filter field goes through them in this order.
struct FilterFieldName {
  FilterField field;
  std::string_view word;
  std::string_view shown;
};
// clang-format off
inline constexpr std::array<FilterFieldName, 6> filterFields = {{
    // field                     word           shown
    {FilterField::all,           "all",         "any line"},
    {FilterField::image,         "image",       "the image name"},
    {FilterField::library,       "library",     "the library name"},
    {FilterField::title,         "title",       "the title"},
    {FilterField::description,   "description", "the description"},
    {FilterField::more,          "more",        "lines 12 and later"},
}};
// clang-format on

// The field a --field word names; none for another word.
std::optional<FilterField> filterFieldNamed(std::string_view word);
// The field after `field` in the order Tab goes through them, the first again after the last.
FilterField nextFilterField(FilterField field);

// True when the record's line `lineNumber` (from 1; 0 for its marker line) is one that `field`
// looks in.
constexpr bool fieldLooksIn(FilterField field, int64_t lineNumber) {
  switch (field) {
    case FilterField::all: return true;
    case FilterField::image: return lineNumber == 1;
    case FilterField::library: return lineNumber == 2;
    case FilterField::title: return lineNumber == 3;
    case FilterField::description: return lineNumber >= 4 && lineNumber <= 11;
    case FilterField::more: return lineNumber > 11;
  }
  return false;
}

// The hits are kept as record starts up to this many; past them, every hitsPerMark-th hit is
// kept as a mark, and the hits between are found again from the mark before them. So memory
// stays under a few MiB whatever the count.
inline constexpr std::size_t hitsKept = std::size_t{1} << 18;
inline constexpr int64_t hitsPerMark = 1024;

struct RecordFilter {
  std::string text;  // in capitals, as the search takes it
  FilterField field = FilterField::all;
  int64_t forSize = -1;                            // the file's size it filters
  int64_t scannedTo = 1;                           // the record start from which the filter goes on
  bool done = false;                               // the end of the data was reached
  int64_t hits = 0;                                // the records found to hold it so far
  std::size_t keep = hitsKept;                     // how many hits are kept whole; tests take fewer
  int64_t perMark = hitsPerMark;                   // and how many hits past them a mark stands for
  std::vector<int64_t> starts;                     // the first hitsKept hits' starts
  std::vector<std::pair<int64_t, int64_t>> marks;  // past them: every hitsPerMark-th hit's
                                                   // start and index (from 0)
};

// A filter of the catalog as it is now for `text` (any case) in `field`, begun at byte 1.
RecordFilter beginFilter(std::string_view text, FilterField field);
// Filters on over a stretch of about `bytes` of the catalog. Leaves the browsing values and the
// file position as they were, however it ends.
void filterOn(RecordFilter& filter, int64_t bytes = int64_t{4} << 20);
// The starts of up to `count` hits from index `first` on, among those found so far: kept ones
// as they are, the others found again from the mark before them.
std::vector<int64_t> hitStarts(const RecordFilter& filter, int64_t first, int64_t count);
// The index of the first hit found so far that begins at or after 1-based `start`; `hits` when
// none does.
int64_t firstHitFrom(const RecordFilter& filter, int64_t start);
// True when the record that begins at `start`, read whole, holds the text in a line the field
// looks in. Reads with a reader of its own.
bool recordHolds(int64_t start, std::string_view text, FilterField field);
