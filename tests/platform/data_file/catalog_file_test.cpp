/*
 * Checks how the catalog reader turns a file's bytes into lines, counts positions, seeks, and
 * reports failures. Each test hands its bytes to the fixture's open(), then drives free functions
 * such as readLine, atEnd and seekPosition, which all work on one shared open file whose state
 * shows in catalogFile. Tests that go through a table therefore close the file after each case.
 * The first lineEndSample bytes decide whether lines end at CR or at LF, so cases for LF line ends
 * put lineFeedSample in front of their own bytes.
 */
#include "platform/data_file/catalog_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

class CatalogFileTest : public DataFileTest {
 protected:
  // Every line up to the end of the readable data.
  std::vector<std::string> allLines() {
    // The end is asked about before each read because readLine raises an error once nothing is
    // left. An empty file thus gives an empty list.
    std::vector<std::string> lines;
    while (!atEnd()) lines.push_back(readLine());
    return lines;
  }
};

// Takes a plain function pointer, so only lambdas without captures fit; that is enough because the
// open file is shared state. An action that raises nothing gives 0, and an exception other than
// RunError passes on to the caller.
int16_t errorOf(void (*action)()) {
  try {
    action();
  } catch (const RunError& error) {
    return error.errorCode;
  }
  return 0;
}

