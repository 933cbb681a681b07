#include "catalog/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "catalog/record_starts.h"
#include "platform/console/keyboard.h"
#include "tests/catalog_model.h"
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

// ---------------------------------------------------------------------------------------------
// Reading a record at a position

// Every program-wide value a reading could touch, and the shared reading position.
struct ProgramWide {
  CatalogRecord record = currentRecord;
  bool hasMoreLines = recordHasMoreLines;
  int64_t position = recordPosition, start = recordStart, length = fileLength, target = seekTarget;
  int64_t readingAt = tellPosition();
  bool operator==(const ProgramWide&) const = default;
};

// What the shared reading position has read ahead.
struct SharedReadAhead {
  int64_t bufferOffset = catalogFile.reading.bufferOffset;
  std::size_t bufferFill = catalogFile.reading.bufferFill;
  std::size_t bufferIndex = catalogFile.reading.bufferIndex;
  bool stopped = catalogFile.reading.stopped;
  bool operator==(const SharedReadAhead&) const = default;
};

// Values no reading would set, so that a change to any of them shows.
void setSentinels(std::mt19937& random, int64_t size) {
  currentRecord.imageName = "SENTINEL";
  currentRecord.descriptionLines[7] = "LAST";
  recordHasMoreLines = true;
  recordPosition = 12345;
  recordStart = 6789;
  fileLength = -3;
  seekTarget = -200;
  // The shared position somewhere, with bytes read ahead.
  seekPosition(1 + static_cast<int64_t>(random() % static_cast<uint64_t>(size + 1)));
  if (!atEnd()) readLine();
}

// Random catalogs of the model, now and then with a line far over the text limit.
std::string randomCatalogForReading(std::mt19937& random) {
  std::string bytes = randomCatalog(random);
  if (random() % 6 == 0) {
    const std::size_t at = bytes.empty() ? 0 : random() % bytes.size();
    bytes.insert(at, std::string(textLimit + 1 + random() % 5000, 'w'));
  }
  return bytes;
}

// Runs check(random, model) on `rounds` random catalogs, each opened afresh with sentinels in every
// value and the shared position read ahead somewhere, and checks that nothing of those moved.
template <class Check>
void onRandomCatalogs(DataFileTest& test, uint32_t seed, int rounds, bool longLines, Check check) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    const std::string bytes = longLines ? randomCatalogForReading(random) : randomCatalog(random);
    const CatalogModel model(bytes);
    if (model.count() == 0) continue;
    SCOPED_TRACE("round " + std::to_string(round));
    resetProgramState();
    test.open(bytes);
    setSentinels(random, static_cast<int64_t>(bytes.size()));
    fileLength = static_cast<int64_t>(bytes.size());  // as Last takes it
    const ProgramWide before;
    const SharedReadAhead readAhead;
    check(random, model);
    EXPECT_TRUE(ProgramWide{} == before) << "a program-wide value or the reading position moved";
    EXPECT_TRUE(SharedReadAhead{} == readAhead);
    closeFile();
  }
}

TEST_F(RecordsTest, ReadingAtAPositionGivesTheModelsRecordsAndMovesNothing) {
  onRandomCatalogs(*this, 2025, 300, true, [](std::mt19937& random, const CatalogModel& model) {
    for (std::size_t i = 0; i < model.count(); ++i) {
      const ModelRecord& expected = model.records[i];
      // From its start, or from a line start inside it with that line's number.
      const std::size_t from = random() % 3 == 0 ? random() % expected.lines.size() : 0;
      SCOPED_TRACE("record " + std::to_string(i) + " from line " + std::to_string(from + 1));
      CatalogRecord record;
      std::vector<std::string> lines;
      const RecordRead read = readRecordAt(
          expected.lineStarts[from] + 1, record,
          [&](const RecordLine& line) { lines.emplace_back(line.text); },
          static_cast<int64_t>(from) + 1);
      EXPECT_EQ(lines, std::vector<std::string>(expected.lines.begin() + static_cast<long>(from),
                                                expected.lines.end()));
      const std::size_t fields = expected.lines.size() - (expected.closed ? 1 : 0);
      CatalogRecord fieldsRead;
      for (std::size_t line = from; line < fields; ++line)
        storeField(fieldsRead, static_cast<int64_t>(line) + 1, expected.lines[line]);
      EXPECT_TRUE(record == fieldsRead);
      if (from == 0) {
        EXPECT_EQ(record.imageName, model.imageName(i));
      }
      EXPECT_EQ(read.closed, expected.closed);
      EXPECT_EQ(read.end, expected.end + 1);
      EXPECT_EQ(read.moreLines, fields > std::max<std::size_t>(fieldLines, from));
    }
  });
}

