#include "screens/record_list.h"

#include <algorithm>

#include "catalog/records.h"
#include "screens/catalog_form.h"

namespace {

// The widest where label ("Title", "L1234"); longer line numbers are cut.
constexpr int whereWidth = 5;
// The narrowest the columns of names and the title may be.
constexpr int narrowestImage = 10;
constexpr int narrowestLibrary = 12;

// How many cells `value` takes shown from its start: every byte one, a Tab a blank.
std::string shownCells(std::string_view value) {
  std::string cells(value);
  std::replace(cells.begin(), cells.end(), '\t', ' ');
  return cells;
}

// `value` in `width` cells: whole and filled with blanks where it fits, else its first width - 1
// and a mark.
std::string fitted(std::string_view value, int width) {
  std::string cells = shownCells(value);
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  if (cells.size() > room) {
    cells.resize(room > 0 ? room - 1 : 0);
    if (room > 0) cells += cutValueMark;
  }
  cells.resize(room, ' ');
  return cells;
}

// The line that holds the text in `width` cells, cut so that the text shows: from a few cells
// before it behind a mark where its start does not fit.
std::string fittedAround(std::string_view line, std::string_view text, int width) {
  const std::string cells = shownCells(line);
  std::string upper = cells;
  for (char& c : upper) c = upperCase(c);
  const std::size_t at = text.empty() ? 0 : upper.find(text);
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  if (at == std::string::npos || at + text.size() <= room) return fitted(line, width);
  // The text begins a sixth into the room, behind the mark.
  const std::size_t from = at - std::min(at, room / 6);
  return cutValueMark + fitted(std::string_view(cells).substr(from + 1), width - 1);
}

}  // namespace

std::string whereLabel(int64_t lineNumber) {
  switch (lineNumber) {
    case 0: return "Mark";
    case 1: return "Img";
    case 2: return "Lib";
    case 3: return "Title";
    default: {
      // Built by appending: g++ 12 warns wrongly of overlapping copies for "D" + a string.
      std::string label(1, lineNumber <= fieldLines ? 'D' : 'L');
      label += std::to_string(lineNumber <= fieldLines ? lineNumber - 3 : lineNumber);
      if (label.size() > static_cast<std::size_t>(whereWidth)) {
        label.resize(whereWidth - 1);
        label += cutValueMark;
      }
      return label;
    }
  }
}

ListColumns listColumns(int width, bool filtered, int64_t total) {
  ListColumns columns{};
  columns.number = std::max<int>(5, static_cast<int>(groupedNumber(std::max<int64_t>(total, 1)).size()));
  columns.where = filtered ? whereWidth : 0;
  // The image and library names take their share of what is left, the title the rest.
  const int blanks = filtered ? 4 : 3;
  const int left = width - columns.number - columns.where - blanks;
  columns.image = std::max(narrowestImage, left * 15 / 100);
  columns.library = std::max(narrowestLibrary, left * 25 / 100);
  columns.last = std::max(0, left - columns.image - columns.library);
  return columns;
}

ListRowCells layOutListRow(const ListEntry& entry, const ListColumns& columns,
                           std::string_view highlight) {
  const bool filtered = columns.where > 0;
  const std::string number = groupedNumber(entry.number);
  std::string cells = std::string(static_cast<std::size_t>(std::max<int>(
                          0, columns.number - static_cast<int>(number.size()))),
                                  ' ') +
                      number.substr(0, static_cast<std::size_t>(columns.number));
  std::vector<bool> hit(cells.size(), false);
  // A column of the row, the text searched for marked where it stands in it.
  const auto add = [&](const std::string& column, bool marked) {
    cells += ' ';
    hit.push_back(false);
    const std::size_t from = cells.size();
    cells += column;
    hit.resize(cells.size(), false);
    if (!marked || highlight.empty()) return;
    std::string upper = column;
    for (char& c : upper) c = upperCase(c);
    for (std::size_t at = upper.find(highlight); at != std::string::npos;
         at = upper.find(highlight, at + 1))
      std::fill(hit.begin() + static_cast<std::ptrdiff_t>(from + at),
                hit.begin() + static_cast<std::ptrdiff_t>(from + at + highlight.size()), true);
  };
  add(fitted(entry.imageName, columns.image), filtered);
  add(fitted(entry.libraryName, columns.library), filtered);
  if (filtered) add(fitted(entry.where, columns.where), false);
  const bool lineShown = filtered && !entry.hitLine.empty();
  add(lineShown ? fittedAround(entry.hitLine, highlight, columns.last)
                : fitted(entry.title, columns.last),
      filtered);
  return {cells, hit};
}

std::string listHeaderNames(const ListColumns& columns, bool filtered) {
  std::string names = fitted("No.", columns.number);
  names += ' ' + fitted("Image Name", columns.image);
  names += ' ' + fitted("Library Name", columns.library);
  if (filtered) names += ' ' + fitted("Where", columns.where);
  names += ' ' + fitted(filtered ? "Title, or the line that holds the text" : "Title", columns.last);
  return names;
}

std::string listPlaceText(int64_t first, int64_t last, int64_t total) {
  if (first == 0 && last == 0 && total == 0) return "Records ... of ...";
  return "Records " + groupedNumber(first) + "-" + groupedNumber(last) + " of " + groupedNumber(total);
}

std::string filterPlaceText(const RecordFilter& filter, bool stopped) {
  std::string text = std::to_string(filter.hits);
  if (!filter.done)
    text += " so far...";
  else
    text += (filter.hits == 1 ? " record holds \"" : " records hold \"") + filter.text + "\"";
  if (filter.field != FilterField::all)
    for (const FilterFieldName& name : filterFields)
      if (name.field == filter.field) text += " in " + std::string(name.shown);
  if (stopped) text += " (stopped)";
  return text;
}
