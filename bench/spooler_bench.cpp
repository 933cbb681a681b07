// The time from P to the job accepted by the spooler, on the queue QUEUE of the spooler that
// CUPS_SERVER names:
//
//   spooler_bench QUEUE
//
// Each repetition runs printRecord on a typical record, with its own connection and job, as P
// does. Prints `name = number` lines: the median and the slowest of the repetitions, and the
// first, which also loads the spooler's library.
#include <cstdio>

#include "bench/job_timings.h"
#include "catalog/records.h"
#include "platform/printer/printer.h"
#include "platform/run_error.h"
#include "printing/printout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: spooler_bench QUEUE\n");
    return 2;
  }
  constexpr int repetitions = 31;
  printerDestination = argv[1];
  currentRecord = {
      "IMAGE-002", "Second library", "A field of poppies", {"Red and green", "Summer"}};
  return timeJobs("velmar", repetitions, [] {
    try {
      printRecord();
    } catch (const RunError& error) {
      std::fprintf(stderr, "spooler_bench: printer error %d\n", error.errorCode);
      return false;
    }
    return true;
  });
}
