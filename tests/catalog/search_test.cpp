#include "catalog/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "catalog/command_loop.h"
#include "catalog/program.h"
#include "catalog/search_scan.h"
#include "platform/program_end.h"
#include "printing/error_handler.h"
#include "screens/catalog_form.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

using namespace std::string_literals;

const std::vector<Sound> notFoundTones = {{1000, 3.0}, {500, 3.0}};
const std::string notFoundMessage = "Not Found.  Press any key to continue...";

std::vector<std::string> fieldsOf(const CatalogRecord& record) {
  std::vector<std::string> fields = {record.imageName, record.libraryName, record.title};
  fields.insert(fields.end(), record.descriptionLines.begin(), record.descriptionLines.end());
  return fields;
}

// One key per character, as typed.
std::vector<std::string> typed(std::string_view text) {
  std::vector<std::string> keys;
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

class SearchTest : public DataFileTest {
 protected:
  // The state start-up leaves: the form drawn and the first record shown.
  void start(std::string_view bytes) {
    directory.write("VELMAR.DAT", bytes);
    startUp();
  }

  // Types `entry` and Enter at the Find prompt; `after` waits in the keyboard behind them.
  void queueEntry(std::string_view entry, std::initializer_list<std::string> after = {}) {
    for (auto& key : typed(entry)) console.keys.push_back(key);
    console.keys.push_back("\r");
    for (const auto& key : after) console.keys.push_back(key);
  }

  // F with `entry` typed; a key waits for a Not Found message.
  void find(std::string_view entry) {
    queueEntry(entry, {" "});
    findRecord();
  }

  // F with `entry` on a fresh start over `bytes`: the image name of the record then current.
  std::string imageFoundFor(std::string_view bytes, std::string_view entry) {
    resetProgramState();
    start(bytes);
    find(entry);
    return currentRecord.imageName;
  }

  std::string shownImageName() { return rowText(6).substr(17, 10); }
};

// A record whose line `lineNumber` (1 is the image name, and past 11 lines are not shown) holds
// the needle, between two records without it.
std::string needleInLine(int lineNumber) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 14; ++i) lines.push_back(i == 1 ? "IMG02" : "line " + std::to_string(i));
  lines[static_cast<std::size_t>(lineNumber - 1)] += " the Needle here";
  std::string bytes = catalogOf({{"IMG01", "first"}});
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes + "'PA\r\n" + catalogOf({{"IMG03", "third"}});
}

TEST_F(SearchTest, FindsTheTextInAnyLineOfTheNextRecordThatHoldsIt) {
  for (int lineNumber = 1; lineNumber <= 14; ++lineNumber) {
    SCOPED_TRACE(lineNumber);
    resetProgramState();
    const std::string bytes = needleInLine(lineNumber);
    start(bytes);
    find("needle");
    EXPECT_EQ(searchText, "NEEDLE");
    EXPECT_EQ(currentRecord.imageName.substr(0, 5), "IMG02");
    EXPECT_EQ(currentRecord.descriptionLines[7].substr(0, 7), "line 11");
    const auto record2 = bytes.find("IMG02");
    EXPECT_EQ(recordPosition, static_cast<int64_t>(bytes.find("\r\n", record2) + 3));
    EXPECT_EQ(tellPosition(), static_cast<int64_t>(bytes.find("IMG03")) + 1);
    EXPECT_EQ(shownImageName().substr(0, 5), "IMG02");
    EXPECT_EQ(rowText(25).substr(4, 70), std::string(70, ' ')) << "status line cleared";
    EXPECT_TRUE(console.sounds.empty());
    EXPECT_EQ(console.keys.size(), 1u) << "no key was waited for";
  }
}

TEST_F(SearchTest, MarkerLinesAreSearchedForTheRecordTheyClose) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> fields;  // of the record found
    const char* next;                 // the line after its marker line
  };
  const Case cases[] = {
      {"hit in the marker line of the current record is not searched again",
       "IMG01\r\n'PA needle\r\nIMG02\r\n'pa NEEDLE\r\nIMG03\r\n'PA\r\n",
       {"IMG02", "", "", "", "", "", "", "", "", "", ""},
       "IMG03"},
      {"a marker line alone is an empty record",
       "IMG01\r\n'PA\r\nIMG02\r\nlib\r\n'PA\r\n'Pa needle\r\nIMG04\r\n'PA\r\n",
       {"", "", "", "", "", "", "", "", "", "", ""},
       "IMG04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    start(c.bytes);
    find("needle");
    EXPECT_EQ(fieldsOf(currentRecord), c.fields);
    EXPECT_EQ(tellPosition(), static_cast<int64_t>(c.bytes.find(c.next)) + 1);
  }
  // The empty record belongs to the position of the record before it.
  EXPECT_EQ(recordPosition,
            static_cast<int64_t>(std::string("IMG01\r\n'PA\r\nIMG02\r\n").size() + 1));
}

