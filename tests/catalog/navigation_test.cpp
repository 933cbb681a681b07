#include "catalog/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/command_loop.h"
#include "catalog/program.h"
#include "catalog/records.h"
#include "catalog/search.h"
#include "catalog/search_scan.h"
#include "tests/catalog_model.h"
#include "tests/test_support.h"

using namespace std::string_view_literals;

namespace {

const std::string up = scanKey(72);
const std::string left = scanKey(75);
const std::string right = scanKey(77);
const std::string down = scanKey(80);

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up

// One record of a test catalog: its image name, its size in bytes with CR LF line ends, and the
// text of its marker line.
struct RecordShape {
  std::string name;
  int bytes;
  std::string marker = "'PA";
};

// A catalog whose records have exactly the given sizes. Each record is its image name, a library
// name that says which record it is, filler lines of at most 60 characters (so the form shows the
// record without wrapping) and its marker line.
struct Catalog {
  std::string bytes;
  std::vector<std::string> names;
  std::vector<std::string> libraries;
};

Catalog catalogOfShapes(const std::vector<RecordShape>& shapes, std::string_view lineEnd = "\r\n") {
  constexpr int fillerWidth = 60;
  const int end = static_cast<int>(lineEnd.size());
  Catalog catalog;
  for (const auto& shape : shapes) {
    std::string library = "record " + std::to_string(catalog.names.size() + 1);
    int remaining = shape.bytes -
                    static_cast<int>(shape.name.size() + library.size() + shape.marker.size()) -
                    3 * end;
    EXPECT_GE(remaining, 0) << "record too small: " << shape.name;
    std::vector<int> fillers(static_cast<std::size_t>(std::max(remaining, 0) / (fillerWidth + end)),
                             fillerWidth);
    remaining %= fillerWidth + end;
    if (remaining >= end)
      fillers.push_back(remaining - end);
    else
      library.append(static_cast<std::size_t>(std::max(remaining, 0)), '+');
    catalog.bytes += shape.name;
    catalog.bytes += lineEnd;
    catalog.bytes += library;
    catalog.bytes += lineEnd;
    for (const int width : fillers) {
      catalog.bytes += std::string(static_cast<std::size_t>(width), '.');
      catalog.bytes += lineEnd;
    }
    catalog.bytes += shape.marker;
    catalog.bytes += lineEnd;
    catalog.names.push_back(shape.name);
    catalog.libraries.push_back(library);
  }
  return catalog;
}

std::string recordName(int number) {
  std::string digits = std::to_string(number);
  return "REC" + std::string(4 - digits.size(), '0') + digits;
}

// `count` records of `bytes` each, named REC0001, REC0002, ...
Catalog uniform(int count, int bytes, std::string_view lineEnd = "\r\n") {
  std::vector<RecordShape> shapes;
  for (int i = 1; i <= count; ++i) shapes.push_back({recordName(i), bytes});
  return catalogOfShapes(shapes, lineEnd);
}

int beepCount() {
  return static_cast<int>(std::count(console.sounds.begin(), console.sounds.end(), Sound{0, 0.0}));
}
int toneCount() { return static_cast<int>(console.sounds.size()) - beepCount(); }

class NavigationTest : public DataFileTest {
 protected:
  void open(std::string_view bytes) {
    directory.write("VELMAR.DAT", bytes);
    openForReading("VELMAR.DAT");
    fileLength = fileSize();
  }

  // Opens a catalog whose first record holds a hole of NUL bytes in its second line, up to 0-based
  // offset `offset`, and whose other records are `tail`; returns the 0-based offset where `tail`
  // begins, or -1 where the file system makes no sparse files.
  int64_t openSparse(int64_t offset, std::string_view tail) {
    const auto path = directory.write("VELMAR.DAT", "HOLE\r\nx");
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(offset), error);
    if (error) return -1;
    // Lines after the hole, so that strides near the tail's start find their line starts there.
    std::string rest = "\r\n";
    for (int i = 0; i < 20; ++i) rest += std::string(48, '.') + "\r\n";
    rest += "'PA\r\n";
    std::ofstream(path, std::ios::binary | std::ios::app) << rest << tail;
    openForReading("VELMAR.DAT");
    fileLength = fileSize();
    return offset + static_cast<int64_t>(rest.size());
  }

