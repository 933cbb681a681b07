#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer/printer.h"
#include "platform/printer/spooler.h"
#include "platform/run_error.h"
#include "platform/windows/system_text.h"

// After windows.h, which it needs first.
#include <winspool.h>

// A printout through the system's spooler is drawn as pages (GDI), so that every printer takes
// it, those that take no plain text too. The job runs on a worker of its own, since the spooler's
// calls take no deadline: the printout waits for it until its deadline, then gives up on it and
// cancels the job, and the worker, when it comes back, ends the job unprinted.

namespace {

// clang-format off
// The fixed-pitch faces a printout is drawn in: the first of them the system has, else the one it
// chooses for a fixed pitch.
constexpr const wchar_t* printFaces[] = {
    L"Consolas",
    L"Courier New",
    L"Lucida Console",
};
// clang-format on

// The largest size the text is drawn at, in points, however wide the sheet.
constexpr int largestPoints = 12;
// How long the cancelling of a job that missed its deadline may take before the printout says the
// job may still print.
constexpr int cancelWaitMilliseconds = 1000;

// How a job ended, as the worker that ran it tells.
struct JobOutcome {
  PrinterFault fault = PrinterFault::unknown;  // unknown: the job was taken
  int16_t errorCode = 0;
  std::string queue;  // the printer that took it or refused it; empty before one is known
};

// Where a job's worker has got to, shared with the printout that waits for it.
struct JobProgress {
  std::mutex lock;
  std::condition_variable changed;
  // The spooler has the whole job from here on: only cancelling it can keep it from printing.
  bool handedOver = false;
  bool done = false;
  // The printout stopped waiting: the worker ends the job unprinted if it has not handed it over.
  bool abandoned = false;
  // The printer asks where to save the job (a file, a PDF), and the dialog that asks is open: the
  // person answers it, so the printout's deadline waits meanwhile.
  bool asking = false;
  std::wstring printer;
  int jobNumber = 0;  // the spooler's number for the job, once it has one
  JobOutcome outcome;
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

// True when the printer open at `handle` prints to a file the person names when the job starts
// (the port "PORTPROMPT:", as "Microsoft Print to PDF" has, or "FILE:").
bool asksForFile(HANDLE handle) {
  DWORD needed = 0;
  ::GetPrinterW(handle, 5, nullptr, 0, &needed);
  std::vector<BYTE> information(needed);
  bool prompts = false;
  if (needed > 0 && ::GetPrinterW(handle, 5, information.data(), needed, &needed)) {
    const auto* details = reinterpret_cast<const PRINTER_INFO_5W*>(information.data());
    const std::wstring port = details->pPortName ? details->pPortName : L"";
    prompts = _wcsicmp(port.c_str(), L"PORTPROMPT:") == 0 || _wcsicmp(port.c_str(), L"FILE:") == 0;
  }
  return prompts;
}

// The outcome of a printer that could not be reached, by the system's reason `error`.
JobOutcome unreachable(DWORD error, const std::string& queue) {
  switch (error) {
    case ERROR_INVALID_PRINTER_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return {PrinterFault::noQueue, errors::deviceIoError, queue};
    case ERROR_ACCESS_DENIED: return {PrinterFault::refused, errors::deviceIoError, queue};
    default: return {PrinterFault::noSpooler, errors::deviceUnavailable, queue};
  }
}

// The outcome of a job the spooler would not start, by the system's reason `error`.
JobOutcome notStarted(DWORD error, const std::string& queue) {
  switch (error) {
    case ERROR_OUT_OF_PAPER: return {PrinterFault::outOfPaper, errors::printerOutOfPaper, queue};
    case ERROR_NOT_READY:
    case ERROR_PRINTER_DELETED: return {PrinterFault::offLine, errors::printerWriteFault, queue};
    default: return {PrinterFault::refused, errors::deviceIoError, queue};
  }
}

// True when a face named `face` is among the fonts `context` can draw with.
bool hasFace(HDC context, const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  ::EnumFontFamiliesExW(
      context, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// A fixed-pitch font `height` dots high (cell height less internal leading: the size), the first
// of printFaces that `context` has.
HFONT fixedPitchFont(HDC context, int height) {
  LOGFONTW font{};
  font.lfHeight = -height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  for (const wchar_t* face : printFaces) {
    if (hasFace(context, face)) {
      wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
      break;
    }
  }
  return ::CreateFontIndirectW(&font);
}

// How the printout stands on each page: its text area, and the font and the cell that fit 80
// columns into its width.
struct PageLayout {
  PageArea area;
  HFONT font = nullptr;
  int columnWidth = 0;
  int rowHeight = 0;
  int rows = 0;
};

// Chooses the font and cell for `context`'s sheet and selects the font: the largest size, up to
// largestPoints, at which a character's advance fits a column.
PageLayout layOutPage(HDC context) {
  const PageMetrics page{
      ::GetDeviceCaps(context, LOGPIXELSX),      ::GetDeviceCaps(context, LOGPIXELSY),
      ::GetDeviceCaps(context, PHYSICALWIDTH),   ::GetDeviceCaps(context, PHYSICALHEIGHT),
      ::GetDeviceCaps(context, PHYSICALOFFSETX), ::GetDeviceCaps(context, PHYSICALOFFSETY),
      ::GetDeviceCaps(context, HORZRES),         ::GetDeviceCaps(context, VERTRES)};
  PageLayout layout;
  layout.area = textAreaOf(page);
  layout.columnWidth = std::max(layout.area.width / pageColumns, 1);
  int height = std::max(::MulDiv(largestPoints, page.dotsPerInchDown, 72), 1);
  for (int tries = 0; tries < 3; ++tries) {
    if (layout.font) ::DeleteObject(layout.font);
    layout.font = fixedPitchFont(context, height);
    ::SelectObject(context, layout.font);
    SIZE advance{};
    ::GetTextExtentPoint32W(context, L"M", 1, &advance);
    if (advance.cx <= layout.columnWidth || advance.cx == 0) break;
    height = std::max(static_cast<int>(height * layout.columnWidth / advance.cx), 1);
  }
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(context, &metrics);
  layout.rowHeight = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading, 1);
  layout.rows = std::max(layout.area.height / layout.rowHeight, 1);
  return layout;
}

// Draws `page`'s rows into their cells, each character in its own column.
void drawPage(HDC context, const PageLayout& layout, const std::vector<std::u16string>& page) {
  const std::vector<INT> advances(pageColumns, layout.columnWidth);
  for (std::size_t row = 0; row < page.size(); ++row) {
    const std::u16string& text = page[row];
    if (text.empty()) continue;
    ::ExtTextOutW(context, layout.area.left,
                  layout.area.top + static_cast<int>(row) * layout.rowHeight, 0, nullptr,
                  reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT>(text.size()),
                  advances.data());
  }
}

// True, after the last page is drawn, when the printout still waits for the job: the job is then
// handed over. False when it was given up on, and the job is to end unprinted.
bool handOver(JobProgress& progress) {
  std::lock_guard hold(progress.lock);
  if (progress.abandoned) return false;
  progress.handedOver = true;
  return true;
}

void setAsking(JobProgress& progress, bool asking) {
  {
    std::lock_guard hold(progress.lock);
    progress.asking = asking;
  }
  progress.changed.notify_all();
}

bool abandoned(JobProgress& progress) {
  std::lock_guard hold(progress.lock);
  return progress.abandoned;
}

// Draws `printout` as a job titled `title` on the worker's printer, named `queue` in failures;
// with `prompts`, the printer asks where to save the job as it starts.
JobOutcome drawJob(JobProgress& progress, const std::string& queue, const std::wstring& title,
                   const std::string& printout, bool prompts) {
  const HDC context = ::CreateDCW(L"WINSPOOL", progress.printer.c_str(), nullptr, nullptr);
  if (!context) return unreachable(::GetLastError(), queue);
  JobOutcome outcome{PrinterFault::unknown, 0, queue};
  if (abandoned(progress)) {
    ::DeleteDC(context);
    return outcome;
  }
  const PageLayout layout = layOutPage(context);
  ::SetBkMode(context, TRANSPARENT);
  ::SetTextColor(context, RGB(0, 0, 0));
  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = title.c_str();
  setAsking(progress, prompts);
  const int job = ::StartDocW(context, &document);
  if (prompts) setAsking(progress, false);
  if (job <= 0) {
    // A person who closes the dialog that asks where to save has chosen not to print.
    if (::GetLastError() != ERROR_CANCELLED) outcome = notStarted(::GetLastError(), queue);
  } else {
    {
      std::lock_guard hold(progress.lock);
      progress.jobNumber = job;
    }
    bool drawn = true;
    for (const auto& page : printedPages(printout, layout.rows)) {
      if (abandoned(progress)) break;
      drawn = ::StartPage(context) > 0;
      if (drawn) drawPage(context, layout, page);
      drawn = drawn && ::EndPage(context) > 0;
      if (!drawn) break;
    }
    if (drawn && handOver(progress)) {
      if (::EndDoc(context) <= 0)
        outcome = {PrinterFault::connectionLost, errors::printerNotReady, queue};
    } else {
      ::AbortDoc(context);
      if (!drawn) outcome = {PrinterFault::connectionLost, errors::printerNotReady, queue};
    }
  }
  ::DeleteDC(context);
  ::DeleteObject(layout.font);
  return outcome;
}

// The job's whole run on its worker: finds the printer, draws the job and tells the printout.
void runJob(const std::shared_ptr<JobProgress>& progress, const std::string& queue,
            const std::wstring& title, const std::string& printout) {
  JobOutcome outcome;
  const std::wstring printer = queue.empty() ? defaultPrinter() : wideOf(queue);
  if (printer.empty()) {
    outcome = {PrinterFault::noDefaultQueue, errors::deviceUnavailable, ""};
  } else {
    {
      std::lock_guard hold(progress->lock);
      progress->printer = printer;
    }
    // Opened first: its failure tells a printer the system lacks from a spooler that is not there.
    HANDLE handle = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) {
      outcome = unreachable(::GetLastError(), utf8Of(printer));
    } else {
      const bool prompts = asksForFile(handle);
      ::ClosePrinter(handle);
      outcome = drawJob(*progress, utf8Of(printer), title, printout, prompts);
    }
  }
  std::lock_guard hold(progress->lock);
  progress->outcome = outcome;
  progress->done = true;
  progress->changed.notify_all();
}

// Deletes job `jobNumber` of `printer` from the spooler, waiting for it at most
// cancelWaitMilliseconds; true when the spooler did so.
bool cancelJob(const std::wstring& printer, int jobNumber) {
  struct Cancelling {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool cancelled = false;
  };
  auto cancelling = std::make_shared<Cancelling>();
  std::thread([cancelling, printer, jobNumber] {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
    bool cancelled = false;
    if (::OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &access)) {
      cancelled =
          ::SetJobW(handle, static_cast<DWORD>(jobNumber), 0, nullptr, JOB_CONTROL_DELETE) != 0;
      ::ClosePrinter(handle);
    }
    std::lock_guard hold(cancelling->lock);
    cancelling->cancelled = cancelled;
    cancelling->done = true;
    cancelling->changed.notify_all();
  }).detach();
  std::unique_lock hold(cancelling->lock);
  cancelling->changed.wait_for(hold, std::chrono::milliseconds(cancelWaitMilliseconds),
                               [&] { return cancelling->done; });
  return cancelling->done && cancelling->cancelled;
}

// Waits for the job's worker, `hold` held: up to `waitMilliseconds`, the time a person takes to
// answer the dialog that asks where to save not counted. True once the worker is done.
bool awaitJob(JobProgress& progress, std::unique_lock<std::mutex>& hold, int waitMilliseconds) {
  for (;;) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    if (!progress.changed.wait_until(hold, deadline,
                                     [&] { return progress.done || progress.asking; }))
      return false;
    progress.changed.wait(hold, [&] { return progress.done || !progress.asking; });
    if (progress.done) return true;
  }
}

}  // namespace

