#include "platform/printer/spooler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/printer/printer.h"
#include "platform/run_error.h"
#include "platform/text/cp437.h"

namespace {

constexpr std::string_view titlePrefix = "velmar: ";
// The longest job title the spooler keeps whole, in octets.
constexpr std::size_t titleOctets = 255;
// The longest queue name the spooler accepts, in octets.
constexpr std::size_t queueNameOctets = 127;

// What a failure names while the default destination is not yet known.
constexpr const char* spoolerName = "Print spooler";

// The device that was not there when the default destination was asked for, as failures of that
// printout name it; the spooler on a system without one.
std::string absentDevice() { return printerDevicePath.empty() ? spoolerName : printerDevicePath; }

}  // namespace

std::string jobTitle(std::string_view imageName) {
  std::string title(titlePrefix);
  for (const char byte : imageName) {
    std::string character;
    appendUtf8(character, cp437ToUnicode[static_cast<unsigned char>(byte)]);
    if (title.size() + character.size() > titleOctets) break;
    title += character;
  }
  return title;
}

std::string spoolerText(std::string_view printout) {
  std::string text;
  text.reserve(printout.size());
  for (const char byte : printout) {
    const auto code = static_cast<unsigned char>(byte);
    if (printoutControls[code]) {
      text += byte;
    } else {
      appendUtf8(text, cp437ToUnicode[code]);
    }
  }
  return text;
}

PageArea textAreaOf(const PageMetrics& page) {
  // The margins in dots, rounded up, so the text keeps at least that much.
  const int across = (page.dotsPerInchAcross * pageMarginMils + 999) / 1000;
  const int down = (page.dotsPerInchDown * pageMarginMils + 999) / 1000;
  // On the sheet: within the margins and within the printable part.
  const int left = std::max(across, page.printableLeft);
  const int top = std::max(down, page.printableTop);
  const int right = std::min(page.sheetWidth - across, page.printableLeft + page.printableWidth);
  const int bottom = std::min(page.sheetHeight - down, page.printableTop + page.printableHeight);
  return {left - page.printableLeft, top - page.printableTop, std::max(right - left, 0),
          std::max(bottom - top, 0)};
}

std::vector<std::vector<std::u16string>> printedPages(std::string_view printout, int rowsPerPage) {
  constexpr int tabWidth = 8;
  rowsPerPage = std::max(rowsPerPage, 1);
  std::vector<std::vector<std::u16string>> pages(1);
  std::size_t row = 0;
  std::size_t column = 0;
  const auto nextRow = [&] {
    if (++row < static_cast<std::size_t>(rowsPerPage)) return;
    pages.emplace_back();
    row = 0;
  };
  for (const char byte : printout) {
    const auto code = static_cast<unsigned char>(byte);
    if (printoutControls[code]) {
      switch (code) {
        case '\r': column = 0; break;
        case '\n': nextRow(); break;
        case '\f':
          pages.emplace_back();
          row = 0;
          break;
        case '\t':
          column = std::min<std::size_t>((column / tabWidth + 1) * tabWidth, pageColumns);
          break;
      }
      continue;
    }
    if (column == pageColumns) {
      nextRow();
      column = 0;
    }
    std::vector<std::u16string>& page = pages.back();
    if (page.size() <= row) page.resize(row + 1);
    std::u16string& text = page[row];
    if (text.size() <= column) text.resize(column + 1, u' ');
    // Every glyph of code page 437 lies in the basic plane: one UTF-16 unit each.
    text[column++] = static_cast<char16_t>(cp437ToUnicode[code]);
  }
  for (auto& page : pages) {
    for (auto& text : page) text.erase(text.find_last_not_of(u' ') + 1);
  }
  const auto blank = [](const std::vector<std::u16string>& page) {
    return std::all_of(page.begin(), page.end(), [](const auto& text) { return text.empty(); });
  };
  while (pages.size() > 1 && blank(pages.back())) pages.pop_back();
  return pages;
}

bool isQueueName(std::string_view name) {
  if (name.empty() || name.size() > queueNameOctets) return false;
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    if (code <= ' ' || code == 0x7F || std::strchr("/\\?'\"#", byte) != nullptr) return false;
  }
  return true;
}

std::string lpoptionsDefault(std::string_view fileText) {
  constexpr std::string_view blanks = " \t\r";
  std::string found;
  while (!fileText.empty()) {
    const auto end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    fileText = end == std::string_view::npos ? std::string_view{} : fileText.substr(end + 1);
    // The keyword, in any case, then blanks, then NAME or NAME/INSTANCE.
    constexpr std::string_view keyword = "default";
    if (line.size() <= keyword.size() ||
        blanks.find(line[keyword.size()]) == std::string_view::npos)
      continue;
    bool matches = true;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
      if (upperCaseAscii(line[i]) != upperCaseAscii(keyword[i])) matches = false;
    }
    if (!matches) continue;
    line.remove_prefix(keyword.size());
    line.remove_prefix(std::min(line.find_first_not_of(blanks), line.size()));
    const auto name = line.substr(0, line.find_first_of(" \t\r/"));
    if (!name.empty()) found = name;
  }
  return found;
}

void failSpoolerJob(int16_t errorCode, PrinterFault fault, const std::string& queue) {
  if (!queue.empty()) failPrinting(errorCode, fault, queue);
  switch (fault) {
    case PrinterFault::noSpooler:
    case PrinterFault::noLibrary: failPrinting(errorCode, PrinterFault::noPrinter, absentDevice());
    case PrinterFault::noDefaultQueue: failPrinting(errorCode, fault, absentDevice());
    default: failPrinting(errorCode, fault, spoolerName);
  }
}