  // Record `number` (from 1) of the catalog is the current record and stands in the form.
  static void expectShown(const Catalog& catalog, int number) {
    const auto index = static_cast<std::size_t>(number - 1);
    EXPECT_EQ(currentRecord.imageName, catalog.names[index]) << "record " << number;
    EXPECT_EQ(currentRecord.libraryName, catalog.libraries[index]) << "record " << number;
    // A name longer than its area starts on a row of its own, as the console writes long texts.
    const std::string& name = catalog.names[index];
    if (name.size() <= 10) {
      EXPECT_EQ(rowText(6).substr(17, name.size()), name);
    }
  }
};

TEST_F(NavigationTest, ArrowKeysLandOnTheRecordsTheRulesName) {
  struct Case {
    const char* name;
    Catalog catalog;
    std::vector<std::string> keys;
    int shown;  // record number shown after the keys
    int beeps;
    int next;  // record number Next shows after that: where the file was left
  };
  // Line 1 of record 3 plus the marker line in front of it: `together` characters, so that the
  // first stride back from record 3 ends around that marker line.
  const auto longLineOne = [](int together, bool last) {
    std::vector<RecordShape> shapes = {{"REC0001", 300},
                                       {"REC0002", 300, "'PA" + std::string(together - 103, '-')},
                                       {std::string(100, 'L'), 300}};
    if (!last) shapes.push_back({"REC0004", 300});
    return catalogOfShapes(shapes);
  };
  // clang-format off
  const Case cases[] = {
      // what happens
      //   catalog, keys, shown, beeps, next
      {"up shows the first record",
       uniform(5, 300), {right, right, right, up}, 1, 0, 2},
      {"left on the first record only beeps",
       uniform(5, 300), {left}, 1, 1, 2},
      {"left on the first record with a longer line 1 only beeps",
       catalogOfShapes({{"REC00001", 300}, {"REC0002", 300}}), {left}, 1, 1, 2},
      {"left on the second record after a short first record: the first, with a beep",
       uniform(3, 100), {right, left}, 1, 1, 2},
      {"left on the second record after a long first record: the first, with a beep",
       catalogOfShapes({{"REC0001", 1000}, {"REC0002", 300}, {"REC0003", 300}}), {right, left},
       1, 1, 2},
      {"left on the second record when the first shares its name",
       catalogOfShapes({{"SAMENAM", 300}, {"SAMENAM", 300}, {"REC0003", 300}}), {right, left},
       1, 1, 2},
      {"Z A B B2: left on B2 passes B and shows A",
       catalogOfShapes({{"ZZZZZZZ", 300}, {"AAAAAAA", 300}, {"BBBBBBB", 300}, {"BBBBBBB", 300}}),
       {right, right, right, left}, 2, 0, 3},
      {"left past a run that shares the name reaches the first record: a beep",
       catalogOfShapes({{"AAAAAAA", 300}, {"BBBBBBB", 100}, {"BBBBBBB", 900}, {"BBBBBBB", 50}}),
       {down, left}, 1, 1, 2},
      {"300-byte records: left twice steps back twice",
       uniform(6, 300), {right, right, right, right, left, left}, 3, 0, 4},
      {"125-byte records: left steps back one record",
       uniform(10, 125), {right, right, right, right, right, left}, 5, 0, 6},
      {"125-byte records: down shows the last record",
       uniform(10, 125), {down}, 10, 0, 1},
      {"125-byte records: left on the last record",
       uniform(10, 125), {down, left}, 9, 0, 10},
      {"190-byte records: left steps back one record",
       uniform(8, 190), {right, right, right, right, left}, 4, 0, 5},
      {"185-byte records: a stride ends on the LF in front of a marker line",
       uniform(8, 185), {right, right, right, right, left}, 4, 0, 5},
      {"590-byte records: down shows the last record",
       uniform(5, 590), {down}, 5, 0, 1},
      {"600-byte records: down shows the last record",
       uniform(5, 600), {down}, 5, 0, 1},
      {"a last record of 3000 bytes",
       catalogOfShapes({{"REC0001", 300}, {"REC0002", 300}, {"REC0003", 3000}}), {down}, 3, 0, 1},
      {"a file of 450 bytes: down shows the last record, without beep",
       uniform(3, 150), {down}, 3, 0, 1},
      {"a file of one record: down shows it, without beep",
       uniform(1, 300), {down}, 1, 0, 1},
      {"line 1 and marker in front hold 195: left shows the record before",
       longLineOne(195, false), {right, right, left}, 2, 0, 3},
      {"196: left shows the record before",
       longLineOne(196, false), {right, right, left}, 2, 0, 3},
      {"197: left shows the record before",
       longLineOne(197, false), {right, right, left}, 2, 0, 3},
      {"195 on the last record: left shows the record before",
       longLineOne(195, true), {down, left}, 2, 0, 3},
      {"CR-only line ends: left and down as with CR LF",
       uniform(6, 300, "\r"), {right, right, right, left, down}, 6, 0, 1},
      {"LF line ends: left and down as with CR LF",
       uniform(6, 300, "\n"), {right, right, right, left, down}, 6, 0, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.catalog.bytes, c.keys), keysRanOut);
    expectShown(c.catalog, c.shown);
    EXPECT_EQ(beepCount(), c.beeps);
    EXPECT_EQ(toneCount(), 0) << "no error";

    std::vector<std::string> thenNext = c.keys;
    thenNext.push_back(right);
    run(c.catalog.bytes, thenNext);
    expectShown(c.catalog, c.next);
  }
}

