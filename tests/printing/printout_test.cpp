/*
 * Tests printing a record from the text sent out to the messages shown when a device fails. A
 * plain file in a scratch directory stands for the printer, so what was printed can be read back,
 * and FIFOs, a terminal and /dev/full stand for devices that misbehave. Some tests call the
 * printing functions directly, while others run the whole program on a small catalog with keys
 * typed ahead. The open printer, its column, the device path and the waiting time are globals, so
 * the fixture sets them before each test and puts them back after it.
 */
#include "printing/printout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/program.h"
#include "platform/printer/printer.h"
#include "platform/printer/spooler.h"
#include "printing/error_handler.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

constexpr int keysRanOut = 1;  // runProgram's status when the queued keys are used up
const std::string tail = ".  Press any key to continue...";
const std::vector<Sound> errorTones = {{1000, 3.0}, {500, 3.0}};

// What the printer receives for the given lines, each closed by CR LF.
std::string paper(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string repeated(int count, char character) { return std::string(count, character); }

// Characters "0123456789" over and over, so a misplaced line break shows.
std::string digits(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// A copy of every cell, colours included, so that a screen can be compared with a later one after
// the program has drawn over it.
std::vector<Cell> screenCells() {
  return {console.cells, console.cells + screenRows * screenColumns};
}

// The relative paths used here, such as ./printer and ./fifo, count on the scratch directory being
// the current one.
class PrintoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProgramState();
    closePrinter();
    printerColumn = 0;
    devicePath = "./printer";
    printerDevicePath = devicePath;
    // The short wait keeps the test of a device that takes nothing quick. It also shows in the
    // message, as "No answer within 0.2 seconds".
    printerWaitMilliseconds = 200;
  }
  void TearDown() override {
    // The printer is closed before the globals change, and the descriptors held open for it go at
    // the same time.
    releaseDevices();
    closeFile();
    printerColumn = 0;
    printerDevicePath = systemPrinterDevice;
    printerWaitMilliseconds = 5000;
  }

  // An empty file stands for the printer; nothing creates it otherwise.
  void attachPrinter() { directory.write("printer", ""); }
  // Reads from devicePath, so it shows the plain file even when a test has pointed the printer
  // elsewhere.
  std::string printed() {
    std::ifstream in(devicePath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The error number the printout fails with, or 0 when it succeeds.
  int16_t printError() {
    // A RunError becomes a number to compare; any other exception goes on and fails the test.
    try {
      printRecord();
    } catch (const RunError& error) {
      return error.errorCode;
    }
    return 0;
  }
  // Runs the whole program on `bytes` as VELMAR.DAT with the keys typed ahead; the printer stays
  // as it is.
  int run(std::string_view bytes, std::initializer_list<std::string> keys) {
    // The search text is set to a known word so that a test can see whether printing changed it.
    // The result is keysRanOut when the program has used up the keys and asks for more.
    resetBrowsingState();
    directory.write("VELMAR.DAT", bytes);
    searchText = "SUNSET";
    queueKeys(keys);
    return runProgram();
  }

  // Device stand-ins for the failure cases. Each one lets go of the printer first.
  std::string fifoWithoutReader() {
    const std::string path = "./fifo";
    makeFifo(path);
    return path;
  }
  // A FIFO with a reader that reads nothing, filled to the brim.
  std::string fullFifo() {
    const auto path = fifoWithoutReader();
    // The reader comes first because a FIFO without one cannot be opened for writing without
    // waiting. Both ends are held open, so the FIFO stays full and does not turn into a broken
    // pipe.
    hold(openWithoutWaiting(path, false));
    const int filler = hold(openWithoutWaiting(path, true));
    const std::string block(4096, 'f');
    // A small write to a FIFO goes whole or not at all, so the blocks may stop with some room
    // left. The single bytes of the second loop use that up, and then not even one more byte fits.
    while (writeSome(filler, block.data(), block.size()) > 0) {
    }
    while (writeSome(filler, block.data(), 1) > 0) {
    }
    return path;
  }
  // A FIFO the printer was opened on while its reader was there.
  std::string fifoWhoseReaderLeft() {
    // The order makes the failure: the printer can be opened only while a reader is there, and the
    // reader must leave before anything is written for the write to find a broken pipe.
    const auto path = fifoWithoutReader();
    const int reader = openWithoutWaiting(path, false);
    openPrinter(path);
    closeDescriptor(reader);
    return path;
  }
  // A terminal the printer was opened on before its other side closed.
  std::string hungUpTerminal() {
    std::string path;
    // The printer opens the terminal side named in path. Closing the controlling side afterwards
    // hangs it up, so the failure comes with the write and not with the opening.
    const int controlling = openTerminalPair(path);
    openPrinter(path);
    closeDescriptor(controlling);
    return path;
  }
  // Hands the descriptor back for use at once; releaseDevices closes it later.
  int hold(int descriptor) {
    heldDescriptors.push_back(descriptor);
    return descriptor;
  }
  // May be called at any time and more than once. The FIFO is removed because makeFifo cannot make
  // one where the name is taken, and a leftover would carry its state into the next case.
  void releaseDevices() {
    closePrinter();
    for (const int descriptor : heldDescriptors) closeDescriptor(descriptor);
    heldDescriptors.clear();
    std::filesystem::remove(directory.path() / "fifo");
  }

  ScratchDirectory directory;
  std::string devicePath;
  // Descriptors that must stay open while the printer is in use, closed together by
  // releaseDevices.
  std::vector<int> heldDescriptors;
};

const std::string emptyRecordPaper =
    paper({"Image Name: ", "", "Library Name: ", "", "Title: ", "", "Description:", "", ""});

TEST_F(PrintoutTest, RecordsPrintAsLabelledLinesWithTheWidthRules) {
  struct Case {
    const char* name;
    CatalogRecord record;
    std::string expected;
  };
  // The digits show where a row begins: after 80 characters the next one is again a 0, so a break
  // one place off is seen at once.
  const std::string v200 = digits(200);
  // The lengths follow from the labels. "Image Name: " has 12 characters, so a value of 68 reaches
  // column 80 and one of 69 moves to its own line; the 14 of "Library Name: " allow 66 and the 7
  // of "Title: " allow 73. Reaching column 80 sends a line end by itself, and the line's own end
  // then leaves an empty line. That is where the empty line after the description line of 80 comes
  // from, not from the empty entry beside it.
  const Case cases[] = {
      {"all fields, description gaps closed",
       {"IMG0001", "Nature", "Sunset", {"", "First", "", "", "Second", "", "", "Third"}},
       paper({"Image Name: IMG0001", "", "Library Name: Nature", "", "Title: Sunset", "",
              "Description:", "First", "Second", "Third", "", ""})},
      {"empty record", {}, emptyRecordPaper},
      {"image name of 68 reaches column 80: an extra line end",
       {digits(68), "", "", {}},
       paper({"Image Name: " + digits(68), "", "", "Library Name: ", "", "Title: ", "",
              "Description:", "", ""})},
      {"image name of 69 starts a new line",
       {digits(69), "", "", {}},
       paper({"Image Name: ", digits(69), "", "Library Name: ", "", "Title: ", "",
              "Description:", "", ""})},
      {"library name of 66 fits, 67 starts a new line",
       {"", digits(67), "", {digits(66)}},
       paper({"Image Name: ", "", "Library Name: ", digits(67), "", "Title: ", "",
              "Description:", digits(66), "", ""})},
      {"title of 73 fits, 74 starts a new line",
       {"", "", digits(74), {}},
       paper({"Image Name: ", "", "Library Name: ", "", "Title: ", digits(74), "",
              "Description:", "", ""})},
      {"title of 73 reaches column 80",
       {"", "", digits(73), {}},
       paper({"Image Name: ", "", "Library Name: ", "", "Title: " + digits(73), "", "",
              "Description:", "", ""})},
      {"description line of exactly 80 and one of 200",
       {"", "", "", {digits(80), "", v200}},
       paper({"Image Name: ", "", "Library Name: ", "", "Title: ", "", "Description:", digits(80),
              "", v200.substr(0, 80), v200.substr(80, 80), v200.substr(160), "", ""})},
      {"image name of 200 after its label",
       {v200, "", "", {}},
       paper({"Image Name: ", v200.substr(0, 80), v200.substr(80, 80), v200.substr(160), "",
              "Library Name: ", "", "Title: ", "", "Description:", "", ""})},
      {"code page 437 bytes pass unchanged and count as printable",
       {"\xB0\xB1\xB2\xDB", "", "\x80\xFF" + repeated(71, '\xC4'), {"\x7F"}},
       paper({"Image Name: \xB0\xB1\xB2\xDB", "", "Library Name: ", "",
              "Title: \x80\xFF" + repeated(71, '\xC4'), "", "", "Description:", "\x7F", "", ""})},
      {"a CR in a value gets its LF and starts the column again",
       {"A\rB", "", "", {"x\r" + digits(80)}},
       paper({"Image Name: A", "B", "", "Library Name: ", "", "Title: ", "", "Description:", "x",
              digits(80), "", "", ""})},
  };
  attachPrinter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    directory.write("printer", "");
    // With the printer closed, each case opens the emptied file anew and does not carry on with
    // the one before.
    closePrinter();
    currentRecord = c.record;
    printRecord();
    EXPECT_EQ(printed(), spoolerText(c.expected))
        << "the file gets the code page 437 text in UTF-8";
    // The next case counts its widths from here, so every printout must end at the start of a
    // line.
    EXPECT_EQ(printerColumn, 0);
  }
}

TEST_F(PrintoutTest, ControlCharactersMoveTheColumnAsTheWidthRulesSay) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;  // sent with printText, the last one with printLine
    std::string expected;
  };
  // A text is measured by its length before it is sent, but the column moves by what its
  // characters do. At column 76 the six characters of ab\b\bcd make 82, so a new line starts,
  // though they would end only two columns further on. At column 0 no new line is sent first,
  // however long the text: 79 letters, a backspace and two more end at 79 - 1 + 2 = 80, which
  // gives the extra line end.
  const Case cases[] = {
      {"a text that fits the columns left stays on the line",
       {"abc", repeated(77, 'x')},
       "abc" + repeated(77, 'x') + "\r\n\r\n"},
      {"a text one longer than the columns left starts a new line",
       {"abc", repeated(78, 'x')},
       "abc\r\n" + repeated(78, 'x') + "\r\n"},
      {"backspace takes the column back",
       {repeated(79, 'x') + "\b" + "yz"},
       repeated(79, 'x') + "\byz\r\n\r\n"},
      {"backspace at column 0 leaves it at 0",
       {"\b", repeated(80, 'x')},
       "\b" + repeated(80, 'x') + "\r\n\r\n"},
      {"CR sets the column to 0",
       {"abc\rdef", repeated(77, 'x')},
       "abc\r\ndef" + repeated(77, 'x') + "\r\n\r\n"},
      {"CR LF in a text sends the LF as well", {"a\r\nb"}, "a\r\n\nb\r\n"},
      {"other controls leave the column",
       {repeated(76, 'x'), "\t\x1b\n\x1a", "abcd"},
       repeated(76, 'x') + "\t\x1b\n\x1a" + "abcd\r\n\r\n"},
      {"controls count in a text's length",
       {repeated(76, 'x'), "ab\b\bcd"},
       repeated(76, 'x') + "\r\nab\b\bcd\r\n"},
      {"a NUL is sent like any control", {std::string("a\0b", 3)}, std::string("a\0b\r\n", 5)},
      {"an empty line", {""}, "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    attachPrinter();
    closePrinter();
    // The column is carried from one text to the next, so the earlier texts decide how much room
    // the last one has.
    for (std::size_t i = 0; i + 1 < c.texts.size(); ++i) printText(c.texts[i]);
    printLine(c.texts.back());
    EXPECT_EQ(printed(), spoolerText(c.expected));
  }
}

