#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/records.h"
#include "catalog/search_scan.h"
#include "tests/test_support.h"

namespace {

// The lines of a catalog long enough that its first bytes say nothing of its later ones.
std::vector<std::string> catalogLines() {
  std::vector<std::string> lines;
  for (int r = 1; r <= 300; ++r) {
    lines.push_back("IMG" + std::to_string(r));
    lines.push_back(r % 7 == 0 ? "Harbour library" : "Main library");
    lines.push_back("Title " + std::to_string(r));
    for (int d = 0; d < r % 14; ++d) lines.push_back("a line of description " + std::to_string(d));
    lines.push_back(r % 11 == 0 ? "'pa closes with harbour" : "'PA");
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string bytes;
  for (const auto& line : lines) bytes.append(line).append(lineEnd);
  return bytes;
}

// What browsing and searching see of the open catalog: every record as Next reads it up to the
// wrap, and the image names each text is found in, one search after another from the start.
std::vector<std::string> whatReadingSees() {
  std::vector<std::string> seen;
  for (int i = 0; i < 301; ++i) {
    clearRecord();
    readRecord();
    seen.push_back(currentRecord.imageName + "|" + currentRecord.libraryName + "|" +
                   currentRecord.title + "|" + currentRecord.descriptionLines[7]);
  }
  for (const std::string text : {"HARBOUR", "TITLE 29", "DESCRIPTION 12", "NOWHERE"}) {
    seekPosition(1);
    seen.push_back("search " + text);
    while (scanForText(text) == ScanEnd::found) seen.push_back(currentRecord.imageName);
  }
  return seen;
}

class LineEndsTest : public DataFileTest {};

TEST_F(LineEndsTest, ACatalogWithLineFeedEndsReadsAndSearchesAsItsTwinWithCarriageReturns) {
  const std::vector<std::string> lines = catalogLines();
  open(joined(lines, "\r\n"));
  ASSERT_FALSE(catalogFile.lineFeedEnds);
  const std::vector<std::string> expected = whatReadingSees();
  closeFile();
  for (const std::string_view lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd.size() == 1 ? "LF" : "CR LF after the first bytes");
    // The first lines end in LF alone; the rest in `lineEnd`.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 400);
    const std::vector<std::string> tail(lines.begin() + 400, lines.end());
    open(joined(head, "\n") + joined(tail, lineEnd));
    ASSERT_TRUE(catalogFile.lineFeedEnds);
    EXPECT_EQ(whatReadingSees(), expected);
    closeFile();
  }
}

}  // namespace
