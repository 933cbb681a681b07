#include "catalog/record_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "platform/console/keys.h"
#include "tests/catalog_model.h"
#include "tests/test_support.h"

namespace {

class RecordFilterTest : public DataFileTest {};

// The model's records that hold `text` (in capitals) in a line the field looks in; the marker
// line too when the field is all, as the search counts it.
std::vector<int64_t> modelHits(const CatalogModel& model, const std::string& text,
                               FilterField field) {
  std::vector<int64_t> hits;
  for (const ModelRecord& record : model.records) {
    if (!record.closed) continue;  // as the search: the end of the data comes first
    for (std::size_t i = 0; i < record.lines.size(); ++i) {
      const bool marker = record.closed && i + 1 == record.lines.size();
      const int64_t number = marker ? 0 : static_cast<int64_t>(i) + 1;
      std::string upper = record.lines[i];
      for (char& c : upper) c = upperCase(c);
      if (!upper.empty() && fieldLooksIn(field, number) && upper.find(text) != std::string::npos) {
        hits.push_back(record.start + 1);
        break;
      }
    }
  }
  return hits;
}

// Over random catalogs, for every field choice, in stretches of every size, with few hits kept
// so that the marks are used: the model's hits, in order, found again from any index.
TEST_F(RecordFilterTest, FindsTheModelsHitsForEveryField) {
  std::mt19937 random(7);
  const std::string texts[] = {"HARBOUR", "'PA", "AB", "X", "LANTERN"};
  for (int round = 0; round < randomRounds(120) && !HasFailure(); ++round) {
    const std::string bytes = randomCatalog(random);
    const CatalogModel model(bytes);
    resetProgramState();
    open(bytes);
    for (const FilterFieldName& name : filterFields) {
      const std::string& text = texts[random() % std::size(texts)];
      SCOPED_TRACE("round " + std::to_string(round) + ", " + text + " in " +
                   std::string(name.word));
      const std::vector<int64_t> expected = modelHits(model, text, name.field);
      RecordFilter filter = beginFilter(text, name.field);
      filter.keep = 3;
      filter.perMark = 2;
      const int64_t stretch = static_cast<int64_t>(1 + random() % 3000);
      while (!filter.done) filterOn(filter, stretch);
      ASSERT_EQ(filter.hits, static_cast<int64_t>(expected.size()));
      EXPECT_EQ(hitStarts(filter, 0, filter.hits), expected);
      for (int64_t first = 0; first < filter.hits; ++first)
        EXPECT_EQ(
            hitStarts(filter, first, 2),
            std::vector<int64_t>(expected.begin() + first,
                                 expected.begin() + std::min<int64_t>(first + 2, filter.hits)));
      for (int probe = 0; probe < 5; ++probe) {
        const int64_t start = 1 + static_cast<int64_t>(random() % (bytes.size() + 1));
        const auto at = std::lower_bound(expected.begin(), expected.end(), start);
        EXPECT_EQ(firstHitFrom(filter, start), at - expected.begin()) << "from " << start;
      }
    }
    closeFile();
  }
}

// The filter leaves the browsing values and the reading position as they were.
TEST_F(RecordFilterTest, MovesNothingOfBrowsing) {
  open(catalogOf({{"IMG1", "harbour"}, {"IMG2"}, {"IMG3", "Harbour"}}));
  readRecord();
  const CatalogRecord record = currentRecord;
  const int64_t start = recordStart, reading = tellPosition();
  RecordFilter filter = beginFilter("harbour", FilterField::library);
  while (!filter.done) filterOn(filter);
  EXPECT_EQ(filter.hits, 2);
  EXPECT_TRUE(currentRecord == record);
  EXPECT_EQ(recordStart, start);
  EXPECT_EQ(tellPosition(), reading);
}

// A text with a character that code page 437 lacks finds nothing, at once.
TEST_F(RecordFilterTest, ATextWithACharacterTheCodePageLacksFindsNothing) {
  open(catalogOf({{"IMG1", "caf\x82"}}));
  RecordFilter filter = beginFilter(std::string("caf") + characterWithoutCode, FilterField::all);
  filterOn(filter);
  EXPECT_TRUE(filter.done);
  EXPECT_EQ(filter.hits, 0);
}

TEST(FilterFields, AreNamedAndTakenInTurn) {
  EXPECT_EQ(filterFieldNamed("title"), FilterField::title);
  EXPECT_EQ(filterFieldNamed("Title"), std::nullopt);
  EXPECT_EQ(filterFieldNamed("lines"), std::nullopt);
  FilterField field = FilterField::all;
  for (std::size_t i = 1; i <= filterFields.size(); ++i) {
    field = nextFilterField(field);
    EXPECT_EQ(field, filterFields[i % filterFields.size()].field);
  }
}

}  // namespace
