#include "catalog/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalog/program.h"
#include "catalog/records.h"
#include "tests/test_support.h"

namespace {

const std::string up = scanKey(72);
const std::string left = scanKey(75);
const std::string right = scanKey(77);
const std::string down = scanKey(80);

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up
const std::string dataFileMessage = "Cannot read VELMAR.DAT.  Press any key to continue...";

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

  // Opens a catalog of one short record, a hole of NUL bytes and `tail` from 0-based offset
  // `offset` on. False where the file system makes no sparse files.
  bool openSparse(int64_t offset, std::string_view tail) {
    const auto path = directory.write("VELMAR.DAT", catalogOf({{"HEAD"}}));
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(offset), error);
    if (error) return false;
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    openForReading("VELMAR.DAT");
    fileLength = fileSize();
    return true;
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

TEST_F(NavigationTest, ArrowKeysLandWhereTheStridesLead) {
  struct Case {
    const char* name;
    Catalog catalog;
    std::vector<std::string> keys;
    int shown;  // record number shown after the keys
    int beeps;
    int next;  // record number Next shows after that: where the file was left
  };
  // Line 1 of the current record plus the marker line in front of it: `together` characters.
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
      {"left on the first record with a line 1 of 7 characters only beeps",
       uniform(5, 300), {left}, 1, 1, 2},
      {"left on the first record with a longer line 1 reads it again and beeps",
       catalogOfShapes({{"REC00001", 300}, {"REC0002", 300}}), {left}, 1, 1, 2},
      {"left on the second record after a short first record",
       uniform(3, 100), {right, left}, 1, 1, 2},
      {"left on the second record after a long first record",
       catalogOfShapes({{"REC0001", 1000}, {"REC0002", 300}, {"REC0003", 300}}), {right, left},
       1, 1, 2},
      {"left on the second record when the first shares its name",
       catalogOfShapes({{"SAMENAM", 300}, {"SAMENAM", 300}, {"REC0003", 300}}), {right, left},
       1, 1, 2},
      {"Z A B B2: left on B2 passes B and shows A",
       catalogOfShapes({{"ZZZZZZZ", 300}, {"AAAAAAA", 300}, {"BBBBBBB", 300}, {"BBBBBBB", 300}}),
       {right, right, right, left}, 2, 0, 3},
      {"300-byte records: left twice steps back twice",
       uniform(6, 300), {right, right, right, right, left, left}, 3, 0, 4},
      {"125-byte records: left steps back one record",
       uniform(10, 125), {right, right, right, right, right, left}, 5, 0, 6},
      {"125-byte records: left on the last record",
       uniform(10, 125), {down, right, right, right, left}, 9, 0, 10},
      {"125-byte records: down shows the fourth record from the end",
       uniform(10, 125), {down}, 7, 0, 8},
      {"190-byte records: left lands two records back",
       uniform(8, 190), {right, right, right, right, left}, 3, 0, 4},
      {"185-byte records: the stride ends on the LF in front of a marker line",
       uniform(8, 185), {right, right, right, right, left}, 3, 0, 4},
      {"590-byte records: down shows the last record",
       uniform(5, 590), {down}, 5, 0, 1},
      {"600-byte records: down shows the first record without beep",
       uniform(5, 600), {down}, 1, 0, 2},
      {"a file of 450 bytes: down shows the first record with a beep",
       uniform(3, 150), {right, right, down}, 1, 1, 2},
      {"a file of 600 bytes: down shows the first record with a beep",
       uniform(2, 300), {down}, 1, 1, 2},
      {"a file of 601 bytes: down reads from byte 1 to the first marker line",
       catalogOfShapes({{"REC0001", 300}, {"REC0002", 301}}), {down}, 2, 0, 1},
      {"line 1 and marker in front hold 195: left shows the record after",
       longLineOne(195, false), {right, right, left}, 4, 0, 1},
      {"line 1 and marker in front hold 197: left shows the record after",
       longLineOne(197, false), {right, right, left}, 4, 0, 1},
      {"195 on the last record: left shows the first record without beep",
       longLineOne(195, true), {right, right, left}, 1, 0, 2},
      {"196: the marker line is read whole and left goes on back",
       longLineOne(196, false), {right, right, left}, 2, 0, 3},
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

// The empty record between two marker lines keeps recordPosition at 10, behind line 1 of the first
// record, while the file stands behind the empty record.
TEST_F(NavigationTest, LeftThatOnlyBeepsChangesNothing) {
  const std::string bytes = "REC0001\r\nlib\r\n'PA\r\n'PA\r\nREC0003\r\n'PA\r\n";
  run(bytes, {right});
  ASSERT_EQ(recordPosition, 10);
  const std::vector<Cell> before(&console.cells[0][0], &console.cells[0][0] + 25 * 80);
  run(bytes, {right, left});
  EXPECT_EQ(beepCount(), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), &console.cells[0][0]));
  EXPECT_EQ(seekTarget, 0);
  run(bytes, {right, left, right});
  EXPECT_EQ(currentRecord.imageName, "REC0003") << "the file position stayed";
}