// A read that fails part-way, or a stop raised between reads, leaves everything as it was.
TEST_F(RecordsTest, AFailingReadingAtAPositionMovesNothing) {
  int failures = 0, stops = 0;
  onRandomCatalogs(*this, 77, 200, true, [&](std::mt19937& random, const CatalogModel& model) {
    const ModelRecord& record = model.records[random() % model.count()];
    const int64_t length = std::max<int64_t>(record.end - record.start, 1);
    CatalogRecord held;
    if (random() % 2 == 0) {
      plannedReadFault = {record.start + static_cast<int64_t>(random() % length), false};
      try {
        readRecordAt(record.start + 1, held);
        ADD_FAILURE() << "the read did not fail";
      } catch (const RunError& error) {
        EXPECT_EQ(error.errorCode, errors::deviceIoError);
        ++failures;
      }
      plannedReadFault = {};
    } else {
      catalogFile.betweenReads = [] { throw StopKeyTyped{}; };
      try {
        readRecordAt(record.start + 1, held);
        ADD_FAILURE() << "no stop";
      } catch (const StopKeyTyped&) {
        ++stops;
      }
      catalogFile.betweenReads = nullptr;
    }
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(stops, 0);
}

// The bare step back and the start of the last record are the model's record before and last.
TEST_F(RecordsTest, StepsBackAndTheLastRecordStartAreTheModels) {
  onRandomCatalogs(*this, 4096, 300, false, [](std::mt19937&, const CatalogModel& model) {
    for (std::size_t i = 1; i < model.count(); ++i)
      EXPECT_EQ(recordStartBefore(model.records[i].start + 1).start, model.records[i - 1].start + 1)
          << "before record " << i;
    EXPECT_EQ(lastRecordStart().start, model.records[model.last()].start + 1);
  });
}

// Lines of long runs of NULs, which a step back takes up where it looked back to rather than read
// them again: what their first bytes say (a marker line or not) decides as reading does.
TEST_F(RecordsTest, StepsBackOverLongRunsOfNulsAsReadingFromTheStartDoes) {
  const std::string hole(100000, '\0');
  const std::string lines[] = {
      "x" + hole + "y", "'" + hole + "PA", "'P" + hole + "A rest", "'PA" + hole, hole + "'PA", hole,
      "'pX" + hole,     "ab" + hole + "c", "\t'" + hole + "PA",
  };
  for (const bool lineFeeds : {false, true}) {
    const std::string end = lineFeeds ? "\n" : "\r\n";
    for (const std::string& line : lines) {
      for (const bool inLast : {false, true}) {
        SCOPED_TRACE(testing::Message() << (lineFeeds ? "LF " : "CR LF ") << line.substr(0, 4)
                                        << (inLast ? " in the last record" : ""));
        std::string bytes;
        for (int i = 0; i < 4; ++i) {
          bytes += "IMG" + std::to_string(i) + end + "lib" + end;
          if (i == (inLast ? 3 : 2)) bytes += line + end;
          bytes += (i == 1 ? "'PA" : "'pa x") + end;
        }
        const CatalogModel model(bytes);
        resetProgramState();
        open(bytes);
        fileLength = static_cast<int64_t>(bytes.size());
        for (std::size_t i = 1; i < model.count(); ++i)
          EXPECT_EQ(recordStartBefore(model.records[i].start + 1).start,
                    model.records[i - 1].start + 1)
              << "before record " << i;
        EXPECT_EQ(lastRecordStart().start, model.records[model.last()].start + 1);
        closeFile();
      }
    }
  }
}

// The guard puts back every browsing value and the reading position when the work in it fails
// or is stopped, and keeps what the work changed when told to.
TEST_F(RecordsTest, TheGuardPutsEverythingBackUnlessKept) {
  open(catalogOf({{"ONE", "lib"}, {"TWO"}, {"THREE"}}));
  readRecord();
  std::mt19937 random(1);
  setSentinels(random, 10);
  const ProgramWide before;
  const auto changeEverything = [] {
    clearRecord();
    seekPosition(1);
    readRecord();
    recordHasMoreLines = true;
    fileLength = 1;
    seekTarget = 5;
  };
  try {
    BrowsingKept kept;
    changeEverything();
    throw RunError{errors::deviceIoError, ErrorSource::dataFile};
  } catch (const RunError&) {
  }
  EXPECT_TRUE(ProgramWide{} == before);
  try {
    BrowsingKept kept;
    changeEverything();
    throw StopKeyTyped{};
  } catch (const StopKeyTyped&) {
  }
  EXPECT_TRUE(ProgramWide{} == before);
  {
    BrowsingKept kept;
    changeEverything();
    kept.keep();
  }
  EXPECT_EQ(currentRecord.imageName, "ONE");
  EXPECT_EQ(seekTarget, 5);
}

}  // namespace
