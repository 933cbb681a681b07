// The time a RAW job takes on Windows' spooler from its start to the spooler taking it, for the
// text of a typical printout as a text printer gets it: the reference beside spooler_bench's
// printout drawn as pages (bench/wine.py runs both under wine).
//
//   raw_job_bench PRINTER
//
// Prints `name = number` lines: the median and the slowest of the repetitions, and the first.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>

#include "bench/job_timings.h"

namespace {

// The printout of the record spooler_bench prints, as a device gets it.
constexpr char printout[] =
    "Image Name: IMAGE-002\r\n\r\nLibrary Name: Second library\r\n\r\n"
    "Title: A field of poppies\r\n\r\nDescription:\r\nRed and green\r\nSummer\r\n\r\n\r\n";

// One RAW job of `printout` on `printer`; false when the spooler refused any step.
bool rawJob(std::wstring& printer) {
  HANDLE handle = nullptr;
  if (!::OpenPrinterW(printer.data(), &handle, nullptr)) return false;
  DOC_INFO_1W document{};
  wchar_t name[] = L"velmar: IMAGE-002";
  wchar_t type[] = L"RAW";
  document.pDocName = name;
  document.pDatatype = type;
  DWORD written = 0;
  const bool taken =
      ::StartDocPrinterW(handle, 1, reinterpret_cast<BYTE*>(&document)) != 0 &&
      ::StartPagePrinter(handle) &&
      ::WritePrinter(handle, const_cast<char*>(printout), sizeof printout - 1, &written) &&
      ::EndPagePrinter(handle) && ::EndDocPrinter(handle);
  ::ClosePrinter(handle);
  return taken;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: raw_job_bench PRINTER\n");
    return 2;
  }
  constexpr int repetitions = 31;
  std::wstring printer(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
  return timeJobs("raw", repetitions, [&] {
    if (rawJob(printer)) return true;
    std::fprintf(stderr, "raw_job_bench: the spooler refused the job (%lu)\n", ::GetLastError());
    return false;
  });
}