TEST_F(PrintoutTest, PrintoutsFollowOneAnotherAndLeaveTheScreenAlone) {
  attachPrinter();
  const auto catalog = catalogOf({{"IMG0001"}, {"IMG0002", "Lib", "Dawn", "One"}});
  // This run prints nothing. It stops on the second record and gives the screen, cursor and file
  // position that the printing run below must end with.
  EXPECT_EQ(run(catalog, {" "}), keysRanOut);
  const auto screen = screenCells();
  const auto position = tellPosition();
  const int row = console.row, column = console.column;

  EXPECT_EQ(run(catalog, {" ", "p", "P"}), keysRanOut);
  const std::string once = paper({"Image Name: IMG0002", "", "Library Name: Lib", "", "Title: Dawn",
                                  "", "Description:", "One", "", ""});
  // The small and the capital letter both print, and the second printout follows the first
  // directly with nothing between them.
  EXPECT_EQ(printed(), once + once);
  EXPECT_EQ(screenCells(), screen);
  EXPECT_EQ(console.row, row);
  EXPECT_EQ(console.column, column);
  EXPECT_TRUE(console.sounds.empty());
  EXPECT_EQ(tellPosition(), position);
  EXPECT_EQ(currentRecord.imageName, "IMG0002");
  EXPECT_EQ(searchText, "SUNSET");
}