// Layouts where the line starts that a stride back lands among depend on bytes far before it.
TEST_F(NavigationTest, StridesFindTheRecordBoundariesThatReadingFromTheStartFinds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
    std::string shown;  // image name after the keys
    int beeps;
    std::string next;  // image name Next shows after that
  };
  const std::string pairs = [] {
    std::string run;
    for (int i = 0; i < 150; ++i) run += "\n\r";
    return run;
  }();
  const std::string nuls(300, '\0');
  const std::string first = catalogOf({{"A"}});
  // A marker line, then records C and D; only where a line begins there does it close B.
  const std::string after = "'PA\r\n" + catalogOf({{"C"}, {"D"}});
  // clang-format off
  const Case cases[] = {
      // what happens
      //   bytes, keys, shown, beeps, next
      {"no marker line after the last record",
       catalogOf({{"A"}, {"B"}}) + "C\r\nlib\r\n", {down}, "C", 0, "A"},
      {"a 0x1A after the last marker line ends the data",
       catalogOf({{"A"}, {"B"}}) + "\x1A" + catalogOf({{"JUNK"}}), {down}, "B", 0, "A"},
      {"a 0x1A ends the last record",
       catalogOf({{"A"}, {"B"}}) + "C\r\n\x1A", {down}, "C", 0, "A"},
      {"LF CR pairs after a text LF are text: the marker text after them is no marker line",
       first + "B\r\nx" + pairs + after, {down, left}, "B", 0, "D"},
      {"LF CR pairs after a line end are line ends: the marker line closes B",
       first + "B\r\nx\r" + pairs + after, {down, left}, "C", 0, "D"},
      {"and left again from there",
       first + "B\r\nx\r" + pairs + after, {down, left, left}, "B", 0, "C"},
      {"NULs between a text LF and a CR do not count: the CR is text",
       first + "B\r\nx\n" + nuls + "\r" + after, {down, left}, "B", 0, "D"},
      {"NULs before a CR after text: the CR ends the line",
       first + "B\r\nx" + nuls + "\r" + after, {down, left}, "C", 0, "D"},
      {"marker lines only: down shows the last empty record",
       "'PA\r\n'PA\r\n'PA\r\n", {down, left}, "", 1, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.bytes, c.keys), keysRanOut);
    EXPECT_EQ(currentRecord.imageName, c.shown);
    EXPECT_EQ(beepCount(), c.beeps);
    EXPECT_EQ(toneCount(), 0) << "no error";
    std::vector<std::string> thenNext = c.keys;
    thenNext.push_back(right);
    run(c.bytes, thenNext);
    EXPECT_EQ(currentRecord.imageName, c.next);
  }
}

