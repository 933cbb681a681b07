/*
 * Checks how catalog text is cut into records, from recognising one marker line up to reading
 * whole files. Two tests need no file: they call isMarkerLine and the RecordAssembler functions
 * directly on strings. The others write a small catalog, open it and call readRecord, which takes
 * up reading where the previous call stopped and leaves its result in the shared currentRecord,
 * recordStart and recordPosition. Expectations therefore depend on the order of the reads, and on
 * whether clearRecord ran between them.
 */
#include "catalog/records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

class RecordsTest : public DataFileTest {
 protected:
  // The image names of `count` successive Next reads.
  std::vector<std::string> nextImageNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      // Needed before each read: a record that is only a marker line sets no field, so the name of
      // the record before would be listed again instead of an empty one.
      clearRecord();
      readRecord();
      names.push_back(currentRecord.imageName);
    }
    return names;
  }
};

TEST(MarkerLine, IsRecognisedByItsFirstThreeCharacters) {
  struct Case {
    std::string line;
    bool marker;
  };
  // The quote must be the very first character and the two letters match in either case; whatever
  // follows them does not matter.
  const Case cases[] = {
      {"'PA", true}, {"'pa", true}, {"'Pa", true},  {"'pA and more", true}, {" 'PA", false},
      {"'P", false}, {"", false},   {"PA'", false}, {"\"PA", false},        {"'PB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(isMarkerLine(c.line), c.marker);
  }
}

// Random runs of lines, markers among them (in every case, first, doubled, last or missing at
// the end): the assembler's records, each line numbered from 1 in its record and the marker line
// 0, are those of cutting the run after each marker line.
TEST(RecordAssembler, MakesTheRecordsOfCuttingAfterEachMarkerLine) {
  struct Record {
    std::vector<std::string> lines;
    // Stays false just for a last record that the run ends without a marker line; the comparison
    // covers it too.
    bool closed = false;
    bool operator==(const Record&) const = default;
  };
  std::mt19937 random(11);
  const std::string vocabulary[] = {"'PA", "'pa rest", "'Pa", "'P", "", "x", "'PB", " 'PA", "name"};
  for (int round = 0; round < 200; ++round) {
    // From 0 to 39 lines; with none, both lists stay empty.
    std::vector<std::string> lines(random() % 40);
    for (std::string& line : lines) line = vocabulary[random() % std::size(vocabulary)];
    std::vector<Record> expected;
    bool open = false;
    for (const std::string& line : lines) {
      // A line opens a record when none is open, so the second of two markers in a row becomes a
      // record of its own.
      if (!open) expected.emplace_back();
      expected.back().lines.push_back(line);
      expected.back().closed = isMarkerLine(line);
      open = !expected.back().closed;
    }
    RecordAssembler assembler;
    std::vector<Record> records;
    for (const std::string& line : lines) {
      const int64_t number = assembleLine(assembler, line);
      // Asked after assembleLine has taken the line. The first line has to open a record, since
      // records.back() needs one to exist.
      if (openedRecord(assembler)) records.emplace_back();
      Record& record = records.back();
      EXPECT_EQ(number, isMarkerLine(line) ? 0 : static_cast<int64_t>(record.lines.size()) + 1);
      // lineNumber counts the lines before the marker and the marker leaves it alone: "name", "x",
      // "'PA" return 1, 2, 0 while lineNumber goes 1, 2, 2.
      EXPECT_EQ(assembler.lineNumber, static_cast<int64_t>(record.lines.size()) + (number ? 1 : 0));
      record.lines.push_back(line);
      record.closed = assembler.closed;
    }
    ASSERT_EQ(records, expected) << round;
  }
}

TEST_F(RecordsTest, FillsTheElevenFieldsAndLeavesMissingOnesEmpty) {
  open(catalogOf({{"IMG1", "Lib", "Title", "d1", "d2"}}));
  readRecord();
  EXPECT_EQ(currentRecord.imageName, "IMG1");
  EXPECT_EQ(currentRecord.libraryName, "Lib");
  EXPECT_EQ(currentRecord.title, "Title");
  EXPECT_EQ(currentRecord.descriptionLines[0], "d1");
  EXPECT_EQ(currentRecord.descriptionLines[1], "d2");
  // Three named fields and eight description lines make eleven; only the first two description
  // lines were given.
  for (int i = 2; i < 8; ++i) EXPECT_EQ(currentRecord.descriptionLines[i], "");
}

TEST_F(RecordsTest, LinesPastTheEleventhAreReadAndIgnored) {
  open(catalogOf(
      {{"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}, {"B"}}));
  readRecord();
  EXPECT_EQ(currentRecord.descriptionLines[7], "11");
  EXPECT_EQ(nextImageNames(1), std::vector<std::string>{"B"});
}

TEST_F(RecordsTest, RecordPositionIsTheByteBehindLineOne) {
  open(catalogOf({{"IMG0001", "x"}, {"B"}}));
  readRecord();
  // Positions count from 1: "IMG0001" and CR LF take bytes 1 to 9, so the next byte is 10.
  EXPECT_EQ(recordPosition, 10);
  readRecord();
  // On from 10: 3 bytes for "x", 5 for the marker line and 3 for "B", each with its CR LF, giving
  // 21.
  EXPECT_EQ(recordPosition, 10 + 3 + 5 + 3);
}

TEST_F(RecordsTest, RecordStartIsWhereTheReadingBegan) {
  // A marker-only record, a line over the text limit, which is cut and read past, and a wrap to
  // byte 1.
  const std::string bytes =
      catalogOf({{"A", "lib"}, {}}) + "B\r\n" + std::string(40000, 'x') + "\r\nrest\r\n'PA\r\n";
  open(bytes);
  EXPECT_EQ(recordStart, 0);
  std::vector<int64_t> starts;
  // Three records and four reads: the fourth wraps to byte 1.
  for (int i = 0; i < 4; ++i) {
    clearRecord();
    readRecord();
    starts.push_back(recordStart);
    if (currentRecord.imageName == "B") {
      EXPECT_EQ(currentRecord.libraryName, std::string(textLimit, 'x'));
      // The title being "rest" shows that the cut-off part of the long line did not come back as a
      // line of its own.
      EXPECT_EQ(currentRecord.title, "rest");
    }
  }
  const auto at = [&](std::string_view text) { return static_cast<int64_t>(bytes.find(text)) + 1; };
  // The marker text is searched together with the "B" behind it, because the first record's marker
  // line would match otherwise. The starts are 1, 14, 19 and 1.
  EXPECT_EQ(starts, (std::vector<int64_t>{1, at("'PA\r\nB"), at("B\r\n"), 1}));
}

TEST_F(RecordsTest, ReadsOnInTheWaysTheFileCanBeLaidOut) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> names;  // image names of successive Next reads
  };
  const Case cases[] = {
      {"wraps to the first record after the last", catalogOf({{"A"}, {"B"}}), {"A", "B", "A"}},
      {"a last record without marker ends at the end of the file",
       catalogOf({{"A"}}) + "B\r\nlib\r\n",
       {"A", "B", "A"}},
      {"two markers in a row read as an empty record",
       "A\r\n'PA\r\n'pa\r\nB\r\n'PA\r\n",
       {"A", "", "B"}},
      {"a first line that is a marker gives an empty first record",
       "'PA\r\nA\r\n'PA\r\n",
       {"", "A", ""}},
      {"LF line ends read as CR LF ones do", "A\nlib\n'PA\nB\n", {"A", "B", "A"}},
      {"LFs with a CR in the first bytes are text: one long image name",
       "A\nlib\n'PA\nB\r\n",
       {"A\nlib\n'PA\nB", "A\nlib\n'PA\nB"}},
      {"a 0x1A behind the last marker is harmless",
       catalogOf({{"A"}, {"B"}}) + "\x1A junk",
       {"A", "B", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.bytes);
    EXPECT_EQ(nextImageNames(static_cast<int>(c.names.size())), c.names);
    closeFile();
  }
}

TEST_F(RecordsTest, MarkerFirstKeepsTheFieldsAndThePosition) {
  open("A\r\nlib\r\n'PA\r\n'PA\r\n");
  readRecord();
  const int64_t position = recordPosition;
  readRecord();  // reads only the second marker line: without clearRecord nothing changes
  EXPECT_EQ(currentRecord.imageName, "A");
  EXPECT_EQ(currentRecord.libraryName, "lib");
  EXPECT_EQ(recordPosition, position);
}

TEST_F(RecordsTest, AnEmptyFileFailsWithReadPastTheEnd) {
  // The second file has bytes, but the 0x1A in front ends the data before the first record. Its
  // literal is split so that the "A" is not read as another hex digit of the escape.
  for (const std::string& bytes : {std::string(), std::string("\x1A"
                                                              "A\r\n'PA\r\n")}) {
    open(bytes);
    try {
      readRecord();
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.errorCode, errors::readPastEnd);
    }
    closeFile();
  }
}

}  // namespace