TEST_F(NavigationTest, FailuresGoToTheErrorHandlerAndTheLoopCarriesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
    bool message;  // the error message stands on row 25 when the keys run out
    int beeps;
    int errors;             // failures reported, two tones each
    std::string imageName;  // the record in the form at the end
  };
  const Catalog unterminated = catalogOfShapes({{"REC0001", 100}, {"REC0002", 700}});
  const std::string withoutLastMarker = unterminated.bytes.substr(0, unterminated.bytes.size() - 5);
  const std::string longLineOne = catalogOf({{"REC0001"}}) + std::string(250, 'L') + "\r\nlib\r\n";
  const std::string hugeLine = std::string(30000, 'x') + "\r\n";
  std::string markersOnly;
  for (int i = 0; i < 300; ++i) markersOnly += "'PA\r\n";
  // LFs are text where a CR stands among the first bytes: the file is one long line.
  std::string lineFeedsAsText;
  for (int i = 1; i <= 40; ++i) lineFeedsAsText += recordName(i) + "\nlibrary\n'PA\n";
  lineFeedsAsText += "\r";
  // clang-format off
  const Case cases[] = {
      // what happens
      //   bytes, keys, message, beeps, errors, image name
      {"empty file: left only beeps",
       "", {"k", left}, false, 1, 1, ""},
      {"empty file: up fails in the reader",
       "", {"k", up}, true, 0, 2, ""},
      {"empty file: down fails before its beep",
       "", {"k", down}, true, 0, 2, ""},
      {"no last marker: down runs into the end",
       withoutLastMarker, {down}, true, 0, 1, ""},
      {"no last marker: then next starts again at the first record",
       withoutLastMarker, {down, "k", right}, false, 0, 1, "REC0001"},
      {"no last marker: left from a long line 1 runs into the end",
       longLineOne, {right, left}, true, 0, 1, ""},
      {"marker lines only: left beeps, down reads empty records",
       markersOnly, {left, down, left, right, up}, false, 2, 0, ""},
      {"marker lines only, short file: down beeps",
       "'PA\r\n'PA\r\n", {down}, false, 1, 0, ""},
      {"one huge line: up shows it again",
       hugeLine, {up}, false, 0, 0, hugeLine.substr(0, 30000)},
      {"one huge line: left runs into the end",
       hugeLine, {left}, true, 0, 1, ""},
      {"one huge line: down runs into the end",
       hugeLine, {down}, true, 0, 1, ""},
      {"LFs as text, short: left reads the one line again and beeps",
       "A\nlib\n'PA\nB\r", {left}, false, 1, 0, "A\nlib\n'PA\nB"},
      {"LFs as text, long: left runs into the end",
       lineFeedsAsText, {left}, true, 0, 1, ""},
      {"LFs as text, long: down runs into the end",
       lineFeedsAsText, {down}, true, 0, 1, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.bytes, c.keys), keysRanOut);
    EXPECT_EQ(rowText(25).substr(4, dataFileMessage.size()) == dataFileMessage, c.message);
    EXPECT_EQ(beepCount(), c.beeps);
    EXPECT_EQ(toneCount(), 2 * c.errors);
    EXPECT_EQ(currentRecord.imageName, c.imageName);
  }
}