TEST_F(SearchTest, FoldsTheLettersAToZAndTheTenAccentedPairs) {
  // Each pair stands in a record of its own, once in each case; an entry in either case finds
  // the small letter's record first, then the capital's, whichever scan runs.
  struct Case {
    const char* name;
    char small, capital;
  };
  const Case cases[] = {
      {"a and A", 'a', 'A'},           {"z and Z", 'z', 'Z'},
      {"u diaeresis", '\x81', '\x9A'}, {"e acute", '\x82', '\x90'},
      {"a diaeresis", '\x84', '\x8E'}, {"a ring", '\x86', '\x8F'},
      {"c cedilla", '\x87', '\x80'},   {"ae", '\x91', '\x92'},
      {"o diaeresis", '\x94', '\x99'}, {"n tilde", '\xA4', '\xA5'},
      {"sigma", '\xE5', '\xE4'},       {"phi", '\xED', '\xE8'},
  };
  for (const auto& c : cases) {
    for (const std::string where : {"x%y", "%yy", "yy%"}) {  // inside, first and last byte
      const auto spelt = [&](char letter) {
        std::string text = where;
        text[text.find('%')] = letter;
        return text;
      };
      const std::string bytes = catalogOf(
          {{"IMG01"}, {"IMG02", spelt(c.small)}, {"IMG03", "other"}, {"IMG04", spelt(c.capital)}});
      for (const char typedLetter : {c.small, c.capital}) {
        SCOPED_TRACE(std::string(c.name) + " in " + where + ", typed " +
                     (typedLetter == c.small ? "small" : "capital"));
        EXPECT_EQ(imageFoundFor(bytes, spelt(typedLetter)), "IMG02");
        EXPECT_EQ(upperCase(c.small), c.capital);
        findNextRecord();
        EXPECT_EQ(currentRecord.imageName, "IMG04");
      }
    }
  }
}

TEST_F(SearchTest, LettersWithoutACapitalInTheCodePageMatchOnlyThemselves) {
  // a grave, a acute, e diaeresis, y diaeresis and sharp s have no other case in the code page
  // and find only themselves; e acute is no e.
  const std::string bytes = catalogOf(
      {{"IMG01"}, {"IMG02", "\x85\xA0\x89\x98\xE1"}, {"IMG03", "A\x90"}, {"IMG04", "AE"}});
  struct Case {
    std::string entry;
    const char* found;
  };
  const Case cases[] = {
      {"\x85\xA0\x89\x98\xE1", "IMG02"},
      {"\x85", "IMG02"},
      {"ae", "IMG04"},  // e acute is no e
      {"a\x82", "IMG03"},
      {"\x90", "IMG03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(imageFoundFor(bytes, c.entry), c.found);
  }
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    const bool paired = (c >= 'a' && c <= 'z') ||
                        std::any_of(std::begin(accentedCasePairs), std::end(accentedCasePairs),
                                    [&](CasePair pair) { return pair.small == byte; });
    if (!paired) {
      EXPECT_EQ(upperCase(c), c) << "byte " << byte;
    }
  }
}

