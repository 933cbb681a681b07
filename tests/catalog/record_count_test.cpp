#include "catalog/record_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "catalog/search_scan.h"
#include "tests/catalog_model.h"
#include "tests/test_support.h"

namespace {

class RecordCountTest : public DataFileTest {};

// Random catalogs of the model's, now and then with a 0x1A inside, a long line or runs of NULs;
// the first rounds are the shapes around a marker line's end that matter most.
std::string randomCatalogForCounting(std::mt19937& random) {
  using namespace std::string_literals;
  static const std::string shapes[] = {
      "A\r\n'PA\r\n\x1a"
      "B\r\n'PA\r\n"s,
      "A\n'PA\n\x1a"s,
      "A\n'PA\n\0\x1a"s,
      "A\r\n'PA\r\n\0"s,
      "'PA\r\n'PA\r\n"s,
      "A\r\n'P\0A\r\nB\r\n"s,
      "\n\r'PA\r\nB\r\n"s,
  };
  static std::size_t shape = 0;
  if (shape < std::size(shapes)) return shapes[shape++];
  std::string bytes = randomCatalog(random);
  if (!bytes.empty() && random() % 5 == 0) bytes.insert(random() % bytes.size(), 1, '\x1A');
  if (!bytes.empty() && random() % 5 == 0)
    bytes.insert(random() % bytes.size(), std::string(random() % 3 == 0 ? 70000 : 300, '\0'));
  if (!bytes.empty() && random() % 7 == 0)
    bytes.insert(random() % bytes.size(), std::string(40000, 'w'));
  return bytes;
}

// The count over stretches of every size, with both vector widths, gives the model's records,
// the end of its data, and a mark at every third record; stopped at every record, it goes on.
TEST_F(RecordCountTest, CountsTheModelsRecordsOnRandomCatalogs) {
  std::mt19937 random(42);
  for (int round = 0; round < randomRounds(200) && !HasFailure(); ++round) {
    const std::string bytes = randomCatalogForCounting(random);
    const CatalogModel model(bytes);
    SCOPED_TRACE("round " + std::to_string(round));
    resetProgramState();
    open(bytes);
    for (const ScanVectors vectors : {ScanVectors::widest, ScanVectors::narrow}) {
      scanVectors = vectors;
      for (const std::size_t stretch : {std::size_t{1}, std::size_t{7}, std::size_t{300},
                                        std::size_t{5000}, std::size_t{1} << 22}) {
        if (stretch == 1 && bytes.size() > 20000) continue;  // slow, and no more to show
        SCOPED_TRACE("stretches of " + std::to_string(stretch));
        std::vector<std::pair<int64_t, int64_t>> marks;
        RecordScan scan = recordScanFrom(1, 1, catalogFile.lineFeedEnds);
        scan.markEvery = 3;
        scan.nextMark = 1;
        scan.marks = &marks;
        while (!scan.ended) countStretch(scan, stretch);
        EXPECT_EQ(scan.counted, static_cast<int64_t>(model.count()));
        EXPECT_EQ(scan.dataEnd, static_cast<int64_t>(model.end));
        std::vector<std::pair<int64_t, int64_t>> expected;
        for (std::size_t i = 0; i < model.count(); i += 3)
          expected.emplace_back(model.records[i].start + 1, static_cast<int64_t>(i) + 1);
        EXPECT_EQ(marks, expected);

        // Stopped at each record in turn and gone on from there, it meets every start once.
        RecordScan stops = recordScanFrom(1, 1, catalogFile.lineFeedEnds);
        std::vector<int64_t> met;
        while (!stops.ended) {
          stops.untilNumber = stops.counted + 1;
          stops.stopped = false;
          countStretch(stops, stretch);
          if (stops.stopped) met.push_back(stops.lastStart - 1);
        }
        std::vector<int64_t> modelStarts;
        for (const auto& record : model.records) modelStarts.push_back(record.start);
        EXPECT_EQ(met, modelStarts);
      }
    }
    scanVectors = ScanVectors::widest;
    closeFile();
  }
}

// Numbers and starts from the marks, past several of them; a size that changes begins it again.
TEST_F(RecordCountTest, NumbersRecordsFromTheNearestMark) {
  std::string bytes;
  std::vector<int64_t> starts;
  for (int i = 1; i <= 3 * recordsPerMark + 100; ++i) {
    starts.push_back(static_cast<int64_t>(bytes.size()) + 1);
    bytes += catalogOf({{"IMG" + std::to_string(i), "lib"}});
  }
  open(bytes);
  needRecordCount();
  EXPECT_EQ(numberOfRecord(starts[0]), 0) << "not reached yet";
  while (countUnderWay()) countOn();
  EXPECT_EQ(recordTotal(), static_cast<int64_t>(starts.size()));
  EXPECT_EQ(recordCount.marks.size(), 4u);
  std::mt19937 random(3);
  for (int probe = 0; probe < 50; ++probe) {
    const std::size_t i = random() % starts.size();
    EXPECT_EQ(startOfRecord(static_cast<int64_t>(i) + 1), starts[i]);
    EXPECT_EQ(numberOfRecord(starts[i]), static_cast<int64_t>(i) + 1);
    EXPECT_EQ(numberOfRecord(starts[i] + 1), 0) << "no record begins there";
  }
  EXPECT_EQ(startOfRecord(static_cast<int64_t>(starts.size()) + 1), 0);
  EXPECT_EQ(countedDataEnd(), static_cast<int64_t>(bytes.size()));

  // Grown under the program: the size taken again drops the count; the next begins again.
  directory.write("VELMAR.DAT", bytes + catalogOf({{"ONE MORE"}}));
  takeFileSize();
  EXPECT_EQ(recordTotal(), 0);
  needRecordCount();
  while (countUnderWay()) countOn();
  EXPECT_EQ(recordTotal(), static_cast<int64_t>(starts.size()) + 1);
}

// The catalog grown or cut while the count runs: the size taken again drops it, and the count then
// made is that of the catalog as it is, as a fresh count of it gives.
TEST_F(RecordCountTest, ACatalogThatChangesWhileCountedIsCountedAgain) {
  std::string bytes;
  for (int i = 1; i <= 150000; ++i) bytes += catalogOf({{"IMG" + std::to_string(i), "a library"}});
  const std::string cut = bytes.substr(0, bytes.size() / 3);
  for (const std::string& changed : {bytes + catalogOf({{"ONE MORE"}}), cut}) {
    resetProgramState();
    open(bytes);
    needRecordCount();
    countOn();
    ASSERT_TRUE(countUnderWay()) << "the count has not got far";
    directory.write("VELMAR.DAT", changed);
    takeFileSize();
    EXPECT_FALSE(countUnderWay()) << "dropped";
    needRecordCount();
    while (countUnderWay()) countOn();
    EXPECT_EQ(recordTotal(), static_cast<int64_t>(CatalogModel(changed).count()));
    closeFile();
  }
}

}  // namespace