TEST_F(NavigationTest, ReadErrorsAreReadPastTheEnd) {
  open(catalogOf({{"REC0001"}}) + std::string(700, 'x') + "\r\n");
  try {
    showLastRecord();
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.errorCode, errors::readPastEnd);
  }
  EXPECT_EQ(currentRecord.imageName, "") << "the record is already empty";
}

// The catalog's reading rules written out over the bytes themselves, with whole-number positions:
// the model the navigation is checked against.
struct CatalogModel {
  explicit CatalogModel(const std::string& catalogBytes) : bytes(catalogBytes) {}

  const std::string& bytes;
  std::size_t at = 0;  // 0-based index of the next byte
  std::string imageName;
  int64_t recordPosition = 0;
  int beeps = 0;
  bool failed = false;  // a read past the end

  bool atEnd() const { return at >= bytes.size(); }

  // A CR ends a line and takes an LF behind it along; an LF, and a CR right after an LF, are text.
  std::string line() {
    std::string text;
    bool afterLineFeed = false;
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (c == '\r' && !afterLineFeed) {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      text += c;
      afterLineFeed = c == '\n';
    }
    return text;
  }

  static bool marker(const std::string& text) {
    return text.size() >= 3 && text[0] == '\'' && (text[1] == 'P' || text[1] == 'p') &&
           (text[2] == 'A' || text[2] == 'a');
  }

  void readRecord() {
    if (atEnd()) at = 0;
    if (atEnd()) {
      failed = true;
      return;
    }
    for (int number = 1;; ++number) {
      const std::string text = line();
      if (marker(text)) return;
      if (number == 1) {
        recordPosition = static_cast<int64_t>(at) + 1;
        imageName = text;
      }
      if (atEnd()) return;
    }
  }

  // Goes back 200 bytes from `target` and reads the record after the next marker line there, or
  // the first record when that is before the start.
  void stepBack(int64_t& target) {
    imageName.clear();
    target -= 200;
    if (target <= 0) {
      at = 0;
      readRecord();
      if (!failed) ++beeps;
      return;
    }
    at = static_cast<std::size_t>(target - 1);
    for (;;) {
      if (atEnd()) {
        failed = true;
        return;
      }
      if (marker(line())) break;
    }
    readRecord();
  }

  void previous() {
    if (recordPosition <= 10) {
      ++beeps;
      return;
    }
    int64_t target = recordPosition;
    const std::string saved = imageName;
    do stepBack(target);
    while (!failed && imageName == saved && target > 0);
  }

  void last() {
    int64_t target = static_cast<int64_t>(bytes.size()) - 400;
    stepBack(target);
  }
};

// Random catalogs: records of 1 to 14 lines, lines of 0 to 80 characters and now and then of
// several hundred, names from a small set so that neighbours share them, apostrophes and P and A
// in the text so that tails of lines can look like marker lines, CR or CR LF line ends, and now
// and then no marker line at the end.
std::string randomCatalog(std::mt19937& random) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  static constexpr std::string_view names[] = {"IMG0001", "IMG0001", "IMG0002",
                                               "X",       "",        "A LONGER IMAGE NAME"};
  static constexpr std::string_view letters = "abcdefghij PA'pa";
  const std::string_view lineEnd = pick(0, 4) == 0 ? "\r" : "\r\n";
  const int recordCount = pick(2, 25);
  std::string bytes;
  for (int r = 0; r < recordCount; ++r) {
    bytes += names[pick(0, std::size(names) - 1)];
    bytes += lineEnd;
    const int lineCount = pick(0, 13);
    for (int l = 0; l < lineCount; ++l) {
      const int length = pick(0, 9) == 0 ? pick(150, 450) : pick(0, 80);
      bytes += 'd';
      for (int i = 0; i < length; ++i) bytes += letters[pick(0, letters.size() - 1)];
      bytes += lineEnd;
    }
    const bool lastRecord = r + 1 == recordCount;
    if (lastRecord && pick(0, 9) == 0) break;
    bytes += pick(0, 1) ? "'PA" : "'pa";
    bytes += std::string(static_cast<std::size_t>(pick(0, 3) == 0 ? pick(1, 20) : 0), '-');
    bytes += lineEnd;
  }
  return bytes;
}