bool spoolerBuiltIn() { return true; }

std::string printThroughSpooler(const std::string& queue, std::string_view imageName,
                                std::string_view printout, int waitMilliseconds) {
  // A job given up on whose worker has not come back holds the spooler's attention: none is
  // started behind it, where it would wait as long and print when the spooler wakes.
  static std::shared_ptr<JobProgress> lastJob;
  if (lastJob) {
    std::unique_lock hold(lastJob->lock);
    if (!lastJob->done) {
      const std::wstring printer = lastJob->printer;
      hold.unlock();
      failSpoolerJob(errors::printerNotReady, PrinterFault::stillWaiting,
                     printer.empty() ? queue : utf8Of(printer));
    }
  }
  auto progress = std::make_shared<JobProgress>();
  lastJob = progress;
  std::thread(runJob, progress, queue, wideOf(jobTitle(imageName)), std::string(printout)).detach();
  std::unique_lock hold(progress->lock);
  if (!awaitJob(*progress, hold, waitMilliseconds)) {
    // Given up on: a job not yet handed over ends unprinted when its worker comes back; one the
    // spooler has whole is deleted there, if the spooler answers.
    progress->abandoned = true;
    const bool handedOver = progress->handedOver;
    const std::wstring printer = progress->printer;
    const int jobNumber = progress->jobNumber;
    hold.unlock();
    const std::string name = printer.empty() ? queue : utf8Of(printer);
    if (handedOver && !cancelJob(printer, jobNumber))
      failSpoolerJob(errors::printerNotReady, PrinterFault::jobMayPrint, name);
    failSpoolerJob(errors::printerNotReady, PrinterFault::jobCancelled, name);
  }
  const JobOutcome outcome = progress->outcome;
  if (outcome.fault != PrinterFault::unknown)
    failSpoolerJob(outcome.errorCode, outcome.fault, outcome.queue.empty() ? queue : outcome.queue);
  return outcome.queue;
}
