/*
 * Checks how a printout finds its way to a device, a file or the spooler, and how each failure is
 * reported. Failures show in two places: the number in the RunError raised, and the details in the
 * shared printerFailure. The destination, the default device and the open printer are global too,
 * so the tests set them, choose or open a printer, send bytes and close it, and the fixture puts
 * them back. FIFOs, a terminal pair and plain files take the part of the printer.
 */
#include "platform/printer/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer/spooler.h"
#include "tests/system_stand_ins.h"
#include "tests/test_support.h"

namespace {

// The error number sending `bytes` raises, or 0 when every byte is taken.
int16_t sendError(std::string_view bytes, int waitMilliseconds = 100) {
  try {
    // Sending stops at the first byte refused; those before it stay sent. The wait applies to each
    // byte, not to the whole text.
    for (const char byte : bytes) sendToPrinter(byte, waitMilliseconds);
  } catch (const RunError& error) {
    return error.errorCode;
  }
  return 0;
}

class PrinterTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the printer is closed while the scratch
  // directory still exists. Without the two resets a later test would start with this one's
  // destination or device.
  void TearDown() override {
    closePrinter();
    printerDestination.clear();
    printerDevicePath = systemPrinterDevice;
  }

  // The error number choosing the printer raises, or 0.
  static int16_t chooseError() {
    try {
      choosePrinter();
    } catch (const RunError& error) {
      return error.errorCode;
    }
    return 0;
  }
  std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string pathOf(const char* name) { return (directory.path() / name).string(); }

  ScratchDirectory directory;
};

TEST_F(PrinterTest, ADeviceGetsEveryByteUnchangedAndARegularFileGetsUtf8) {
  std::string all;
  // Built by code rather than from a literal so that the NUL byte is in it as well.
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  const auto fifo = pathOf("fifo");
  ASSERT_TRUE(makeFifo(fifo));
  // The reader must be there first: opening a FIFO for writing fails when nobody reads it, as the
  // ENXIO case further down expects.
  const int reader = openWithoutWaiting(fifo, false);
  openPrinter(fifo);
  EXPECT_TRUE(printerIsOpen());
  EXPECT_EQ(sendError(all + all), 0);
  closePrinter();
  EXPECT_FALSE(printerIsOpen());
  // Twice the size of the 512 bytes expected, so that surplus bytes would show in the count.
  std::string fromFifo(1024, '\0');
  EXPECT_EQ(readSome(reader, fromFifo.data(), fromFifo.size()), 512);
  EXPECT_EQ(fromFifo.substr(0, 512), all + all);
  closeDescriptor(reader);

  // A file gets each code as its code page 437 character in UTF-8, as the spooler's text.
  const auto file = directory.write("printer", "").string();
  openPrinter(file);
  EXPECT_EQ(sendError("\x01\t\xC9\xCD\xBB\x7F\x82\r\n"), 0);
  // Read while the printer is still open, so the bytes must reach the file without waiting for
  // closePrinter. 0x01 becomes ☺ and 0x82 becomes é, while tab, CR and LF stay as they are.
  EXPECT_EQ(contentsOf(file), "☺\t╔═╗⌂é\r\n");
  EXPECT_EQ(sendError(all + all), 0);
  closePrinter();
  EXPECT_EQ(contentsOf(file), "☺\t╔═╗⌂é\r\n" + spoolerText(all + all));
}

// The form of the name alone decides, and nothing has to exist. A leading "/", "./" or "../" makes
// a path; a slash further on does not, so "paper/instance" is a queue.
TEST_F(PrinterTest, ADestinationIsADeviceWhenItIsAPathAndAQueueOtherwise) {
  struct Case {
    const char* destination;
    PrinterRoute route;
  };
  const Case cases[] = {
      {"", PrinterRoute::none},           {"/dev/lp1", PrinterRoute::device},
      {"./paper", PrinterRoute::device},  {"../paper", PrinterRoute::device},
      {"office", PrinterRoute::spooler},  {"paper/instance", PrinterRoute::spooler},
      {".hidden", PrinterRoute::spooler}, {"-dash", PrinterRoute::spooler},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(routeFor(c.destination), c.route);
  }
}

// The second argument of routeFor picks the naming rules, so both sets are checked on every
// system. A port takes one digit from 1 to 9: "lpt9:" is a device, while "LPT0" and "COM10" are
// queues.
TEST_F(PrinterTest, WindowsNamesPathsByDriveAndBackslashAndItsPortsAsDevices) {
  struct Case {
    const char* destination;
    PrinterRoute windows;
    PrinterRoute elsewhere;
  };
  constexpr auto device = PrinterRoute::device;
  constexpr auto spooler = PrinterRoute::spooler;
  const Case cases[] = {
      {"C:\\paper.txt", device, spooler},
      {"d:paper", device, spooler},
      {".\\paper", device, spooler},
      {"..\\paper", device, spooler},
      {"\\\\?\\C:\\long\\paper", device, spooler},
      {"\\\\.\\LPT2", device, spooler},
      {"LPT1", device, spooler},
      {"lpt9:", device, spooler},
      {"PRN", device, spooler},
      {"com3", device, spooler},
      {"./paper", device, device},
      {"/dev/lp1", device, device},
      {"\\\\server\\office", spooler, spooler},
      {"LPT0", spooler, spooler},
      {"COM10", spooler, spooler},
      {"LPT", spooler, spooler},
      {"PRN2", spooler, spooler},
      {"Office Laser", spooler, spooler},
      {".hidden", spooler, spooler},
      {"1:", spooler, spooler},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(routeFor(c.destination, true), c.windows);
    EXPECT_EQ(routeFor(c.destination, false), c.elsewhere);
  }
}