TEST_F(NavigationTest, PreviousAndLastAgreeWithTheModelOnRandomCatalogs) {
  std::mt19937 random(20240611);
  int failures = 0;
  for (int round = 0; round < 300 && failures == 0; ++round) {
    const std::string bytes = randomCatalog(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", catalog:\n" + bytes);
    resetProgramState();
    open(bytes);
    CatalogModel model{bytes};

    // The implementation and the model step through the same states and must agree after each.
    const auto compare = [&](const char* step, bool failed) {
      SCOPED_TRACE(step);
      EXPECT_EQ(failed, model.failed);
      EXPECT_EQ(beepCount(), model.beeps);
      if (!failed && !model.failed) {
        EXPECT_EQ(currentRecord.imageName, model.imageName);
        EXPECT_EQ(recordPosition, model.recordPosition);
        EXPECT_EQ(tellPosition(), static_cast<int64_t>(model.at) + 1);
      }
      if (::testing::Test::HasFailure()) ++failures;
      return !failed && !model.failed;
    };
    const auto act = [&](void (*action)()) {
      try {
        action();
        return false;
      } catch (const RunError& error) {
        EXPECT_EQ(error.errorCode, errors::readPastEnd);
        return true;
      }
    };

    // Every record as the current one, then Previous up to three times in a row.
    std::vector<std::size_t> starts;
    model.at = 0;
    do {
      starts.push_back(model.at);
      model.readRecord();
    } while (!model.atEnd());
    for (const std::size_t start : starts) {
      seekPosition(static_cast<int64_t>(start) + 1);
      clearRecord();
      readRecord();
      model.at = start;
      model.imageName.clear();
      model.readRecord();
      if (!compare("reading the record", false)) break;
      for (int step = 0; step < 3; ++step) {
        const bool failed = act(showPreviousRecord);
        model.previous();
        if (!compare("previous", failed)) break;
      }
      if (failures > 0) break;
    }

    model.failed = false;
    const bool failed = act(showLastRecord);
    model.last();
    compare("last", failed);
    closeFile();
  }
}

// Past 16 MiB positions stay whole numbers: Previous from there strides as it does at the start.
TEST_F(NavigationTest, PositionsPast16MebibytesAreExact) {
  constexpr int64_t tail = int64_t{1} << 24;
  const Catalog records = catalogOfShapes({{"REC0001", 300},
                                           {"REC0002", 300, "'PA" + std::string(92, '-')},
                                           {std::string(100, 'L'), 300},
                                           {"REC0004", 300}});
  if (!openSparse(tail, records.bytes)) GTEST_SKIP() << "no sparse files here";
  seekPosition(tail + 600 + 1);
  readRecord();
  EXPECT_EQ(recordPosition, tail + 703);
  showPreviousRecord();
  expectShown(records, 4);
  EXPECT_EQ(beepCount(), 0);
}

// Beyond 4 GiB single precision holds only multiples of 512 and a stride of 200 rounds away;
// Previous must still make its way back through records of the same name.
TEST_F(NavigationTest, PreviousFinishesBeyondFourGibibytes) {
  constexpr int64_t tail = (int64_t{1} << 32) + (int64_t{1} << 20);
  const Catalog records = catalogOfShapes({{"PREVIOU", 1000},
                                           {"OTHERNM", 1000},
                                           {"SAMENAM", 1000},
                                           {"SAMENAM", 1000},
                                           {"SAMENAM", 1000},
                                           {"SAMENAM", 1000}});
  if (!openSparse(tail, records.bytes)) GTEST_SKIP() << "no sparse files here";
  const auto readFifth = [&] {
    seekPosition(tail + 4000 + 1);
    clearRecord();
    readRecord();
  };

  readFifth();
  EXPECT_EQ(currentRecord.libraryName, records.libraries[4]);
  const int64_t start = recordPosition;
  seekTarget = start;
  stepBack();
  ASSERT_LT(seekTarget, start) << "a stride always moves back";

  readFifth();
  showPreviousRecord();
  expectShown(records, 2);
  EXPECT_EQ(beepCount(), 0);
}

}  // namespace