TEST_F(SearchTest, NotFoundPlaysTwoTonesWaitsForAKeyAndShowsTheFirstRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    int nextsFirst;  // Next actions before the search
  };
  const Case cases[] = {
      {"text nowhere", catalogOf({{"IMG01"}, {"IMG02"}, {"IMG03"}}), 0},
      {"text nowhere, from the last record", catalogOf({{"IMG01"}, {"IMG02"}}), 1},
      {"after the last marker line", catalogOf({{"IMG01"}, {"IMG02"}}) + "IMG03\r\nneedle\r\n", 0},
      {"after the last marker line, from the record there",
       catalogOf({{"IMG01"}, {"IMG02"}}) + "IMG03\r\nneedle\r\n", 2},
      {"behind a 0x1A", catalogOf({{"IMG01"}, {"IMG02"}}) + "\x1A" + catalogOf({{"needle"}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    start(c.bytes);
    for (int i = 0; i < c.nextsFirst; ++i) showNextRecord();
    queueEntry("needle", {" ", "Q"});
    findRecord();
    EXPECT_EQ(console.sounds, notFoundTones);
    EXPECT_EQ(rowText(25).substr(4, 70), std::string(70, ' '));
    EXPECT_EQ(waitingKeys(), std::vector<std::string>{"Q"}) << "one key ended the message";
    EXPECT_EQ(currentRecord.imageName, "IMG01");
    EXPECT_EQ(shownImageName(), "IMG01     ");
    EXPECT_EQ(tellPosition(), static_cast<int64_t>(c.bytes.find("IMG02")) + 1);
  }
}

TEST_F(SearchTest, AtTheEndOfTheDataTheSearchGoesOnFromTheFirstRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    int nextsFirst;     // Next actions before the search
    const char* found;  // image name of the record found
    const char* next;   // the line after its marker line
  };
  const std::string fourRecords =
      catalogOf({{"IMG01", "needle"}, {"IMG02"}, {"IMG03", "NEEDLE"}, {"IMG04"}});
  const Case cases[] = {
      {"the first record, before the current one that holds it too", fourRecords, 2, "IMG01",
       "IMG02"},
      {"the first record, from the last", fourRecords, 3, "IMG01", "IMG02"},
      {"the current record itself when no other holds it",
       catalogOf({{"IMG01"}, {"IMG02", "needle"}, {"IMG03"}}), 1, "IMG02", "IMG03"},
      {"the first record, from a last record without a marker line",
       catalogOf({{"IMG01", "needle"}, {"IMG02"}}) + "IMG03\r\n", 2, "IMG01", "IMG02"},
      {"a hit in the marker line of the record before the current one",
       "IMG01\r\n'PA needle\r\nIMG02\r\n'PA\r\nIMG03\r\n'PA\r\n", 2, "IMG01", "IMG02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    start(c.bytes);
    for (int i = 0; i < c.nextsFirst; ++i) showNextRecord();
    find("needle");
    EXPECT_TRUE(console.sounds.empty());
    EXPECT_EQ(currentRecord.imageName, c.found);
    EXPECT_EQ(shownImageName().substr(0, 5), c.found);
    EXPECT_EQ(recordStart, static_cast<int64_t>(c.bytes.find(c.found)) + 1);
    EXPECT_EQ(tellPosition(), static_cast<int64_t>(c.bytes.find(c.next)) + 1);
  }
}

TEST_F(SearchTest, TheNotFoundMessageStandsOnRow25UntilTheKey) {
  start(catalogOf({{"IMG01"}, {"IMG02"}}));
  queueEntry("needle");  // no key for the message: the keyboard is gone while it waits
  EXPECT_THROW(findRecord(), InputClosed);
  EXPECT_EQ(rowText(25).substr(4, notFoundMessage.size()), notFoundMessage);
  EXPECT_EQ(cellAt(25, 5), (Cell{'N', 7, 1, false}));
}

TEST_F(SearchTest, SearchingBlinksOnRow25WhileTheScanRuns) {
  // A read that fails stops the scan with an error, which leaves row 25 as it was then: the file
  // is made a directory under the program, so the next read of it fails.
  start(catalogOf({{"IMG01"}}) + std::string(10000, 'x') + "\r\n'PA\r\n");
  makeReadsFail(catalogFile.handle);
  searchText = "needle";
  try {
    searchForward();
    FAIL() << "the read raises";
  } catch (const RunError& error) {
    EXPECT_EQ(error.errorCode, errors::deviceIoError);
  }
  EXPECT_EQ(rowText(25).substr(4, 14), "Searching...  ");
  for (int column = 5; column <= 16; ++column)
    EXPECT_EQ(cellAt(25, column),
              (Cell{static_cast<uint8_t>("Searching..."[column - 5]), 7, 1, true}));
  EXPECT_EQ(console.foreground, 7) << "7 on 1 again for what follows";
  EXPECT_EQ(searchText, "NEEDLE");
}

TEST_F(SearchTest, EscOrCtrlCStopsTheSearchAndLeavesTheRecordAsItWas) {
  // The keys wait when the search begins, so its first read of the file sees the stop key.
  std::string bytes = catalogOf({{"IMG01"}, {"IMG02", "lib", "title", "d1"}});
  for (int i = 3; i < 200; ++i) bytes += "IMG" + std::to_string(i) + "\r\nfiller line\r\n'PA\r\n";
  bytes += catalogOf({{"IMG200", "a NEEDLE"}});
  for (const std::string stopKey : {"\x1b", "\x03"}) {
    SCOPED_TRACE(stopKey == "\x1b" ? "Esc" : "Ctrl+C");
    resetProgramState();
    start(bytes);
    showNextRecord();
    const CatalogRecord before = currentRecord;
    const int64_t position = recordPosition, start = recordStart, reading = tellPosition();
    const std::vector<Cell> screen = textAreaCells();
    searchText = "needle";
    queueKeys({"a", stopKey, "b"});
    findNextRecord();
    EXPECT_EQ(fieldsOf(currentRecord), fieldsOf(before));
    EXPECT_EQ(recordPosition, position);
    EXPECT_EQ(recordStart, start);
    EXPECT_EQ(tellPosition(), reading);
    EXPECT_TRUE(textAreaCells() == screen);
    EXPECT_EQ(rowText(25).substr(4, 70), std::string("Search stopped.").append(55, ' '));
    EXPECT_TRUE(console.sounds.empty());
    EXPECT_EQ(waitingKeys(), (std::vector<std::string>{"a", "b"}))
        << "the other keys wait in order, the next one not taken";
    EXPECT_EQ(searchText, "NEEDLE");
    console.keys.clear();
    findNextRecord();
    EXPECT_EQ(currentRecord.imageName, "IMG200") << "N searches again from the same record";
  }
}

// The record shown, its start and the reading position are as before a stopped search: Next and
// Previous go on from the record shown.
TEST_F(SearchTest, AfterAStoppedSearchTheNextKeyActsAsUsual) {
  const std::string bytes =
      catalogOf({{"IMG01"}, {"IMG02"}, {"IMG03"}, {"IMG04"}, {"IMG05", "needle"}});
  struct Case {
    std::string then;
    std::string shown;
  };
  for (const Case& c : {Case{scanKey(77), "IMG04"}, Case{scanKey(75), "IMG02"}}) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> keys = {scanKey(77), scanKey(77)};
    for (const std::string& key : typed("Fneedle\r")) keys.push_back(key);
    keys.push_back("\x1b");
    keys.push_back(c.then);
    EXPECT_EQ(run(bytes, keys), 1);
    EXPECT_EQ(currentRecord.imageName, c.shown);
    EXPECT_TRUE(console.sounds.empty());
  }
}

// A read that fails in a search goes to the error handler; an Esc typed after it is a key of the
// form, which beeps (it stops only the work it is typed in), and the program goes on.
TEST_F(SearchTest, AnEscAfterAFailedSearchBeepsOnTheForm) {
  std::string bytes = catalogOf({{"IMG01"}});
  while (bytes.size() < 600000) bytes += catalogOf({{"FILLER", "a line of filler text"}});
  bytes += catalogOf({{"IMG02", "needle"}});
  start(bytes);
  searchText = "needle";
  plannedReadFault = {500000, false};
  queueKeys({"x"});  // for the message
  try {
    findNextRecord();
    ADD_FAILURE() << "the read did not fail";
  } catch (const RunError& error) {
    onRunTimeError(error);
  }
  queueKeys({"\x1b", scanKey(77)});
  EXPECT_THROW(commandLoop(), InputClosed) << "the keys ran out, the program going on";
  EXPECT_EQ(console.sounds, (std::vector<Sound>{{1000, 3.0}, {500, 3.0}, {0, 0.0}}));
  EXPECT_EQ(currentRecord.imageName, "FILLER") << "Next after it";
}

// A search that finds its record only after going on from the first record says so, and one
// that finds none but the record it began on says that; the note stays until the next key, which
// acts as usual. A search that finds one further on says nothing.
TEST_F(SearchTest, SaysWhenItWentRoundOrFoundOnlyTheRecordShown) {
  const std::string bytes = catalogOf(
      {{"IMG01", "needle"}, {"IMG02"}, {"IMG03", "only"}, {"IMG04"}, {"IMG05", "needle"}});
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string shown;
    std::string note;
  };
  const Case cases[] = {
      {"further on", typed("Fneedle\r"), "IMG05", ""},
      {"round", typed("Fneedle\rN"), "IMG01", "Went on from the first record."},
      {"only the record shown", typed("Fonly\rN"), "IMG03", "Only this record holds the text."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(bytes, c.keys), 1);
    EXPECT_EQ(currentRecord.imageName, c.shown);
    const std::string status = rowText(25).substr(4);
    if (c.note.empty()) {
      EXPECT_EQ(status.substr(0, 16), "  Find Record...");
    } else {
      EXPECT_EQ(status.substr(0, c.note.size() + 1), c.note + " ");
    }
    EXPECT_TRUE(console.sounds.empty());
    std::vector<std::string> thenNext = c.keys;
    thenNext.push_back(scanKey(77));
    EXPECT_EQ(run(bytes, thenNext), 1);
    EXPECT_EQ(rowText(25).substr(4, 16), "  Find Record...") << "the next key acts as usual";
  }
}

