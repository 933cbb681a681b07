#include "catalog/go_to.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/record_count.h"
#include "tests/test_support.h"

namespace {

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up

// One key per character, as typed.
std::vector<std::string> typed(std::string_view text) {
  std::vector<std::string> keys;
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

TEST(TypedRecordNumber, TakesDigitsWithCommasAndBlanksAmongThem) {
  struct Case {
    const char* typed;
    int64_t number;
  };
  const Case cases[] = {
      {"300", 300},
      {"1,000", 1000},
      {" 12 345 ", 12345},
      {"0", 0},
      {"", 0},
      {", ,", 0},
      {"12a", 0},
      {"-3", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0},
      {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(typedRecordNumber(c.typed), c.number);
  }
}

class GoToTest : public DataFileTest {
 protected:
  // 600 records IMG001 to IMG600.
  static std::string sixHundred() {
    std::string bytes;
    for (int i = 1; i <= 600; ++i) {
      const std::string name = std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
      bytes += catalogOf({{"IMG" + name, "lib"}});
    }
    return bytes;
  }
  std::string shownImageName() { return rowText(6).substr(17, 10); }
};

// G and a number shows that record, with the count unfinished when it begins; 0, a number past the
// last, an empty field and more than 20 characters beep and keep the field; Esc empties it, then
// leaves it.
TEST_F(GoToTest, ShowsTheRecordOfTheNumberAndRefusesOthers) {
  const std::string bytes = sixHundred();
  struct Case {
    const char* name;
    std::string entry;
    std::string image;
    int beeps;
  };
  const Case cases[] = {
      {"the first", "G1\r", "IMG001", 0},
      {"the last", "G600\r", "IMG600", 0},
      {"with a thousands comma", "G3,00\r", "IMG300", 0},
      {"0 beeps and keeps the field, Esc twice leaves", "G0\r\x1b\x1b", "IMG001", 1},
      {"past the last", "G601\r\x1b\x1b", "IMG001", 1},
      {"an empty field", "G\r\x1b", "IMG001", 1},
      {"a number corrected in the field kept", "G6000\r\b\b\r", "IMG060", 1},
      {"letters are refused", "Gx9\r", "IMG009", 1},
      {"more than 20 characters", "G" + std::string(21, '1') + "\x1b\x1b", "IMG001", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(bytes, typed(c.entry)), keysRanOut);
    EXPECT_EQ(shownImageName(), c.image + std::string(10 - c.image.size(), ' '));
    EXPECT_EQ(console.sounds.size(), static_cast<std::size_t>(c.beeps));
    EXPECT_EQ(rowText(25).substr(4, 20), "  Find Record...    ") << "the menu line again";
  }
}

// Esc stops a count that Go to waits on: the record stays, and the message until the next key.
TEST_F(GoToTest, EscStopsTheCountItWaitsOn) {
  std::vector<std::string> keys = typed("G500\r");
  keys.push_back("\x1b");
  EXPECT_EQ(run(sixHundred(), keys), keysRanOut);
  EXPECT_EQ(shownImageName(), "IMG001    ");
  EXPECT_EQ(rowText(25).substr(4, 14), "Count stopped.");
  std::vector<std::string> thenNext = keys;
  thenNext.push_back(scanKey(77));
  EXPECT_EQ(run(sixHundred(), thenNext), keysRanOut);
  EXPECT_EQ(shownImageName(), "IMG002    ") << "the next key acts as usual";
}

// Backspace goes back through the places before every kind of jump, and beeps with none left.
TEST_F(GoToTest, BackspaceGoesBackFromEveryKindOfJump) {
  const std::string bytes = sixHundred();
  const std::string up = scanKey(72), down = scanKey(80), right = scanKey(77);
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // from IMG003, then Backspace
    std::string after;              // the record before Backspace
  };
  const Case cases[] = {
      {"Last", {down}, "IMG600"},
      {"First", {up}, "IMG001"},
      {"Go to", typed("G250\r"), "IMG250"},
      {"Find", typed("FIMG400\r"), "IMG400"},
      {"Find Next", typed("FIMG400\rN"), "IMG400"},
      {"Not Found, then the first record", typed("Fnowhere\rx"), "IMG001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys = {right, right};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    EXPECT_EQ(run(bytes, keys), keysRanOut);
    EXPECT_EQ(shownImageName(), c.after + "    ");
    keys.push_back("\b");
    EXPECT_EQ(run(bytes, keys), keysRanOut);
    EXPECT_EQ(shownImageName(), "IMG003    ");
  }
  // Each Backspace one place further back; then a beep. Next and Previous are no jumps.
  std::vector<std::string> keys = typed("G10\rG20\r");
  keys.insert(keys.end(), {right, "\b", "\b"});
  EXPECT_EQ(run(bytes, keys), keysRanOut);
  EXPECT_EQ(shownImageName(), "IMG001    ");
  EXPECT_TRUE(console.sounds.empty());
  keys.push_back("\b");
  EXPECT_EQ(run(bytes, keys), keysRanOut);
  EXPECT_EQ(console.sounds.size(), 1u);
  // 32 places are kept: after 40 jumps, 32 Backspaces and then a beep.
  keys.clear();
  for (int i = 1; i <= 40; ++i) {
    keys.push_back("G");
    for (const std::string& key : typed(std::to_string(i * 10))) keys.push_back(key);
    keys.push_back("\r");
  }
  for (int i = 0; i < 33; ++i) keys.push_back("\b");
  EXPECT_EQ(run(bytes, keys), keysRanOut);
  EXPECT_EQ(shownImageName(), "IMG080    ") << "the place before the ninth jump";
  EXPECT_EQ(console.sounds.size(), 1u);
}

}  // namespace