TEST_F(PrintoutTest, TheWidthRulesCountCodePage437CharactersAndOnlyAFileGetsUtf8) {
  // A line of 80 box characters fills the row exactly. In UTF-8 each takes three bytes, so
  // counting after the conversion would break the line far too early.
  currentRecord = {"\xC9\xCD\xBB", "", "", {repeated(80, '\xC4'), "\x01\t\x82"}};
  const std::string expected =
      paper({"Image Name: \xC9\xCD\xBB", "", "Library Name: ", "", "Title: ", "",
             "Description:", repeated(80, '\xC4'), "", "\x01\t\x82", "", ""});
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "─";
  attachPrinter();
  printRecord();
  EXPECT_EQ(printed(),
            "Image Name: ╔═╗\r\n\r\nLibrary Name: \r\n\r\nTitle: \r\n\r\nDescription:\r\n" + rule +
                "\r\n\r\n☺\té\r\n\r\n\r\n");
  closePrinter();

  // A FIFO stands for a device here: it gets the code page 437 bytes.
  const std::string fifo = fifoWithoutReader();
  // The reader has to be there before printRecord opens the FIFO, or the opening itself would
  // fail.
  const int reader = hold(openWithoutWaiting(fifo, false));
  printerDevicePath = fifo;
  printRecord();
  std::string bytes(4096, '\0');
  // A failed read gives -1, which is raised to 0 so that the comparison fails on an empty text and
  // not on a huge size.
  bytes.resize(
      static_cast<std::size_t>(std::max(0L, readSome(reader, bytes.data(), bytes.size()))));
  EXPECT_EQ(bytes, expected);
}

