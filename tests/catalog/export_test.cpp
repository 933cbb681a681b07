#include "catalog/export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/utf16.h"
#include "tests/catalog_model.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

// What one export left behind. `out` stays empty when the caller named the output, as with
// /dev/full.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Binary mode keeps CR LF as written, since the tests compare line ends too. A file that cannot be
// opened reads as empty.
std::string fileText(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr int standardOutput = 1;
constexpr int standardError = 2;

// Points standard output or error at `file` (created when `create`) while it lives.
struct Redirect {
  int stream;
  std::intptr_t saved;
  Redirect(int stream, const char* file, bool create)
      : stream(stream), saved(redirectStream(stream, file, create)) {}
  ~Redirect() { restoreStream(stream, saved); }
};

class ExportTest : public DataFileTest {
 protected:
  // Exports `bytes` as VELMAR.DAT; standard output goes to `output` (a file of its own unless
  // named).
  Outcome exported(std::string_view bytes, ExportFormat format, const char* output = nullptr) {
    directory.write("VELMAR.DAT", bytes);
    return exportFile("VELMAR.DAT", format, output);
  }
  Outcome exportFile(const std::string& path, ExportFormat format, const char* output = nullptr,
                     const std::optional<std::string>& find = std::nullopt,
                     FilterField field = FilterField::all) {
    int status;
    {
      Redirect out(standardOutput, output ? output : "out.txt", output == nullptr);
      Redirect err(standardError, "err.txt", true);
      status = exportCatalog(path, format, find, field);
    }
    return {status, output ? "" : fileText("out.txt"), fileText("err.txt")};
  }
};

// Fifteen columns: number and position, three name fields, eight descriptions, then moreLines and
// closed. The rows end in CR LF like the header.
constexpr std::string_view csvHeader =
    "number,position,imageName,libraryName,title,description1,description2,description3,"
    "description4,description5,description6,description7,description8,moreLines,closed\r\n";

// A description of eight empty entries, in JSON.
constexpr std::string_view noDescription = "[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]";

TEST_F(ExportTest, WritesEveryRecordInFileOrderWithItsFields) {
  // The positions count bytes from 1. The first record takes 6 + 5 + 7 bytes and 5 for its marker
  // line, 23 in all, so the second begins at 24. That one is a marker line alone, so the third
  // begins at 29; its 54 bytes put the last at 83. The last has no marker line and its final line
  // has no line end, yet it is exported, with closed as false.
  const std::string bytes =
      catalogOf({{"IMG1", "Lib", "Title"},
                 {},
                 {"A", "B", "C", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "m1", "m2"}}) +
      "LAST\r\nno marker";
  const std::string csv = std::string(csvHeader) +
                          "1,1,IMG1,Lib,Title,,,,,,,,,[],true\r\n"
                          "2,24,,,,,,,,,,,,[],true\r\n"
                          "3,29,A,B,C,d1,d2,d3,d4,d5,d6,d7,d8,\"[\"\"m1\"\",\"\"m2\"\"]\",true\r\n"
                          "4,83,LAST,no marker,,,,,,,,,,[],false\r\n";
  // The description has eight entries even when the record has fewer lines, while moreLines holds
  // just the lines that exist.
  const std::string json =
      "{\"number\":1,\"position\":1,\"imageName\":\"IMG1\",\"libraryName\":\"Lib\",\"title\":"
      "\"Title\",\"description\":" +
      std::string(noDescription) +
      ",\"moreLines\":[],\"closed\":true}\n"
      "{\"number\":2,\"position\":24,\"imageName\":\"\",\"libraryName\":\"\",\"title\":\"\","
      "\"description\":" +
      std::string(noDescription) +
      ",\"moreLines\":[],\"closed\":true}\n"
      "{\"number\":3,\"position\":29,\"imageName\":\"A\",\"libraryName\":\"B\",\"title\":\"C\","
      "\"description\":[\"d1\",\"d2\",\"d3\",\"d4\",\"d5\",\"d6\",\"d7\",\"d8\"],\"moreLines\":"
      "[\"m1\",\"m2\"],\"closed\":true}\n"
      "{\"number\":4,\"position\":83,\"imageName\":\"LAST\",\"libraryName\":\"no marker\","
      "\"title\":\"\",\"description\":" +
      std::string(noDescription) + ",\"moreLines\":[],\"closed\":false}\n";

  const Outcome asCsv = exported(bytes, ExportFormat::csv);
  EXPECT_EQ(asCsv.out, csv);
  EXPECT_EQ(asCsv.err, "");
  EXPECT_EQ(asCsv.status, 0);
  const Outcome asJson = exported(bytes, ExportFormat::jsonLines);
  EXPECT_EQ(asJson.out, json);
  EXPECT_EQ(asJson.err, "");
  EXPECT_EQ(asJson.status, 0);
}

// UTF-16 little-endian bytes of UTF-8 `text`, as the spreadsheet's Unicode text holds them.
std::string littleEndianUtf16(std::string_view text) {
  std::string bytes;
  for (const char16_t unit : utf8ToUtf16(text)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// For Excel: the CSV with a tab between fields, quoted as CSV is, in UTF-16 with its byte order
// mark, so that a double click opens it one field a cell and accents right in every locale.
TEST_F(ExportTest, CsvForExcelIsTabSeparatedUtf16WithAByteOrderMark) {
  const std::string bytes = catalogOf({{"Caf\x82", "a\tb", "x;y,z", "say \"hi\"", "d2", "d3", "d4",
                                        "d5", "d6", "d7", "d8", "m1"}}) +
                            "LAST\r\nno marker";
  const std::string text =
      "\xEF\xBB\xBF"
      "number\tposition\timageName\tlibraryName\ttitle\tdescription1\tdescription2\t"
      "description3\tdescription4\tdescription5\tdescription6\tdescription7\tdescription8\t"
      "moreLines\tclosed\r\n"
      "1\t1\tCaf\xC3\xA9\t\"a\tb\"\t\"x;y,z\"\t\"say \"\"hi\"\"\"\td2\td3\td4\td5\td6\td7\td8\t"
      "\"[\"\"m1\"\"]\"\ttrue\r\n"
      "2\t66\tLAST\tno marker\t\t\t\t\t\t\t\t\t\t[]\tfalse\r\n";
  const Outcome asExcel = exported(bytes, ExportFormat::csvForExcel);
  EXPECT_EQ(asExcel.out, littleEndianUtf16(text));
  EXPECT_EQ(asExcel.out.substr(0, 2), "\xFF\xFE") << "the byte order mark, little-endian";
  EXPECT_EQ(asExcel.err, "");
  EXPECT_EQ(asExcel.status, 0);
}

TEST_F(ExportTest, ConvertsAndEscapesEachValue) {
  struct Case {
    const char* name;
    std::string line;  // the image name, as the file holds it
    std::string csv;   // the CSV cell
    std::string json;  // the JSON string, quotes included
  };
  // Only CR LF ends a line, so a lone LF, or a CR right after one, belongs to the value. A control
  // byte becomes a visible glyph in CSV and an escape in JSON; Tab stays a tab in CSV. From 0x7F
  // up both formats write the same characters.
  const Case cases[] = {
      {"plain text stays unquoted", "Harbour at dawn 1", "Harbour at dawn 1",
       "\"Harbour at dawn 1\""},
      {"a comma is quoted", "a,b", "\"a,b\"", "\"a,b\""},
      {"a quote is doubled or escaped", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
      {"a backslash", "C:\\PICS", "C:\\PICS", "\"C:\\\\PICS\""},
      {"an LF inside a line", "one\ntwo", "\"one\ntwo\"", "\"one\\ntwo\""},
      {"a CR after an LF is text", "one\n\rtwo", "\"one\n\rtwo\"", "\"one\\n\\rtwo\""},
      {"control bytes are glyphs in CSV, but Tab, and escapes in JSON", "\x01\x08\t\x0C\x1B\x1F",
       "\"\u263A\u25D8\t\u2640\u2190\u25BC\"", "\"\\u0001\\b\\t\\f\\u001b\\u001f\""},
      {"bytes from 0x7F up are their code page characters", "\x7F\xB3\xE9\x81\xFF",
       "\u2302\u2502\u0398\u00FC\u00A0", "\"\u2302\u2502\u0398\u00FC\u00A0\""},
      {"a long line mixes every kind",
       "0123456789abcdefghij0123456789abcdefghij\"\xB0,0123456789abcdefg",
       "\"0123456789abcdefghij0123456789abcdefghij\"\"\u2591,0123456789abcdefg\"",
       "\"0123456789abcdefghij0123456789abcdefghij\\\"\u2591,0123456789abcdefg\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The value is followed at once by the marker line, so the other fields are empty and the
    // expected row differs only in the image name.
    const std::string bytes = c.line + "\r\n'PA\r\n";
    EXPECT_EQ(exported(bytes, ExportFormat::csv).out,
              std::string(csvHeader) + "1,1," + c.csv + ",,,,,,,,,,,[],true\r\n");
    EXPECT_EQ(exported(bytes, ExportFormat::jsonLines).out,
              "{\"number\":1,\"position\":1,\"imageName\":" + c.json +
                  ",\"libraryName\":\"\",\"title\":\"\",\"description\":" +
                  std::string(noDescription) + ",\"moreLines\":[],\"closed\":true}\n");
  }
}

TEST_F(ExportTest, ACsvFieldHoldingAControlByteAnywhereIsQuoted) {
  // Every control byte a value can hold (0x1A ends the data; a CR is text only after an LF, which
  // is one of them) at every position it can stand in values as long as the block scans' edges:
  // an LF is never last, since the CR of the line end after it would be text.
  std::string bytes;
  std::vector<std::string> lines;
  for (char control = 1; control < 0x20; ++control) {
    if (control == '\r' || control == endOfData) continue;
    // Subtracting the comparison takes 1 off for LF alone, so an LF at length 1 has no place to
    // stand and adds no line. The 28 other control bytes have 820 places each and LF has 780,
    // which makes 23,740 records.
    for (std::size_t length = 1; length <= 40; ++length)
      for (std::size_t at = 0; at < length - (control == '\n'); ++at) {
        std::string line(length, 'a');
        line[at] = control;
        lines.push_back(line);
        bytes += line + "\r\n'PA\r\n";
      }
  }
  const Outcome csv = exported(bytes, ExportFormat::csv);
  // Stops here on failure, since the walk below would have no rows to rely on.
  ASSERT_EQ(csv.status, 0);
  // No value holds a CR, so CR LF ends each row.
  std::size_t row = csv.out.find("\r\n") + 2;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    SCOPED_TRACE(testing::PrintToString(lines[number - 1]));
    const std::size_t end = csv.out.find("\r\n", row);
    // Must stop the test: the view on the next line is built from this offset.
    ASSERT_NE(end, std::string::npos);
    const std::string_view cells(csv.out.data() + row, end - row);
    // Skips the commas after the number and the position. In a row that starts 7,50," the value
    // begins at index 5.
    const std::size_t value = cells.find(',', cells.find(',') + 1) + 1;
    // Both ends are checked: an opening quote here and, in the next check, a closing one just
    // before the empty fields.
    EXPECT_EQ(cells.substr(value, 1), "\"");
    EXPECT_TRUE(cells.ends_with("\",,,,,,,,,,,[],true"));
    row = end + 2;
  }
}

TEST_F(ExportTest, ACrLfCutByTheEndOfABufferFillIsOneLineEnd) {
  // The reader's fills from where a reading begins, at the opening or at the seek back to a
  // record too large to hold, end after 4,096 and 69,632 bytes: a CR stands last in each.
  const std::string first(4095, 'a'), second(32767, 'b'), third(69631 - 36866, 'c');
  // The first CR is byte 4,096. The first two lines take 4,097 + 32,769 = 36,866 bytes, so 32,765
  // more characters put the third line's CR at byte 69,632. Changing any of the lengths moves a CR
  // off its edge and the test would no longer check anything special.
  const std::string lines = first + "\r\n" + second + "\r\n" + third + "\r\n";
  // Adds 30,000 lines of 40 bytes, 1,200,000 bytes, all within the same record.
  std::string large;
  for (int i = 0; i < 30000; ++i) large += "more text to outgrow the output buffer\r\n";
  struct Case {
    const char* name;
    std::string before, after;
    int64_t number, position;
  };
  // In the second case a record of 11 bytes comes first, so the long one has number 2 and begins
  // at position 12.
  const Case cases[] = {
      {"from the opening", "", "", 1, 1},
      {"after the seek back", "IMG1\r\n'PA\r\n", large, 2, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome json =
        exported(c.before + lines + c.after + "'PA\r\nNEXT\r\n'PA\r\n", ExportFormat::jsonLines);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("{\"number\":" + std::to_string(c.number) +
                            ",\"position\":" + std::to_string(c.position) + ",\"imageName\":\"" +
                            first + "\",\"libraryName\":\"" + second + "\",\"title\":\"" + third +
                            "\",\"description\":"),
              std::string::npos);
    // The next record begins after the 5 bytes of the marker line, and positions count from 1,
    // hence the 6. A CR LF taken for two line ends, or a miscounted seek, would show up here or in
    // the check above.
    EXPECT_NE(json.out.find("{\"number\":" + std::to_string(c.number + 1) + ",\"position\":" +
                            std::to_string(c.before.size() + lines.size() + c.after.size() + 6) +
                            ",\"imageName\":\"NEXT\","),
              std::string::npos);
  }
}

TEST_F(ExportTest, LinesFromTheTwelfthOnAreOneJsonArrayInOneCsvCell) {
  std::string bytes;
  // Eleven empty lines use up the three name fields and the eight descriptions, so the next line
  // is the first of moreLines.
  for (int i = 1; i <= 11; ++i) bytes += "\r\n";
  bytes += "a \"q\",\\\r\n\xE0\x01\r\n'PA\r\n";
  const Outcome csv = exported(bytes, ExportFormat::csv);
  // Two layers of quoting apply: the array is written as JSON, then its quotes are doubled for the
  // CSV cell, so \" becomes \"". The control byte is therefore an escape inside this cell, not the
  // glyph it would be in a CSV field of its own.
  EXPECT_EQ(csv.out, std::string(csvHeader) +
                         "1,1,,,,,,,,,,,,\"[\"\"a \\\"\"q\\\"\",\\\\\"\",\"\"\u03B1\\u0001\"\"]\","
                         "true\r\n");
  const Outcome json = exported(bytes, ExportFormat::jsonLines);
  EXPECT_NE(json.out.find(",\"moreLines\":[\"a \\\"q\\\",\\\\\",\"\u03B1\\u0001\"],"),
            std::string::npos)
      << json.out;
}

TEST_F(ExportTest, AnEmptyCatalogGivesTheHeaderAloneOrNothing) {
  // In the second catalog 0x1A is the very first byte, so the marker line and the text after it do
  // not count as a record.
  for (const std::string bytes : {"", "\x1A'PA\r\nafter the end\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Outcome csv = exported(bytes, ExportFormat::csv);
    EXPECT_EQ(csv.out, csvHeader);
    EXPECT_EQ(csv.err, "");
    EXPECT_EQ(csv.status, 0);
    const Outcome json = exported(bytes, ExportFormat::jsonLines);
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.status, 0);
  }
}

TEST_F(ExportTest, TheReadableDataEndsAtTheFirst0x1A) {
  // The first record takes 8 bytes, so B begins at position 9. The data ends right after B, before
  // its line end and marker line, which leaves the record unclosed; this is not an error.
  const Outcome json =
      exported("A\r\n'PA\r\nB\x1A\r\n'PA\r\nC\r\n'PA\r\n", ExportFormat::jsonLines);
  EXPECT_EQ(json.out.find("\"C\""), std::string::npos);
  EXPECT_NE(json.out.find("{\"number\":2,\"position\":9,\"imageName\":\"B\""), std::string::npos);
  EXPECT_NE(json.out.find("\"closed\":false}\n"), std::string::npos);
  EXPECT_EQ(json.status, 0);
}

TEST_F(ExportTest, ALineOverTheLimitIsCutAndTheExportGoesOn) {
  const std::string kept(textLimit, 'x'), tooLong = kept + "LOST";
  // The third record is small, or far larger than the output buffer; its second line is cut. The
  // fourth has its thirteenth line cut, and a marker line over the limit, whose cut loses nothing.
  std::string huge;
  // About 5.6 million bytes in one record, against no extra lines at all in the first round.
  for (int i = 0; i < 200000; ++i) huge += "line of a very long record\r\n";
  std::string fourth = "IMG4\r\n";
  for (int i = 2; i <= 12; ++i) fourth += "\r\n";
  fourth += tooLong + "\r\n'PA" + tooLong + "\r\n";
  for (const std::string& third : {std::string(), huge}) {
    SCOPED_TRACE(third.size());
    const std::string bytes = catalogOf({{"IMG1"}, {"IMG2"}}) + "IMG3\r\n" + tooLong + "\r\n" +
                              third + "'PA\r\n" + fourth + "IMG5\r\n";
    const Outcome json = exported(bytes, ExportFormat::jsonLines);
    // One line of error text for each cut that lost data, in file order. The fourth record's long
    // marker line is not reported.
    EXPECT_EQ(json.err,
              "velmar: VELMAR.DAT: record 3: line 2: longer than 32767 bytes, cut\n"
              "velmar: VELMAR.DAT: record 4: line 13: longer than 32767 bytes, cut\n");
    // A cut turns the status to 1 although the export ran to the end.
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"imageName\":\"IMG3\",\"libraryName\":\"" + kept + "\","),
              std::string::npos);
    EXPECT_NE(json.out.find("\"moreLines\":[\"\",\"" + kept + "\"],\"closed\":true}\n"),
              std::string::npos);
    EXPECT_NE(json.out.find("{\"number\":5,"), std::string::npos);
    EXPECT_EQ(json.out.find("LOST"), std::string::npos);
    const Outcome csv = exported(bytes, ExportFormat::csv);
    EXPECT_EQ(csv.err, json.err);
    EXPECT_EQ(csv.status, 1);
    // Two records of 11 bytes each come first, so the third begins at position 23.
    EXPECT_NE(csv.out.find("\r\n3,23,IMG3," + kept + ","), std::string::npos);
  }
}

TEST_F(ExportTest, ARecordLargerThanTheOutputBufferIsWrittenWhole) {
  std::string bytes = "IMG1\r\n";
  // The four control bytes of each line grow to 24 characters in JSON, so the record is much
  // larger written than read.
  for (int i = 0; i < 100000; ++i)
    bytes += "\x01\x02\x03\x04 more line " + std::to_string(i) + "\r\n";
  bytes += "'PA\r\nIMG2\r\n";
  const Outcome json = exported(bytes, ExportFormat::jsonLines);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  // An LF inside a value would be escaped, so the count of raw LFs is the count of records. It
  // stops the test because the checks after it assume whole rows.
  ASSERT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2);
  EXPECT_NE(json.out.find("\"\\u0001\\u0002\\u0003\\u0004 more line 99999\"],\"closed\":true}\n"
                          "{\"number\":2,"),
            std::string::npos);
}

// --find: the records that hold the text where the field looks, as the model finds them, each
// with its number in the whole catalog and its position, over random catalogs.
TEST_F(ExportTest, FindExportsTheRecordsThatHoldTheTextWithTheirNumbers) {
  std::mt19937 random(99);
  const std::string texts[] = {"harbour", "'pa", "Ab", "x", "LANTERN", "caf\xC3\xA9"};
  for (int round = 0; round < randomRounds(60) && !HasFailure(); ++round) {
    const std::string bytes = randomCatalog(random) + catalogOf({{"CAF\x90", "caf\x82"}});
    const CatalogModel model(bytes);
    directory.write("VELMAR.DAT", bytes);
    for (const FilterFieldName& name : filterFields) {
      const std::string& text = texts[random() % std::size(texts)];
      SCOPED_TRACE("round " + std::to_string(round) + ": " + text + " in " +
                   std::string(name.word));
      std::string upper = text == "caf\xC3\xA9" ? "CAF\x90" : text;
      for (char& c : upper) c = upperCase(c);
      std::string expected;
      for (std::size_t i = 0; i < model.count(); ++i) {
        const ModelRecord& record = model.records[i];
        if (!record.closed) continue;
        for (std::size_t line = 0; line < record.lines.size(); ++line) {
          const bool marker = line + 1 == record.lines.size();
          std::string folded = record.lines[line];
          for (char& c : folded) c = upperCase(c);
          if (!folded.empty() && fieldLooksIn(name.field, marker ? 0 : int64_t(line) + 1) &&
              folded.find(upper) != std::string::npos) {
            expected += "{\"number\":" + std::to_string(i + 1) +
                        ",\"position\":" + std::to_string(record.start + 1) + "\n";
            break;
          }
        }
      }
      const Outcome outcome =
          exportFile("VELMAR.DAT", ExportFormat::jsonLines, nullptr, text, name.field);
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      std::string got;
      std::istringstream lines(outcome.out);
      for (std::string line; std::getline(lines, line);)
        got += line.substr(0, line.find(",\"imageName\"")) + "\n";
      EXPECT_EQ(got, expected);
    }
  }
}

TEST_F(ExportTest, ACatalogThatCannotBeOpenedGivesOneLineAndNothingElse) {
  // The name holds an escape byte, which the error line must spell out as \x1B rather than send to
  // the terminal. Not even the CSV header is written when the opening fails.
  const Outcome missing = exportFile("NO\x1B[2J.DAT", ExportFormat::csv);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "velmar: NO\\x1B[2J.DAT: No such file or directory\n");
  EXPECT_EQ(missing.status, 1);
}