TEST_F(SearchTest, FindNextGoesOnFromTheRecordFoundWithTheSameText) {
  start(catalogOf({{"IMG01"}, {"IMG02", "needle"}, {"IMG03"}, {"IMG04", "a NEEDLE"}, {"IMG05"}}));
  find("needle");
  EXPECT_EQ(currentRecord.imageName, "IMG02");
  findNextRecord();
  EXPECT_EQ(currentRecord.imageName, "IMG04");
  findNextRecord();
  EXPECT_EQ(currentRecord.imageName, "IMG02") << "round from the first record again";
  EXPECT_TRUE(console.sounds.empty());
  EXPECT_EQ(console.keys.size(), 1u) << "no key was waited for";
}

TEST_F(SearchTest, AnEmptyEntrySearchesNothingAndFindNextAsksAgain) {
  const std::string bytes = catalogOf({{"IMG01"}, {"IMG02", "needle"}});
  for (const std::string entry : {"", "    ", "\"\"", "  \"\"  "}) {
    SCOPED_TRACE(entry);
    resetProgramState();
    start(bytes);
    searchText = "OLD";
    queueEntry(entry);
    findRecord();
    EXPECT_EQ(searchText, "");
    EXPECT_EQ(currentRecord.imageName, "IMG01");
    EXPECT_EQ(tellPosition(), static_cast<int64_t>(bytes.find("IMG02")) + 1);
    EXPECT_EQ(rowText(25).substr(4, 7), "Find \x10 ") << "no Searching... over the prompt";
    // N with no text shows the prompt again.
    clearStatusLine();
    queueEntry("needle");
    findNextRecord();
    EXPECT_EQ(currentRecord.imageName, "IMG02");
  }
}

