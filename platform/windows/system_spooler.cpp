#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/printer/printer.h"
#include "platform/printer/spooler.h"
#include "platform/run_error.h"
#include "platform/windows/system_text.h"

// After windows.h, which it needs first.
#include <winspool.h>

namespace {

// How a job ended, as the worker that ran it tells.
struct JobOutcome {
  PrinterFault fault = PrinterFault::unknown;  // unknown: the job was taken
  int16_t errorCode = 0;
  std::string queue;  // the printer that took it or refused it; empty before one is known
};

// The printer the system prints to by default; empty when none is set.
std::wstring defaultPrinter() {
  DWORD length = 0;
  ::GetDefaultPrinterW(nullptr, &length);
  if (length == 0) return {};
  std::wstring name(length, L'\0');
  if (!::GetDefaultPrinterW(name.data(), &length)) return {};
  name.resize(length > 0 ? length - 1 : 0);
  return name;
}

// Sends `printout` to `queue` (the default printer when empty) as one job in the spooler's RAW
// data type: the bytes reach the printer as they are, code page 437, as a device would get them.
JobOutcome runJob(const std::string& queue, const std::wstring& title,
                  const std::string& printout) {
  JobOutcome outcome;
  const std::wstring printer = queue.empty() ? defaultPrinter() : wideOf(queue);
  if (printer.empty()) return {PrinterFault::noDefaultQueue, errors::deviceUnavailable, ""};
  outcome.queue = utf8Of(printer);
  HANDLE handle = nullptr;
  if (!::OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_PRINTER_NAME || error == ERROR_INVALID_NAME ||
        error == ERROR_FILE_NOT_FOUND)
      outcome.fault = PrinterFault::noQueue, outcome.errorCode = errors::deviceIoError;
    else if (error == ERROR_ACCESS_DENIED)
      outcome.fault = PrinterFault::refused, outcome.errorCode = errors::deviceIoError;
    else
      outcome.fault = PrinterFault::noSpooler, outcome.errorCode = errors::deviceUnavailable;
    return outcome;
  }
  DOC_INFO_1W document{};
  document.pDocName = const_cast<wchar_t*>(title.c_str());
  document.pDatatype = const_cast<wchar_t*>(L"RAW");
  bool taken = false;
  if (::StartDocPrinterW(handle, 1, reinterpret_cast<BYTE*>(&document)) != 0) {
    bool written = ::StartPagePrinter(handle) != 0;
    std::size_t sent = 0;
    while (written && sent < printout.size()) {
      DWORD count = 0;
      written = ::WritePrinter(handle, const_cast<char*>(printout.data() + sent),
                               static_cast<DWORD>(printout.size() - sent), &count) &&
                count > 0;
      sent += count;
    }
    if (written) written = ::EndPagePrinter(handle) != 0;
    taken = ::EndDocPrinter(handle) != 0 && written;
    if (!written)
      outcome.fault = PrinterFault::connectionLost, outcome.errorCode = errors::printerNotReady;
  } else {
    outcome.fault = PrinterFault::refused, outcome.errorCode = errors::deviceIoError;
  }
  ::ClosePrinter(handle);
  if (!taken && outcome.fault == PrinterFault::unknown)
    outcome.fault = PrinterFault::refused, outcome.errorCode = errors::deviceIoError;
  return outcome;
}

}  // namespace

bool spoolerBuiltIn() { return true; }

std::string printThroughSpooler(const std::string& queue, std::string_view imageName,
                                std::string_view printout, int waitMilliseconds) {
  // The job runs on a worker of its own, which the printout stops waiting for at the deadline:
  // the spooler's calls take no deadline of their own.
  auto job = std::make_shared<std::packaged_task<JobOutcome()>>(
      [queue, title = wideOf(jobTitle(imageName)), text = std::string(printout)] {
        return runJob(queue, title, text);
      });
  std::future<JobOutcome> result = job->get_future();
  std::thread([job] { (*job)(); }).detach();
  if (result.wait_for(std::chrono::milliseconds(waitMilliseconds)) != std::future_status::ready)
    failSpoolerJob(errors::printerNotReady, PrinterFault::noAnswer, queue);
  const JobOutcome outcome = result.get();
  if (outcome.fault != PrinterFault::unknown)
    failSpoolerJob(outcome.errorCode, outcome.fault, outcome.queue.empty() ? queue : outcome.queue);
  return outcome.queue;
}