TEST_F(ExportTest, AWriteErrorGivesOneLine) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const Outcome full = exported(catalogOf({{"IMG1"}}), ExportFormat::jsonLines, "/dev/full");
  EXPECT_EQ(full.err, "velmar: write error: No space left on device\n");
  EXPECT_EQ(full.status, 1);
}

TEST_F(ExportTest, ANonBlockingOutputIsWaitedFor) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "IMG" + std::to_string(i) + "\r\nLibrary\r\n'PA\r\n";
  const std::string whole = exported(bytes, ExportFormat::csv).out;
  int readEnd = -1, writeEnd = -1;
  ASSERT_TRUE(makeNonBlockingPipe(readEnd, writeEnd));
  std::string received;
  std::thread reader([&] {
    char chunk[512];
    for (long got; (got = readSome(readEnd, chunk, sizeof chunk)) > 0;)
      received.append(chunk, static_cast<std::size_t>(got));
  });
  const std::intptr_t saved = redirectStreamTo(standardOutput, writeEnd);
  closeDescriptor(writeEnd);
  const int status = exportCatalog("VELMAR.DAT", ExportFormat::csv);
  restoreStream(standardOutput, saved);
  reader.join();
  closeDescriptor(readEnd);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(received.size(), whole.size());
  EXPECT_TRUE(received == whole);
}