TEST_F(PrintoutTest, AMissingPrinterFailsWith68AndTheNextPrintoutTriesAgain) {
  currentRecord.imageName = "IMG0001";
  EXPECT_EQ(printError(), errors::deviceUnavailable);
  EXPECT_FALSE(printerIsOpen());
  EXPECT_FALSE(std::filesystem::exists(devicePath)) << "the device is never created";

  attachPrinter();
  EXPECT_EQ(printError(), 0);
  EXPECT_TRUE(printerIsOpen());
  // The label of 12, the name of 7 and the line end of 2 make 21 bytes.
  EXPECT_EQ(printed().substr(0, 21), "Image Name: IMG0001\r\n");
}

TEST_F(PrintoutTest, AFailureMidTextStopsThePrintoutAtOnceAndAFileKeepsNoHalfPrintout) {
  // The file may grow by 30 bytes; the write of byte 31 is refused, as on a full disk.
  const std::string earlier = "an earlier printout\r\n";
  directory.write("printer", earlier);
  currentRecord = {"IMG0001", "Nature", "Sunset", {"One"}};
  // The 30 bytes run out inside the second label: 21 for the image name line, 2 for the empty line
  // and 7 for "Library". This is why the column is 7 below.
  ASSERT_TRUE(limitFileSize(static_cast<long long>(earlier.size()) + 30));
  const int16_t error = printError();
  // The limit holds for the whole process, so it is lifted before anything else is written, the
  // second printout included.
  limitFileSize(-1);

  EXPECT_EQ(error, errors::deviceIoError);
  EXPECT_EQ(printerMessage(printerFailure), "./printer: File too large" + tail)
      << "a file's failures are the system's, never a printer's";
  EXPECT_EQ(printerColumn, 7) << "the bytes that went out count";
  EXPECT_EQ(printed(), earlier) << "cut back to its length before the printout";

  // The next printout begins where the last whole one ended.
  EXPECT_EQ(printError(), 0);
  EXPECT_EQ(printed().substr(0, earlier.size() + 21), earlier + "Image Name: IMG0001\r\n");
}