// A Previous that only beeps leaves the form, the file position and seekTarget as they were.
TEST_F(NavigationTest, LeftOnTheFirstRecordOnlyBeeps) {
  const std::string bytes = catalogOf({{"A LONGER FIRST IMAGE NAME", "lib"}, {"REC0002"}});
  run(bytes, {});
  const std::vector<Cell> before(console.cells, console.cells + 25 * 80);
  run(bytes, {left});
  EXPECT_EQ(beepCount(), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), console.cells));
  EXPECT_EQ(seekTarget, 0);
  run(bytes, {left, right});
  EXPECT_EQ(currentRecord.imageName, "REC0002") << "the file position stayed";
}

TEST_F(NavigationTest, FailuresGoToTheErrorHandlerAndTheLoopCarriesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
    int beeps;
    int errors;             // failures reported, two tones each
    std::string imageName;  // the record in the form at the end
  };
  const std::string hugeLine = std::string(30000, 'x') + "\r\n";
  const std::string overLimit = catalogOf({{"REC0001"}}) + "REC0002\r\n" + std::string(40000, 'x') +
                                "\r\n'PA\r\n" + catalogOf({{"REC0003"}});
  std::string markersOnly;
  for (int i = 0; i < 300; ++i) markersOnly += "'PA\r\n";
  // clang-format off
  const Case cases[] = {
      // what happens
      //   bytes, keys, beeps, errors, image name
      {"empty file: left only beeps",
       "", {"k", left}, 1, 1, ""},
      {"empty file: up fails in the reader",
       "", {"k", up}, 0, 2, ""},
      {"empty file: down fails in the reader",
       "", {"k", down}, 0, 2, ""},
      {"a line over the text limit: left reads its record, the line cut",
       overLimit, {down, left}, 0, 0, "REC0002"},
      {"and left from it shows the first record",
       overLimit, {down, left, left}, 1, 0, "REC0001"},
      {"marker lines only: left beeps, down reads the last empty record",
       markersOnly, {left, down, left, right, up}, 2, 0, ""},
      {"one huge line: down shows it",
       hugeLine, {down}, 0, 0, hugeLine.substr(0, 30000)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.bytes, c.keys), keysRanOut);
    EXPECT_EQ(beepCount(), c.beeps);
    EXPECT_EQ(toneCount(), 2 * c.errors);
    EXPECT_EQ(currentRecord.imageName, c.imageName);
  }
}

TEST_F(NavigationTest, LastOnAnEmptyCatalogReadsPastTheEnd) {
  open("");
  try {
    showLastRecord();
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.errorCode, errors::readPastEnd);
  }
}