// The image names of an export of records that hold an image name alone, as written: the CSV
// cell, or the JSON string with its quotes.
std::vector<std::string> imageNamesIn(const std::string& out, ExportFormat format) {
  const std::string_view before = format == ExportFormat::csv ? "," : "\"imageName\":";
  const std::string_view after =
      format == ExportFormat::csv ? ",,,,,,,,,,,[],true" : ",\"libraryName\":";
  const std::string_view rowEnd = format == ExportFormat::csv ? "\r\n" : "\n";
  std::vector<std::string> names;
  // CSV output opens with the header, JSON lines with the first record.
  std::size_t at = format == ExportFormat::csv ? csvHeader.size() : 0;
  while (at < out.size()) {
    const std::size_t end = out.find(rowEnd, at);
    const std::string_view row(out.data() + at, end - at);
    // In CSV the name follows the number and the position.
    const std::size_t start =
        format == ExportFormat::csv ? row.find(before, row.find(',') + 1) : row.find(before);
    // The search for the closing text runs from the right, so the same text inside a name could
    // not end it early. In the row 5,41,ab followed by the empty fields, `start` is 4 and the
    // closing text is at 7, which leaves 7 - 4 - 1 = 2 characters.
    names.emplace_back(row.substr(start + before.size(), row.rfind(after) - start - before.size()));
    at = end + rowEnd.size();
  }
  return names;
}