TEST_F(PrinterTest, ANamedFileIsAppendedToOrMadeButNeverWhereTheSystemKeepsDevices) {
  const auto paper = directory.write("paper", "earlier\r\n").string();
  printerDestination = paper;
  EXPECT_EQ(chooseError(), 0);
  EXPECT_EQ(sendError("ab"), 0);
  finishPrintout("IMG");
  closePrinter();
  EXPECT_EQ(contentsOf(paper), "earlier\r\nab");

  // A named file that is not there is made, and the printout is its first text.
  printerDevicePath = directory.write("default-device", "").string();
  printerDestination = pathOf("new-paper");
  EXPECT_EQ(chooseError(), 0);
  EXPECT_EQ(sendError("cd"), 0);
  closePrinter();
  EXPECT_EQ(contentsOf(pathOf("new-paper")), "cd");

  // Where the system keeps its devices nothing is made: the name fails as a missing device does,
  // without asking the spooler in its place.
  struct Case {
    const char* name;
    std::string destination;
    bool windowsName;  // tried only where names are Windows'; the others only elsewhere
  };
  const Case cases[] = {
      {"a missing directory", pathOf("no/such/paper"), systemWindowsNames},
      {"under /dev", "/dev/velmar-no-such-printer", false},
      {"a device name of Windows", "\\\\.\\VELMAR-NO-SUCH-PRINTER", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The missing directory carries systemWindowsNames itself and so runs everywhere, while the
    // other two cases each run on one kind of system.
    if (c.windowsName != systemWindowsNames) continue;
    printerDestination = c.destination;
    EXPECT_EQ(chooseError(), errors::deviceUnavailable);
    EXPECT_EQ(printerFailure.fault, PrinterFault::systemError);
    EXPECT_EQ(printerFailure.systemError, ENOENT);
    EXPECT_FALSE(printerIsOpen());
    EXPECT_FALSE(std::filesystem::exists(c.destination));
  }
  // The default device was there and could have taken text, yet it stays empty: a named
  // destination that fails is not replaced by it.
  EXPECT_EQ(contentsOf(printerDevicePath), "");
}

TEST_F(PrinterTest, WithoutADestinationTheDeviceIsTriedAndWhereItIsNotThereTheSpooler) {
  struct Case {
    const char* name;
    std::string device;
    int16_t error;  // with the spooler out of reach, as in every unit test
    PrinterFault fault;
  };
  const auto file = directory.write("lp0", "").string();
  // A spooler of the system's own (no library to load) always answers, and here has no printer.
  const bool ownSpooler = *systemSpoolerLibrary == '\0';
  const Case cases[] = {
      {"the device", file, 0, PrinterFault::unknown},
      {"absent: the spooler's default, here out of reach or none", pathOf("missing"),
       errors::deviceUnavailable,
       ownSpooler ? PrinterFault::noDefaultQueue : PrinterFault::noPrinter},
      {"a directory is no absent device: no spooler asked", directory.path().string(),
       errors::deviceUnavailable, PrinterFault::systemError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    closePrinter();
    // Cleared so that a case cannot pass on the fault the one before it left behind. The case that
    // succeeds expects `unknown`, which shows that no fault was recorded.
    printerFailure = {};
    printerDevicePath = c.device;
    int16_t error = chooseError();
    // A choice that raises nothing may still fail once text is sent or the printout is finished.
    // The number from that stage then replaces the 0, so a case holds whichever stage reports the
    // failure.
    if (error == 0 && printerIsOpen()) {
      try {
        sendToPrinter('x', 100);
        finishPrintout("IMG");
      } catch (const RunError& failure) {
        error = failure.errorCode;
      }
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(printerFailure.fault, c.fault);
    if (c.error != 0) {
      EXPECT_EQ(printerFailure.destination, c.device) << "the device tried";
    }
    EXPECT_EQ(printerIsOpen(), c.error == 0) << "after a failure the next printout chooses again";
  }
  // A single x: only the first case reached this file.
  EXPECT_EQ(contentsOf(file), "x");
}

TEST_F(PrinterTest, OpeningFailsWith68WithTheSystemsReasonAndHoldsNothing) {
  const auto fifo = pathOf("fifo");
  ASSERT_TRUE(makeFifo(fifo));
  const auto readOnly = directory.write("read-only", "");
  // A user such as root can open the file whatever its permissions say, so the EACCES case is
  // added only where the refusal takes effect.
  const bool refused = refuseAllAccess(readOnly.string()) && !permissionsIgnored();
  struct Case {
    const char* name;
    std::string path;
    int systemError;
  };
  std::vector<Case> cases = {
      {"missing", pathOf("missing"), ENOENT},
      {"missing directory", pathOf("no/such/printer"), ENOENT},
      {"a directory", directory.path().string(), EISDIR},
      {"a FIFO without a reader fails at once instead of blocking", fifo, ENXIO},
  };
  if (refused) cases.push_back({"no write access", readOnly.string(), EACCES});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    printerFailure = {};
    try {
      openPrinter(c.path);
      // Reached only when openPrinter returns without raising. It records the failure and lets the
      // checks below run too.
      ADD_FAILURE() << "opened";
    } catch (const RunError& error) {
      EXPECT_EQ(error.errorCode, errors::deviceUnavailable);
    }
    EXPECT_EQ(printerFailure.fault, PrinterFault::systemError);
    EXPECT_EQ(printerFailure.destination, c.path);
    EXPECT_EQ(printerFailure.systemError, c.systemError);
    EXPECT_FALSE(printerIsOpen());
  }
  EXPECT_FALSE(std::filesystem::exists(pathOf("missing"))) << "the device is never created";
}

TEST_F(PrinterTest, WriteFailuresMapToThePrinterErrorsAndTheirReasons) {
  const auto expectFailure = [](PrinterFault fault, const std::string& destination) {
    EXPECT_EQ(printerFailure.fault, fault);
    EXPECT_EQ(printerFailure.destination, destination);
  };
  // On Linux this device opens normally but refuses every write for lack of space, which is
  // reported as a printer out of paper.
  openPrinter("/dev/full");
  EXPECT_EQ(sendError("x"), errors::printerOutOfPaper);
  expectFailure(PrinterFault::outOfPaper, "/dev/full");
  closePrinter();

  // A terminal whose other side closed reports EIO: a write fault, as of a printer off line.
  std::string terminal;
  const int controlling = openTerminalPair(terminal);
  ASSERT_GE(controlling, 0);
  openPrinter(terminal);
  // One byte goes through while both sides are open, so the failure of the next can come only from
  // closing the other side.
  EXPECT_EQ(sendError("x"), 0);
  closeDescriptor(controlling);
  EXPECT_EQ(sendError("y"), errors::printerWriteFault);
  expectFailure(PrinterFault::offLine, terminal);
  closePrinter();

  // A reader that goes away gives EPIPE, and the program lives on: any other fault, told by the
  // system's reason.
  const auto fifo = pathOf("fifo");
  ASSERT_TRUE(makeFifo(fifo));
  const int reader = openWithoutWaiting(fifo, false);
  openPrinter(fifo);
  EXPECT_EQ(sendError("x"), 0);
  closeDescriptor(reader);
  // By default the signal SIGPIPE ends a process that writes to a pipe without readers, so getting
  // an error number back here shows that it did not.
  EXPECT_EQ(sendError("y"), errors::deviceIoError);
  expectFailure(PrinterFault::systemError, fifo);
  EXPECT_EQ(printerFailure.systemError, EPIPE);
}

TEST_F(PrinterTest, APrinterThatTakesNothingIsNotReadyAndOneThatCatchesUpIsWaitedFor) {
  const auto fifo = pathOf("fifo");
  ASSERT_TRUE(makeFifo(fifo));
  const int reader = openWithoutWaiting(fifo, false);
  openPrinter(fifo);
  // With a wait of 0 a full FIFO refuses at once, so this ends as the exact number of bytes the
  // FIFO holds. The refused byte is not counted.
  std::size_t filled = 0;
  while (sendError("f", 0) == 0) ++filled;
  EXPECT_GT(filled, 0u);
  EXPECT_EQ(sendError("x", 50), errors::printerNotReady);
  EXPECT_EQ(printerFailure.fault, PrinterFault::noAnswer);
  EXPECT_EQ(printerFailure.destination, fifo);

  // The reader drains the FIFO a little later; the byte waits for it and goes through.
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char block[4096];
    for (std::size_t got = 0; got < filled;) {
      // Asks for no more than is left of the filling, so that the z sent meanwhile stays in the
      // FIFO. With 5000 bytes filled, full reads take 4096 and then 904.
      const long n = readSome(reader, block, std::min(sizeof block, filled - got));
      // The reader does not wait, so a read may bring nothing; only bytes really read are counted.
      if (n > 0) got += static_cast<std::size_t>(n);
    }
  });
  // The wait is far longer than the thread's 50 ms pause, so a slow machine does not turn it into
  // a timeout.
  EXPECT_EQ(sendError("z", 10000), 0);
  // The thread uses this test's variables and descriptor by reference, so it must end before the z
  // is read and the descriptor closed.
  drain.join();
  char byte = 0;
  while (readSome(reader, &byte, 1) != 1) {
  }
  EXPECT_EQ(byte, 'z');
  closeDescriptor(reader);
}

}  // namespace