TEST_F(PrintoutTest, EachPrinterFailureSaysWhyAndTheSameRecordComesBack) {
  // Each row gives a device in a certain state and what must come of it: the error number for the
  // program and the reason for the reader of the message.
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // returns the device path to print to
    bool named;                            // named with --printer, else the default device
    int16_t error;
    std::string reason;  // after the device's path in the message
  };
  const Case cases[] = {
      {"missing device, no spooler", [&] { return devicePath; }, false, errors::deviceUnavailable,
       "No printer and no spooler found"},
      {"named file in a missing directory", [] { return std::string("./missing/paper"); }, true,
       errors::deviceUnavailable, "No such file or directory"},
      {"a directory",
       [&] {
         // Each case prepares its device several times; create_directory accepts a directory that
         // is already there.
         std::filesystem::create_directory("dir");
         return std::string("./dir");
       },
       false, errors::deviceUnavailable, "Is a directory"},
      {"FIFO nobody reads, named", [&] { return fifoWithoutReader(); }, true,
       errors::deviceUnavailable, "No such device or address"},
      {"device full", [] { return std::string("/dev/full"); }, false, errors::printerOutOfPaper,
       "Out of paper"},
      {"FIFO that takes nothing", [&] { return fullFifo(); }, false, errors::printerNotReady,
       "No answer within 0.2 seconds"},
      {"FIFO whose reader went away", [&] { return fifoWhoseReaderLeft(); }, false,
       errors::deviceIoError, "Broken pipe"},
      {"terminal that hung up", [&] { return hungUpTerminal(); }, false, errors::printerWriteFault,
       "Off line or in error"},
  };
  const auto catalog = catalogOf({{"IMG0001"}, {"IMG0002", "Lib", "Dawn", "One"}});
  EXPECT_EQ(run(catalog, {" "}), keysRanOut);
  // The screen and file position on the second record, as every case must leave them once its
  // message is dismissed.
  const auto screen = screenCells();
  const auto position = tellPosition();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A device is prepared afresh before each attempt, since the attempt changes it and some of
    // these failures need the printer already open. releaseDevices has to come first, because it
    // would close a printer that prepare has just opened.
    const auto usePrinter = [&] {
      releaseDevices();
      (c.named ? printerDestination : printerDevicePath) = c.prepare();
    };
    usePrinter();
    EXPECT_EQ(printError(), c.error);

    usePrinter();
    // No key is left to dismiss the message, so the run ends with it on the screen, where the
    // text, colour and sounds can be checked.
    EXPECT_EQ(run(catalog, {" ", "P"}), keysRanOut);  // the message waits for a key
    const std::string& path = c.named ? printerDestination : printerDevicePath;
    const std::string message = path + ": " + c.reason + tail;
    // The text is padded with blanks to 76, so anything left over from an earlier status line
    // would show.
    EXPECT_EQ(rowText(25).substr(4), message + std::string(76 - message.size(), ' '));
    EXPECT_EQ(cellAt(25, 5).foreground, 15);
    EXPECT_EQ(console.sounds, errorTones);
    EXPECT_EQ(rowText(6).substr(17, 10), "IMG0002   ");

    usePrinter();
    EXPECT_EQ(run(catalog, {" ", "P", "k"}), keysRanOut);
    EXPECT_EQ(screenCells(), screen) << "the same record and the menu line are back";
    EXPECT_EQ(tellPosition(), position);
    EXPECT_EQ(currentRecord.imageName, "IMG0002");
    EXPECT_EQ(searchText, "SUNSET");

    usePrinter();
    // The catalog has two records, so the second space goes on from the last one to the first.
    EXPECT_EQ(run(catalog, {" ", "P", "k", " "}), keysRanOut);
    EXPECT_EQ(currentRecord.imageName, "IMG0001") << "the next key works as before";
    // A destination left set would still count as named in the next case, which may be meant for
    // the default device.
    printerDestination.clear();
  }
}

TEST_F(PrintoutTest, PrintingShowsOnTheStatusLineUntilTheMenuLineCovers) {
  attachPrinter();
  currentRecord.imageName = "IMG0001";
  // Called directly, printRecord is not followed by the menu line, so the notice is still there to
  // be checked.
  printRecord();
  EXPECT_EQ(rowText(25).substr(4, 12), "Printing... ");
  // Colour 23 is expected as foreground 7 with the blink flag set, the 16 standing for the
  // blinking.
  EXPECT_EQ(cellAt(25, 5).foreground, 23 - 16);
  EXPECT_TRUE(cellAt(25, 5).blink);
}

}  // namespace