// A CSV cell without the quotes it may stand in, and whether it had them; a JSON string without
// its quotes.
std::string_view innerOf(std::string_view value, bool& quoted) {
  // A CSV value that itself begins with a quote stands in quotes, so a leading quote means the
  // cell was quoted. For the quote byte alone the cell is four quotes and the inner part two, just
  // how it is spelled within a longer cell.
  quoted = value.size() >= 2 && value.front() == '"';
  return quoted ? value.substr(1, value.size() - 2) : value;
}

// Random lines, plain text with more or fewer bytes of every other kind among it, at every length
// around the sixteen bytes the vector loops take at a time, are written as their bytes one by one
// are: the spellings joined, and a CSV cell in quotes when one of its bytes wants them.
TEST_F(ExportTest, ALineIsWrittenAsItsBytesAreOneByOne) {
  std::vector<char> bytes;  // every byte a line can hold: no line end, NUL or 0x1A
  for (int code = 0; code < 256; ++code)
    if (code != 0 && code != '\r' && code != '\n' && code != 0x1A)
      bytes.push_back(static_cast<char>(code));
  std::string alone;
  // One record for each byte, in the order of `bytes`, so the export shows how each is written on
  // its own.
  for (const char byte : bytes) alone += std::string(1, byte) + "\r\n'PA\r\n";

  // A fixed seed, so a failing line comes up again on the next run.
  std::mt19937 random(20);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 600; ++i) {
    // The share of bytes drawn from the whole set: 0 gives letters only, 100 draws every character
    // from it. Long plain stretches and dense runs of special bytes both occur.
    const int specialsIn100 = std::array{0, 2, 25, 100}[pick(0, 3)];
    std::string line;
    for (int length = pick(0, 70); length > 0; --length)
      line += pick(1, 100) <= specialsIn100 ? bytes[pick(0, static_cast<int>(bytes.size()) - 1)]
                                            : static_cast<char>(pick('a', 'z'));
    if (!line.empty() && line[0] == '\'') line[0] = 'x';  // never a marker line
    lines.push_back(line);
  }
  std::string catalog;
  for (const std::string& line : lines) catalog += line + "\r\n'PA\r\n";

  for (const ExportFormat format : {ExportFormat::csv, ExportFormat::jsonLines}) {
    SCOPED_TRACE(format == ExportFormat::csv ? "csv" : "json lines");
    // The entry at index i is the spelling of bytes[i], which the lookup below depends on.
    const auto spellings = imageNamesIn(exported(alone, format).out, format);
    const auto written = imageNamesIn(exported(catalog, format).out, format);
    // Both counts must hold before any indexing: a lost or extra record would shift every spelling
    // after it.
    ASSERT_EQ(spellings.size(), bytes.size());
    ASSERT_EQ(written.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bool anyQuoted = false;
      std::string joined;
      for (const char byte : lines[i]) {
        const auto at = std::find(bytes.begin(), bytes.end(), byte) - bytes.begin();
        bool quoted;
        // For a,b the CSV spellings are a, then "," in quotes, then b. Without the quotes they
        // join to a,b, and one quoted spelling means that the whole cell must be quoted.
        joined += innerOf(spellings[static_cast<std::size_t>(at)], quoted);
        anyQuoted = anyQuoted || quoted;
      }
      bool quoted;
      const std::string_view inner = innerOf(written[i], quoted);
      EXPECT_EQ(inner, joined) << "line " << i;
      if (format == ExportFormat::csv) {
        // Checked for CSV alone, as JSON strings have their quotes whatever they hold. It works
        // both ways: a cell quoted without need fails too.
        EXPECT_EQ(quoted, anyQuoted) << "line " << i;
      }
    }
  }
}

}  // namespace