TEST_F(NavigationTest, LastFindsTheEndOfTheDataFromTheFileAsItIsWhenPressed) {
  const Catalog eight = uniform(8, 300);
  const std::string five = eight.bytes.substr(0, 5 * 300);
  const std::string between = catalogOfShapes({{"BETWEEN", 300}}).bytes;
  struct Case {
    const char* name;
    std::string atStart;  // the file when it is opened and Last is first pressed
    std::string then;     // the file when Last is pressed again
    int shown;            // the record of `eight` shown then
  };
  const Case cases[] = {
      {"records appended meanwhile", five, eight.bytes, 8},
      {"records appended behind a 0x1A", five + "\x1A", five + "\x1A" + between, 5},
      {"two 0x1A in the last 64 KiB with a record between: the data ends at the first", five,
       five + "\x1A" + between + "\x1A" + eight.bytes.substr(5 * 300), 5},
      {"the file cut short meanwhile", eight.bytes, five, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    open(c.atStart);
    showLastRecord();
    directory.write("VELMAR.DAT", c.then);  // the same file, written over in place
    showLastRecord();
    expectShown(eight, c.shown);
    EXPECT_TRUE(console.sounds.empty());
    showNextRecord();
    expectShown(eight, 1);  // the data ends behind the record shown
  }
}

// Runs random actions on the open catalog and checks after each that the record the model names is
// current and shown, that the file stands behind it, and the beeps and tones. Records from
// `firstKept` on stand `shift` bytes further in the file than in the model's bytes, and actions
// that would read a record before firstKept are left out.
void checkRandomActions(std::mt19937& random, const CatalogModel& model, std::size_t current,
                        std::size_t firstKept = 0, int64_t shift = 0) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int beeps = beepCount();
  int tones = toneCount();
  for (int step = 0; step < 25 && !::testing::Test::HasFailure(); ++step) {
    std::string action;
    std::size_t shown = current;
    bool beep = false;
    bool notFound = false;
    std::string text;
    switch (pick(0, 6)) {
      case 0: action = "next", shown = model.next(current); break;
      case 1: action = "first", shown = 0; break;
      case 2: action = "last", shown = model.last(); break;
      case 3:
      case 4: action = "previous", std::tie(shown, beep) = model.previous(current); break;
      default: {
        // A word of the catalog's, or a piece of one of its lines.
        const ModelRecord& record =
            model.records[static_cast<std::size_t>(pick(0, static_cast<int>(model.count()) - 1))];
        const std::string& line = record.lines[static_cast<std::size_t>(
            pick(0, static_cast<int>(record.lines.size()) - 1))];
        text =
            pick(0, 3) == 0 || line.empty()
                ? std::string(pick(0, 1) ? "HARBOUR" : "'PA")
                : line.substr(static_cast<std::size_t>(pick(0, static_cast<int>(line.size()) - 1)),
                              static_cast<std::size_t>(pick(1, 5)));
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        if (text.empty()) text = "'";
        for (char& c : text) c = upperCase(c);
        action = "find " + text;
        const auto found = model.find(current, text);
        shown = found.value_or(0);
        // A search that goes round reads from the first record on.
        if (firstKept > 0 && (!found || shown <= current)) shown = 0;
        notFound = !found;
        break;
      }
    }
    if (shown < firstKept) continue;
    SCOPED_TRACE("step " + std::to_string(step) + ": " + action);
    if (action == "next") showNextRecord();
    if (action == "first") showFirstRecord();
    if (action == "last") showLastRecord();
    if (action == "previous") showPreviousRecord();
    if (!text.empty()) {
      searchText = text;
      console.keys.push_back(" ");  // for a Not Found message
      findNextRecord();
      console.keys.clear();
    }
    current = shown;
    beeps += beep;
    tones += notFound ? 2 : 0;
    const ModelRecord& expected = model.records[current];
    const int64_t moved = current >= firstKept ? shift : 0;
    EXPECT_EQ(recordStart, expected.start + moved + 1);
    EXPECT_EQ(tellPosition(), expected.end + moved + 1) << "the file stands behind the record";
    EXPECT_EQ(currentRecord.imageName, model.imageName(current));
    EXPECT_EQ(beepCount(), beeps);
    EXPECT_EQ(toneCount(), tones);
  }
}