TEST_F(SearchTest, QuotedEntriesKeepTheirBlanksAndCommas) {
  const std::string bytes =
      catalogOf({{"IMG01"}, {"IMG02", "catalogue"}, {"IMG03", "a cat sat"}, {"IMG04", "x,y"}});
  struct Case {
    std::string entry;
    const char* found;
  };
  const Case cases[] = {
      {"   cat   ", "IMG02"},
      {"\" cat \"", "IMG03"},
      {"\"x,y\"", "IMG04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(imageFoundFor(bytes, c.entry), c.found);
  }
}

TEST_F(SearchTest, AFoundRecordWithFewerLinesLeavesTheOtherFieldsEmpty) {
  start(catalogOf({{"IMG01", "lib", "title", "d1", "d2", "d3"}, {"IMG02", "needle"}}));
  find("needle");
  EXPECT_EQ(fieldsOf(currentRecord),
            (std::vector<std::string>{"IMG02", "needle", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(rowText(14).substr(6, 66), std::string(66, ' '));
}

TEST_F(SearchTest, AfterALongEntryTheStatusLineHoldsTheMenuAlone) {
  // The whole program: F, 70 characters, more than the field after the prompt holds, Enter, a key
  // for Not Found; nothing of the entry stays beside the menu line.
  directory.write("VELMAR.DAT", catalogOf({{"IMG01"}, {"IMG02"}}));
  console.keys.push_back("F");
  for (auto& key : typed(std::string(64, 'a') + "uvwxyz")) console.keys.push_back(key);
  queueKeys({"\r", " "});
  runProgram();
  EXPECT_EQ(console.sounds, notFoundTones);
  EXPECT_EQ(rowText(25),
            "      Find Record...     Find Next Record     Print     About...     Quit       ");
  EXPECT_EQ(rowText(24), std::string(catalogFormRows[23].text()) + "   ") << "nothing scrolled";
}

TEST_F(SearchTest, CtrlCAtThePromptWritesBreakAndEndsTheProgram) {
  directory.write("VELMAR.DAT", catalogOf({{"IMG01"}, {"IMG02"}}));
  queueKeys({"F", "a", "b", scanKey(75), "\x03", "Q", "x"});
  EXPECT_EQ(runProgram(), 130);
  EXPECT_TRUE(console.keys.empty()) << "the keys typed ahead are dropped";
  EXPECT_EQ(rowText(25).substr(4, 16), "Find \x10 a*Break* ");
}

TEST_F(SearchTest, EscInAnEmptyFieldLeavesThePromptAndKeepsTheLastSearchText) {
  start(catalogOf({{"IMG01"}, {"IMG02", "gull"}, {"IMG03", "gulls"}}));
  find("gull");
  ASSERT_EQ(currentRecord.imageName, "IMG02");
  // Esc empties the field, a second Esc leaves it; Ctrl+U does the same.
  for (const char* leave : {"\x1b", "\x15"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(leave)));
    for (auto& key : typed("snow")) console.keys.push_back(key);
    queueKeys({leave, leave});
    const std::vector<Cell> before = textAreaCells();
    findRecord();
    EXPECT_TRUE(console.keys.empty());
    EXPECT_EQ(searchText, "GULL");
    EXPECT_EQ(currentRecord.imageName, "IMG02") << "nothing was searched";
    EXPECT_TRUE(textAreaCells() == before);
    EXPECT_FALSE(console.cursorVisible);
  }
  findNextRecord();
  EXPECT_EQ(currentRecord.imageName, "IMG03") << "N goes on with the last search text";
}

TEST_F(SearchTest, OnceTheEntryEndsTheFormIsDrawnWholeWithTheRecordThen) {
  struct Case {
    const char* name;
    std::string entry;
    const char* shown;
  };
  const Case cases[] = {
      {"a comma outside quotes is text", "x,y", "IMG02"},
      {"a comma inside quotes likewise", "\"x,y\"", "IMG02"},
      {"text after a closing quote is dropped", "\"x,y\" and more", "IMG02"},
      {"not found: the first record", "nowhere", "IMG01"},
      {"no search: the current record", "", "IMG01"},
      {"an entry longer than the field that finds nothing", std::string(70, 'q'), "IMG01"},
      {"an entry longer than the field that finds the record", std::string(70, ' ') + "\"x,y\"",
       "IMG02"},
  };
  const std::string bytes = catalogOf({{"IMG01"}, {"IMG02", "x,y"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetProgramState();
    start(bytes);
    queueEntry(c.entry, {" "});  // a key for a Not Found message
    findRecord();
    EXPECT_EQ(currentRecord.imageName, c.shown);
    const std::vector<Cell> shown = textAreaCells();
    EXPECT_TRUE(shown == formOnBlankScreen(currentRecord))
        << "rows 1 to 24 are the form with the record, in place";
  }
}

// ---------------------------------------------------------------------------------------------
// The block scan against the line by line scan, on random catalogs that hold every line rule.

// Words the catalogs are made of and the texts are drawn from, accented letters of code page 437
// in both cases among them (\x82 and \x90 are a small and a capital e acute), and a few that have
// no other case (\x85 a grave, \xE1 sharp s).
const std::vector<std::string> vocabulary = {"harbour",
                                             "LANTERN",
                                             "Meadow",
                                             "quill",
                                             "zephyr",
                                             "a",
                                             "don't",
                                             "'pa",
                                             "caf\x82",
                                             "CAF\x90",
                                             "x,y",
                                             "PA",
                                             "'",
                                             "Bridge",
                                             "Z\x9ARICH",
                                             "z\x81rich",
                                             "\x82"
                                             "cole",
                                             "\x90"
                                             "COLE",
                                             "gr\x84\x86s",
                                             "GR\x8E\x8FS",
                                             "\x87"
                                             "a",
                                             "\x80"
                                             "A",
                                             "\x91\x94",
                                             "\x92\x99",
                                             "se\xA4or",
                                             "SE\xA5OR",
                                             "\xE5\xED",
                                             "\xE4\xE8",
                                             "\x85\xE1",
                                             "\x81",
                                             "\x9A",
                                             "\xE8"};

struct RandomCatalog {
  std::string bytes;
  std::vector<int64_t> recordStarts;  // reading positions after marker lines, and 1
};

class CatalogMaker {
 public:
  explicit CatalogMaker(uint32_t seed) : random_(seed) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  const std::string& word() {
    return vocabulary[static_cast<std::size_t>(pick(0, static_cast<int>(vocabulary.size()) - 1))];
  }

  std::string lineText() {
    std::string text;
    if (longLines_ && chance(4))
      return std::string(static_cast<std::size_t>(pick(32700, 32800)), 'z') + word();
    const int words = pick(0, 6);
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      // With LF line ends, CRs that are text: before a word, so that one may stand in front of
      // what would be a marker line, and after one, so that one may stand before the LF.
      if (lineFeedEnds_ && carriageReturnsAllowed() && chance(3)) text += '\r';
      text += word();
      if (chance(3)) text += '\0';  // dropped by the reader
      if (lineFeedEnds_) {
        if (carriageReturnsAllowed() && chance(3)) text += '\r';
      } else {
        if (chance(3)) text += '\n';    // an LF that is text
        if (chance(2)) text += "\n\r";  // and a CR after it that is text too
      }
    }
    return text;
  }

  std::string lineEnd() {
    const int roll = pick(1, 100);
    if (lineFeedEnds_) {
      if (roll <= 80 || !carriageReturnsAllowed()) return "\n";
      if (roll <= 92) return "\r\n";
      if (roll <= 96) return "\r\0\n"s;
      return "\r\r\n";
    }
    if (roll <= 80) return "\r\n";
    if (roll <= 92) return "\r";
    if (roll <= 96) return "\r\0\n"s;
    return "\r\r\n";
  }

  std::string markerLine() {
    static const std::vector<std::string> markers = {"'PA",     "'pa",    "'Pa and more",
                                                     "'pA 'PA", "'\0PA"s, "'PA zephyr"};
    if (chance(10)) return " 'PA";  // not a marker line
    if (chance(3)) return "'PA " + std::string(static_cast<std::size_t>(pick(1000, 3000)), 'm');
    return markers[static_cast<std::size_t>(pick(0, static_cast<int>(markers.size()) - 1))];
  }

  RandomCatalog make() {
    RandomCatalog catalog;
    std::string& bytes = catalog.bytes;
    large_ = chance(15);
    longLines_ = !large_ && chance(25);
    lineFeedEnds_ = chance(35);
    made_ = 0;
    const int records = large_ ? pick(300, 900) : pick(1, 25);
    for (int r = 0; r < records; ++r) {
      const int lines = chance(10) ? 0 : pick(1, 15);
      for (int i = 0; i < lines; ++i) {
        bytes += lineText() + lineEnd();
        made_ = bytes.size();
      }
      bytes += markerLine() + lineEnd();
      if (chance(2)) bytes += '\x1A';
      made_ = bytes.size();
    }
    if (chance(30)) bytes += lineText() + (chance(50) ? lineEnd() : "");
    return catalog;
  }

  std::string text(const std::string& bytes) {
    const int roll = pick(1, 100);
    if (roll <= 50) return upper(word());
    if (roll <= 60) return "'PA";
    if (roll <= 65) return "ZZZ";
    if (roll <= 70) return "lower";  // no upper-case copy holds a small letter
    // A piece of the file itself.
    const auto from = static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1));
    return upper(bytes.substr(from, static_cast<std::size_t>(pick(1, 6))));
  }

  static std::string upper(std::string text) {
    for (char& c : text) c = upperCase(c);
    return text;
  }

  std::mt19937 random_;
  bool large_ = false;         // many records
  bool longLines_ = false;     // some lines near the text limit
  bool lineFeedEnds_ = false;  // LF line ends: no CR in the first bytes, and LFs end lines
  std::size_t made_ = 0;       // bytes made so far

  // With LF line ends, CRs come only after the bytes that decide the line end.
  bool carriageReturnsAllowed() const { return made_ > lineEndSample; }
};

// What a scan left behind.
struct ScanOutcome {
  std::string end;  // "found", "not found" or the error number
  std::vector<std::string> fields;
  int64_t recordPosition;
  int64_t recordStart;  // where the record found, or the one that failed, began
  int64_t position;

  bool operator==(const ScanOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanOutcome& outcome) {
  out << outcome.end << " at " << outcome.position << ", recordPosition " << outcome.recordPosition
      << ", recordStart " << outcome.recordStart << ", fields:";
  for (const auto& field : outcome.fields) out << " [" << field.size() << "]";
  return out;
}

ScanOutcome scanFrom(int64_t start, const std::function<ScanEnd()>& scan) {
  CatalogRecord before;
  before.imageName = "before";
  before.descriptionLines[7] = "kept";
  currentRecord = before;
  recordPosition = 4242;
  seekPosition(start);
  ScanOutcome outcome{};
  try {
    outcome.end = scan() == ScanEnd::found ? "found" : "not found";
  } catch (const RunError& error) {
    outcome.end = "error " + std::to_string(error.errorCode);
  }
  // The fields are only defined when a record was found, or when a read failed in one.
  if (outcome.end != "not found") {
    outcome.fields = fieldsOf(currentRecord);
    outcome.recordStart = recordStart;
  }
  outcome.recordPosition = recordPosition;
  outcome.position = tellPosition();
  return outcome;
}

// Block ends everywhere, with the shortest look-ahead (so marker lines often end past the bytes
// held) and with the one the program uses; and blocks that grow from a small first one, as the
// filter's searches read them.
const ScanSizes scanSizes[] = {{13, 0},
                               {64, 0},
                               {1000, 0},
                               {4093, ScanSizes{}.lookAhead},
                               {4096, 0, 13},
                               {ScanSizes{}.blockBytes, ScanSizes{}.lookAhead, 100},
                               {}};

// Both kinds of vector compare, where the processor has both.
const ScanVectors scanVectorKinds[] = {ScanVectors::widest, ScanVectors::narrow};

TEST(BlockScan, LeavesWhatTheLineByLineScanLeavesOnRandomCatalogs) {
  resetProgramState();
  ScratchDirectory directory;
  int found = 0, notFound = 0, failed = 0, lineFeedFiles = 0, cutLineFiles = 0;
  const int seeds = randomRounds(400);
  for (uint32_t seed = 1; seed <= static_cast<uint32_t>(seeds); ++seed) {
    CatalogMaker maker(seed);
    const RandomCatalog catalog = maker.make();
    directory.write("VELMAR.DAT", catalog.bytes);
    openForReading("VELMAR.DAT");
    lineFeedFiles += catalogFile.lineFeedEnds ? 1 : 0;
    cutLineFiles += maker.longLines_ &&
                    catalog.bytes.find(std::string(textLimit + 1, 'z')) != std::string::npos;
    std::vector<int64_t> starts = {1};
    // Record starts as Next reaches them, and a few positions anywhere, on an LF too.
    seekPosition(1);
    for (int i = 0; i < 4; ++i) {
      try {
        readRecord();
      } catch (const RunError&) {
        break;
      }
      starts.push_back(tellPosition());
    }
    for (int i = 0; i < 3; ++i)
      starts.push_back(maker.pick(1, static_cast<int>(catalog.bytes.size()) + 1));
    for (const int64_t start : starts) {
      for (int t = 0; t < 4; ++t) {
        const std::string text = maker.text(catalog.bytes);
        // Every other scan stops after a last record, as the part of a search after its wrap
        // does: one of those Next reaches, or the one that holds some byte.
        const int64_t lastRecord = t % 2 == 0 ? noLastRecord
                                   : maker.chance(50)
                                       ? starts[static_cast<std::size_t>(
                                             maker.pick(0, static_cast<int>(starts.size()) - 1))] -
                                             1
                                       : maker.pick(0, static_cast<int>(catalog.bytes.size()));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", start " + std::to_string(start) +
                     ", last record at " + std::to_string(lastRecord) + ", text of " +
                     std::to_string(text.size()) + ": " + text);
        const ScanOutcome expected =
            scanFrom(start, [&] { return scanLineByLine(text, lastRecord); });
        (expected.end == "found" ? found : expected.end == "not found" ? notFound : failed)++;
        for (const ScanSizes sizes : scanSizes) {
          // Too slow: the tiny blocks move the bytes kept behind them at every step, and a long
          // line keeps tens of kilobytes (the long-line test has every size).
          if ((catalog.bytes.size() > 100'000 || maker.longLines_) && sizes.blockBytes < 1000)
            continue;
          SCOPED_TRACE("block of " + std::to_string(sizes.blockBytes) + " + " +
                       std::to_string(sizes.lookAhead));
          for (const ScanVectors vectors : scanVectorKinds) {
            SCOPED_TRACE(vectors == ScanVectors::widest ? "widest vectors" : "narrow vectors");
            scanVectors = vectors;
            EXPECT_EQ(scanFrom(start, [&] { return scanForText(text, sizes, lastRecord); }),
                      expected);
          }
          scanVectors = ScanVectors::widest;
        }
      }
    }
    closeFile();
  }
  // The catalogs reach every ending, and many have lines cut.
  EXPECT_GT(found, seeds / 4);
  EXPECT_GT(notFound, seeds / 4);
  EXPECT_EQ(failed, 0);
  EXPECT_GT(cutLineFiles, seeds * 3 / 40);
  EXPECT_GT(lineFeedFiles, seeds / 5);
}

TEST(BlockScan, ALineOverTheTextLimitIsSearchedAsItIsCutWhereverItStands) {
  // The long line holds the text at `at` of the line as read: only a hit that ends within the
  // first textLimit bytes counts, for the record the long line is in; otherwise a later record
  // holds it.
  resetProgramState();
  ScratchDirectory directory;
  struct Place {
    const char* name;
    std::size_t extra;  // bytes the place puts in the line before the long run
    const char* later;  // the image name of the later record that holds the text
    std::function<std::string(const std::string& line)> catalog;
  };
  const auto records = [](std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
  };
  const Place places[] = {
      {"two records before the other hit", 0, "needle",
       [&](const std::string& line) {
         return records({"IMG1", line, "'PA", "IMG2", "'PA", "IMG3", "'PA", "needle", "'PA"});
       }},
      {"in a marker line", 3, "IMG3",
       [&](const std::string& line) {
         return records({"IMG1", "'PA" + line, "IMG2", "'PA", "IMG3", "needle", "'PA"});
       }},
      {"after a hit, in the same record", 0, "IMG1",
       [&](const std::string& line) {
         return records({"IMG1", "needle", line, "'PA"});
       }},
      {"with an LF in it and lone CRs around it", 1, "needle",
       [&](const std::string& line) {
         return "IMG1\r" + line.substr(0, 9) + "\n" + line.substr(9) +
                "\r'PA\r\nIMG2\r\n'PA\r\nneedle\r'PA\r";
       }},
      {"with LF line ends", 0, "needle",
       [&](const std::string& line) {
         return "IMG1\n" + line + "\n'PA\nIMG2\n'PA\nneedle\n'PA\n";
       }},
  };
  const std::string text = "NEEDLE";
  for (const std::size_t at : {std::size_t{100}, textLimit - text.size(),
                               textLimit - text.size() + 1, textLimit - 1, textLimit + 100}) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(place.name) + ", the text at " + std::to_string(at));
      const std::string line =
          std::string(at - place.extra, 'z') + "NeEdLe" + std::string(1000, 'z');
      directory.write("VELMAR.DAT", place.catalog(line));
      openForReading("VELMAR.DAT");
      const ScanOutcome expected = scanFrom(1, [&] { return scanLineByLine(text); });
      ASSERT_EQ(expected.end, "found");
      EXPECT_EQ(expected.fields[0], at + text.size() <= textLimit ? "IMG1" : place.later);
      for (const ScanSizes sizes : scanSizes)
        EXPECT_EQ(scanFrom(1, [&] { return scanForText(text, sizes); }), expected);
      closeFile();
    }
  }
}

TEST(BlockScan, SeesACarriageReturnAfterATextLineFeedAtEveryPlaceOfABlock) {
  // The CR after "x\n" is text, so "'PA" after it is no marker line: the record goes on to C, and
  // when the file ends there, recordPosition belongs to IMG1 and not to C.
  resetProgramState();
  ScratchDirectory directory;
  for (int filler = 0; filler < 140; ++filler) {
    for (const std::string end : {"", "'PA\r\nneedle\r\n'PA\r\n"}) {
      SCOPED_TRACE(std::to_string(filler) + (end.empty() ? ", file ends" : ", hit after"));
      directory.write("VELMAR.DAT", "IMG1\r\n" +
                                        std::string(static_cast<std::size_t>(filler), 'f') +
                                        "x\n\r'PA\r\nC\r\n" + end);
      openForReading("VELMAR.DAT");
      const ScanOutcome expected = scanFrom(1, [&] { return scanLineByLine("NEEDLE"); });
      for (const ScanSizes sizes : scanSizes)
        EXPECT_EQ(scanFrom(1, [&] { return scanForText("NEEDLE", sizes); }), expected);
      closeFile();
    }
  }
}

TEST(BlockScan, SeesACarriageReturnThatIsTextWithLineFeedEndsAtEveryPlaceOfABlock) {
  // With LF line ends the CR before "'PA" is text, so that line is no marker line: the record
  // goes on to C. A hit before it waits for the marker line after C, which may not come.
  resetProgramState();
  ScratchDirectory directory;
  std::string head;  // LF line ends and no CR: the bytes that decide the line end
  while (head.size() < lineEndSample) head += "HEAD\nfiller line\n'PA\n";
  const auto start = static_cast<int64_t>(head.size()) + 1;
  for (int filler = 0; filler < 140; ++filler) {
    for (const std::string hit : {"", "needle "}) {
      for (const std::string end : {"", "'PA\n", "'PA\nneedle\n'PA\n"}) {
        SCOPED_TRACE(std::to_string(filler) + (hit.empty() ? "" : ", hit before") +
                     (end.empty() ? ", file ends" : ", marker after"));
        directory.write("VELMAR.DAT", head + "IMG1\n" + hit +
                                          std::string(static_cast<std::size_t>(filler), 'f') +
                                          "x\r'PA\r\nC\n" + end);
        openForReading("VELMAR.DAT");
        ASSERT_TRUE(catalogFile.lineFeedEnds);
        const ScanOutcome expected = scanFrom(start, [&] { return scanLineByLine("NEEDLE"); });
        for (const ScanSizes sizes : scanSizes)
          EXPECT_EQ(scanFrom(start, [&] { return scanForText("NEEDLE", sizes); }), expected);
        closeFile();
      }
    }
  }
}

TEST(BlockScan, SeesACrLfSplitByTheEndOfABufferFill) {
  // The scan reads blockBytes and the look-ahead from where the search starts, then blockBytes
  // at a time: a CR LF whose CR is the last byte of the first, second or third fill, with the
  // record boundary or the hit right behind it.
  resetProgramState();
  ScratchDirectory directory;
  const std::string head = "IMG0\r\n'PA\r\n";  // the record on screen when the search starts
  const std::string behinds[] = {"'PA needle\r\nIMG2\r\n'PA\r\n", "'PA\r\nneedle\r\n'PA\r\n"};
  for (const ScanSizes sizes : {ScanSizes{1000, 0}, ScanSizes{4093, 0}, ScanSizes{}}) {
    const std::size_t lookAhead = std::max<std::size_t>(sizes.lookAhead, 1152);
    for (std::size_t fill = 1; fill <= 3; ++fill) {
      const std::size_t fillEnd = head.size() + sizes.blockBytes * fill + lookAhead;
      for (const std::string& behind : behinds) {
        SCOPED_TRACE("block of " + std::to_string(sizes.blockBytes) + ", fill " +
                     std::to_string(fill) + ", " + behind.substr(0, 10));
        std::string bytes = head + "IMG1\r\n";
        while (bytes.size() + 1000 < fillEnd - 1) bytes += std::string(998, 'f') + "\r\n";
        bytes += std::string(fillEnd - 1 - bytes.size(), 'f') + "\r\n" + behind;
        ASSERT_EQ(bytes[fillEnd - 1], '\r');
        directory.write("VELMAR.DAT", bytes);
        openForReading("VELMAR.DAT");
        const auto start = static_cast<int64_t>(head.size()) + 1;
        const ScanOutcome expected = scanFrom(start, [&] { return scanLineByLine("NEEDLE"); });
        EXPECT_EQ(expected.end, "found");
        EXPECT_EQ(scanFrom(start, [&] { return scanForText("NEEDLE", sizes); }), expected);
        closeFile();
      }
    }
  }
}

TEST(BlockScan, FindsHitsAndMarkerLinesAcrossBlockEndsInALargeCatalog) {
  // Records of every length, so that hits and marker lines fall on every byte of a block's end.
  resetProgramState();
  ScratchDirectory directory;
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd.size() == 2 ? "CR LF" : "LF");
    std::string bytes;
    std::mt19937 random(7);
    for (int r = 0; bytes.size() < 3'000'000; ++r) {
      bytes += "IMG" + std::to_string(r) + lineEnd;
      bytes += std::string(std::uniform_int_distribution<int>(0, 300)(random), 'q') + lineEnd;
      if (r % 97 == 0) bytes += "the NeedleWord" + lineEnd;
      bytes += (r % 89 == 0 ? "'PA needleword" : "'PA") + lineEnd;
    }
    directory.write("VELMAR.DAT", bytes);
    openForReading("VELMAR.DAT");
    int hits = 0;
    for (const ScanSizes sizes : {ScanSizes{4093, ScanSizes{}.lookAhead}, ScanSizes{}}) {
      SCOPED_TRACE(sizes.blockBytes);
      seekPosition(1);
      for (;;) {
        const ScanOutcome expected = [&] {
          const int64_t start = tellPosition();
          const ScanOutcome line = scanFrom(start, [&] { return scanLineByLine("NEEDLEWORD"); });
          const ScanOutcome block =
              scanFrom(start, [&] { return scanForText("NEEDLEWORD", sizes); });
          EXPECT_EQ(block, line);
          return block;
        }();
        if (expected.end != "found") break;
        ++hits;
      }
    }
    EXPECT_GT(hits, 2 * 300);
    closeFile();
  }
}

}  // namespace
