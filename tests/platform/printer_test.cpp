/*
 * Checks the path of a printout from choosing a printer to its last byte, with files, FIFOs and a
 * pseudo-terminal in place of a real device. The tests set the global destination and device path,
 * choose or open the printer, send bytes one at a time and compare the error number raised. The
 * open printer and both globals outlive a test, so the fixture resets them after each one.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

// The error number sending `bytes` raises, or 0 when every byte is taken.
int16_t sendError(std::string_view bytes, int waitMilliseconds = 100) {
  try {
    // The wait applies to each byte, not to the whole text, and the first failure ends the loop
    // with the remaining bytes unsent.
    for (const char byte : bytes) sendToPrinter(byte, waitMilliseconds);
  } catch (const RunError& error) {
    return error.errorCode;
  }
  return 0;
}

class PrinterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs after a failed test too. Without it the next test would start with this one's open
    // printer, or choose a path in a directory it does not own.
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
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string pathOf(const char* name) { return (directory.path() / name).string(); }

  ScratchDirectory directory;
};

TEST_F(PrinterTest, EveryByteReachesTheDeviceUnchanged) {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  const auto path = directory.write("printer", "");
  openPrinter(path);
  EXPECT_TRUE(printerIsOpen());
  EXPECT_EQ(sendError(all + all), 0);
  closePrinter();
  EXPECT_FALSE(printerIsOpen());
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), all + all);
}

TEST_F(PrinterTest, ADestinationIsADeviceWhenItIsAPathAndAQueueOtherwise) {
  struct Case {
    const char* destination;
    PrinterRoute route;
  };
  // A path starts with /, ./ or ../ here. A slash further in does not make one, nor does a leading
  // dot without a slash after it.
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

TEST_F(PrinterTest, ANamedFileIsAppendedToAndANamedDeviceIsNeverCreatedNorReplaced) {
  const auto paper = directory.write("paper", "earlier\r\n").string();
  printerDestination = paper;
  EXPECT_EQ(chooseError(), 0);
  EXPECT_EQ(sendError("ab"), 0);
  // For a device this adds nothing to the output: the file must end with ab.
  finishPrintout("IMG");
  closePrinter();
  EXPECT_EQ(contentsOf(paper), "earlier\r\nab");

  // A missing named device fails as a device does, without asking the spooler in its place.
  printerDevicePath = directory.write("default-device", "").string();
  printerDestination = pathOf("missing");
  EXPECT_EQ(chooseError(), errors::deviceUnavailable);
  EXPECT_FALSE(printerIsOpen());
  EXPECT_FALSE(std::filesystem::exists(pathOf("missing")));
  EXPECT_EQ(contentsOf(printerDevicePath), "");
}

TEST_F(PrinterTest, WithoutADestinationTheDeviceIsTriedAndWhereItIsNotThereTheSpooler) {
  struct Case {
    const char* name;
    std::string device;
    int16_t error;  // with the spooler out of reach, as in every unit test
  };
  const auto file = directory.write("lp0", "").string();
  const Case cases[] = {
      {"the device", file, 0},
      {"absent: the spooler's default, here out of reach", pathOf("missing"),
       errors::deviceUnavailable},
      {"a directory is no absent device: no spooler asked", directory.path().string(),
       errors::deviceUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    closePrinter();
    printerDevicePath = c.device;
    int16_t error = chooseError();
    // Choosing may succeed and the spooler fail only later, so a byte is sent and the printout
    // finished before the error is compared.
    if (error == 0 && printerIsOpen()) {
      try {
        sendToPrinter('x', 100);
        finishPrintout("IMG");
      } catch (const RunError& failure) {
        error = failure.errorCode;
      }
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(printerIsOpen(), c.error == 0) << "after a failure the next printout chooses again";
  }
  EXPECT_EQ(contentsOf(file), "x");
}

TEST_F(PrinterTest, OpeningFailsWith68AndHoldsNothing) {
  const auto fifo = pathOf("fifo");
  // Opening a FIFO for writing normally blocks until a reader comes; this one never gets a reader,
  // so a blocking open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto readOnly = directory.write("read-only", "");
  ::chmod(readOnly.c_str(), 0400);
  struct Case {
    const char* name;
    std::string path;
  };
  std::vector<Case> cases = {
      {"missing", pathOf("missing")},
      {"missing directory", pathOf("no/such/printer")},
      {"a directory", directory.path().string()},
      {"a FIFO without a reader fails at once instead of blocking", fifo},
  };
  // Root may write whatever the mode bits say, so this case holds for other users only.
  if (geteuid() != 0) cases.push_back({"no write access", readOnly.string()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      openPrinter(c.path);
      ADD_FAILURE() << "opened";
    } catch (const RunError& error) {
      EXPECT_EQ(error.errorCode, errors::deviceUnavailable);
    }
    EXPECT_FALSE(printerIsOpen());
  }
  EXPECT_FALSE(std::filesystem::exists(pathOf("missing"))) << "the device is never created";
}

TEST_F(PrinterTest, WriteFailuresMapToThePrinterErrors) {
  // Linux answers each write to this device with ENOSPC, which stands for a printer without paper.
  openPrinter("/dev/full");
  EXPECT_EQ(sendError("x"), errors::printerOutOfPaper);
  closePrinter();

  // A terminal whose other side closed reports EIO: a write fault.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ::grantpt(master);
  ::unlockpt(master);
  openPrinter(::ptsname(master));
  EXPECT_EQ(sendError("x"), 0);
  ::close(master);
  EXPECT_EQ(sendError("y"), errors::printerWriteFault);
  closePrinter();

  // A reader that goes away gives EPIPE, and the program lives on: any other fault.
  const auto fifo = pathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader comes first and does not block: its own open returns without a writer, and
  // openPrinter then finds a reader present.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  openPrinter(fifo);
  EXPECT_EQ(sendError("x"), 0);
  ::close(reader);
  EXPECT_EQ(sendError("y"), errors::deviceIoError);
}

TEST_F(PrinterTest, APrinterThatTakesNothingIsNotReadyAndOneThatCatchesUpIsWaitedFor) {
  const auto fifo = pathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  openPrinter(fifo);
  std::size_t filled = 0;
  while (sendError("f", 0) == 0) ++filled;
  EXPECT_GT(filled, 0u);
  EXPECT_EQ(sendError("x", 50), errors::printerNotReady);

  // The reader drains the FIFO a little later; the byte waits for it and goes through.
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char block[4096];
    for (std::size_t got = 0; got < filled;) {
      // The limit keeps the drain from swallowing the z that is waiting to be sent. Had 5000 bytes
      // gone in, full reads would ask for 4096 and then 904.
      const ssize_t n = ::read(reader, block, std::min(sizeof block, filled - got));
      if (n > 0) got += static_cast<std::size_t>(n);
    }
  });
  EXPECT_EQ(sendError("z", 10000), 0);
  drain.join();
  char byte = 0;
  // The descriptor does not block, so an early read fails and is repeated. The first byte left
  // must be z; an x here would mean that the timed-out byte had gone through after all.
  while (::read(reader, &byte, 1) != 1) {
  }
  EXPECT_EQ(byte, 'z');
  ::close(reader);
}

}  // namespace