TEST_F(NavigationTest, EveryMoveAndSearchLandsWhereTheModelSaysOnRandomCatalogs) {
  std::mt19937 random(20241224);
  for (int round = 0; round < randomRounds(400) && !HasFailure(); ++round) {
    const std::string bytes = randomCatalog(random);
    const CatalogModel model(bytes);
    if (model.count() == 0) continue;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) +
                 " bytes, " + std::to_string(model.count()) + " records");
    resetProgramState();
    directory.write("VELMAR.DAT", bytes);
    startUp();
    checkRandomActions(random, model, 0);
    closeFile();
  }
}

// The same behind a first record that holds a hole of more than 4 GiB: the moves that stay clear
// of that record land exactly where they land in its twin with a short hole.
TEST_F(NavigationTest, MovesAndSearchesLandWhereTheModelSaysBeyondFourGibibytes) {
  std::mt19937 random(4242);
  constexpr int64_t hole = (int64_t{1} << 32) + 777;
  constexpr int64_t shortHole = 10;
  for (int round = 0; round < 12 && !HasFailure(); ++round) {
    const std::string tail = randomCatalog(random);
    if (CatalogModel(tail).count() < 3) continue;
    const std::string lineEnd = CatalogModel(tail).lineFeedEnds ? "\n" : "\r\n";
    // Lines after the hole, so that strides near the tail's start find line starts there.
    std::string rest = lineEnd;
    for (int i = 0; i < 20; ++i) rest += std::string(48, '.') + lineEnd;
    rest += "'PA" + lineEnd;
    const std::string head = "HOLE" + lineEnd + "x";
    const std::string twin = head + std::string(shortHole, '\0') + rest + tail;
    const CatalogModel model(twin);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(model.count()) +
                 " records");
    resetProgramState();
    const auto path = directory.write("VELMAR.DAT", head);
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(hole), error);
    if (error) GTEST_SKIP() << "no sparse files here";
    std::ofstream(path, std::ios::binary | std::ios::app) << rest << tail;
    openForReading("VELMAR.DAT");
    fileLength = fileSize();
    ASSERT_EQ(catalogFile.lineFeedEnds, model.lineFeedEnds);
    showLastRecord();
    checkRandomActions(random, model, model.last(), 1,
                       hole - static_cast<int64_t>(head.size()) - shortHole);
    closeFile();
  }
}

// ---------------------------------------------------------------------------------------------
// Far into a large file

// The same records after a hole of several GiB: every move lands on the same record as in the
// small file, and Previous and Last read only around it.
TEST_F(NavigationTest, ACatalogBeyondFourGibibytesLandsWhereASmallOneDoes) {
  std::mt19937 random(5);
  std::vector<RecordShape> shapes;
  for (int i = 1; i <= 60; ++i)
    shapes.push_back({i % 4 == 0 ? recordName(i - 1) : recordName(i),
                      std::uniform_int_distribution<int>(40, 900)(random)});
  const Catalog records = catalogOfShapes(shapes);

  // The moves as record starts relative to the catalog's first byte, with the image names. They
  // stay clear of the first record, which holds the hole.
  const auto walk = [&](int64_t offset) {
    std::vector<std::pair<int64_t, std::string>> seen;
    const auto note = [&] { seen.emplace_back(recordStart - 1 - offset, currentRecord.imageName); };
    showLastRecord();
    note();
    for (int i = 0; i < 16; ++i) {
      if (i % 5 == 3)
        showNextRecord();
      else
        showPreviousRecord();
      note();
    }
    showLastRecord();
    note();
    searchText = "REC0055";
    seekPosition(offset + 1);
    findNextRecord();
    note();
    return seen;
  };
  open(records.bytes);
  const auto small = walk(0);
  EXPECT_EQ(small.back().second, "REC0055");
  EXPECT_EQ(beepCount(), 0) << "the walk stays clear of the first record";
  closeFile();
  for (const int64_t hole : {int64_t{3} << 30, (int64_t{1} << 32) + 12345}) {
    SCOPED_TRACE(hole);
    const int64_t offset = openSparse(hole, records.bytes);
    if (offset < 0) GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(walk(offset), small);
    closeFile();
  }
}

}  // namespace
