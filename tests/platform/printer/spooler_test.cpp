/*
 * Checks how a printout is prepared for the print spooler and which error number a failing job
 * gives. The first tests run tables of cases through the conversions: job title, text, page
 * geometry, page layout, queue names and the lpoptions default. The last three send jobs through
 * printThroughSpooler and compare the RunError number, 68 (deviceUnavailable) or 57
 * (deviceIoError). The loaded library is state of the whole process, so two of them run each case
 * in a child whose exit status carries the number.
 */
#include "platform/printer/spooler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/printer/printer.h"
#include "platform/run_error.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

// No unit test may reach a spooler the machine runs: the library is pointed at a socket that is
// not there before any test starts, and no default destination is named.
const bool noSystemSpooler = [] {
  setEnvironment("CUPS_SERVER", "/nonexistent/velmar-unit-tests/cups.sock");
  setEnvironment("LPDEST", nullptr);
  setEnvironment("PRINTER", nullptr);
  return true;
}();

// The count constructor of std::string repeats a single char, but é takes two octets in UTF-8 and
// █ three, so the whole sequence is appended each time.
std::string repeated(std::size_t count, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(SpoolerTest, TheTitleIsTheImageNameInUtf8WithControlsAsGlyphsCutAt255Octets) {
  struct Case {
    const char* name;
    std::string imageName;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "IMG0001", "velmar: IMG0001"},
      {"empty", "", "velmar: "},
      {"code page 437 letters and lines", "Caf\x82 \xC9\xCD\xBB", "velmar: Café ╔═╗"},
      {"controls as their glyphs, NUL as a blank", std::string("a\x01\t\n\r\x1B\x7F\0b", 9),
       "velmar: a☺○◙♪←⌂ b"},
      {"10,000 characters cut to 255 octets", std::string(10000, 'x'),
       "velmar: " + std::string(247, 'x')},
      {"a two-octet character that would pass 255 is left out", std::string(200, '\x82'),
       "velmar: " + repeated(123, "é")},
      {"three-octet characters", std::string(100, '\xDB'), "velmar: " + repeated(82, "█")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit counts octets, prefix included, and a character is kept whole or left out. The
    // prefix takes 8, so 247 letters reach 255 exactly; 123 of é make 8 + 246 = 254, and one more
    // would make 256; 82 of █ also make 254, and one more 257.
    const auto title = jobTitle(c.imageName);
    EXPECT_EQ(title, c.expected);
    EXPECT_LE(title.size(), 255u);
  }
}

TEST(SpoolerTest, TheTextIsCodePage437InUtf8AndKeepsTabLineFeedFormFeedAndCarriageReturn) {
  struct Case {
    const char* name;
    std::string printout;
    std::string expected;
  };
  // The title turns Tab, LF and CR into glyphs; the text must keep them. The length 8 is given
  // because the first byte is NUL, which would otherwise end the literal at once.
  const Case cases[] = {
      {"ASCII and CR LF unchanged", "Title: Dawn\r\n\r\n", "Title: Dawn\r\n\r\n"},
      {"Tab, LF, FF and CR stay controls", "\t\n\f\r", "\t\n\f\r"},
      {"other controls as their glyphs", std::string("\0\x01\x07\x08\x0B\x1A\x1B\x1F", 8),
       " ☺•◘♂→←▼"},
      {"DEL and the upper half", "\x7F\x80\xA4\xB0\xE1\xFF", "⌂Çñ░ß\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spoolerText(c.printout), c.expected);
  }
}

// The text stands within half an inch of every edge of the sheet, and never where the device
// cannot print.
TEST(PrintedPages, TheTextAreaKeepsTheMarginsAndThePrintablePart) {
  struct Case {
    const char* name;
    PageMetrics page;
    PageArea area;
  };
  // A page lists dots per inch across and down, the sheet's size, then the printable part's left,
  // top, width and height. The area is measured from the printable part's corner, not the sheet's.
  // For A4 the margin is 600 / 2 = 300 dots, so left is 300 - 100 = 200 and width 4960 - 600 =
  // 4360. In the third case printing starts at 200, past the 150 margin, so left is 0 and width
  // 2400 - 200 = 2200.
  const Case cases[] = {
      {"A4 at 600 dpi, printable to a sixth of an inch of each edge",
       {600, 600, 4960, 7016, 100, 100, 4760, 6816},
       {200, 200, 4360, 6416}},
      {"Letter at 300 dpi, printable to the edges",
       {300, 300, 2550, 3300, 0, 0, 2550, 3300},
       {150, 150, 2250, 3000}},
      {"a printable part narrower than the margins on one side",
       {300, 300, 2550, 3300, 200, 30, 2250, 3240},
       {0, 120, 2200, 3000}},
      {"dots of another size down than across",
       {600, 300, 5100, 3300, 0, 0, 5100, 3300},
       {300, 150, 4500, 3000}},
      {"a sheet too small for the margins", {300, 300, 200, 200, 0, 0, 200, 200}, {150, 150, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PageArea area = textAreaOf(c.page);
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    // On the sheet 200 dots wide, two margins of 150 would leave -100; the size stops at 0.
    EXPECT_EQ(area.width, c.area.width);
    EXPECT_EQ(area.height, c.area.height);
  }
}

// A printout as a text printer puts it on paper: rows of 80 columns, pages of so many rows.
TEST(PrintedPages, LinesBecomeRowsAndRowsPages) {
  using Pages = std::vector<std::vector<std::u16string>>;
  struct Case {
    const char* name;
    std::string printout;
    int rowsPerPage;
    Pages pages;
  };
  const std::string eighty(80, 'x');
  const std::u16string eightyWide(80, u'x');
  // Characters land at a current row and column. LF alone after ab leaves the column at 2, so cd
  // follows two blanks; CR alone returns to column 0, so X replaces a and bc stays; a Tab after a
  // goes from column 1 to 8. A full row wraps when character 81 arrives, not when 80 is written.
  const Case cases[] = {
      {"lines and an empty one", "ab\r\n\r\ncd\r\n", 10, {{u"ab", u"", u"cd"}}},
      {"code page 437 as its glyphs, controls too",
       "Caf\x82 \xC9\xCD\xBB\x01\x1B\x7F\r\n",
       10,
       {{u"Café ╔═╗☺←⌂"}}},
      {"trailing blanks dropped, NUL as a blank", std::string("a \0 \r\n", 6), 10, {{u"a"}}},
      {"a character past column 80 starts the next row",
       eighty + "y\r\n",
       10,
       {{eightyWide, u"y"}}},
      {"80 columns then the line end: no empty row between",
       eighty + "\r\nz\r\n",
       10,
       {{eightyWide, u"z"}}},
      {"Tab to the next multiple of 8", "a\tb\r\n", 10, {{u"a       b"}}},
      {"CR alone back to the row's start", "abc\rX\r\n", 10, {{u"Xbc"}}},
      {"LF alone down a row, the column kept", "ab\ncd\r\n", 10, {{u"ab", u"  cd"}}},
      {"rows past the page on the next page",
       "1\r\n2\r\n3\r\n4\r\n5\r\n",
       2,
       {{u"1", u"2"}, {u"3", u"4"}, {u"5"}}},
      {"a form feed ejects the page", "1\r\n\f2\r\n", 10, {{u"1"}, {u"2"}}},
      {"empty pages at the end are not ejected", "1\r\n\r\n\r\n\r\n", 1, {{u"1"}}},
      {"an empty printout is one empty page", "", 10, {{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printedPages(c.printout, c.rowsPerPage), c.pages);
  }
}

TEST(SpoolerTest, QueueNamesAreWhatTheSpoolerCanName) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The length must be 1 to 127. What rules out the name with rm in it is its blanks and slash: a
  // semicolon is accepted, as the third case shows.
  const Case cases[] = {
      {"capture", true},
      {"Office_Laser-2.local", true},
      {"$(id)`id`;&|<>*", true},  // a name for the library, never for a shell: harmless
      {std::string(127, 'q'), true},
      {"", false},
      {std::string(128, 'q'), false},
      {std::string(10000, 'q'), false},
      {"two words", false},
      {"a;rm -rf /", false},
      {"slash/instance", false},
      {"back\\slash", false},
      {"what?", false},
      {"it's", false},
      {"\"quoted\"", false},
      {"hash#tag", false},
      {"tab\there", false},
      {"escape\x1b[2J", false},
      {"del\x7f", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isQueueName(c.name), c.valid);
  }
}

TEST(SpoolerTest, TheLpoptionsDefaultIsTheLastDefaultLineWithoutItsInstance) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The keyword must end at a blank or tab, so Defaults is another word. The name ends at the next
  // blank, slash or line end. An empty result means either no Default line or one without a name.
  const Case cases[] = {
      {"none", "", ""},
      {"only Dest lines", "Dest office sides=two-sided-long-edge\nDest pdf\n", ""},
      {"a Default line", "Dest pdf\nDefault office media=a4\n", "office"},
      {"its instance dropped", "Default office/duplex sides=two-sided-long-edge\n", "office"},
      {"any case, tabs, CR LF", "dest a\r\nDEFAULT\tlaser\r\n", "laser"},
      {"the last one counts", "Default first\nDefault second\n", "second"},
      {"no name after it", "Default \n", ""},
      {"a longer keyword is not it", "Defaults office\n", ""},
      {"a last line without a line end", "Default office", "office"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lpoptionsDefault(c.text), c.expected);
  }
}

class SpoolerFailureTest : public ::testing::Test {
 protected:
  void TearDown() override { closePrinter(); }

  // The error number a printout of `printout` to `queue` fails with, or 0.
  static int16_t jobError(const std::string& queue, std::string_view printout = "x\r\n") {
    try {
      printThroughSpooler(queue, "IMG", printout, 2000);
    } catch (const RunError& error) {
      EXPECT_EQ(error.source, ErrorSource::printer);
      return error.errorCode;
    }
    return 0;
  }
};

TEST_F(SpoolerFailureTest, NoSpoolerIs68AndANameNoQueueCanHaveIs57) {
  // A spooler of the system's own (no library to load) answers, and here has no printers at all.
  const bool ownSpooler = *spoolerLibrary == '\0';
  EXPECT_EQ(jobError("capture"), ownSpooler ? errors::deviceIoError : errors::deviceUnavailable);
  EXPECT_EQ(jobError(""), errors::deviceUnavailable);
  for (const std::string& name : {std::string(10000, 'q'), std::string("a;rm -rf ~")}) {
    // With the spooler built in, a malformed name gives 57 although no spooler can be reached, so
    // the bad name outranks the missing spooler.
    EXPECT_EQ(jobError(name), spoolerBuiltIn() ? errors::deviceIoError : errors::deviceUnavailable);
  }
}

TEST_F(SpoolerFailureTest, ASpoolerNamedByHostIsLookedUpAndOneThatRefusesIs68) {
  if (!spoolerBuiltIn()) GTEST_SKIP() << "built without the spooler's headers";
  struct Case {
    const char* name;
    const char* server;
  };
  // Port 9 (discard) has no spooler behind it; each name is found without a network.
  const Case cases[] = {
      {"a numeric address", "127.0.0.1:9"},
      {"a name from the hosts file", "localhost:9"},
  };
  // Each case runs in a fresh process, where the library has not taken its server yet.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The error number leaves the child as its exit status, which has 8 bits; 57 and 68 both fit.
    // A status of 0 would mean that the job raised no error.
    EXPECT_EXIT(
        {
          setEnvironment("CUPS_SERVER", c.server);
          std::_Exit(jobError("capture"));
        },
        ::testing::ExitedWithCode(errors::deviceUnavailable), "");
  }
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(SpoolerFailureTest, ALibraryThatCannotBeLoadedIs68ForEveryJobAndTheNextJobTriesAgain) {
  // Without the headers no library is loaded: every job is 68, as above.
  if (!spoolerBuiltIn()) GTEST_SKIP() << "built without the spooler's headers";
  struct Case {
    const char* name;
    const char* library;
    std::string queue;
    bool realLibraryNext;  // a second job, with the real library, gives the error
    int expected;
  };
  constexpr const char* missing = "libvelmar-no-such-library.so.2";
  const std::string noQueue = "a;rm -rf ~";
  // Loading comes before the name is judged: the same impossible name gives 68 with a missing
  // library and 57 with the real one, so 57 shows that the library did load.
  const Case cases[] = {
      {"no such file, a queue", missing, "capture", false, errors::deviceUnavailable},
      {"no such file, the default destination", missing, "", false, errors::deviceUnavailable},
      {"no such file, a name no queue can have", missing, noQueue, false,
       errors::deviceUnavailable},
      {"a library without the spooler's functions", "libm.so.6", noQueue, false,
       errors::deviceUnavailable},
      {"the real library after a failed load", missing, noQueue, true, errors::deviceIoError},
  };
  // Each case runs in a fresh process, where no printout has loaded the library yet.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          const char* real = spoolerLibrary;
          spoolerLibrary = c.library;
          int error = jobError(c.queue);
          if (c.realLibraryNext) {
            // This changes the child's copy, not the parent's. The first job's number is
            // overwritten; if the failed load were remembered, the second would be 68 again
            // instead of 57.
            spoolerLibrary = real;
            error = jobError(c.queue);
          }
          std::_Exit(error);
        },
        ::testing::ExitedWithCode(c.expected), "");
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
