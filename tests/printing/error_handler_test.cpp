/*
 * Checks the messages shown on row 25 when the catalog or the printer fails. The first tests call
 * the functions that build the text and hold it to 76 characters, the room in columns 5 to 80,
 * with names and reasons cut to fit. The fixture tests then let errors reach the screen and look
 * at the row, the colour, the sounds and what is left after a key. Catalog names and destinations
 * go in as UTF-8 and are expected in code page 437.
 */
#include "printing/error_handler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/printer/spooler.h"
#include "platform/program_end.h"
#include "tests/test_support.h"

namespace {

// These 31 characters are never cut. With "Cannot read " taking 12, a catalog name without a
// reason has 76 - 12 - 31 = 33 left.
const std::string tail = ".  Press any key to continue...";

TEST(DataFileMessageTest, NamesTheCatalogInCodePage437WithinRow25) {
  struct Case {
    const char* name;
    std::string catalog;
    std::string shownName;  // code page 437
  };
  // A name too long for its room keeps its end, since the file name stands there: three dots and
  // the last 30 characters make 33. In the last row 39 of the 0xC3 bytes are broken and the 40th
  // forms an accented letter with the 0xA9 after it. That makes 45 characters, of which the last
  // 30 are 24 marks, two letters and ".DAT".
  const Case cases[] = {
      {"the default catalog", "VELMAR.DAT", "VELMAR.DAT"},
      {"a path as it was named", "../photos/ALBUM.DAT", "../photos/ALBUM.DAT"},
      {"accented letters and box characters", "Caf\xC3\xA9/\xE2\x95\x94.DAT", "Caf\x82/\xC9.DAT"},
      {"a character the code page lacks", "\xE2\x82\xAC.DAT", "?.DAT"},
      {"control characters and DEL", "a\x1b[2J\x07\x7f.DAT", "a?[2J??.DAT"},
      {"broken UTF-8, one mark a byte", "a\xC3\x28\xFF\xE2\x82.DAT", "a?(???.DAT"},
      {"33 characters fit", std::string(29, 'n') + ".DAT", std::string(29, 'n') + ".DAT"},
      {"34 are cut at the front", "x" + std::string(29, 'n') + ".DAT",
       "..." + std::string(26, 'n') + ".DAT"},
      {"cut by characters, not bytes", std::string(40, '\xC3') + "\xA9" + "\xC3\xA9.DAT",
       "..." + std::string(24, '?') + "\x82\x82.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = dataFileMessage(c.catalog, {});
    EXPECT_EQ(message, "Cannot read " + c.shownName + tail);
    EXPECT_LE(message.size(), 76u) << "columns 5 to 80";
  }
}

// A read that failed, or an opening, says why after the name, the name keeping ten columns at
// least and a shorter name leaving the reason what it does not need.
TEST(DataFileMessageTest, SaysWhyAReadFailed) {
  EXPECT_EQ(dataFileMessage("VELMAR.DAT", "Input/output error"),
            "Cannot read VELMAR.DAT: Input/output error" + tail);
  // The reason takes 20 characters and its colon and space 2, which leaves the name 33 - 22 = 11:
  // three dots, four letters and ".DAT".
  const std::string message =
      dataFileMessage(std::string(60, 'n') + ".DAT", "read came back empty");
  EXPECT_EQ(message, "Cannot read ..." + std::string(4, 'n') + ".DAT: read came back empty" + tail);
  EXPECT_EQ(dataFileMessage("VELMAR.DAT", "Too many open files"),
            "Cannot read VELMAR.DAT: Too many open files" + tail);
  // A name of 5 leaves the reason 33 - 5 - 2 = 26 characters, and this one needs 25. The
  // ten-character name below leaves 21, so there the same reason loses its last four letters.
  EXPECT_EQ(dataFileMessage("a.dat", "No such file or directory"),
            "Cannot read a.dat: No such file or directory" + tail);
  EXPECT_EQ(dataFileMessage("VELMAR.DAT", "No such file or directory"),
            "Cannot read VELMAR.DAT: No such file or direc" + tail);
}

TEST(DataFileMessageTest, AnEmptyCatalogSaysItHoldsNoRecords) {
  const std::string noRecords = " holds no records.  Press any key to continue...";
  EXPECT_EQ(emptyCatalogMessage("VELMAR.DAT"), "VELMAR.DAT" + noRecords);
  // The fixed text takes 48 of the 76 characters, so the name is cut to 28: three dots and its
  // last 25 characters.
  EXPECT_EQ(emptyCatalogMessage(std::string(40, 'n') + ".DAT"),
            "..." + std::string(21, 'n') + ".DAT" + noRecords);
}

TEST(PrinterMessageTest, NamesTheDestinationAndWhyWithinRow25) {
  // The system's error number matters in the row whose fault is systemError, where EACCES becomes
  // "Permission denied". The other rows leave it 0 and get their reason from the fault alone.
  struct Case {
    const char* name;
    PrinterFault fault;
    std::string destination;
    int systemError;
    std::string message;  // code page 437
  };
  // This queue name has 64 characters. Beside a reason of 19, the colon and space and the closing
  // text of 31, it has 76 - 52 = 24 left: three dots and the last 21 characters.
  const std::string longQueue = "q" + std::string(60, 'u') + "eue";
  const Case cases[] = {
      {"no reason known", PrinterFault::unknown, "office", 0,
       "Please check your printer.  Press any key to continue..."},
      {"no spooler for a queue", PrinterFault::noSpooler, "office", 0,
       "office: No print spooler found" + tail},
      {"no spooler library", PrinterFault::noLibrary, "office", 0,
       "office: Cannot load " + std::string(spoolerLibrary) + tail},
      {"no such queue", PrinterFault::noQueue, "offcie", 0, "offcie: No such print queue" + tail},
      {"the system's reason", PrinterFault::systemError, "./paper", EACCES,
       "./paper: Permission denied" + tail},
      {"no answer in time", PrinterFault::noAnswer, "office", 0,
       "office: No answer within 5 seconds" + tail},
      {"a job not answered in time, cancelled", PrinterFault::jobCancelled, "office", 0,
       "office: No answer in 5 s; job cancelled" + tail},
      {"a job not answered in time whose cancelling was not answered", PrinterFault::jobMayPrint,
       "office", 0, "office: No answer in 5 s; may still print" + tail},
      {"a job given up on not yet back", PrinterFault::stillWaiting, "office", 0,
       "office: Still no answer to the last job" + tail},
      {"out of paper", PrinterFault::outOfPaper, "/dev/lp0", 0, "/dev/lp0: Out of paper" + tail},
      {"off line", PrinterFault::offLine, "/dev/lp0", 0, "/dev/lp0: Off line or in error" + tail},
      {"refused", PrinterFault::refused, "office", 0, "office: The spooler refused the job" + tail},
      {"a password", PrinterFault::wantsPassword, "locked", 0,
       "locked: The queue wants a password" + tail},
      {"broken off", PrinterFault::connectionLost, "office", 0,
       "office: The spooler broke off the job" + tail},
      {"a long destination is cut at its front", PrinterFault::noQueue, longQueue, 0,
       "..." + std::string(18, 'u') + "eue: No such print queue" + tail},
      {"a destination in UTF-8 shows in code page 437", PrinterFault::noQueue, "Caf\xC3\xA9", 0,
       "Caf\x82: No such print queue" + tail},
      {"controls in a destination show as marks", PrinterFault::noQueue, "a\x1b[2J", 0,
       "a?[2J: No such print queue" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = printerMessage({c.fault, c.destination, c.systemError});
    EXPECT_EQ(message, c.message);
    EXPECT_LE(message.size(), 76u) << "columns 5 to 80";
  }
}

// Where no printer or default queue was found, the reason names what was looked for: a device and
// the spooler, or (on a system without a printer device) the spooler alone.
TEST(PrinterMessageTest, SaysWhatWasLookedForWhereNothingWasFound) {
  struct Case {
    const char* name;
    std::string device;  // the system's printer device; empty where it has none
    PrinterFault fault;
    std::string destination;
    std::string message;
  };
  const Case cases[] = {
      {"no device, no spooler", "/dev/lp0", PrinterFault::noPrinter, "/dev/lp0",
       "/dev/lp0: No printer and no spooler found" + tail},
      {"no device, no default queue", "/dev/lp0", PrinterFault::noDefaultQueue, "/dev/lp0",
       "/dev/lp0: No printer and no default queue" + tail},
      {"no spooler, where there is no device", "", PrinterFault::noPrinter, "Print spooler",
       "Print spooler: No print spooler found" + tail},
      {"no default printer, where there is no device", "", PrinterFault::noDefaultQueue,
       "Print spooler", "Print spooler: No default printer" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The wording depends on this global as well as on the fault: with an empty path the same
    // noPrinter fault speaks of the spooler alone.
    printerDevicePath = c.device;
    EXPECT_EQ(printerMessage({c.fault, c.destination, 0}), c.message);
  }
  // The path is shared by the whole test program, so the system's own is put back for the tests
  // that follow.
  printerDevicePath = systemPrinterDevice;
}

// The reason is cut where it would leave the destination fewer than its ten columns.
TEST(PrinterMessageTest, ALongSystemReasonLeavesTheDestinationTenColumns) {
  // The wording of system errors differs between systems, so the longest one is searched for
  // instead of being named.
  int longest = 0;
  for (int error = 1; error < 200; ++error) {
    if (systemReason(error).size() > systemReason(longest).size()) longest = error;
  }
  const std::string reason = systemReason(longest);
  // Ten columns for the destination, 2 for the colon and space and 31 for the closing text leave
  // the reason 33. With a shorter reason nothing would be cut and the test would prove nothing.
  ASSERT_GT(reason.size(), 33u) << "the system has a reason long enough to be cut";
  const std::string destination = "/home/someone/printouts/paper.txt";
  const std::string message = printerMessage({PrinterFault::systemError, destination, longest});
  EXPECT_EQ(message, "..." + destination.substr(destination.size() - 7) + ": " +
                         reason.substr(0, 33) + tail);
  EXPECT_EQ(message.size(), 76u) << "columns 5 to 80, the destination in columns 5 to 14";
}

class ErrorHandlerTest : public DataFileTest {};

// The program runs twice on the same empty catalog. The first run has no keys, so it ends with the
// message still on the screen; the second has keys to dismiss it, so what remains afterwards can
// be looked at.
TEST_F(ErrorHandlerTest, AReadFailureOfANamedCatalogNamesItAndLeavesNoTraceAfterTheKey) {
  catalogPath = std::string(50, 'p') + ".DAT";
  catalogNamed = true;
  directory.write(catalogPath, "");
  EXPECT_EQ(runProgram(), 1);  // the message waits for a key
  const std::string message =
      "..." + std::string(21, 'p') + ".DAT holds no records.  Press any key to continue...";
  // Index 4 is column 5. The 54-character name is cut to 28, so the message fills the row to
  // column 80, which is also where the colour is checked.
  EXPECT_EQ(rowText(25).substr(4), message);
  EXPECT_EQ(cellAt(25, 80).foreground, 15);
  EXPECT_EQ(console.sounds, (std::vector<Sound>{{1000, 3.0}, {500, 3.0}}));

  resetBrowsingState();
  catalogPath = std::string(50, 'p') + ".DAT";
  queueKeys({"k", "k"});
  EXPECT_EQ(runProgram(), 1);  // the key ended the message, and the next one beeped
  // Columns 74 to 80 lie at the far end of the full-width message, where a clearing that stopped
  // too early would leave letters behind.
  EXPECT_EQ(rowText(25).substr(73), std::string(7, ' ')) << "columns 74 to 80 blank again";
  EXPECT_EQ(rowText(6).substr(17, 10), std::string(10, ' ')) << "the empty form";
  EXPECT_EQ(exitLine, "") << "a catalog that opened leaves no line on standard error";
}

TEST_F(ErrorHandlerTest, PrinterFailuresKeepThePrinterMessage) {
  directory.write("VELMAR.DAT", catalogOf({{"IMG0001"}}));
  startUp();
  queueKeys({"k"});
  // The one queued key is used up here, so this call returns and the row can be seen cleared. The
  // calls after it find no key and throw InputClosed while they wait, which leaves their message
  // on the screen to be read.
  onRunTimeError(RunError{errors::deviceIoError, ErrorSource::printer});
  EXPECT_EQ(rowText(25).substr(4, 70), std::string(70, ' '));
  EXPECT_THROW(onRunTimeError(RunError{errors::deviceIoError, ErrorSource::printer}), InputClosed);
  EXPECT_EQ(rowText(25).substr(4, 56), "Please check your printer.  Press any key to continue...");
  // The error number is the same as above and the source alone differs, so the source must decide
  // which message is shown.
  EXPECT_THROW(onRunTimeError(RunError{errors::deviceIoError, ErrorSource::dataFile}), InputClosed);
  EXPECT_EQ(rowText(25).substr(4, 53), "Cannot read VELMAR.DAT" + tail)
      << "the same number from the data file names the file";
}

}  // namespace
