#include "catalog/record_filter.h"

#include <algorithm>

#include "catalog/records.h"
#include "catalog/search_scan.h"
#include "platform/console/keys.h"
#include "platform/data_file/catalog_file.h"

namespace {

// Whether the record the search just found, now in currentRecord and beginning at `start`,
// holds the text where the field looks: its fields are at hand, later lines are read again.
bool foundWhereLooked(std::string_view text, FilterField field, int64_t start) {
  if (field == FilterField::all) return true;
  if (field == FilterField::more) return recordHolds(start, text, field);
  std::string upper;
  const CatalogRecord& record = currentRecord;
  const std::string* fields[] = {&record.imageName, &record.libraryName, &record.title};
  for (int64_t line = 1; line <= 3; ++line)
    if (fieldLooksIn(field, line) && lineHoldsText(*fields[line - 1], text, upper)) return true;
  if (field == FilterField::description)
    for (const std::string& line : record.descriptionLines)
      if (lineHoldsText(line, text, upper)) return true;
  return false;
}

// Goes on from record start `from`, through the record that holds 0-based offset `last`, or to
// the end of the data, calling onHit(start) for each record that holds the text where the field
// looks, until it returns false. Leaves `from` where it went on to; true at the end of the data.
// The browsing values and the file position are as they were after it, however it ends.
template <class OnHit>
bool findHits(std::string_view text, FilterField field, int64_t& from, int64_t last, OnHit onHit) {
  const BrowsingKept kept;
  seekPosition(from);
  // Each search begins with a block about twice as long as the way to the last hit took, so
  // that close hits do not each read a whole megabyte; its blocks then grow.
  constexpr std::size_t smallestBlock = std::size_t{4} << 10;
  ScanSizes sizes;
  for (;;) {
    if (atEnd()) return true;
    if (tellPosition() - 1 > last) return false;
    clearRecord();
    const int64_t searchedFrom = tellPosition();
    const ScanEnd end = scanForText(text, sizes, last);
    from = tellPosition();
    if (end == ScanEnd::notFound) return atEnd();
    const auto way = static_cast<std::size_t>(std::max<int64_t>(from - searchedFrom, 0));
    sizes.firstBlockBytes = std::clamp(2 * way, smallestBlock, sizes.blockBytes);
    if (foundWhereLooked(text, field, recordStart) && !onHit(recordStart)) return false;
    // The records right after a hit often hold the text too (a filter that every record
    // matches): each is read line by line while they do, since the block search would begin
    // afresh, a whole block read, for every one.
    std::string upper;
    while (!atEnd() && tellPosition() - 1 <= last) {
      const int64_t start = tellPosition();
      bool holds = false;
      const RecordRead read =
          readRecordWith(catalogFile.reading, start, nullptr, [&](const RecordLine& line) {
            holds = holds ||
                    (fieldLooksIn(field, line.number) && lineHoldsText(line.text, text, upper));
          });
      from = tellPosition();
      if (!holds || !read.closed) break;
      if (!onHit(start)) return false;
    }
  }
}

}  // namespace

std::optional<FilterField> filterFieldNamed(std::string_view word) {
  for (const FilterFieldName& name : filterFields)
    if (name.word == word) return name.field;
  return std::nullopt;
}

FilterField nextFilterField(FilterField field) {
  const auto at = std::find_if(filterFields.begin(), filterFields.end(),
                               [&](const FilterFieldName& name) { return name.field == field; });
  return at + 1 == filterFields.end() ? filterFields.front().field : (at + 1)->field;
}

RecordFilter beginFilter(std::string_view text, FilterField field) {
  RecordFilter filter;
  filter.text.assign(text);
  for (char& c : filter.text) c = upperCase(c);
  filter.field = field;
  filter.forSize = catalogFile.knownSize;
  return filter;
}

void filterOn(RecordFilter& filter, int64_t bytes) {
  // A character code page 437 lacks is in no record.
  if (filter.done || filter.text.empty() ||
      filter.text.find(characterWithoutCode) != std::string::npos) {
    filter.done = true;
    return;
  }
  filter.done =
      findHits(filter.text, filter.field, filter.scannedTo, filter.scannedTo - 1 + bytes,
               [&](int64_t start) {
                 if (filter.starts.size() < filter.keep)
                   filter.starts.push_back(start);
                 else if ((filter.hits - static_cast<int64_t>(filter.keep)) % filter.perMark == 0)
                   filter.marks.emplace_back(start, filter.hits);
                 ++filter.hits;
                 return true;
               });
}

std::vector<int64_t> hitStarts(const RecordFilter& filter, int64_t first, int64_t count) {
  std::vector<int64_t> starts;
  const int64_t end = std::min(filter.hits, first + count);
  const auto kept = static_cast<int64_t>(filter.starts.size());
  for (int64_t index = first; index < std::min(end, kept); ++index)
    starts.push_back(filter.starts[static_cast<std::size_t>(index)]);
  if (end <= kept) return starts;
  // Past the kept ones: from the last mark at or before the first wanted.
  const int64_t wanted = std::max(first, kept);
  auto mark = std::upper_bound(
      filter.marks.begin(), filter.marks.end(), wanted,
      [](int64_t index, const std::pair<int64_t, int64_t>& m) { return index < m.second; });
  if (mark == filter.marks.begin()) return starts;
  --mark;
  int64_t index = mark->second;
  int64_t from = mark->first;
  findHits(filter.text, filter.field, from, INT64_MAX, [&](int64_t start) {
    if (index >= wanted) starts.push_back(start);
    return ++index < end;
  });
  return starts;
}

int64_t firstHitFrom(const RecordFilter& filter, int64_t start) {
  const auto kept = std::lower_bound(filter.starts.begin(), filter.starts.end(), start);
  if (kept != filter.starts.end()) return kept - filter.starts.begin();
  if (filter.marks.empty()) return filter.hits;
  // Past the kept ones: from the last mark before `start`, or the first mark.
  auto mark = std::upper_bound(
      filter.marks.begin(), filter.marks.end(), start,
      [](int64_t position, const std::pair<int64_t, int64_t>& m) { return position < m.first; });
  if (mark != filter.marks.begin()) --mark;
  int64_t index = mark->second;
  int64_t from = mark->first;
  int64_t found = filter.hits;
  findHits(filter.text, filter.field, from, INT64_MAX, [&](int64_t hit) {
    if (hit >= start || index + 1 >= filter.hits) {
      found = hit >= start ? index : filter.hits;
      return false;
    }
    ++index;
    return true;
  });
  return found;
}

bool recordHolds(int64_t start, std::string_view text, FilterField field) {
  std::string upper;
  bool holds = false;
  readRecordLinesAt(start, [&](const RecordLine& line) {
    holds = fieldLooksIn(field, line.number) && lineHoldsText(line.text, text, upper);
    return !holds;
  });
  return holds;
}