TEST_F(CatalogFileTest, SplitsLinesByTheLineRules) {
  struct Case {
    const char* name;
    // A std::string, so that it can hold NUL bytes. Cases with a NUL give the length too, since a
    // bare literal would stop at the first one.
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Each case holds a CR, which selects CR line ends. In "A\n\0\rB\r\n" the LF is text and the NUL
  // is dropped, so the CR still counts as directly after an LF and is text as well; only the CR
  // after B ends the line, giving "A\n\rB".
  const Case cases[] = {
      {"CR LF ends a line", "A\r\nB", {"A", "B"}},
      {"an LF alone is text", "A\nB\r\n", {"A\nB"}},
      {"a CR alone ends a line", "A\r\rB\r\n", {"A", "", "B"}},
      {"a CR right after an LF is text", "A\n\rB\r\nC", {"A\n\rB", "C"}},
      {"a CR after a run of LFs is text", "A\n\n\rB\r", {"A\n\n\rB"}},
      {"NUL bytes are dropped", std::string("A\0B\r\n\0", 6), {"AB", ""}},
      {"a NUL between LF and CR does not count", std::string("A\n\0\rB\r\n", 7), {"A\n\rB"}},
      {"0x1A ends the readable data", "A\r\nB\x1A\r\nC\r\n", {"A", "B"}},
      {"0x1A at the start of a line",
       "A\r\n\x1A"
       "B",
       {"A"}},
      {"a CR as the very last byte ends the last line", "A\r", {"A"}},
      {"last line without a line end", "A\r\nB", {"A", "B"}},
      {"blanks and high bytes are kept", " \xB3\xFF \r\n", {" \xB3\xFF "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.bytes);
    EXPECT_EQ(allLines(), c.lines);
    closeFile();
  }
}

// Bytes that fill the line-end sample with LF line ends and no CR, so that what follows them
// is read with LF line ends whatever it holds: the line "a", lineEndSample / 2 times.
const std::string lineFeedSample = [] {
  std::string bytes;
  while (bytes.size() < lineEndSample) bytes += "a\n";
  return bytes;
}();
// The count fits only while lineEndSample is even: each "a\n" takes two bytes, and for an odd size
// the loop above would add one line more than this division gives.
const std::vector<std::string> lineFeedSampleLines(lineEndSample / 2, "a");

TEST_F(CatalogFileTest, DecidesTheLineEndFromTheFirstBytesOnce) {
  struct Case {
    const char* name;
    std::string bytes;
    bool lineFeedEnds;
  };
  // One CR anywhere in the sample outweighs every LF. The edge is tested from both sides:
  // lineEndSample - 2 fillers put the LF second to last and the CR last, still inside, while
  // lineEndSample fillers push the LF just outside. 0x1A does not end the sample, though it ends
  // the readable data.
  const Case cases[] = {
      {"LF alone", "A\nB\n", true},
      {"CR LF", "A\r\nB\r\n", false},
      {"one CR after LFs", "A\nB\nC\r", false},
      {"a lone CR", "A\rB", false},
      {"neither", "ABC", false},
      {"empty", "", false},
      {"a CR only past the sample", lineFeedSample + "\r\n", true},
      {"a CR as the sample's last byte", std::string(lineEndSample - 2, 'x') + "\n\r", false},
      {"an LF only past the sample", std::string(lineEndSample, 'x') + "\n", false},
      {"an LF behind 0x1A", "A\x1A\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.bytes);
    EXPECT_EQ(catalogFile.lineFeedEnds, c.lineFeedEnds);
    seekPosition(1);
    EXPECT_EQ(catalogFile.lineFeedEnds, c.lineFeedEnds) << "a seek does not decide again";
    closeFile();
  }
}

TEST_F(CatalogFileTest, SplitsLinesAtLineFeedsInAFileWithLineFeedEnds) {
  struct Case {
    const char* name;
    std::string bytes;  // after lineFeedSample
    std::vector<std::string> lines;
  };
  // A CR can be judged only by the next byte that is not NUL. In "A\r\r\nB" the first CR is
  // followed by another CR and stays as text, and the second goes with the LF, giving "A\r" and
  // "B".
  const Case cases[] = {
      {"LF ends a line", "A\nB\n", {"A", "B"}},
      {"a CR before an LF goes with it", "A\r\nB", {"A", "B"}},
      {"a lone CR is text", "A\rB\n", {"A\rB"}},
      {"only the last CR before an LF goes", "A\r\r\nB", {"A\r", "B"}},
      {"a CR as the very last byte is text", "A\r", {"A\r"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"NUL bytes are dropped", std::string("A\0B\n\0", 5), {"AB", ""}},
      {"a NUL between CR and LF does not count", std::string("A\r\0\nB", 5), {"A", "B"}},
      {"0x1A ends the readable data", "A\nB\x1A\nC\n", {"A", "B"}},
      {"0x1A after a CR leaves the CR as text", "A\r\x1A\n", {"A\r"}},
      {"last line without a line end", "A\nB", {"A", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(lineFeedSample + c.bytes);
    std::vector<std::string> expected = lineFeedSampleLines;
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(allLines(), expected);
    closeFile();
  }
}

TEST_F(CatalogFileTest, LineFeedEndsCountPositionsAndLimitTheLineAsCarriageReturnsDo) {
  // Positions count from 1: "abc" takes 1 to 3, the LF is 4 and "def" starts at 5.
  open("abc\ndef\n");
  EXPECT_EQ(readLine(), "abc");
  EXPECT_EQ(tellPosition(), 5) << "the consumed LF counts";
  seekPosition(4);
  EXPECT_EQ(readLine(), "") << "a seek onto an LF reads an empty line";
  EXPECT_EQ(readLine(), "def");
  EXPECT_TRUE(atEnd());
  closeFile();

  const std::string longest(textLimit, 'x');
  // The second long line is followed by two CRs that no LF follows directly, so they are text
  // beyond the limit. The rest, "next" included, is skipped up to the LF, and the following read
  // gives "last".
  open(lineFeedSample + longest + "\r\n" + longest + "\r\rnext\n" + "last\n");
  seekPosition(static_cast<int64_t>(lineFeedSample.size()) + 1);
  EXPECT_EQ(readLine(), longest) << "the CR that goes with the LF is not text";
  EXPECT_EQ(tellPosition(), static_cast<int64_t>(lineFeedSample.size() + textLimit + 3));
  EXPECT_FALSE(catalogFile.reading.lineCut);
  EXPECT_EQ(readLine(), longest) << "a CR that is text counts: the line is cut before it";
  EXPECT_TRUE(catalogFile.reading.lineCut);
  EXPECT_EQ(readLine(), "last");
}

// Lines of filler from 0-based `from` on whose line ends stand at `ends` (0-based offsets of the
// line-end byte that comes first: the CR of a CR LF, or the LF), then a last line.
std::string linesEndingAt(std::size_t from, const std::vector<std::size_t>& ends,
                          std::string_view lineEnd) {
  std::string bytes;
  for (const std::size_t end : ends) {
    // An end is an offset in the whole file, so the prefix and the bytes built so far come off it.
    // With from 5 and a first end of 4100, 4095 fillers take offsets 5 to 4099 and the CR lands on
    // 4100. Ends must ascend with room for the line end between them, or the unsigned subtraction
    // wraps.
    bytes += std::string(end - from - bytes.size(), 'a');
    bytes += lineEnd;
  }
  return bytes + "last" + std::string(lineEnd);
}

TEST_F(CatalogFileTest, ACrLfSplitByTheEndOfABufferFillIsOneLineEnd) {
  // The reader fills its buffer with 4,096 bytes at the opening and after a seek, and with
  // 65,536 at a time after that: each CR (or CR, LF held back, in a file with LF line ends)
  // below stands as the last byte of a fill.
  const std::string head = "IMG\r\n";  // a seek to the line after it starts the fills afresh
  struct Case {
    const char* name;
    std::string prefix;  // bytes before the lines
    std::size_t seekTo;  // 0-based offset the reading starts at
    std::string_view lineEnd;
  };
  const Case cases[] = {
      {"from byte 1", "", 0, "\r\n"},
      {"after a seek", head, head.size(), "\r\n"},
      {"after a seek, LF line ends", lineFeedSample, lineFeedSample.size(), "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t firstFillEnd = c.seekTo + 4096;
    // Line ends between the fills' too, so that no line passes textLimit.
    std::vector<std::size_t> ends;
    for (std::size_t fill = 0; fill < 3; ++fill) {
      // Both offsets count from the previous fill's last byte, as the list is built before the
      // insertion. Starting at 0, the ends are 4095, 24095, 44095, 69631 and so on.
      if (fill > 0) ends.insert(ends.end(), {ends.back() + 20000, ends.back() + 40000});
      ends.push_back(firstFillEnd + fill * 65536 - 1);
    }
    open(c.prefix + linesEndingAt(c.prefix.size(), ends, c.lineEnd));
    if (c.seekTo > 0) seekPosition(static_cast<int64_t>(c.seekTo) + 1);
    std::size_t lineStart = c.seekTo;
    for (const std::size_t end : ends) {
      const std::string line = readLine();
      EXPECT_EQ(line.size(), end - lineStart);
      EXPECT_EQ(line.find_first_not_of('a'), std::string::npos);
      // The CR at 0-based offset end has position end + 1 and its LF end + 2, so the next line
      // starts at position end + 3.
      EXPECT_EQ(tellPosition(), static_cast<int64_t>(end) + 3) << "the LF went with the CR";
      lineStart = end + 2;
    }
    EXPECT_EQ(readLine(), "last");
    EXPECT_TRUE(atEnd());
    closeFile();
  }
}

TEST_F(CatalogFileTest, PositionsCountDeliveredBytesOnly) {
  open("abc\r\ndef\r\n");
  EXPECT_EQ(tellPosition(), 1);
  EXPECT_FALSE(atEnd());
  EXPECT_EQ(tellPosition(), 1) << "looking ahead does not move the position";
  EXPECT_EQ(readLine(), "abc");
  EXPECT_EQ(tellPosition(), 6) << "the consumed LF counts";
  seekPosition(2);
  EXPECT_EQ(readLine(), "bc");
  seekPosition(5);
  // Position 5 is the LF, after "abc" at 1 to 3 and the CR at 4. The CR was not read since the
  // seek, so the LF is text.
  EXPECT_EQ(readLine(), "\ndef") << "a seek onto the LF of a CR LF pair starts with that LF";
  EXPECT_TRUE(atEnd());
}

TEST_F(CatalogFileTest, SeekLeavesTheEndStateAndBeyondTheEndStaysAtTheEnd) {
  // The literal is in two parts because a hex escape takes in every hex digit after it, and B is
  // one. B stands at position 5, just behind the 0x1A at 4.
  open(
      "A\r\n\x1A"
      "B\r\n");
  readLine();
  EXPECT_TRUE(atEnd());
  EXPECT_TRUE(atEnd()) << "0x1A keeps the end until the next seek";
  seekPosition(5);
  EXPECT_EQ(readLine(), "B");
  seekPosition(1000);
  EXPECT_TRUE(atEnd());
  seekPosition(1);
  EXPECT_EQ(readLine(), "A");
}

TEST_F(CatalogFileTest, ReadsAcrossBlockEdgesExactly) {
  std::string bytes;
  // Lines of 8 to 12 bytes, 228,890 in all, run across several buffer fills, so a byte lost or
  // doubled at an edge shows up as a wrong line or a wrong final position.
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  open(bytes);
  int count = 0;
  while (!atEnd()) {
    ASSERT_EQ(readLine(), "line " + std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(tellPosition(), static_cast<int64_t>(bytes.size()) + 1);
  EXPECT_EQ(fileSize(), static_cast<int64_t>(bytes.size()));
}

TEST_F(CatalogFileTest, FailuresRaiseTheirNumbers) {
  open("");
  EXPECT_TRUE(atEnd());
  EXPECT_EQ(errorOf([] { readLine(); }), errors::readPastEnd);
  EXPECT_EQ(errorOf([] { seekPosition(0); }), errors::badPosition);
  EXPECT_EQ(errorOf([] { seekPosition(-5); }), errors::badPosition);
  closeFile();

  EXPECT_EQ(errorOf([] { openForReading("MISSING.DAT"); }), errors::fileNotFound);
  EXPECT_EQ(errorOf([] { readLine(); }), errors::fileNotFound)
      << "while no file is open, every access fails the way the opening did";

  std::filesystem::create_directory("VELMAR.DIR");
  EXPECT_EQ(errorOf([] { openForReading("VELMAR.DIR"); }), errors::pathAccessError);
  ASSERT_TRUE(makeFifo("VELMAR.FIFO"));
  EXPECT_EQ(errorOf([] { openForReading("VELMAR.FIFO"); }), errors::pathAccessError)
      << "a FIFO is refused without waiting for a writer";
  // Where permissions do not bind the account running the test, the locked file would open and no
  // error could be expected.
  if (!permissionsIgnored()) {
    directory.write("LOCKED.DAT", "x");
    ASSERT_TRUE(refuseAllAccess("LOCKED.DAT"));
    EXPECT_EQ(errorOf([] { openForReading("LOCKED.DAT"); }), errors::accessRefused);
  }
}

TEST_F(CatalogFileTest, ALineOverTheTextLimitIsCutAndReadPast) {
  const std::string longest(textLimit, 'x');
  // The third line has 100,000 NULs after its textLimit characters. They take no room in the line,
  // so it is the "y" behind them that goes over the limit.
  open(longest + "\r\n" + longest + "y\r\n" + longest + std::string(100000, '\0') +
       "yz\r\nnext\r\n");
  EXPECT_EQ(readLine(), longest);
  EXPECT_FALSE(catalogFile.reading.lineCut);
  for (const char* name : {"one byte over", "NULs between, which do not count"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readLine(), longest);
    EXPECT_TRUE(catalogFile.reading.lineCut);
  }
  EXPECT_EQ(readLine(), "next") << "the cut line is behind the reading position";
  EXPECT_FALSE(catalogFile.reading.lineCut);
}

}  // namespace
